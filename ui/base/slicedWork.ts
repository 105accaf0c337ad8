// Long loops written as generators that yield now and then (a progress
// fraction), so one definition runs straight through (tests, workers,
// benchmarks) or in slices that leave the window free to paint.

export type Steps<T> = Generator<number, T, void>;

/** Runs the steps to the end at once. */
export function runToEnd<T>(steps: Steps<T>): T {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

export interface SliceOptions {
  /** Longest stretch of work before the event loop gets a turn. */
  budgetMs?: number;
  onProgress?: (fraction: number) => void;
  /** Checked between slices; a cancelled run rejects with an AbortError. */
  signal?: AbortSignal;
  /** Called with the length of every slice (benchmarks). */
  onSlice?: (ms: number) => void;
}

const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function runSliced<T>(steps: Steps<T>, options: SliceOptions = {}): Promise<T> {
  const budget = options.budgetMs ?? 40;
  for (;;) {
    const start = performance.now();
    let fraction = 0;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        options.onSlice?.(performance.now() - start);
        return r.value;
      }
      fraction = r.value;
      if (performance.now() - start >= budget) break;
    }
    options.onSlice?.(performance.now() - start);
    options.onProgress?.(fraction);
    await turn();
    if (options.signal?.aborted) throw new DOMException('cancelled', 'AbortError');
  }
}

/** Drives the steps in slices on the spot, without waiting, and reports the longest slice (benchmarks). */
export function runInSlicesNow<T>(steps: Steps<T>, budgetMs: number): { value: T; longestSliceMs: number } {
  let longest = 0;
  for (;;) {
    const start = performance.now();
    for (;;) {
      const r = steps.next();
      if (r.done) {
        longest = Math.max(longest, performance.now() - start);
        return { value: r.value, longestSliceMs: longest };
      }
      if (performance.now() - start >= budgetMs) break;
    }
    longest = Math.max(longest, performance.now() - start);
  }
}
