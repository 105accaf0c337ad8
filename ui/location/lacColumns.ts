// The LAC records as columns for the analyses that run on a worker: the
// record times in epoch ms and each text field as an id into one table of
// distinct texts (`ui/base/textTable.ts`), so a worker gets a few typed
// arrays (transferred), never the record objects. The import makes each
// file's columns as its rows are mapped (`lacRowColumns.ts`), and the
// store's filter notes which file row each record of its list is, so a
// list's columns are gathered from its files' columns; a list of other
// origin (records restored from a case) is read from its records. The store
// makes a new record list on every change, so a list's columns hold as long
// as the list does; they are made in slices the first time an analysis
// needs them and shared by every view after that. The fields every analysis
// reads (time, MSISDN, LAC, cell) come first; the other party and the IMEI
// only when an analysis asks for them.
import { slicedValue, type SlicedValue, type Steps } from '../base/slicedWork';
import { TextTable } from '../base/textTable';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';

export interface LacColumns {
  readonly count: number;
  /** `recordTime` of `DATE_TIME`; NaN when absent or unreadable. */
  readonly times: Float64Array;
  /** Text ids of the fields as stored; -1 where the field is absent. */
  readonly MSISDN: Int32Array;
  readonly LAC: Int32Array;
  readonly CELL_ID: Int32Array;
  /** The text id of `LAC` + "-" + `CELL_ID` (as stored) when both are non-empty, else -1. */
  readonly tower: Int32Array;
  readonly table: TextTable;
}

/** The fields read only when an analysis asks. */
export type LacExtraField = 'OTHER_PARTY_NUMBER' | 'IMEI';

/** Records read per step. */
const STEP = 2048;

const textOf = (v: unknown): string | undefined => (v === undefined || v === null ? undefined : typeof v === 'string' ? v : String(v));

/** A field's text ids, remembering the last value: neighbouring records often carry the very same one. */
function fieldReader(table: TextTable) {
  const none = Symbol('none');
  let last: unknown = none;
  let lastId = -1;
  return (v: unknown) => {
    if (v !== last) {
      last = v;
      const t = textOf(v);
      lastId = t === undefined ? -1 : table.id(t);
    }
    return lastId;
  };
}

/** The columns every analysis reads, as steps yielding the share done. */
export function* lacColumnSteps(records: readonly LacRecord[]): Steps<LacColumns> {
  const n = records.length;
  const table = new TextTable();
  const texts = table.texts;
  const times = new Float64Array(n);
  const msisdn = new Int32Array(n);
  const lac = new Int32Array(n);
  const cell = new Int32Array(n);
  const tower = new Int32Array(n);
  const readMsisdn = fieldReader(table);
  const readLac = fieldReader(table);
  const readCell = fieldReader(table);
  const towers = new Map<number, number>();
  let lastPair = -1;
  let lastTower = -1;
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) {
      const r = records[i];
      times[i] = recordTime(r.DATE_TIME);
      msisdn[i] = readMsisdn(r.MSISDN);
      const l = (lac[i] = readLac(r.LAC));
      const ce = (cell[i] = readCell(r.CELL_ID));
      // The group key of the co-location search: both parts present and non-empty, as stored.
      if (l < 0 || ce < 0 || texts[l] === '' || texts[ce] === '') tower[i] = -1;
      else {
        const pair = l * 67_108_864 + ce;
        if (pair !== lastPair) {
          lastPair = pair;
          let k = towers.get(pair);
          if (k === undefined) {
            k = table.id(`${texts[l]}-${texts[ce]}`);
            towers.set(pair, k);
          }
          lastTower = k;
        }
        tower[i] = lastTower;
      }
    }
    yield to / n;
  }
  return { count: n, times, MSISDN: msisdn, LAC: lac, CELL_ID: cell, tower, table };
}

/** One further field's text ids, in the table of the list's columns, as steps. */
export function* lacFieldSteps(records: readonly LacRecord[], columns: LacColumns, field: LacExtraField): Steps<Int32Array> {
  const n = records.length;
  const out = new Int32Array(n);
  const read = fieldReader(columns.table);
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) out[i] = read(records[i][field]);
    yield to / n;
  }
  return out;
}

// ---- A file's columns, made by the import as its rows become records ----

/** A file's columns: every field the analyses read, in the file's own text table. */
export interface LacFileColumns extends LacColumns {
  readonly OTHER_PARTY_NUMBER: Int32Array;
  readonly IMEI: Int32Array;
}

/** The text fields a file's columns hold. */
export const LAC_TEXT_COLUMNS = ['MSISDN', 'LAC', 'CELL_ID', 'OTHER_PARTY_NUMBER', 'IMEI'] as const;

// The columns of a file's records, kept beside them by the import (records are never changed in place).
const fileColumns = new WeakMap<readonly LacRecord[], LacFileColumns>();

/** Keeps the columns of a file's records. */
export function keepLacFileColumns(records: readonly LacRecord[], columns: LacFileColumns): void {
  if (columns.count === records.length) fileColumns.set(records, columns);
}

/** The columns the import kept for a file's records, if any. */
export function lacFileColumnsOf(records: readonly LacRecord[]): LacFileColumns | undefined {
  return fileColumns.get(records);
}

/**
 * Where each record of a list made from files comes from: the files'
 * columns, and per record its file (by position in `files`; absent with one
 * file) and its row in that file.
 */
export interface LacListOrigin {
  files: readonly LacFileColumns[];
  file: Uint16Array | null;
  row: Uint32Array;
}

const origins = new WeakMap<readonly LacRecord[], LacListOrigin>();

/** Notes where the records of a list come from, so its columns are gathered from the files' columns. */
export function noteLacListOrigin(records: readonly LacRecord[], origin: LacListOrigin): void {
  if (origin.row.length === records.length && origin.files.length > 0 && origin.files.length <= 65_536) origins.set(records, origin);
}

/** Where the records of a list come from, when the store's filter noted it. */
export function lacListOriginOf(records: readonly LacRecord[]): LacListOrigin | undefined {
  return origins.get(records);
}

/** Ids of each file's table in the list's table, filled as the texts are met. */
function remapper(files: readonly LacFileColumns[], table: TextTable | null) {
  const maps = files.map((f) => (table ? new Int32Array(f.table.count).fill(-2) : null));
  return (fileAt: number, id: number): number => {
    const map = maps[fileAt];
    if (!map || id < 0) return id;
    let out = id < map.length ? map[id] : -2;
    if (out === -2) {
      out = table!.id(files[fileAt].table.texts[id]);
      if (id < map.length) map[id] = out;
    }
    return out;
  };
}

/** The columns of a list gathered from its files' columns, as steps yielding the share done. */
function* gatherSteps(origin: LacListOrigin): Steps<LacColumns & { remap: (file: number, id: number) => number }> {
  const { files, file, row } = origin;
  const n = row.length;
  // One file: its own table serves the list (ids as they are).
  const table = files.length === 1 ? files[0].table : new TextTable();
  const remap = remapper(files, files.length === 1 ? null : table);
  const times = new Float64Array(n);
  const msisdn = new Int32Array(n);
  const lac = new Int32Array(n);
  const cell = new Int32Array(n);
  const tower = new Int32Array(n);
  for (let from = 0; from < n; from += STEP * 4) {
    const to = Math.min(n, from + STEP * 4);
    for (let i = from; i < to; i++) {
      const f = file ? file[i] : 0;
      const c = files[f];
      const r = row[i];
      times[i] = c.times[r];
      msisdn[i] = remap(f, c.MSISDN[r]);
      lac[i] = remap(f, c.LAC[r]);
      cell[i] = remap(f, c.CELL_ID[r]);
      tower[i] = remap(f, c.tower[r]);
    }
    yield to / n;
  }
  return { count: n, times, MSISDN: msisdn, LAC: lac, CELL_ID: cell, tower, table, remap };
}

/** One further field of a list gathered from its files' columns, in the ids of the list's table. */
function* gatherFieldSteps(origin: LacListOrigin, remap: (file: number, id: number) => number, field: LacExtraField): Steps<Int32Array> {
  const { files, file, row } = origin;
  const n = row.length;
  const out = new Int32Array(n);
  for (let from = 0; from < n; from += STEP * 4) {
    const to = Math.min(n, from + STEP * 4);
    for (let i = from; i < to; i++) {
      const f = file ? file[i] : 0;
      out[i] = remap(f, files[f][field][row[i]]);
    }
    yield to / n;
  }
  return out;
}

interface Kept {
  columns: SlicedValue<LacColumns>;
  fields: Map<LacExtraField, SlicedValue<Int32Array>>;
}
const kept = new WeakMap<readonly LacRecord[], Kept>();

function keptOf(records: readonly LacRecord[]): Kept {
  let k = kept.get(records);
  if (!k) {
    const origin = origins.get(records) ?? wholeFile(records);
    k = { columns: slicedValue(() => (origin ? gatherSteps(origin) : lacColumnSteps(records))), fields: new Map() };
    kept.set(records, k);
  }
  return k;
}

/** A file's own record list, whose columns the import kept. */
function wholeFile(records: readonly LacRecord[]): LacListOrigin | undefined {
  const c = fileColumns.get(records);
  if (!c) return undefined;
  const row = new Uint32Array(c.count);
  for (let i = 0; i < row.length; i++) row[i] = i;
  return { files: [c], file: null, row };
}

/** The columns of a record list, made once per list (in slices by `prepare`, or at once by `get`). */
export function lacColumnsOf(records: readonly LacRecord[]): SlicedValue<LacColumns> {
  return keptOf(records).columns;
}

/** A further field of a record list (its columns must be made first), made once per list. */
export function lacFieldOf(records: readonly LacRecord[], field: LacExtraField): SlicedValue<Int32Array> {
  const k = keptOf(records);
  let v = k.fields.get(field);
  if (!v) {
    const origin = origins.get(records) ?? wholeFile(records);
    v = slicedValue(() => {
      const columns = k.columns.get() as LacColumns & { remap?: (file: number, id: number) => number };
      return origin && columns.remap ? gatherFieldSteps(origin, columns.remap, field) : lacFieldSteps(records, columns, field);
    });
    k.fields.set(field, v);
  }
  return v;
}
