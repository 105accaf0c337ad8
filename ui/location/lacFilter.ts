// Derived lists of the LAC/cell store: tower enrichment, the filter and the
// date range. Pure functions; the provider memoises them.
import { recordTime } from './lacTime';
import type { TowerIndex } from '../towers/towerIndex';
import type { TowerRecord } from '../towers/towerDatabase';
import type { LacDateRange, LacFile, LacFilterState, LacRecord } from './lacRecord';
import { endOfLocalDay, localDayText, startOfLocalDay } from '../base/dayBounds';
import { searchFields } from '../records/sourceDescription';
import { LAC_DESCRIPTION } from './lacDescription';
import { lacFileColumnsOf, noteLacListOrigin, type LacFileColumns } from './lacColumns';
import { lacFileRowsOf, type LacFileRows } from './lacRows';
import { listOver, rowList, RowObjects } from '../base/rowList';
import { runToEnd, type Steps } from '../base/slicedWork';
import { isLargeRecordList } from '../base/workSize';
import { flattenFileRecords } from '../records/fileStoreState';
import { rowFields, rowFieldsOver, type RowFieldWalk } from '../records/rowColumns';

const isNa = (v: unknown) => typeof v === 'string' && v.trim().toLowerCase() === 'n/a';

/**
 * A copy of the record placed on its tower, or the record itself when no tower
 * matches. The key is the record's LAC and cell exactly as stored.
 */
export function enrichLacRecord(record: LacRecord, index: TowerIndex): LacRecord {
  if (index.size === 0 || !record.LAC || !record.CELL_ID) return record;
  return placedOn(record, index.getExact(String(record.LAC), String(record.CELL_ID)));
}

/** Whether a record's address is one placement fills: absent, blank or "n/a". */
const addressMissing = (v: unknown) => v === undefined || v === '' || isNa(v);
/** The address placement gives a record on `tower`. */
const towerAddress = (tower: TowerRecord) => tower.address || 'N/A (from Tower DB)';

/** The fields placement may fill (`placedOn`); every other field of a placed record is the file's own. */
export const LAC_PLACED_FIELDS: ReadonlySet<string> = new Set(['ADDRESS', 'latitude', 'longitude', 'derivedLocationSource']);

const FILL_ADDRESS = 1;
const FILL_LATITUDE = 2;
const FILL_LONGITUDE = 4;

/** What `tower` fills of a record with this address and position (FILL_* bits; 0 leaves the record as it is). */
function fillsOf(address: unknown, latitude: unknown, longitude: unknown, tower: TowerRecord): number {
  let fill = 0;
  if (addressMissing(address)) fill |= FILL_ADDRESS;
  if (tower.latitude && (latitude === undefined || Number.isNaN(latitude))) fill |= FILL_LATITUDE;
  if (tower.longitude && (longitude === undefined || Number.isNaN(longitude))) fill |= FILL_LONGITUDE;
  return fill;
}

/** The copy of the record placed on the tower found for it, or the record itself. */
function placedOn(record: LacRecord, tower: TowerRecord | undefined): LacRecord {
  if (!tower) return record;
  const fill = fillsOf(record.ADDRESS, record.latitude, record.longitude, tower);
  if (fill === 0) return record;
  // A spread, not Object.assign: in the window's engine (JavaScriptCore) it copies a record about twice as fast.
  const out: LacRecord = { ...record };
  if (fill & FILL_ADDRESS) out.ADDRESS = towerAddress(tower);
  if (fill & FILL_LATITUDE) out.latitude = tower.latitude;
  if (fill & FILL_LONGITUDE) out.longitude = tower.longitude;
  out.derivedLocationSource = 'towerDB';
  return out;
}

// Event times are read once per record; records are never changed in place.
const timeCache = new WeakMap<LacRecord, number>();
function eventTime(record: LacRecord): number {
  let t = timeCache.get(record);
  if (t === undefined) {
    t = record.DATE_TIME ? recordTime(record.DATE_TIME) : NaN;
    timeCache.set(record, t);
  }
  return t;
}

// A file's event times as one column beside its records (NaN where unreadable),
// kept by the import or read once on first use.
const fileTimes = new WeakMap<readonly LacRecord[], Float64Array>();

/** Keeps the event times of a file's records (the import has read them already). */
export function keepLacTimes(records: readonly LacRecord[], times: Float64Array): void {
  if (times.length === records.length) fileTimes.set(records, times);
}

/** The event time of each of a file's records, epoch ms (NaN when unreadable). */
export function lacTimesOf(records: readonly LacRecord[]): Float64Array {
  let times = fileTimes.get(records);
  if (!times) {
    times = new Float64Array(records.length);
    for (let i = 0; i < records.length; i++) times[i] = eventTime(records[i]);
    fileTimes.set(records, times);
  }
  return times;
}

// The earliest and latest readable time of a file (NaN times left out), read once per file.
const fileSpans = new WeakMap<readonly LacRecord[], { min: number; max: number }>();

/** The earliest and latest readable time of a file's records (Infinity and -Infinity when none). */
function spanOf(records: readonly LacRecord[]): { min: number; max: number } {
  let span = fileSpans.get(records);
  if (!span) {
    const times = lacTimesOf(records);
    let min = Infinity;
    let max = -Infinity;
    for (let i = 0; i < times.length; i++) {
      const t = times[i];
      if (t < min) min = t;
      if (t > max) max = t;
    }
    span = { min, max };
    fileSpans.set(records, span);
  }
  return span;
}

/** Whether no readable time of the file's records lies outside the bounds (NaN bounds are open). */
function withinDates(records: readonly LacRecord[], from: number, to: number): boolean {
  const span = spanOf(records);
  return span.min === Infinity || !(span.min < from || span.max > to);
}

function rangeOfTimes(min: number, max: number): LacDateRange | null {
  if (min === Infinity) return null;
  return { min: localDayText(min), max: localDayText(max) };
}

/** The date range of every record of the files, from their time columns. */
export function computeLacFilesDateRange(files: readonly LacFile[]): LacDateRange | null {
  let min = Infinity;
  let max = -Infinity;
  // Each file's span is read once and serves the filter's dates too.
  for (const f of files) {
    const span = spanOf(f.records);
    if (span.min < min) min = span.min;
    if (span.max > max) max = span.max;
  }
  return rangeOfTimes(min, max);
}

// The placed copies of a file's records, per tower index: a change of the
// filter reuses them, and a dump repeats few cells, so each is looked up once.
const placedFiles = new WeakMap<TowerIndex, WeakMap<readonly LacRecord[], readonly LacRecord[]>>();

/** Records placed between two yields of `placingSteps`. */
const PLACING_STEP = 8192;

function* placingSteps(records: readonly LacRecord[], index: TowerIndex): Generator<void, readonly LacRecord[]> {
  let perIndex = placedFiles.get(index);
  if (!perIndex) placedFiles.set(index, (perIndex = new WeakMap()));
  const out: LacRecord[] = new Array(records.length);
  // The tower of each LAC and cell pair, looked up once.
  const towers = new Map<string, TowerRecord | undefined>();
  let any = false;
  for (let i = 0; i < records.length; i++) {
    if (i % PLACING_STEP === PLACING_STEP - 1) yield;
    const r = records[i];
    let e = r;
    if (r.LAC && r.CELL_ID) {
      const lac = String(r.LAC);
      const cell = String(r.CELL_ID);
      const key = `${lac}\u0000${cell}`;
      let tower = towers.get(key);
      if (tower === undefined && !towers.has(key)) {
        tower = index.getExact(lac, cell);
        if (towers.size < 1_000_000) towers.set(key, tower);
      }
      e = placedOn(r, tower);
    }
    if (e !== r) any = true;
    out[i] = e;
  }
  const placed = any ? out : records;
  perIndex.set(records, placed);
  return placed;
}

// The tower index the store filters with now: a new file is placed on it
// ahead, in steps, so that adding the file does not copy every record at once.
let currentIndex: TowerIndex | null = null;

/** Called by the store whenever its tower index changes. */
export function noteLacTowerIndex(index: TowerIndex): void {
  currentIndex = index;
}

/** Places a new file's records on the store's towers ahead of its filter, yielding between steps. */
export async function placeLacRecordsAhead(records: readonly LacRecord[], turn: () => Promise<void>): Promise<void> {
  const index = currentIndex;
  // A file kept as columns is placed as each record is made.
  if (!index || index.size === 0 || lacFileRowsOf(records) || placedFiles.get(index)?.has(records)) return;
  const steps = placingSteps(records, index);
  for (let step = steps.next(); !step.done; step = steps.next()) await turn();
}

const SEARCH_FIELDS = searchFields(LAC_DESCRIPTION);

// ---- Files kept as columns: placement and the filter over the columns ----

// The placed objects of a file kept as columns, per tower index: a record is
// placed when it is made, its tower looked up once per LAC and cell pair.
const placedRows = new WeakMap<TowerIndex, WeakMap<LacFileRows, RowObjects<LacRecord>>>();

/** The objects of a file's rows placed on the towers of `index` (the file's own where the index is empty). */
function placedObjects(rows: LacFileRows, cols: LacFileColumns, index: TowerIndex): RowObjects<LacRecord> {
  if (index.size === 0) return rows.objects;
  let perIndex = placedRows.get(index);
  if (!perIndex) placedRows.set(index, (perIndex = new WeakMap()));
  let objects = perIndex.get(rows);
  if (!objects) {
    const base = rows.objects;
    const texts = cols.table.texts;
    const towers = new Map<number, TowerRecord | undefined>();
    objects = new RowObjects(rows.count, (i) => {
      const record = base.at(i);
      // No tower key where the LAC or the cell is absent or empty (`enrichLacRecord`).
      if (cols.tower[i] < 0) return record;
      const l = cols.LAC[i];
      const ce = cols.CELL_ID[i];
      const pair = l * 67_108_864 + ce;
      let tower = towers.get(pair);
      if (tower === undefined && !towers.has(pair)) {
        tower = index.getExact(texts[l], texts[ce]);
        towers.set(pair, tower);
      }
      return placedOn(record, tower);
    });
    perIndex.set(rows, objects);
  }
  return objects;
}

/** What the rows of a file kept as columns are tested against. */
interface ColumnTest {
  times: Float64Array | null;
  from: number;
  to: number;
  /** The id of the LAC (cell) asked for in the file's texts (-1 when it holds none), or -2 when none is asked for. */
  lacId: number;
  cellId: number;
  lac: Int32Array;
  cell: Int32Array;
  /** The usage type column and, per text id, whether it is one asked for (1) or not (0); null with no usage types asked for. */
  usage: { ids: Int32Array; ok: Uint8Array } | null;
  /** The search: whether row i's placed record holds it in a searched field; null with no search. */
  term: ((i: number) => boolean) | null;
}

/**
 * The search of `term` (lower-cased) over a file's columns, as the placed
 * record reads: whether a searched field of row i holds it. Each of the
 * file's texts is lower-cased and looked at once; the address is the one
 * the row's tower gives where the file has none. No record is made.
 */
function columnSearch(rows: LacFileRows, cols: LacFileColumns, index: TowerIndex, term: string): (i: number) => boolean {
  const { values, numeric } = rows;
  const texts = rows.table.texts;
  // Per text id: 0 not looked at yet, 1 holds the term, 2 does not.
  const holds = new Uint8Array(texts.length);
  const textHolds = (id: number) => {
    let h = holds[id];
    if (h === 0) holds[id] = h = texts[id].toLowerCase().includes(term) ? 1 : 2;
    return h === 1;
  };
  const valueHolds = (k: number, i: number) => {
    const v = values[k][i];
    return numeric[k] ? v === v && String(v).toLowerCase().includes(term) : v >= 0 && textHolds(v);
  };
  const own = SEARCH_FIELDS.filter((f) => !LAC_PLACED_FIELDS.has(f)).map((f) => rows.fields.indexOf(f)).filter((k) => k >= 0);
  const address = SEARCH_FIELDS.includes('ADDRESS') ? rows.fields.indexOf('ADDRESS') : -2;
  const placed = index.size > 0;
  const towerTexts = cols.table.texts;
  // Per LAC and cell pair: whether the address its tower gives holds the term (undefined: no tower).
  const pairs = new Map<number, boolean | undefined>();
  return (i) => {
    for (let j = 0; j < own.length; j++) if (valueHolds(own[j], i)) return true;
    if (address === -2) return false;
    let missing = address < 0;
    if (!missing) {
      const v = values[address][i];
      missing = numeric[address] ? v !== v : v < 0 || addressMissing(texts[v]);
    }
    if (missing && placed && cols.tower[i] >= 0) {
      const pair = cols.LAC[i] * 67_108_864 + cols.CELL_ID[i];
      let found = pairs.get(pair);
      if (found === undefined && !pairs.has(pair)) {
        const tower = index.getExact(towerTexts[cols.LAC[i]], towerTexts[cols.CELL_ID[i]]);
        found = tower ? towerAddress(tower).toLowerCase().includes(term) : undefined;
        pairs.set(pair, found);
      }
      if (found !== undefined) return found;
    }
    return address >= 0 && valueHolds(address, i);
  };
}

/** Appends to `out` from `k` the rows `from..to` that pass; the next free place. */
function passingRows(out: Uint32Array, k: number, test: ColumnTest, from: number, to: number): number {
  const { times, lacId, cellId, lac, cell, usage, term } = test;
  for (let i = from; i < to; i++) {
    if (times) {
      const t = times[i];
      if (t === t && (t < test.from || t > test.to)) continue;
    }
    if (lacId !== -2 && (lac[i] !== lacId || lacId < 0)) continue;
    if (cellId !== -2 && (cell[i] !== cellId || cellId < 0)) continue;
    if (usage) {
      const u = usage.ids[i];
      if (u >= 0 && !usage.ok[u]) continue;
    }
    if (term && !term(i)) continue;
    out[k++] = i;
  }
  return k;
}

/**
 * `lacFilterSteps` over files kept as columns: the rows that pass are found
 * on the columns (the search alone reads the placed records), and the list
 * is a read-only array over the files' placed objects at those rows.
 */
function* columnFilterSteps(source: readonly LacFile[], filter: LacFilterState, index: TowerIndex): Steps<LacRecord[]> {
  const rowsOf = source.map((f) => lacFileRowsOf(f.records)!);
  const columns = source.map((f) => lacFileColumnsOf(f.records)!);
  const term = filter.searchTerm.toLowerCase();
  const from = filter.dateFrom ? startOfLocalDay(filter.dateFrom) : NaN;
  const to = filter.dateTo ? endOfLocalDay(filter.dateTo) : NaN;
  const usage = filter.usageTypes && filter.usageTypes.length > 0 ? new Set(filter.usageTypes) : null;
  const dated = !Number.isNaN(from) || !Number.isNaN(to);
  let total = 0;
  for (const r of rowsOf) total += r.count;
  let done = 0;
  const share = () => (total === 0 ? 1 : Math.min(1, done / total));
  const rowOf = new Uint32Array(total);
  const fileOf = source.length > 1 ? new Uint16Array(total) : null;
  const objects = rowsOf.map((r, k) => placedObjects(r, columns[k], index));
  let kept = 0;
  for (let k = 0; k < source.length; k++) {
    const rows = rowsOf[k];
    const cols = columns[k];
    const n = rows.count;
    const byRecord = term !== '' || usage !== null || !!filter.lac || !!filter.cellId;
    let end = kept;
    if (!byRecord && (!dated || withinDates(source[k].records, from, to))) {
      for (let at = 0; at < n; at += FILTER_STEP * 4) {
        const stop = Math.min(n, at + FILTER_STEP * 4);
        for (let i = at; i < stop; i++) rowOf[kept + i] = i;
        done += stop - at;
        yield share();
      }
      end = kept + n;
    } else {
      const usageField = rows.fields.indexOf('USAGE_TYPE');
      let usageTest: ColumnTest['usage'] = null;
      if (usage) {
        const ok = new Uint8Array(cols.table.count);
        for (const u of usage) {
          const id = cols.table.idOf(u);
          if (id >= 0) ok[id] = 1;
        }
        usageTest = { ids: usageField < 0 ? new Int32Array(n).fill(-1) : (rows.values[usageField] as Int32Array), ok };
      }
      const test: ColumnTest = {
        times: dated ? cols.times : null, from, to, lac: cols.LAC, cell: cols.CELL_ID,
        // The LAC and the cell asked for, as ids of the file's texts: a text the file never holds keeps no record.
        lacId: filter.lac ? cols.table.idOf(filter.lac) : -2,
        cellId: filter.cellId ? cols.table.idOf(filter.cellId) : -2,
        usage: usageTest,
        term: term ? columnSearch(rows, cols, index, term) : null,
      };
      const out = rowOf.subarray(kept);
      let m = 0;
      // The search reads texts: fewer rows a step.
      const step = term ? FILTER_STEP : FILTER_STEP * 4;
      for (let at = 0; at < n; at += step) {
        const stop = Math.min(n, at + step);
        m = passingRows(out, m, test, at, stop);
        done += stop - at;
        yield share();
      }
      end = kept + m;
    }
    if (fileOf) fileOf.fill(k, kept, end);
    kept = end;
  }
  const row = kept === total ? rowOf : rowOf.slice(0, kept);
  const file = fileOf ? fileOf.slice(0, kept) : null;
  const list = (file ? listOver(kept, (i) => objects[file[i]].at(row[i])) : rowList(objects[0], row)) as LacRecord[];
  noteLacListOrigin(list, { files: columns, file, row });
  listSources.set(list, rowsOf.map((r) => r.sourceFileId));
  listRows.set(list, { rowsOf, columns, file, row, index });
  return list;
}

// The lists the store made over files kept as columns: where each row lies
// and the towers that placed them (none: the files' own records), for
// reading their fields unmade.
interface ListRows {
  rowsOf: readonly LacFileRows[];
  columns: readonly LacFileColumns[];
  file: Uint16Array | null;
  row: Uint32Array;
  index: TowerIndex | null;
}
const listRows = new WeakMap<readonly LacRecord[], ListRows>();

const placesRows = (made: ListRows) => made.index !== null && made.index.size > 0;

/** Reads one field of a file's row from its columns: its text or number, undefined where absent. */
function ownFieldReader(rows: LacFileRows, field: string): (i: number) => string | number | undefined {
  const k = rows.fields.indexOf(field);
  if (k < 0) return () => undefined;
  const values = rows.values[k];
  const texts = rows.table.texts;
  if (rows.numeric[k]) return (i) => (values[i] === values[i] ? values[i] : undefined);
  return (i) => (values[i] >= 0 ? texts[values[i]] : undefined);
}

/**
 * Reads one field placement fills (`LAC_PLACED_FIELDS`) of each row of a
 * list the store made over files kept as columns, as its placed record
 * holds it, without making the record: the file's own value, or what the
 * row's tower fills (looked up once per LAC and cell pair). Null for any
 * other list or field.
 */
export function lacPlacedFieldReader(list: readonly LacRecord[], field: string): ((i: number) => unknown) | null {
  if (!LAC_PLACED_FIELDS.has(field)) return null;
  const whole = lacFileRowsOf(list);
  const made: ListRows | undefined = whole ? { rowsOf: [whole], columns: [], file: null, row: new Uint32Array(0), index: null } : listRows.get(list);
  if (!made) return null;
  const { rowsOf, columns, file, index } = made;
  const rowAt = whole ? (i: number) => i : (i: number) => made.row[i];
  const own = rowsOf.map((r) => ownFieldReader(r, field));
  if (!placesRows(made)) return (i) => own[file ? file[i] : 0](rowAt(i));
  const addresses = rowsOf.map((r) => ownFieldReader(r, 'ADDRESS'));
  const latitudes = rowsOf.map((r) => ownFieldReader(r, 'latitude'));
  const longitudes = rowsOf.map((r) => ownFieldReader(r, 'longitude'));
  // Per file, the tower of each LAC and cell pair (null: none).
  const towers = rowsOf.map(() => new Map<number, TowerRecord | null>());
  return (i) => {
    const f = file ? file[i] : 0;
    const r = rowAt(i);
    const cols = columns[f];
    if (cols.tower[r] < 0) return own[f](r);
    const pair = cols.LAC[r] * 67_108_864 + cols.CELL_ID[r];
    let tower = towers[f].get(pair);
    if (tower === undefined) {
      const texts = cols.table.texts;
      tower = index!.getExact(texts[cols.LAC[r]], texts[cols.CELL_ID[r]]) ?? null;
      towers[f].set(pair, tower);
    }
    if (!tower) return own[f](r);
    const fill = fillsOf(addresses[f](r), latitudes[f](r), longitudes[f](r), tower);
    if (fill === 0) return own[f](r);
    switch (field) {
      case 'ADDRESS':
        return fill & FILL_ADDRESS ? towerAddress(tower) : own[f](r);
      case 'latitude':
        return fill & FILL_LATITUDE ? tower.latitude : own[f](r);
      case 'longitude':
        return fill & FILL_LONGITUDE ? tower.longitude : own[f](r);
      default:
        return 'towerDB';
    }
  };
}

/**
 * A walk over the fields of each row of a list the store made over files
 * kept as columns, unplaced (every record, a file's own list, a filter with
 * no tower list), as its record holds them but the naming ones (id, source,
 * file name, row), without making the record. Null for any other list.
 */
export function lacRowFields(list: readonly LacRecord[]): RowFieldWalk | null {
  const whole = rowFields(list);
  if (whole) return whole;
  const made = listRows.get(list);
  if (!made || placesRows(made)) return null;
  return rowFieldsOver({ files: made.rowsOf, file: made.file, row: made.row });
}

/** Whether every file is kept as columns (its records made when read). */
function allAsColumns(files: readonly LacFile[]): boolean {
  return files.length > 0 && files.every((f) => lacFileRowsOf(f.records) !== undefined && lacFileColumnsOf(f.records) !== undefined);
}


/** Records read between two yields of `lacFilterSteps`. */
const FILTER_STEP = 8192;

// The one source file id every record of a file names, or null where they
// differ: read once per file, so a list's rows of one file are told by the
// file each row comes from, not by reading every record again.
const fileSources = new WeakMap<readonly LacRecord[], string | null>();

/** Whether the records `from..to` all name `id` as their source (a plain function: see `copyWhole`). */
function allNamed(records: readonly LacRecord[], id: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) if (records[i].sourceFileId !== id) return false;
  return true;
}

function* sourceSteps(records: readonly LacRecord[]): Generator<void, string | null> {
  const known = fileSources.get(records);
  if (known !== undefined) return known;
  let id: string | null = records.length > 0 ? records[0].sourceFileId : null;
  for (let from = 0; from < records.length && id !== null; from += FILTER_STEP) {
    if (!allNamed(records, id, from, Math.min(records.length, from + FILTER_STEP))) id = null;
    yield;
  }
  fileSources.set(records, id);
  return id;
}

// Per list the store made from files' columns: the source id of each file the list's rows come from.
const listSources = new WeakMap<readonly LacRecord[], readonly (string | null)[]>();

/**
 * The source file id each file of a list's origin (`lacListOriginOf`) names
 * on every one of its records (null where its records differ); absent for a
 * list the store's filter did not make.
 */
export function lacListSourcesOf(records: readonly LacRecord[]): readonly (string | null)[] | undefined {
  return listSources.get(records);
}

// The loops over the records are plain functions over one stretch of rows,
// called by the steps between their yields: the window's engine compiles a
// loop inside a generator far less well than one in a function.

/** Copies the records `from..to` of a file kept whole, and notes their rows after the `kept` before them. */
function copyWhole(part: LacRecord[], placed: readonly LacRecord[], rowOf: Uint32Array | null, kept: number, from: number, to: number): void {
  for (let i = from; i < to; i++) part[i] = placed[i];
  if (rowOf) for (let i = from; i < to; i++) rowOf[kept + i] = i;
}

/** What a file's records are tested against. */
interface RowTest {
  times: Float64Array | null;
  from: number;
  to: number;
  filter: LacFilterState;
  cols: LacFileColumns | undefined;
  usage: Set<string> | null;
  term: string;
  /** The id of the LAC (cell) asked for in the file's texts (-1 when it holds none), or -2 to read the records. */
  lacId: number;
  cellId: number;
}

/** Appends to `part` the records `from..to` of file `k` that pass, noting each one's file and row. */
function keepPassing(
  part: LacRecord[], placed: readonly LacRecord[], test: RowTest, rowOf: Uint32Array | null, fileOf: Uint16Array | null,
  kept: number, k: number, from: number, to: number,
): void {
  const { times, filter, cols, usage, term, lacId, cellId } = test;
  for (let i = from; i < to; i++) {
    if (times) {
      const t = times[i];
      if (!Number.isNaN(t) && (t < test.from || t > test.to)) continue;
    }
    if (filter.lac) {
      if (lacId !== -2 ? cols!.LAC[i] !== lacId || lacId < 0 : placed[i].LAC !== filter.lac) continue;
    }
    if (filter.cellId) {
      if (cellId !== -2 ? cols!.CELL_ID[i] !== cellId || cellId < 0 : placed[i].CELL_ID !== filter.cellId) continue;
    }
    const r = placed[i];
    if (usage && r.USAGE_TYPE !== undefined && !usage.has(r.USAGE_TYPE)) continue;
    if (term && !SEARCH_FIELDS.some((f) => r[f] !== undefined && String(r[f]).toLowerCase().includes(term))) continue;
    if (rowOf) {
      rowOf[kept + part.length] = i;
      if (fileOf) fileOf[kept + part.length] = k;
    }
    part.push(r);
  }
}

/** The records of the store's filter, synchronously (`lacFilterSteps` run to its end). */
export function filterLacRecords(
  files: readonly LacFile[],
  filter: LacFilterState,
  index: TowerIndex,
): LacRecord[] {
  return runToEnd(lacFilterSteps(files, filter, index));
}

/**
 * The records of the selected files (all files when none is selected) that
 * pass the filter, placed on the towers, in file order, as steps yielding
 * the share done. The dates, the LAC and the cell are read from the files'
 * columns where the import kept them; the search and the usage types from
 * the records. A file wholly within the dates, with no other condition set,
 * is kept whole in one copy. The list notes the file row of each of its
 * records (its columns are gathered from the files' columns).
 */
export function* lacFilterSteps(
  files: readonly LacFile[],
  filter: LacFilterState,
  index: TowerIndex,
): Steps<LacRecord[]> {
  const selected = new Set(filter.selectedFileIds);
  const source = selected.size > 0 ? files.filter((f) => selected.has(f.id)) : files;
  if (allAsColumns(source) && source.length <= 65_536) return yield* columnFilterSteps(source, filter, index);
  const term = filter.searchTerm.toLowerCase();
  const from = filter.dateFrom ? startOfLocalDay(filter.dateFrom) : NaN;
  const to = filter.dateTo ? endOfLocalDay(filter.dateTo) : NaN;
  const usage = filter.usageTypes && filter.usageTypes.length > 0 ? new Set(filter.usageTypes) : null;
  const dated = !Number.isNaN(from) || !Number.isNaN(to);
  // Which file row each record kept is, when every file has its columns: the list's columns are gathered from them.
  const columns = source.map((f) => lacFileColumnsOf(f.records));
  const gathered = columns.every((c) => c !== undefined);
  let total = 0;
  for (const f of source) total += f.records.length;
  // Share done: each record is read about twice (placement or source, then the filter).
  let done = 0;
  const share = () => (total === 0 ? 1 : Math.min(1, done / (2 * total)));
  const rowOf = gathered ? new Uint32Array(total) : null;
  const fileOf = gathered && source.length > 1 ? new Uint16Array(total) : null;
  const sources: (string | null)[] = [];
  // Only the dates narrow the list, if anything: a file whose every time lies within them is kept whole, in one copy.
  const byRecord = term !== '' || usage !== null;
  const parts: LacRecord[][] = [];
  let kept = 0;
  for (let k = 0; k < source.length; k++) {
    const file = source[k];
    const n = file.records.length;
    const cols = columns[k];
    // Each record placed on its tower (`enrichLacRecord`), once per file and tower list.
    let placed = index.size === 0 ? file.records : placedFiles.get(index)?.get(file.records);
    if (!placed) {
      const steps = placingSteps(file.records, index);
      let at = 0;
      for (let step = steps.next(); !placed; step = steps.next()) {
        if (step.done) placed = step.value;
        else {
          at += PLACING_STEP;
          yield Math.min(1, (done + at / 2) / (2 * total));
        }
      }
    }
    if (rowOf) {
      const sourceOf = sourceSteps(file.records);
      for (let step = sourceOf.next(); ; step = sourceOf.next()) {
        if (step.done) {
          sources.push(step.value);
          break;
        }
        yield share();
      }
    }
    done += n;
    yield share();
    const place = !!filter.lac || !!filter.cellId;
    if (!byRecord && !place && (!dated || withinDates(file.records, from, to))) {
      const part = new Array<LacRecord>(n);
      for (let at = 0; at < n; at += FILTER_STEP) {
        const end = Math.min(n, at + FILTER_STEP);
        copyWhole(part, placed, rowOf, kept, at, end);
        done += end - at;
        yield share();
      }
      parts.push(part);
      if (fileOf) fileOf.fill(k, kept, kept + n);
      kept += n;
      continue;
    }
    const test: RowTest = {
      times: dated ? lacTimesOf(file.records) : null, from, to, filter, cols, usage, term,
      // The LAC and the cell asked for, as ids of the file's texts: a text the file never holds keeps no record.
      lacId: filter.lac && cols ? cols.table.idOf(filter.lac) : -2,
      cellId: filter.cellId && cols ? cols.table.idOf(filter.cellId) : -2,
    };
    const part: LacRecord[] = [];
    for (let at = 0; at < n; at += FILTER_STEP) {
      const end = Math.min(n, at + FILTER_STEP);
      keepPassing(part, placed, test, rowOf, fileOf, kept, k, at, end);
      done += end - at;
      yield share();
    }
    parts.push(part);
    kept += part.length;
  }
  const out = parts.length === 1 ? parts[0] : ([] as LacRecord[]).concat(...parts);
  if (rowOf) {
    const n = out.length;
    noteLacListOrigin(out, {
      files: columns as LacFileColumns[],
      file: fileOf ? fileOf.slice(0, n) : null,
      row: n === total ? rowOf : rowOf.slice(0, n),
    });
    listSources.set(out, sources);
  }
  return out;
}

interface MadeList {
  files: readonly LacFile[];
  filter: LacFilterState;
  index: TowerIndex;
  list: LacRecord[];
}

/** Records of the files the filter reads: the selected ones, or all when none is selected. */
function chosenCount(files: readonly LacFile[], filter: LacFilterState): number {
  const selected = new Set(filter.selectedFileIds);
  let n = 0;
  for (const f of files) if (selected.size === 0 || selected.has(f.id)) n += f.records.length;
  return n;
}

/**
 * The store's filtered list for its files, filter and towers of the moment:
 * made at once for a small store (`isLargeRecordList`), in slices through
 * `steps` for a large one; the list made last stands in meanwhile.
 */
export class LacListMaker {
  private made: MadeList | null = null;
  private shown: LacRecord[] = [];

  /** Whether the list of these files, filter and towers is made. */
  has(files: readonly LacFile[], filter: LacFilterState, index: TowerIndex): boolean {
    const m = this.made;
    return m !== null && m.files === files && m.filter === filter && m.index === index;
  }

  /**
   * The list, when made already or small enough to be made now; else the
   * list this gave last, standing in until the new one is made.
   */
  listFor(files: readonly LacFile[], filter: LacFilterState, index: TowerIndex): LacRecord[] {
    if (this.has(files, filter, index)) this.shown = this.made!.list;
    else if (!isLargeRecordList(chosenCount(files, filter))) this.shown = this.keep(files, filter, index, filterLacRecords(files, filter, index));
    return this.shown;
  }

  /** Whether `list` is the one made for these files, filter and towers (not one standing in). */
  isListOf(list: readonly LacRecord[], files: readonly LacFile[], filter: LacFilterState, index: TowerIndex): boolean {
    return this.has(files, filter, index) && this.made!.list === list;
  }

  /** The steps that make the list (yielding the share done); it is kept once made. */
  *steps(files: readonly LacFile[], filter: LacFilterState, index: TowerIndex): Steps<LacRecord[]> {
    if (this.has(files, filter, index)) return this.made!.list;
    const list = yield* lacFilterSteps(files, filter, index);
    return this.keep(files, filter, index, list);
  }

  private keep(files: readonly LacFile[], filter: LacFilterState, index: TowerIndex, list: LacRecord[]): LacRecord[] {
    this.made = { files, filter, index, list };
    return list;
  }
}

// ---- The store's lists over every file ----

/**
 * Every record of the files, in file order: a file's own list when there is
 * one, a read-only list over the files' objects when every file is kept as
 * columns (its origin noted, so its columns are gathered from the files'),
 * else one array of them all.
 */
export function lacAllRecords(files: readonly LacFile[]): LacRecord[] {
  if (files.length === 1) return files[0].records;
  if (!allAsColumns(files) || files.length > 65_536) return flattenFileRecords(files);
  const rowsOf = files.map((f) => lacFileRowsOf(f.records)!);
  let total = 0;
  for (const r of rowsOf) total += r.count;
  const file = new Uint16Array(total);
  const row = new Uint32Array(total);
  let at = 0;
  rowsOf.forEach((r, k) => {
    file.fill(k, at, at + r.count);
    for (let i = 0; i < r.count; i++) row[at + i] = i;
    at += r.count;
  });
  const list = listOver(total, (i) => rowsOf[file[i]].objects.at(row[i])) as LacRecord[];
  noteLacListOrigin(list, { files: files.map((f) => lacFileColumnsOf(f.records)!), file, row });
  listSources.set(list, rowsOf.map((r) => r.sourceFileId));
  listRows.set(list, { rowsOf, columns: files.map((f) => lacFileColumnsOf(f.records)!), file, row, index: null });
  return list;
}

/** The cells named with a LAC, in code-unit order; from the columns where kept. */
export function lacCellsOf(files: readonly LacFile[], all: readonly LacRecord[], lac: string): string[] {
  if (!allAsColumns(files)) return [...new Set(all.filter((r) => r.LAC === lac && r.CELL_ID).map((r) => r.CELL_ID as string))].sort();
  const seen = new Set<string>();
  for (const f of files) {
    const cols = lacFileColumnsOf(f.records)!;
    const want = cols.table.idOf(lac);
    if (want < 0) continue;
    const texts = cols.table.texts;
    for (let i = 0; i < cols.count; i++) {
      const ce = cols.CELL_ID[i];
      if (cols.LAC[i] === want && ce >= 0 && texts[ce] !== '') seen.add(texts[ce]);
    }
  }
  return [...seen].sort();
}
