// The typed stable orders against plain stable sorts on generated keys: dump
// times (whole seconds, repeating, close together or spread over years),
// whole keys far apart, and keys no dump gives (negative, fractional, -0,
// very large, infinite), ascending and turned round; texts with repeats,
// case, Bengali, surrogate pairs and empty ones, few or all distinct, over
// and under a merge run, ranked by code units as `<` orders them.
import { describe, expect, it } from 'vitest';
import { seededRandom } from './seededRandom';
import { runToEnd } from './slicedWork';
import { descendingOrderSteps, stableOrderSteps, textRankSteps } from './stableOrder';

const pools = [
  [0],
  [0, -0, 1, -1, -86_400_000, 2 ** 40, 1_772_900_000_000, Number.MAX_SAFE_INTEGER],
  [0, -0, 1, -1, 0.5, -0.25, 1e-300, -1e300, 2 ** 53, -(2 ** 60), Infinity, -Infinity, 1_772_900_000_000],
];

function keysOf(seed: number): Float64Array {
  const r = seededRandom(seed * 6_151);
  const pool = pools[seed % 3];
  const spread = seed % 2 === 0 ? 60 : 200_000;
  const n = Math.floor(r() * 3000);
  return Float64Array.from({ length: n }, () =>
    r() < 0.7 ? 1_772_900_000_000 + Math.floor(r() * spread) * 1000 : pool[Math.floor(r() * pool.length)]);
}

describe('stable order of number keys', () => {
  it.each(Array.from({ length: 12 }, (_, i) => i + 1))('matches a plain stable sort both ways, seed %i', (seed) => {
    const keys = keysOf(seed);
    const positions = Array.from(keys.keys());
    const up = [...positions].sort((x, y) => (keys[x] < keys[y] ? -1 : keys[x] > keys[y] ? 1 : 0));
    const down = [...positions].sort((x, y) => (keys[x] > keys[y] ? -1 : keys[x] < keys[y] ? 1 : 0));
    const asc = runToEnd(stableOrderSteps(Float64Array.from(keys)));
    expect(Array.from(asc)).toEqual(up);
    expect(Array.from(runToEnd(descendingOrderSteps(asc, keys, 0, 1)))).toEqual(down);
  });
});

const PIECES = ['', 'a', 'A', 'b', 'B', 'z', 'Z', '0', '9', ' ', '-', 'ঢাকা', 'চট্টগ্রাম', '😀', '\u00e9', 'e\u0301', 'n/a'];

describe('ranks of texts', () => {
  it.each([
    [1, 10, 40], [2, 3000, 5_000], [3, 1_000_000, 2_500], [4, 1_000_000, 40_000], [5, 50, 0], [6, 1_000_000, 1], [7, 1_000_000, 1_025],
  ])('seed %i, %i distinct at most, %i texts: equal texts share a rank, ranks follow `<`', (seed, most, n) => {
    const r = seededRandom(seed * 977);
    const texts = Array.from({ length: n }, () => {
      let t = '';
      const parts = Math.floor(r() * 5);
      for (let p = 0; p < parts; p++) t += PIECES[Math.floor(r() * PIECES.length)];
      return most < 1_000_000 ? `${Math.floor(r() * most)}${t}`.slice(0, 6) : t + String(Math.floor(r() * n));
    });
    const ranks = runToEnd(textRankSteps(texts));
    const distinct = [...new Set(texts)].sort();
    const want = new Map(distinct.map((t, i) => [t, i]));
    expect(Array.from(ranks)).toEqual(texts.map((t) => want.get(t)));
  });

  it('shares yielded rise to the end of the span', () => {
    const texts = Array.from({ length: 40_000 }, (_, i) => String((i * 7919) % 30_011));
    const steps = textRankSteps(texts, 0.2, 0.5);
    let last = 0.2;
    for (let s = steps.next(); !s.done; s = steps.next()) {
      expect(s.value).toBeGreaterThanOrEqual(last - 1e-12);
      expect(s.value).toBeLessThanOrEqual(0.7 + 1e-12);
      last = s.value;
    }
  });
});
