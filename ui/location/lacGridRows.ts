// The rows the LAC data grid shows for one file: the store's list narrowed to
// the file's records and sorted, as steps, so a dump of hundreds of thousands
// of rows is prepared in slices. Where the store's filter noted the origin of
// its list (each record's file and row, and the one source id of each file),
// the file's records are picked by the file each row comes from and the time
// sort reads the files' time column; any other list is read record by record.
// Any other column sorts by its values, record by record, in steps too.
// Either way the rows are those of a filter by source file id, and the order
// is that of `sortByValue` on the grid's values: the time as its reading
// (unreadable as 0), ties in the list's order.
import { runToEnd, type Steps } from '../base/slicedWork';
import { isRowList, listOver } from '../base/rowList';
import { lacListOriginOf, type LacListOrigin } from './lacColumns';
import { lacListSourcesOf } from './lacFilter';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import { sortByValueSteps, type Sort } from './lacViewKit';

/** Rows read between two yields. */
const STEP = 16_384;

/** The grid's value of a cell for its sort: times by their reading (unreadable as 0), numbers as numbers, texts case-blind. */
function gridSortValue(): (r: LacRecord, c: string) => number | string | undefined {
  // A dump repeats its times on many rows: each distinct text is read once.
  const instants = new Map<unknown, number>();
  return (r, c) => {
    const v = r[c];
    if (c === 'DATE_TIME') {
      let t = instants.get(v);
      if (t === undefined) {
        // Read as the store reads it (the same instant as the shared date parser gives).
        t = v === undefined || v === null || v === '' ? NaN : recordTime(v);
        if (Number.isNaN(t)) t = 0;
        instants.set(v, t);
      }
      return t;
    }
    if (v === undefined || v === null || v === '') return undefined;
    return typeof v === 'number' ? v : String(v).toLowerCase();
  };
}

/** Times by their reading (unreadable as 0), numbers as numbers, texts case-blind; missing values last. Record by record, at once. */
export function sortGrid(rows: readonly LacRecord[], sort: Sort<string>): LacRecord[] {
  return runToEnd(gridValueSortSteps(rows, sort));
}

/** The grid's sort of rows by the values of one column, as steps. */
function gridValueSortSteps(rows: readonly LacRecord[], sort: Sort<string>): Steps<LacRecord[]> {
  const value = gridSortValue();
  return sortByValueSteps(rows, (r) => value(r, sort.key), sort.dir);
}

// The loops over the rows are plain functions, each over one stretch of
// rows, called by the steps between their yields: the window's engine
// compiles a loop inside a generator far less well than one in a function.

/** Fills `out[from..to)` with `from..to`. */
function countUp(out: Uint32Array, from: number, to: number): void {
  for (let i = from; i < to; i++) out[i] = i;
}

/** How many rows `from..to` come from a file marked in `mine`. */
function countMine(mine: Uint8Array, file: Uint16Array, from: number, to: number): number {
  let count = 0;
  for (let i = from; i < to; i++) count += mine[file[i]];
  return count;
}

/** Appends to `out` from `k` the rows `from..to` that come from a file marked in `mine`; the next free place. */
function pickMine(out: Uint32Array, k: number, mine: Uint8Array, file: Uint16Array, from: number, to: number): number {
  for (let i = from; i < to; i++) if (mine[file[i]]) out[k++] = i;
  return k;
}

/** Appends to `picked` the rows `from..to` of `list` whose source is `fileId`. */
function pickBySource(picked: number[], list: readonly LacRecord[], fileId: string, from: number, to: number): void {
  for (let i = from; i < to; i++) if (list[i].sourceFileId === fileId) picked.push(i);
}

/** The positions in `list` of the records of one file (by their source id), as steps. */
function* positionsSteps(list: readonly LacRecord[], fileId: string): Steps<Uint32Array> {
  const n = list.length;
  const origin = lacListOriginOf(list);
  const sources = lacListSourcesOf(list);
  if (origin && sources && sources.length === origin.files.length && sources.every((id) => id !== null)) {
    const mine = Uint8Array.from(sources, (id) => (id === fileId ? 1 : 0));
    const file = origin.file;
    if (!file) {
      if (!mine[0]) return new Uint32Array(0);
      const all = new Uint32Array(n);
      for (let at = 0; at < n; at += STEP) {
        countUp(all, at, Math.min(n, at + STEP));
        yield 0.2 * (Math.min(n, at + STEP) / n);
      }
      return all;
    }
    let count = 0;
    for (let at = 0; at < n; at += STEP) {
      count += countMine(mine, file, at, Math.min(n, at + STEP));
      yield 0.1 * (Math.min(n, at + STEP) / n);
    }
    const out = new Uint32Array(count);
    let k = 0;
    for (let at = 0; at < n; at += STEP) {
      k = pickMine(out, k, mine, file, at, Math.min(n, at + STEP));
      yield 0.1 + 0.1 * (Math.min(n, at + STEP) / n);
    }
    return out;
  }
  const picked: number[] = [];
  for (let at = 0; at < n; at += STEP) {
    pickBySource(picked, list, fileId, at, Math.min(n, at + STEP));
    yield 0.2 * (Math.min(n, at + STEP) / n);
  }
  return Uint32Array.from(picked);
}

/** The time keys of the picked rows `from..to` from the files' time columns (unreadable as 0). */
function columnTimes(keys: Float64Array, positions: Uint32Array, origin: LacListOrigin, from: number, to: number): void {
  const { files, file, row } = origin;
  if (!file) {
    const times = files[0].times;
    for (let j = from; j < to; j++) {
      const t = times[row[positions[j]]];
      keys[j] = t === t ? t : 0;
    }
    return;
  }
  for (let j = from; j < to; j++) {
    const p = positions[j];
    const t = files[file[p]].times[row[p]];
    keys[j] = t === t ? t : 0;
  }
}

/** The time keys of the picked rows `from..to` read from their records. */
function recordTimes(keys: Float64Array, positions: Uint32Array, list: readonly LacRecord[], value: ReturnType<typeof gridSortValue>, from: number, to: number): void {
  for (let j = from; j < to; j++) keys[j] = value(list[positions[j]], 'DATE_TIME') as number;
}

/** The time key of each picked record: the files' time column where noted, else each record's time read once per distinct text. */
function* timeKeySteps(list: readonly LacRecord[], positions: Uint32Array): Steps<Float64Array> {
  const m = positions.length;
  const keys = new Float64Array(m);
  const origin = lacListOriginOf(list);
  const value = gridSortValue();
  for (let at = 0; at < m; at += STEP) {
    const end = Math.min(m, at + STEP);
    if (origin) columnTimes(keys, positions, origin, at, end);
    else recordTimes(keys, positions, list, value, at, end);
    yield 0.2 + 0.1 * (end / Math.max(1, m));
  }
  return keys;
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

/** An ascending order turned round: the keys descending, ties still in their given order. */
function* descendingSteps(asc: Uint32Array, keys: Float64Array, base: number, span: number): Steps<Uint32Array> {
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

/** Fills `out[from..to)` with the records of the list at the picked positions (in `order` when given). */
function gatherRows(out: LacRecord[], list: readonly LacRecord[], positions: Uint32Array, order: Uint32Array | null, from: number, to: number): void {
  if (order) for (let j = from; j < to; j++) out[j] = list[positions[order[j]]];
  else for (let j = from; j < to; j++) out[j] = list[positions[j]];
}

/** Fills `out[from..to)` with the places in the list of the picked positions in `order`. */
function gatherPlaces(out: Uint32Array, positions: Uint32Array, order: Uint32Array, from: number, to: number): void {
  for (let j = from; j < to; j++) out[j] = positions[order[j]];
}

/**
 * The grid's rows of one file, sorted, as steps yielding the share done:
 * the records of `list` whose source is `fileId`, in the order `sortByValue`
 * gives the grid's values of `sort.key` (the time by a typed sort of the
 * row positions, any other column record by record).
 */
export function* lacGridSteps(list: readonly LacRecord[], fileId: string, sort: Sort<string>): Steps<LacRecord[]> {
  const positions = yield* positionsSteps(list, fileId);
  const m = positions.length;
  if (sort.key !== 'DATE_TIME' && isRowList(list)) {
    // Records made when read: the places are sorted by each record's value, read once, and the rows made as the grid shows them.
    const value = gridSortValue();
    const sorting = sortByValueSteps(Array.from(positions), (p) => value(list[p], sort.key), sort.dir);
    for (;;) {
      const step = sorting.next();
      if (step.done) {
        const places = step.value;
        return listOver(m, (j) => list[places[j]]) as LacRecord[];
      }
      yield 0.2 + 0.8 * step.value;
    }
  }
  if (sort.key !== 'DATE_TIME') {
    const rows = new Array<LacRecord>(m);
    for (let at = 0; at < m; at += STEP) {
      const end = Math.min(m, at + STEP);
      gatherRows(rows, list, positions, null, at, end);
      yield 0.2 + 0.1 * (end / m);
    }
    const sorting = gridValueSortSteps(rows, sort);
    for (;;) {
      const step = sorting.next();
      if (step.done) return step.value;
      yield 0.3 + 0.7 * step.value;
    }
  }
  const keys = yield* timeKeySteps(list, positions);
  const asc = yield* stableOrderSteps(keys, 0.3, 0.5);
  const order = sort.dir === 'asc' ? asc : yield* descendingSteps(asc, keys, 0.8, 0.1);
  if (isRowList(list)) {
    // Records made when read: the rows are a list over the list's places, each record made as the grid shows it.
    const places = new Uint32Array(m);
    for (let at = 0; at < m; at += STEP) {
      const end = Math.min(m, at + STEP);
      gatherPlaces(places, positions, order, at, end);
      yield 0.9 + 0.1 * (end / m);
    }
    return listOver(m, (j) => list[places[j]]) as LacRecord[];
  }
  const out = new Array<LacRecord>(m);
  for (let at = 0; at < m; at += STEP) {
    const end = Math.min(m, at + STEP);
    gatherRows(out, list, positions, order, at, end);
    yield 0.9 + 0.1 * (end / m);
  }
  return out;
}
