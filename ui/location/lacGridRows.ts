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
import { sortByValue, type Sort, type SortDir } from './lacViewKit';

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
function* timeKeySteps(list: readonly LacRecord[], positions: Uint32Array, sign: number): Steps<Float64Array> {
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
        keys[j] = Number.isNaN(t) ? 0 : sign * t;
      }
    } else {
      for (let j = at; j < end; j++) keys[j] = sign * (value(list[positions[j]], 'DATE_TIME') as number);
    }
    yield 0.2 + 0.1 * (end / Math.max(1, m));
  }
  return keys;
}

/** Runs sorted by insertion before the merges. */
const RUN = 32;

/**
 * The order (0..n-1) of the keys ascending, ties in their given order: runs
 * sorted by insertion, then merged pass by pass (the left run wins ties), as
 * steps yielding from `base` to `base + span` of the share done.
 */
export function* stableOrderSteps(keys: Float64Array, base = 0, span = 1): Steps<Uint32Array> {
  const n = keys.length;
  let a = new Uint32Array(n);
  for (let i = 0; i < n; i++) a[i] = i;
  const passes = Math.max(1, Math.ceil(Math.log2(Math.max(1, n / RUN))));
  const total = n * (1 + passes);
  let done = 0;
  let sinceYield = 0;
  for (let lo = 0; lo < n; lo += RUN) {
    const hi = Math.min(n, lo + RUN);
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
    done += hi - lo;
    if ((sinceYield += hi - lo) >= STEP) {
      sinceYield = 0;
      yield base + span * (done / total);
    }
  }
  let b = new Uint32Array(n);
  for (let width = RUN; width < n; width *= 2) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(n, lo + width);
      const hi = Math.min(n, lo + 2 * width);
      let i = lo;
      let j = mid;
      let k = lo;
      // A lone run, or two already in order (a dump written in time order), is copied as it is.
      if (mid >= hi || keys[a[mid - 1]] <= keys[a[mid]]) b.set(a.subarray(lo, hi), lo);
      else {
        while (i < mid && j < hi) b[k++] = keys[a[j]] < keys[a[i]] ? a[j++] : a[i++];
        while (i < mid) b[k++] = a[i++];
        while (j < hi) b[k++] = a[j++];
      }
      done += hi - lo;
      if ((sinceYield += hi - lo) >= STEP) {
        sinceYield = 0;
        yield base + span * Math.min(1, done / total);
      }
    }
    [a, b] = [b, a];
  }
  return a;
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
  const keys = yield* timeKeySteps(list, positions, dirSign(sort.dir));
  const order = yield* stableOrderSteps(keys, 0.3, 0.6);
  const out = new Array<LacRecord>(m);
  for (let at = 0; at < m; at += STEP) {
    const end = Math.min(m, at + STEP);
    for (let j = at; j < end; j++) out[j] = list[positions[order[j]]];
    yield 0.9 + 0.1 * (end / m);
  }
  return out;
}

const dirSign = (dir: SortDir) => (dir === 'asc' ? 1 : -1);
