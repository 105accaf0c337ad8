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

/** Runs the task on consecutive chunks and concatenates the results, yielding between chunks. */
export async function processArrayInChunks<T, R>(
  items: readonly T[],
  task: (chunk: T[], offset: number) => R[] | Promise<R[]>,
  chunkSize = 10_000,
  onProgress?: ProgressCallback,
): Promise<R[]> {
  const size = Math.max(1, Math.floor(chunkSize));
  const results: R[] = [];
  for (let start = 0; start < items.length; start += size) {
    const out = await task(items.slice(start, start + size), start);
    // push one by one: spreading a large chunk into push() can overflow the stack
    for (let i = 0; i < out.length; i++) results.push(out[i]);
    const done = Math.min(start + size, items.length);
    if (done < items.length) await yieldToEventLoop();
    onProgress?.(done, items.length);
  }
  return results;
}
