// The one size rule of work over record lists: up to this many records an
// analysis is made at once on the page; above it, in slices or on a worker,
// with progress, so the window never holds still for long.

/** The most records a list may hold for its analysis to be made at once on the page. */
export const LARGE_RECORD_LIST = 20_000;

/** Whether a list of `count` records is analysed in slices or on a worker. */
export function isLargeRecordList(count: number): boolean {
  return count > LARGE_RECORD_LIST;
}
