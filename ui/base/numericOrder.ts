// Stable numeric ordering of large lists without a comparison callback per
// pair: used by the record grids and searches that sort half a million rows.

/**
 * Positions ordered by a numeric key, ascending, ties in position order. Each
 * key is replaced by its rank among the distinct keys and joined with its
 * position into one number, so the engine's own numeric sort does the work
 * (no comparison callback per pair). Keys must not be NaN.
 */
export function orderByNumbers(keys: ArrayLike<number>, positions: ArrayLike<number>): Uint32Array {
  const n = positions.length;
  const own = new Float64Array(n);
  for (let i = 0; i < n; i++) own[i] = keys[positions[i]];
  const distinct = Float64Array.from(own).sort();
  let u = 0;
  for (let i = 0; i < n; i++) if (u === 0 || distinct[i] !== distinct[u - 1]) distinct[u++] = distinct[i];
  const joined = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const k = own[i];
    let lo = 0;
    let hi = u - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (distinct[mid] < k) lo = mid + 1;
      else hi = mid;
    }
    joined[i] = lo * n + i;
  }
  joined.sort();
  const out = new Uint32Array(n);
  for (let i = 0; i < n; i++) out[i] = positions[joined[i] % n];
  return out;
}

/** 0..n-1. */
export function allPositions(n: number): Uint32Array {
  const p = new Uint32Array(n);
  for (let i = 0; i < n; i++) p[i] = i;
  return p;
}

/** Ranks of texts in plain code-unit order (equal texts share a rank). */
export function codeUnitRanks(texts: readonly string[]): Float64Array {
  const distinct = [...new Set(texts)].sort();
  const rank = new Map<string, number>();
  distinct.forEach((t, i) => rank.set(t, i));
  const out = new Float64Array(texts.length);
  for (let i = 0; i < texts.length; i++) out[i] = rank.get(texts[i])!;
  return out;
}
