// Deterministic random draws from a seed for generated test worlds (a small
// linear congruential sequence): a failing seed is a fixed case.

/** Whole numbers below n, chances and picks drawn from `seed`. */
export function randomFrom(seed: number) {
  let s = seed >>> 0 || 1;
  const next = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  return { int, chance: (p: number) => next() < p, pick: <T>(list: readonly T[]): T => list[int(list.length)] };
}
