// Long LAC analyses run on the page's one thread in slices: the loop asks
// `due()` cheaply and, once a slice has used its budget, awaits `pause()`
// so the window paints and handles input. The slicer also remembers its
// longest slice, which the benchmarks print.

export interface TimeSlicer {
  /** True once the current slice has run for its budget. */
  due(): boolean;
  /** Ends the slice: waits a zero-delay timer. Throws `CancelledRun` when the run was cancelled. */
  pause(): Promise<void>;
  /** Ends the last slice and returns the longest one, in ms. */
  finish(): number;
  readonly cancelled: boolean;
  cancel(): void;
}

export class CancelledRun extends Error {
  constructor() {
    super('The analysis was replaced by a newer run.');
    this.name = 'CancelledRun';
  }
}

const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
const nextTick = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function createTimeSlicer(budgetMs = 12): TimeSlicer {
  let sliceStart = now();
  let longest = 0;
  let cancelled = false;
  const close = () => {
    const t = now() - sliceStart;
    if (t > longest) longest = t;
  };
  return {
    due: () => now() - sliceStart >= budgetMs,
    async pause() {
      close();
      await nextTick();
      if (cancelled) throw new CancelledRun();
      sliceStart = now();
    },
    finish() {
      close();
      sliceStart = now();
      return longest;
    },
    get cancelled() {
      return cancelled;
    },
    cancel() {
      cancelled = true;
    },
  };
}

/** How often a loop asks the clock (a power of two minus one, for a mask test). */
export const CHECK_MASK = 255;

/** Whether a record field holds something other than blanks. */
export function present(value: unknown): boolean {
  return value !== undefined && value !== null && String(value).trim() !== '';
}

/** Seconds of a duration value: a number, or a text that reads as a decimal number; otherwise 0. */
export function durationSeconds(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value === 'string') {
    const n = Number.parseFloat(value);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}
