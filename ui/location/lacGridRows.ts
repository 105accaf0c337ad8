// The rows the LAC data grid shows for one file: the store's list narrowed to
// the file's records and sorted, as steps, so a dump of hundreds of thousands
// of rows is prepared in slices. Where the store's filter noted the origin of
// its list (each record's file and row, and the one source id of each file),
// the file's records are picked by the file each row comes from and the time
// sort reads the files' time column; any other list is read record by record.
// Any other column sorts by its values, in steps too: read by place from the
// files' columns over a list the store made, record by record otherwise.
// Either way the rows are those of a filter by source file id, and the order
// is that of `sortByValue` on the grid's values: the time as its reading
// (unreadable as 0), ties in the list's order.
import { runToEnd, type Steps } from '../base/slicedWork';
import { countUp, descendingOrderSteps, stableOrderSteps } from '../base/stableOrder';
import { isRowList, listOver } from '../base/rowList';
import { lacListOriginOf, type LacListOrigin } from './lacColumns';
import { LAC_PLACED_FIELDS, lacListSourcesOf, lacPlacedFieldReader } from './lacFilter';
import { lacFieldOf } from './lacRows';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import { sortByValueSteps, type Sort } from './lacViewKit';

/** Rows read between two yields. */
const STEP = 16_384;

/** The grid's value of a cell (its record's value `v` of column `c`) for its sort: times by their reading (unreadable as 0), numbers as numbers, texts case-blind. */
function gridSortValue(): (v: unknown, c: string) => number | string | undefined {
  // A dump repeats its times on many rows: each distinct text is read once.
  const instants = new Map<unknown, number>();
  return (v, c) => {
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
  return sortByValueSteps(rows, (r) => value(r[sort.key], sort.key), sort.dir);
}

// The loops over the rows are plain functions, each over one stretch of
// rows, called by the steps between their yields: the window's engine
// compiles a loop inside a generator far less well than one in a function.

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
  for (let j = from; j < to; j++) keys[j] = value(list[positions[j]].DATE_TIME, 'DATE_TIME') as number;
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
    // Records made when read: the places are sorted by each row's value, read by place from the files'
    // columns (a field placement fills as the row's tower fills it), and the rows made as the grid shows them.
    const value = gridSortValue();
    const read = LAC_PLACED_FIELDS.has(sort.key)
      ? (lacPlacedFieldReader(list, sort.key) ?? ((p: number) => list[p][sort.key]))
      : lacFieldOf(list, sort.key);
    const sorting = sortByValueSteps(Array.from(positions), (p) => value(read(p), sort.key), sort.dir);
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
  const order = sort.dir === 'asc' ? asc : yield* descendingOrderSteps(asc, keys, 0.8, 0.1);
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
