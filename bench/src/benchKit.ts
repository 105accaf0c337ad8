// Small pieces every benchmark uses: deterministic random numbers, so runs
// compare, and a garbage collection before a measurement (when node runs
// with --expose-gc).
import { PerformanceObserver, monitorEventLoopDelay } from 'node:perf_hooks';

/** Numbers in [0, 1), the same sequence for the same seed. */
export { seededRandom as mulberry32 } from '../../ui/base/seededRandom';

/** A linear congruential sequence in [0, 1], the same for the same seed. */
export function lcg(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
}

export const gc = () => (globalThis as { gc?: () => void }).gc?.();

export interface Watched<T> {
  value: T;
  /** Wall time of the work, ms. */
  total: number;
  /** CPU time of this process meanwhile (all threads), ms. */
  cpu: number;
  longestBlock: number;
  /** The collector's longest pause of this thread. */
  longestGc: number;
  peakHeap: number;
  peakRss: number;
}

/** Longest stretch the event loop could not run a 1 ms timer, and the peak heap, while `work` runs. */
export async function watched<T>(work: () => T | Promise<T>): Promise<Watched<T>> {
  gc();
  // The collector's pauses of this thread, to tell them from the work's own blocks.
  let longestGc = 0;
  const gcWatch = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longestGc = Math.max(longestGc, e.duration);
  });
  gcWatch.observe({ entryTypes: ['gc'] });
  const cpu0 = process.cpuUsage();
  let peakHeap = process.memoryUsage().heapUsed;
  let peakRss = process.memoryUsage.rss();
  let last = performance.now();
  let longestBlock = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longestBlock = Math.max(longestBlock, now - last);
    last = now;
    peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
    peakRss = Math.max(peakRss, process.memoryUsage.rss());
  }, 1);
  const histogram = monitorEventLoopDelay({ resolution: 1 });
  histogram.enable();
  const start = performance.now();
  const value = await work();
  const total = performance.now() - start;
  histogram.disable();
  clearInterval(timer);
  gcWatch.disconnect();
  longestBlock = Math.max(longestBlock, performance.now() - last, histogram.max / 1e6);
  peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
  const cpuUsed = process.cpuUsage(cpu0);
  return { value, total, cpu: (cpuUsed.user + cpuUsed.system) / 1000, longestBlock, longestGc, peakHeap, peakRss };
}
