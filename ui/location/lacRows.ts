// A LAC file's records kept as columns: per field its text ids or numbers,
// the sheet row of each record and, for a file whose records have ids of
// their own, 16 random bytes per row that are the row's UUID. The file's
// record list is a read-only array over them (`ui/base/rowList.ts`) that
// makes a record object only when a view reads it, with the same keys in
// the same order as a record made whole, and the same object for as long as
// anything holds it. A row's id is read from its bytes, so it never changes
// however often the row's object is made again.
import { RowObjects, rowList } from '../base/rowList';
import { uuidAt } from '../base/recordIds';
import type { TextTable } from '../base/textTable';
import type { LacRecord } from './lacRecord';
import { lacFileColumnsOf, lacListOriginOf } from './lacColumns';

/** How a file's records are named: its id as their source, and where their ids' random bytes come from. */
export interface LacRecordIdentity {
  fileId: string;
  /** Fills a buffer with random bytes (at most 65,536 at a time); the system's by default. */
  fillRandom?: (bytes: Uint8Array) => void;
}

/** The values of a file's records. */
export interface LacRowValues {
  readonly count: number;
  readonly fields: readonly string[];
  /** Per field: whether it holds numbers (NaN absent) rather than text ids (-1 absent). */
  readonly numeric: readonly boolean[];
  readonly values: readonly (Int32Array | Float64Array)[];
  /** The 1-based sheet row of each record. */
  readonly rowIndex: Uint32Array;
  readonly table: TextTable;
  readonly fileName: string;
  readonly sourceFileId: string;
  /** 16 bytes per record, its UUID (version 4); null where records are named "<file name>-<row>". */
  readonly idBytes: Uint8Array | null;
}

/** A file's records as columns, and the objects made of them. */
export interface LacFileRows extends LacRowValues {
  readonly objects: RowObjects<LacRecord>;
}

/** The record of one row, made anew: its fields in the plan's order, then its id, source, file name and row. */
export function lacRowRecord(rows: LacRowValues, i: number): LacRecord {
  const { fields, numeric, values } = rows;
  const texts = rows.table.texts;
  const record: Record<string, unknown> = {};
  for (let f = 0; f < fields.length; f++) {
    const v = values[f][i];
    if (numeric[f]) {
      if (v === v) record[fields[f]] = v;
    } else if (v >= 0) record[fields[f]] = texts[v];
  }
  const row = rows.rowIndex[i];
  record.id = rows.idBytes ? uuidAt(rows.idBytes, i) : `${rows.fileName}-${row}`;
  record.sourceFileId = rows.sourceFileId;
  record.fileName = rows.fileName;
  record.rowIndex = row;
  return record as LacRecord;
}

const fileRows = new WeakMap<readonly LacRecord[], LacFileRows>();

/** A file's record list over its columns, each record made when read. */
export function lacRowRecords(values: LacRowValues): LacRecord[] {
  const rows: LacFileRows = { ...values, objects: new RowObjects(values.count, (i) => lacRowRecord(values, i)) };
  const list = rowList(rows.objects, rows.count) as LacRecord[];
  fileRows.set(list, rows);
  return list;
}

/** The columns a file's record list is made of, when it is one of `lacRowRecords`. */
export function lacFileRowsOf(records: readonly LacRecord[]): LacFileRows | undefined {
  return fileRows.get(records);
}

// The rows each file's columns belong to: a list's origin names the files by their columns.
const rowsOfColumns = new WeakMap<object, LacFileRows>();

/** Notes that a file's columns (`LacFileColumns`) are those of these rows. */
export function noteLacColumnRows(columns: object, records: readonly LacRecord[]): void {
  const rows = fileRows.get(records);
  if (rows) rowsOfColumns.set(columns, rows);
}

/**
 * Reads one field of a list's records from its files' columns, by the
 * list's place, without making the records: the value the record holds
 * (its text, its number, or undefined where absent). Null for a list the
 * store did not make over files kept as columns, or for a key that is not
 * a field of every file.
 */
export function lacFieldReader(list: readonly LacRecord[], field: string): ((i: number) => string | number | undefined) | null {
  const origin = lacListOriginOf(list) ?? wholeFileOrigin(list);
  if (!origin) return null;
  const rows = origin.files.map((c) => rowsOfColumns.get(c));
  if (!rows.every((r) => r !== undefined)) return null;
  const at = (rows as LacFileRows[]).map((r) => r.fields.indexOf(field));
  if (at.some((k) => k < 0)) return null;
  const values = (rows as LacFileRows[]).map((r, f) => r.values[at[f]]);
  const numeric = (rows as LacFileRows[]).map((r, f) => r.numeric[at[f]]);
  const texts = (rows as LacFileRows[]).map((r) => r.table.texts);
  const { file, row } = origin;
  return (i) => {
    const f = file ? file[i] : 0;
    const v = values[f][row ? row[i] : i];
    if (numeric[f]) return v === v ? v : undefined;
    return v >= 0 ? texts[f][v] : undefined;
  };
}

/**
 * Reads one field of a list's records by place: from its files' columns
 * where `lacFieldReader` can, else from the records themselves.
 */
export function lacFieldOf(list: readonly LacRecord[], field: string): (i: number) => string | number | undefined {
  return lacFieldReader(list, field) ?? ((i) => list[i][field] as string | number | undefined);
}

/**
 * A stand-in for the records of a list read by place: `at(i)` points one
 * shared object at row i, and each field read from it is read from the
 * columns (`lacFieldOf`), so a walk that reads a few fields of every row
 * and keeps nothing makes no record. Only reading fields is supported.
 */
export function lacRowView(list: readonly LacRecord[]): (i: number) => LacRecord {
  const readers = new Map<string, (i: number) => unknown>();
  let at = 0;
  const view = new Proxy({} as LacRecord, {
    get(_t, key) {
      if (typeof key !== 'string') return undefined;
      let read = readers.get(key);
      if (!read) readers.set(key, (read = lacFieldOf(list, key)));
      return read(at);
    },
  });
  return (i) => {
    at = i;
    return view;
  };
}

/** A file's own list as an origin over its columns (every row in order). */
function wholeFileOrigin(list: readonly LacRecord[]): { files: readonly object[]; file: null; row: null } | null {
  const rows = fileRows.get(list);
  const columns = rows && lacFileColumnsOf(list);
  return columns ? { files: [columns], file: null, row: null } : null;
}
