// Stable orders of many keys without a comparison callback per pair, as
// steps, so half a million rows or more are ordered in slices that leave the
// window free: the positions 0..n-1 by their keys, ascending or descending,
// ties in position order. Whole keys close together are counted; any other
// keys are ordered by their 64 bits, 16 at a time.
import type { Steps } from './slicedWork';
import { TextTable } from './textTable';

/** Keys read between two yields. */
const STEP = 16_384;

// The loops over the keys are plain functions, each over one stretch, called
// by the steps between their yields: the window's engine compiles a loop
// inside a generator far less well than one in a function.

/** Fills `out[from..to)` with `from..to`. */
export function countUp(out: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) out[i] = i;
}

/** Each key of `from..to` as two words whose unsigned order, high then low, is the keys' order. */
function orderedBits(keys: Float64Array, words: Uint32Array, low: Uint32Array, high: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) {
    // -0 is 0: equal keys have equal bits.
    if (keys[i] === 0) keys[i] = 0;
    let lo = words[2 * i];
    let hi = words[2 * i + 1];
    // Negative keys: every bit turned round; others: the sign bit set.
    if (hi & 0x8000_0000) {
      lo = ~lo >>> 0;
      hi = ~hi >>> 0;
    } else hi = (hi | 0x8000_0000) >>> 0;
    low[i] = lo;
    high[i] = hi;
  }
}

/** Counts the 16-bit digits at `shift` of the rows `a[from..to)` (digit d at `counts[d + 1]`). */
function countDigits(counts: Uint32Array, bits: Uint32Array, a: Uint32Array, shift: number, from: number, to: number): void {
  for (let i = from; i < to; i++) counts[((bits[a[i]] >>> shift) & 0xffff) + 1]++;
}

/** Places the rows `a[from..to)` in `b` by their digit, each at its digit's next place. */
function placeByDigit(b: Uint32Array, counts: Uint32Array, bits: Uint32Array, a: Uint32Array, shift: number, from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const x = a[i];
    b[counts[(bits[x] >>> shift) & 0xffff]++] = x;
  }
}

/** The least and greatest key of a stretch, and whether every key is a whole number. */
interface KeyScan {
  min: number;
  max: number;
  whole: boolean;
}

function scanKeys(keys: Float64Array, scan: KeyScan, from: number, to: number): void {
  let { min, max, whole } = scan;
  for (let i = from; i < to; i++) {
    const k = keys[i];
    if (k < min) min = k;
    if (k > max) max = k;
    if (whole && !Number.isInteger(k)) whole = false;
  }
  scan.min = min;
  scan.max = max;
  scan.whole = whole;
}

/** The greatest common divisor of `g` and each key's distance from `min` over a stretch (whole keys). */
function commonStep(keys: Float64Array, min: number, g: number, from: number, to: number): number {
  for (let i = from; i < to; i++) {
    let a = keys[i] - min;
    let b = g;
    while (b !== 0) {
      const t = a % b;
      a = b;
      b = t;
    }
    g = a;
  }
  return g;
}

/** Each key of a stretch as its number of steps of `g` from `min`. */
function stepsFromMin(keys: Float64Array, min: number, g: number, digits: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) digits[i] = (keys[i] - min) / g;
}

/** Counts the values `(digits[a[i]] >>> shift) & mask` of a stretch (value v at `counts[v + 1]`). */
function countValues(counts: Uint32Array, digits: Uint32Array, a: Uint32Array, shift: number, mask: number, from: number, to: number): void {
  for (let i = from; i < to; i++) counts[((digits[a[i]] >>> shift) & mask) + 1]++;
}

/** Places the rows `a[from..to)` in `b` by their value, each at its value's next place. */
function placeByValue(b: Uint32Array, counts: Uint32Array, digits: Uint32Array, a: Uint32Array, shift: number, mask: number, from: number, to: number): void {
  for (let i = from; i < to; i++) {
    const x = a[i];
    b[counts[(digits[x] >>> shift) & mask]++] = x;
  }
}

/**
 * The order (0..n-1) of the keys ascending, ties in their given order, as
 * steps yielding from `base` to `base + span` of the share done (NaN must
 * not occur). Whole keys close together (times of a dump: whole seconds over
 * hours or days) are counted by their steps from the least: one stable
 * counting pass when under 65,536 steps apart, two of 16 bits each under
 * 2^32; other keys by their 64 bits (`patternOrderSteps`).
 */
export function* stableOrderSteps(keys: Float64Array, base = 0, span = 1): Steps<Uint32Array> {
  const n = keys.length;
  const scan: KeyScan = { min: Infinity, max: -Infinity, whole: true };
  for (let at = 0; at < n; at += STEP) {
    scanKeys(keys, scan, at, Math.min(n, at + STEP));
    yield base + span * 0.1 * (Math.min(n, at + STEP) / n);
  }
  const { min, max, whole } = scan;
  if (n === 0 || !whole || !(Math.abs(min) <= Number.MAX_SAFE_INTEGER && Math.abs(max) <= Number.MAX_SAFE_INTEGER)) {
    return yield* patternOrderSteps(keys, base + 0.1 * span, 0.9 * span);
  }
  let g = 0;
  for (let at = 0; at < n; at += STEP) {
    g = commonStep(keys, min, g, at, Math.min(n, at + STEP));
    yield base + span * (0.1 + 0.1 * (Math.min(n, at + STEP) / n));
  }
  const range = g === 0 ? 0 : (max - min) / g;
  if (range >= 2 ** 32) return yield* patternOrderSteps(keys, base + 0.2 * span, 0.8 * span);
  const digits = new Uint32Array(n);
  let a = new Uint32Array(n);
  for (let at = 0; at < n; at += STEP) {
    const end = Math.min(n, at + STEP);
    if (g > 0) stepsFromMin(keys, min, g, digits, at, end);
    countUp(a, at, end);
    yield base + span * (0.2 + 0.1 * (end / n));
  }
  if (range === 0) return a;
  // One pass over every value when they are few, else two of 16 bits (the lower first).
  const passes: [number, number][] = range < 65_536 ? [[0, 0xffff]] : [[0, 0xffff], [16, 0xffff]];
  const counts = new Uint32Array((range < 65_536 ? range + 1 : 65_536) + 1);
  let b = new Uint32Array(n);
  for (let p = 0; p < passes.length; p++) {
    const [shift, mask] = passes[p];
    const share = (part: number) => base + span * (0.3 + (0.7 * (p + part)) / passes.length);
    counts.fill(0);
    for (let at = 0; at < n; at += STEP) {
      countValues(counts, digits, a, shift, mask, at, Math.min(n, at + STEP));
      yield share(0.5 * (Math.min(n, at + STEP) / n));
    }
    for (let d = 1; d < counts.length; d++) counts[d] += counts[d - 1];
    for (let at = 0; at < n; at += STEP) {
      placeByValue(b, counts, digits, a, shift, mask, at, Math.min(n, at + STEP));
      yield share(0.5 + 0.5 * (Math.min(n, at + STEP) / n));
    }
    [a, b] = [b, a];
  }
  return a;
}

/**
 * The order of any keys by a stable radix sort of the row positions on each
 * key's 64 bits read so that their unsigned order is the keys' order, 16
 * bits a pass from the lowest; a pass whose bits are the same for every key
 * is skipped.
 */
function* patternOrderSteps(keys: Float64Array, base: number, span: number): Steps<Uint32Array> {
  const n = keys.length;
  const words = new Uint32Array(keys.buffer, keys.byteOffset, 2 * n);
  const low = new Uint32Array(n);
  const high = new Uint32Array(n);
  let a = new Uint32Array(n);
  for (let at = 0; at < n; at += STEP) {
    const end = Math.min(n, at + STEP);
    orderedBits(keys, words, low, high, at, end);
    countUp(a, at, end);
    yield base + span * 0.2 * (end / n);
  }
  let b = new Uint32Array(n);
  const counts = new Uint32Array(65_537);
  for (let pass = 0; pass < 4; pass++) {
    const bits = pass < 2 ? low : high;
    const shift = pass % 2 === 0 ? 0 : 16;
    counts.fill(0);
    for (let at = 0; at < n; at += STEP) {
      const end = Math.min(n, at + STEP);
      countDigits(counts, bits, a, shift, at, end);
      yield base + span * (0.2 + 0.2 * pass + 0.1 * (end / n));
    }
    // Every key has the same bits here: the order stays.
    let same = false;
    for (let d = 1; d < counts.length; d++) {
      if (counts[d] === n) same = true;
      counts[d] += counts[d - 1];
    }
    if (same) continue;
    for (let at = 0; at < n; at += STEP) {
      const end = Math.min(n, at + STEP);
      placeByDigit(b, counts, bits, a, shift, at, end);
      yield base + span * (0.2 + 0.2 * pass + 0.1 + 0.1 * (end / n));
    }
    [a, b] = [b, a];
  }
  return a;
}

/**
 * Copies the groups of equal keys of `asc` from its place `end` down into
 * `out` from `k`, the last group first, each in its own order, until `k`
 * reaches `until`; the place left to read next (-1 when done) and the next `k`.
 */
function descendGroups(asc: Uint32Array, keys: Float64Array, out: Uint32Array, end: number, k: number, until: number): [number, number] {
  while (end >= 0 && k < until) {
    const key = keys[asc[end]];
    let start = end;
    while (start > 0 && keys[asc[start - 1]] === key) start--;
    out.set(asc.subarray(start, end + 1), k);
    k += end + 1 - start;
    end = start - 1;
  }
  return [end, k];
}

/** An ascending order (`stableOrderSteps`) turned round, as steps: the keys descending, ties still in their given order. */
export function* descendingOrderSteps(asc: Uint32Array, keys: Float64Array, base: number, span: number): Steps<Uint32Array> {
  const n = asc.length;
  const out = new Uint32Array(n);
  let end = n - 1;
  let k = 0;
  while (end >= 0) {
    [end, k] = descendGroups(asc, keys, out, end, k, k + STEP);
    yield base + span * (k / n);
  }
  return out;
}

/** Texts put in order by the engine's own sort in one go; longer stretches are merged in steps. */
const RUN = 1_024;

const byCodeUnits = (texts: readonly string[]) => (a: number, b: number) => {
  const x = texts[a];
  const y = texts[b];
  return x < y ? -1 : x > y ? 1 : 0;
};

/** Sorts each run of `RUN` ids of `order[from..to)` (from and to on run bounds) by their texts. */
function sortRuns(order: Uint32Array, compare: (a: number, b: number) => number, from: number, to: number): void {
  for (let at = from; at < to; at += RUN) order.subarray(at, Math.min(to, at + RUN)).sort(compare);
}

/** Where a merge of two sorted stretches of `src` into `dst` stands. */
interface Merge {
  i: number;
  iEnd: number;
  j: number;
  jEnd: number;
  k: number;
}

/** Merges up to `limit` ids of the two stretches of `m` (the left one first on equal texts); whether both are done. */
function mergeSome(src: Uint32Array, dst: Uint32Array, texts: readonly string[], m: Merge, limit: number): boolean {
  let { i, j, k } = m;
  const { iEnd, jEnd } = m;
  const stop = Math.min(k + limit, k + (iEnd - i) + (jEnd - j));
  while (k < stop) {
    if (i < iEnd && (j >= jEnd || !(texts[src[j]] < texts[src[i]]))) dst[k++] = src[i++];
    else dst[k++] = src[j++];
  }
  m.i = i;
  m.j = j;
  m.k = k;
  return i === iEnd && j === jEnd;
}

/**
 * Each text's rank among the distinct texts in code-unit order (the order of
 * `<` on strings; equal texts share a rank), as steps yielding from `base`
 * to `base + span` of the share done: a stable order of the ranks
 * (`stableOrderSteps`) is then the texts' stable order. The distinct texts
 * are named once each and ordered by a merge sort that yields between
 * stretches, so a column of a million different texts never holds the
 * window.
 */
export function* textRankSteps(texts: readonly string[], base = 0, span = 1): Steps<Float64Array> {
  const n = texts.length;
  const ids = new Uint32Array(n);
  // The shared table of distinct texts: its maps grow without a long stop.
  const names = new TextTable({ codes: false });
  for (let at = 0; at < n; at += STEP) {
    nameTexts(texts, names, ids, at, Math.min(n, at + STEP));
    yield base + span * 0.2 * (Math.min(n, at + STEP) / n);
  }
  const distinct = names.texts;
  const d = distinct.length;
  let a = new Uint32Array(d);
  let b = new Uint32Array(d);
  const compare = byCodeUnits(distinct);
  const passes = Math.max(1, Math.ceil(Math.log2(Math.max(1, d / RUN))));
  for (let at = 0; at < d; at += STEP) {
    const end = Math.min(d, at + STEP);
    countUp(a, at, end);
    sortRuns(a, compare, at, end);
    yield base + span * (0.2 + (0.6 * end) / d / (passes + 1));
  }
  let pass = 0;
  for (let width = RUN; width < d; width *= 2) {
    pass++;
    for (let left = 0; left < d; left += 2 * width) {
      const m: Merge = { i: left, iEnd: Math.min(d, left + width), j: Math.min(d, left + width), jEnd: Math.min(d, left + 2 * width), k: left };
      while (!mergeSome(a, b, distinct, m, STEP)) yield base + span * (0.2 + (0.6 * (pass + m.k / d)) / (passes + 1));
      yield base + span * (0.2 + (0.6 * (pass + m.k / d)) / (passes + 1));
    }
    [a, b] = [b, a];
  }
  // The scratch array of the last pass holds the ranks.
  const rankOf = b;
  for (let at = 0; at < d; at += STEP) {
    placeRanks(a, rankOf, at, Math.min(d, at + STEP));
    yield base + span * (0.8 + (0.1 * Math.min(d, at + STEP)) / d);
  }
  const ranks = new Float64Array(n);
  for (let at = 0; at < n; at += STEP) {
    rankRows(ids, rankOf, ranks, at, Math.min(n, at + STEP));
    yield base + span * (0.9 + (0.1 * Math.min(n, at + STEP)) / n);
  }
  return ranks;
}

/** The id of each text of a stretch among the distinct ones. */
function nameTexts(texts: readonly string[], names: TextTable, ids: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) ids[i] = names.id(texts[i]);
}

/** The rank of each distinct text of a stretch of the sorted ids. */
function placeRanks(sorted: Uint32Array, rankOf: Uint32Array, from: number, to: number): void {
  for (let p = from; p < to; p++) rankOf[sorted[p]] = p;
}

/** Each row's rank of a stretch, by its text's id. */
function rankRows(ids: Uint32Array, rankOf: Uint32Array, ranks: Float64Array, from: number, to: number): void {
  for (let i = from; i < to; i++) ranks[i] = rankOf[ids[i]];
}
