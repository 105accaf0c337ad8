// The rows the LAC data grid shows for one file: the store's list narrowed to
// the file's records and sorted, as steps, so a dump of hundreds of thousands
// of rows is prepared in slices. Where the store's filter noted the origin of
// its list (each record's file and row, and the one source id of each file),
// the file's records are picked by the file each row comes from and the time
// sort reads the files' time column; any other list is read record by record.
// Either way the rows are those of a filter by source file id, and the order
// is that of `sortByValue` on the grid's values: the time as its reading
// (unreadable as 0), ties in the list's order.
import type { Steps } from '../base/slicedWork';
import { lacListOriginOf } from './lacColumns';
import { lacListSourcesOf } from './lacFilter';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import { sortByValue, type Sort } from './lacViewKit';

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
  const value = gridSortValue();
  return sortByValue(rows, (r) => value(r, sort.key), sort.dir);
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
      for (let i = 0; i < n; i++) all[i] = i;
      return all;
    }
    let count = 0;
    for (let at = 0; at < n; at += STEP) {
      const end = Math.min(n, at + STEP);
      for (let i = at; i < end; i++) count += mine[file[i]];
      yield 0.1 * (end / n);
    }
    const out = new Uint32Array(count);
    let k = 0;
    for (let at = 0; at < n; at += STEP) {
      const end = Math.min(n, at + STEP);
      for (let i = at; i < end; i++) if (mine[file[i]]) out[k++] = i;
      yield 0.1 + 0.1 * (end / n);
    }
    return out;
  }
  const picked: number[] = [];
  for (let at = 0; at < n; at += STEP) {
    const end = Math.min(n, at + STEP);
    for (let i = at; i < end; i++) if (list[i].sourceFileId === fileId) picked.push(i);
    yield 0.2 * (end / n);
  }
  return Uint32Array.from(picked);
}

/** The time key of each picked record: the files' time column where noted, else each record's time read once per distinct text. */
function* timeKeySteps(list: readonly LacRecord[], positions: Uint32Array): Steps<Float64Array> {
  const m = positions.length;
  const keys = new Float64Array(m);
  const origin = lacListOriginOf(list);
  const value = gridSortValue();
  for (let at = 0; at < m; at += STEP) {
    const end = Math.min(m, at + STEP);
    if (origin) {
      const { files, file, row } = origin;
      for (let j = at; j < end; j++) {
        const p = positions[j];
        const t = files[file ? file[p] : 0].times[row[p]];
        keys[j] = Number.isNaN(t) ? 0 : t;
      }
    } else {
      for (let j = at; j < end; j++) keys[j] = value(list[positions[j]], 'DATE_TIME') as number;
    }
    yield 0.2 + 0.1 * (end / Math.max(1, m));
  }
  return keys;
}

/**
 * The order (0..n-1) of the keys ascending, ties in their given order, as
 * steps yielding from `base` to `base + span` of the share done: a stable
 * radix sort of the row positions on each key's 64 bits read so that their
 * unsigned order is the keys' order (NaN must not occur), 16 bits a pass
 * from the lowest; a pass whose bits are the same for every key is skipped,
 * so a dump of whole seconds over a few hours costs two passes.
 */
export function* stableOrderSteps(keys: Float64Array, base = 0, span = 1): Steps<Uint32Array> {
  const n = keys.length;
  const words = new Uint32Array(keys.buffer, keys.byteOffset, 2 * n);
  const low = new Uint32Array(n);
  const high = new Uint32Array(n);
  for (let at = 0; at < n; at += STEP) {
    const end = Math.min(n, at + STEP);
    for (let i = at; i < end; i++) {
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
    yield base + span * 0.2 * (end / Math.max(1, n));
  }
  let a = new Uint32Array(n);
  for (let i = 0; i < n; i++) a[i] = i;
  let b = new Uint32Array(n);
  const counts = new Uint32Array(65_537);
  for (let pass = 0; pass < 4; pass++) {
    const bits = pass < 2 ? low : high;
    const shift = pass % 2 === 0 ? 0 : 16;
    counts.fill(0);
    for (let at = 0; at < n; at += STEP) {
      const end = Math.min(n, at + STEP);
      for (let i = at; i < end; i++) counts[((bits[a[i]] >>> shift) & 0xffff) + 1]++;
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
      for (let i = at; i < end; i++) {
        const x = a[i];
        b[counts[(bits[x] >>> shift) & 0xffff]++] = x;
      }
      yield base + span * (0.2 + 0.2 * pass + 0.1 + 0.1 * (end / n));
    }
    [a, b] = [b, a];
  }
  return a;
}

/** An ascending order turned round: the keys descending, ties still in their given order. */
function* descendingSteps(asc: Uint32Array, keys: Float64Array, base: number, span: number): Steps<Uint32Array> {
  const n = asc.length;
  const out = new Uint32Array(n);
  let k = 0;
  let sinceYield = 0;
  for (let end = n - 1; end >= 0; ) {
    const key = keys[asc[end]];
    let start = end;
    while (start > 0 && keys[asc[start - 1]] === key) start--;
    out.set(asc.subarray(start, end + 1), k);
    k += end + 1 - start;
    sinceYield += end + 1 - start;
    end = start - 1;
    if (sinceYield >= STEP) {
      sinceYield = 0;
      yield base + span * (k / n);
    }
  }
  return out;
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
  if (sort.key !== 'DATE_TIME') {
    const rows = new Array<LacRecord>(m);
    for (let j = 0; j < m; j++) rows[j] = list[positions[j]];
    yield 0.3;
    return sortGrid(rows, sort);
  }
  const keys = yield* timeKeySteps(list, positions);
  const asc = yield* stableOrderSteps(keys, 0.3, 0.5);
  const order = sort.dir === 'asc' ? asc : yield* descendingSteps(asc, keys, 0.8, 0.1);
  const out = new Array<LacRecord>(m);
  for (let at = 0; at < m; at += STEP) {
    const end = Math.min(m, at + STEP);
    for (let j = at; j < end; j++) out[j] = list[positions[order[j]]];
    yield 0.9 + 0.1 * (end / m);
  }
  return out;
}
