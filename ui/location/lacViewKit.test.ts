// The views' one-value sort: it must order exactly as a stable sort with the
// comparison it stands for (missing values last in either direction, numbers
// by value, other values by their text), on generated lists of every mix.
import { describe, expect, it } from 'vitest';
import { sortByValue, type SortValue } from './lacViewKit';

function reference<T>(items: readonly T[], value: (x: T) => SortValue, dir: 'asc' | 'desc'): T[] {
  const sign = dir === 'asc' ? 1 : -1;
  return [...items].sort((a, b) => {
    const x = value(a);
    const y = value(b);
    const xm = x === undefined || (typeof x === 'number' && Number.isNaN(x));
    const ym = y === undefined || (typeof y === 'number' && Number.isNaN(y));
    if (xm || ym) return xm === ym ? 0 : xm ? 1 : -1;
    if (typeof x === 'number' && typeof y === 'number') return sign * (x - y);
    const xs = String(x);
    const ys = String(y);
    return sign * (xs < ys ? -1 : xs > ys ? 1 : 0);
  });
}

describe('sortByValue', () => {
  const kinds: Record<string, (r: () => number) => SortValue> = {
    'times with repeats': (r) => (r() < 0.05 ? NaN : 1_772_900_000_000 + Math.floor(r() * 50) * 1000),
    'numbers with zero and minus zero': (r) => (r() < 0.1 ? -0 : r() < 0.2 ? 0 : r() < 0.1 ? undefined : Math.floor(r() * 20) - 10),
    texts: (r) => (r() < 0.1 ? undefined : ['b', 'a', 'B', 'ab', '', '10', '9'][Math.floor(r() * 7)]),
  };
  for (const [name, make] of Object.entries(kinds)) {
    it.each([1, 2, 3, 4])(`orders ${name} as the stable comparison sort does (seed %i)`, (seed) => {
      let s = seed;
      const r = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
      const items = Array.from({ length: 500 }, (_, i) => ({ i, v: make(r) }));
      for (const dir of ['asc', 'desc'] as const) {
        expect(sortByValue(items, (x) => x.v, dir).map((x) => x.i)).toEqual(reference(items, (x) => x.v, dir).map((x) => x.i));
      }
    });
  }
});
