// Batching helpers shared by the upload panels, the CDR import and long
// analyses: they keep at most a few files in flight and let the window paint
// between chunks of a long loop.

export type ProgressCallback = (done: number, total: number) => void;

/** Runs the tasks a batch at a time (the next batch starts when all of the current one finished); results in input order. */
export async function processFilesInBatches<T, R>(
  items: readonly T[],
  task: (item: T, index: number) => Promise<R> | R,
  batchSize = 3,
  onProgress?: ProgressCallback,
): Promise<R[]> {
  const size = Math.max(1, Math.floor(batchSize));
  const results: R[] = [];
  for (let start = 0; start < items.length; start += size) {
    const batch = items.slice(start, start + size);
    const done = await Promise.all(batch.map((item, k) => task(item, start + k)));
    for (const value of done) results.push(value);
    onProgress?.(results.length, items.length);
  }
  return results;
}

/** A zero-delay timer: lets the event loop paint and handle input. */
export function yieldToEventLoop(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The longest the window is held by one slice of a chunked loop. */
export const SLICE_MS = 8;

/**
 * Runs the task on consecutive chunks and concatenates the results, yielding
 * between chunks. A chunk whose task takes long is cut into slices of about
 * SLICE_MS (their size learnt from the slices before), with a yield after
 * each, so no chunk holds the window; progress is still told per chunk.
 */
export async function processArrayInChunks<T, R>(
  items: readonly T[],
  task: (chunk: T[], offset: number) => R[] | Promise<R[]>,
  chunkSize = 10_000,
  onProgress?: ProgressCallback,
  sliceMs = SLICE_MS,
): Promise<R[]> {
  const size = Math.max(1, Math.floor(chunkSize));
  const results: R[] = [];
  // Items per slice: starts small and follows the measured pace.
  let slice = Math.min(size, 256);
  for (let start = 0; start < items.length; start += size) {
    const end = Math.min(start + size, items.length);
    for (let at = start; at < end; ) {
      const upTo = Math.min(end, at + slice);
      const began = now();
      const out = await task(items.slice(at, upTo), at);
      // push one by one: spreading a large chunk into push() can overflow the stack
      for (let i = 0; i < out.length; i++) results.push(out[i]);
      const took = now() - began;
      const perItem = took / (upTo - at);
      slice = Math.max(16, Math.min(size, Math.floor(perItem > 0 ? sliceMs / perItem : size)));
      at = upTo;
      if (at < end && took >= sliceMs / 2) await yieldToEventLoop();
    }
    if (end < items.length) await yieldToEventLoop();
    onProgress?.(end, items.length);
  }
  return results;
}

const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
