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
  /** How the event loop gets its turn between slices (a zero timer unless told). */
  turn?: () => Promise<void>;
}

/** A turn of the event loop through a zero timer (the window paints between two). */
export const timerTurn = (): Promise<void> => new Promise<void>((resolve) => setTimeout(resolve, 0));

// Under Node (tests, benchmarks) an immediate: a port listening there would keep
// the process alive, and a zero timer waits a millisecond at least.
const inBrowser = typeof window !== 'undefined' && !(typeof process !== 'undefined' && !!process.versions?.node);
const nodeImmediate = (globalThis as { setImmediate?: (f: () => void) => unknown }).setImmediate;

/**
 * A turn through a message to the page itself: unlike a zero timer, not held
 * to the engines' 4 ms floor for timers set from timers, which short slices
 * would otherwise pay on every turn. One channel serves every turn.
 */
export const messageTurn: () => Promise<void> =
  !inBrowser && nodeImmediate
    ? () => new Promise<void>((resolve) => void nodeImmediate(resolve))
    : typeof MessageChannel !== 'undefined' && inBrowser
    ? (() => {
        const channel = new MessageChannel();
        const waiting: (() => void)[] = [];
        channel.port1.onmessage = () => waiting.shift()?.();
        return () =>
          new Promise<void>((resolve) => {
            waiting.push(resolve);
            channel.port2.postMessage(0);
          });
      })()
    : timerTurn;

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
    await (options.turn ?? timerTurn)();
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

/**
 * A value made by steps on first need: read at once (`get`, which finishes
 * what slices began), or made in slices ahead of the read (`prepare`). The
 * steps run once, whoever drives them.
 */
export interface SlicedValue<T> {
  readonly ready: boolean;
  get(): T;
  /** Runs steps for up to `budgetMs` on the spot; true once the value is made. */
  tryNow(budgetMs: number): boolean;
  /** Makes the value in slices; a cancelled run rejects with an AbortError and leaves the steps where they are. */
  prepare(options?: SliceOptions): Promise<T>;
}

export function slicedValue<T>(make: () => Steps<T>): SlicedValue<T> {
  let steps: Steps<T> | null = null;
  let made: { value: T } | null = null;
  let fraction = 0;
  const step = (): boolean => {
    if (made) return true;
    let r: IteratorResult<number, T>;
    try {
      r = (steps ??= make()).next();
    } catch (e) {
      // A failed run starts afresh when asked again.
      steps = null;
      throw e;
    }
    if (r.done) {
      made = { value: r.value };
      steps = null;
      return true;
    }
    fraction = r.value;
    return false;
  };
  const tryNow = (budgetMs: number) => {
    const start = performance.now();
    while (!step()) if (performance.now() - start >= budgetMs) return false;
    return true;
  };
  return {
    get ready() {
      return made !== null;
    },
    get() {
      while (!step());
      return made!.value;
    },
    tryNow,
    async prepare(options = {}) {
      const budget = options.budgetMs ?? 40;
      for (;;) {
        if (options.signal?.aborted) throw new DOMException('cancelled', 'AbortError');
        const start = performance.now();
        const done = tryNow(budget);
        options.onSlice?.(performance.now() - start);
        if (done) return made!.value;
        options.onProgress?.(fraction);
        await (options.turn ?? timerTurn)();
      }
    },
  };
}

/** A progress report passed on at most once a tenth of a second: a share on screen moves no faster than it can be read. */
export function everyTenthSecond(report: (fraction: number) => void): (fraction: number) => void {
  let shownAt = 0;
  return (fraction) => {
    const now = performance.now();
    if (now - shownAt < 100) return;
    shownAt = now;
    report(fraction);
  };
}
