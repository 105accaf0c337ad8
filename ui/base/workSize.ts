// The one size rule of work over record lists: up to this many records an
// analysis is made at once on the page; above it, in slices or on a worker,
// with progress, so the window never holds still for long.

/** The most records a list may hold for its analysis to be made at once on the page. */
export const LARGE_RECORD_LIST = 20_000;

/** Whether a list of `count` records is analysed in slices or on a worker. */
export function isLargeRecordList(count: number): boolean {
  return count > LARGE_RECORD_LIST;
}

/**
 * Above this many records the call network is not made ahead of its view:
 * the work and memory would go to a graph that may never be opened, and the
 * view makes it in slices when asked.
 */
export const GRAPH_AHEAD_RECORDS = 300_000;
