// A stable bottom-up merge sort in steps: runs of one chunk sorted at once,
// then merged pass by pass, yielding every few chunks of work, so sorting a
// million items never blocks the window for long.
import type { Steps } from '../cdr';

export const SORT_CHUNK = 5_000;

export function* sortSteps<T>(items: T[], cmp: (a: T, b: T) => number, fraction: (f: number) => number = (f) => f): Steps<T[]> {
  const n = items.length;
  let a = items;
  for (let s = 0; s < n; s += SORT_CHUNK) {
    const e = Math.min(n, s + SORT_CHUNK);
    const part = a.slice(s, e).sort(cmp);
    for (let k = 0; k < part.length; k++) a[s + k] = part[k];
    yield fraction((e / n) * 0.3);
  }
  let b: T[] = new Array<T>(n);
  let passes = 0;
  const totalPasses = Math.max(1, Math.ceil(Math.log2(n / SORT_CHUNK)));
  for (let width = SORT_CHUNK; width < n; width *= 2) {
    let work = 0;
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(n, lo + width);
      const hi = Math.min(n, lo + 2 * width);
      let i = lo;
      let j = mid;
      let k = lo;
      while (i < mid && j < hi) {
        // The left run wins ties: the sort is stable.
        b[k++] = cmp(a[j], a[i]) < 0 ? a[j++] : a[i++];
        if (++work % (SORT_CHUNK * 4) === 0) yield fraction(0.3 + 0.7 * ((passes + k / n) / totalPasses));
      }
      while (i < mid) b[k++] = a[i++];
      while (j < hi) b[k++] = a[j++];
    }
    [a, b] = [b, a];
    passes++;
  }
  return a;
}
