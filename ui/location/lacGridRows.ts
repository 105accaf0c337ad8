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

/** Runs shorter than this are lengthened by insertion before the merges. */
const RUN = 32;

/**
 * The order (0..n-1) of the keys ascending, ties in their given order, as
 * steps yielding from `base` to `base + span` of the share done: the runs
 * already in order are found (a dump is mostly written in time order, which
 * then costs one pass), short ones lengthened by insertion, then merged pair
 * by pair (the left run wins ties).
 */
function* stableOrderSteps(keys: Float64Array, base = 0, span = 1): Steps<Uint32Array> {
  const n = keys.length;
  let a = new Uint32Array(n);
  for (let i = 0; i < n; i++) a[i] = i;
  let runs: number[] = [];
  let sinceYield = 0;
  for (let lo = 0; lo < n; ) {
    let hi = lo + 1;
    while (hi < n && keys[hi - 1] <= keys[hi]) hi++;
    if (hi - lo < RUN) {
      hi = Math.min(n, lo + RUN);
      for (let i = lo + 1; i < hi; i++) {
        const x = a[i];
        const kx = keys[x];
        let j = i - 1;
        while (j >= lo && keys[a[j]] > kx) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
    }
    runs.push(lo);
    sinceYield += hi - lo;
    lo = hi;
    if (sinceYield >= STEP) {
      sinceYield = 0;
      yield base + span * 0.2 * (lo / n);
    }
  }
  const passes = Math.max(1, Math.ceil(Math.log2(Math.max(1, runs.length))));
  let pass = 0;
  let b = new Uint32Array(n);
  while (runs.length > 1) {
    const next: number[] = [];
    for (let r = 0; r < runs.length; r += 2) {
      const lo = runs[r];
      const mid = r + 1 < runs.length ? runs[r + 1] : n;
      const hi = r + 2 < runs.length ? runs[r + 2] : n;
      next.push(lo);
      // A lone run, or two already in order, is copied as it is.
      if (mid >= hi || keys[a[mid - 1]] <= keys[a[mid]]) {
        b.set(a.subarray(lo, hi), lo);
        sinceYield += hi - lo;
      } else {
        let i = lo;
        let j = mid;
        let k = lo;
        while (i < mid && j < hi) {
          b[k++] = keys[a[j]] < keys[a[i]] ? a[j++] : a[i++];
          if (++sinceYield >= STEP) {
            sinceYield = 0;
            yield base + span * (0.2 + 0.8 * ((pass + k / n) / passes));
          }
        }
        while (i < mid) b[k++] = a[i++];
        while (j < hi) b[k++] = a[j++];
      }
      if (sinceYield >= STEP) {
        sinceYield = 0;
        yield base + span * (0.2 + 0.8 * ((pass + hi / n) / passes));
      }
    }
    [a, b] = [b, a];
    runs = next;
    pass++;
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
