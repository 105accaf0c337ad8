// A store file's records kept as columns: per field its text ids (into one
// table of distinct texts) or its numbers, the sheet row of each record and,
// for a file whose records have ids of their own, 16 random bytes per row
// that are the row's UUID. The file's record list is a read-only array over
// them (`ui/base/rowList.ts`) that makes a record object only when a view
// reads it, with the same keys in the same order as the record a source's
// import makes whole, and the same object for as long as anything holds it.
// A row's id is read from its bytes, so it never changes however often the
// row's object is made again. Every source that keeps its files as columns
// (LAC/cell, SMS, IPDR) reads its records through here.
import { RowObjects, rowList } from '../base/rowList';
import { uuidAt } from '../base/recordIds';
import type { TextTable } from '../base/textTable';

/** How a file's records are named: its id as their source, and where their ids' random bytes come from. */
export interface RecordIdentity {
  fileId: string;
  /** Fills a buffer with random bytes (at most 65,536 at a time); the system's by default. */
  fillRandom?: (bytes: Uint8Array) => void;
}

/** Text id of a value a text column cannot hold (a number, say): the value is in `odd`. */
export const ODD_VALUE = -2;

/** The values of a file's records. */
export interface RowValues {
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
  /**
   * Where rows keep their fields in another order than `fields` (a field
   * filled by a later column first): per row the place in `orders` of the
   * field positions in its order. Absent: every row in `fields` order.
   */
  readonly orderOf?: Uint16Array | null;
  readonly orders?: readonly (readonly number[])[];
  /**
   * Per field, the values its column cannot hold, by row (a text in a number
   * field, a number in a text field, NaN); the column holds `ODD_VALUE`
   * (text) or NaN (number) there. Absent or null where there are none.
   */
  readonly odd?: readonly (ReadonlyMap<number, unknown> | null)[] | null;
}

/** A file's records as columns, and the objects made of them. */
export interface FileRows<T extends object> extends RowValues {
  readonly objects: RowObjects<T>;
}

/** The record of one row, made anew: its fields in the file's order, then its id, source, file name and row. */
export function rowRecord<T>(rows: RowValues, i: number): T {
  const { fields, numeric, values, odd } = rows;
  const texts = rows.table.texts;
  const record: Record<string, unknown> = {};
  const order = rows.orderOf ? rows.orders![rows.orderOf[i]] : null;
  const n = order ? order.length : fields.length;
  for (let k = 0; k < n; k++) {
    const f = order ? order[k] : k;
    const v = values[f][i];
    if (numeric[f]) {
      if (v === v) record[fields[f]] = v;
      else if (odd?.[f]?.has(i)) record[fields[f]] = odd[f]!.get(i);
    } else if (v >= 0) record[fields[f]] = texts[v];
    else if (v === ODD_VALUE) record[fields[f]] = odd![f]!.get(i);
  }
  const row = rows.rowIndex[i];
  record.id = rows.idBytes ? uuidAt(rows.idBytes, i) : `${rows.fileName}-${row}`;
  record.sourceFileId = rows.sourceFileId;
  record.fileName = rows.fileName;
  record.rowIndex = row;
  return record as T;
}

const fileRows = new WeakMap<readonly unknown[], FileRows<object>>();

/** A file's record list over its columns, each record made when read. */
export function rowRecords<T extends object>(values: RowValues): T[] {
  const rows: FileRows<T> = { ...values, objects: new RowObjects(values.count, (i) => rowRecord<T>(values, i)) };
  const list = rowList(rows.objects, rows.count) as T[];
  fileRows.set(list, rows as unknown as FileRows<object>);
  return list;
}

/** The columns a file's record list is made of, when it is one of `rowRecords`. */
export function fileRowsOf<T extends object>(records: readonly T[]): FileRows<T> | undefined {
  return fileRows.get(records) as unknown as FileRows<T> | undefined;
}

/**
 * Where each record of a list made from files kept as columns comes from:
 * the files' rows, and per record its file (by position in `files`; null
 * with one file) and its row in that file (null: row i is the list's i).
 */
export interface RowsOrigin {
  readonly files: readonly RowValues[];
  readonly file: Uint16Array | null;
  readonly row: ArrayLike<number> | null;
}

/** Where a list's records come from: the file's own list. */
function originOf(list: readonly unknown[]): RowsOrigin | null {
  const rows = fileRows.get(list);
  return rows ? { files: [rows], file: null, row: null } : null;
}

/** A field's reader over the rows of an origin, by the list's place; null for a key that is not a field of every file. */
export function fieldReaderOver(origin: RowsOrigin, field: string): ((i: number) => string | number | undefined) | null {
  const rows = origin.files;
  const at = rows.map((r) => r.fields.indexOf(field));
  if (at.some((k) => k < 0)) return null;
  const values = rows.map((r, f) => r.values[at[f]]);
  const numeric = rows.map((r, f) => r.numeric[at[f]]);
  const texts = rows.map((r) => r.table.texts);
  const odd = rows.map((r, f) => r.odd?.[at[f]] ?? null);
  const { file, row } = origin;
  return (i) => {
    const f = file ? file[i] : 0;
    const r = row ? row[i] : i;
    const v = values[f][r];
    if (numeric[f]) return v === v ? v : (odd[f]?.get(r) as string | number | undefined);
    return v >= 0 ? texts[f][v] : v === ODD_VALUE ? (odd[f]!.get(r) as string | number | undefined) : undefined;
  };
}

/**
 * Reads one field of a list's records from its files' columns, by the
 * list's place, without making the records: the value the record holds
 * (its text, its number, or undefined where absent). Null for a list not
 * made over files kept as columns, or for a key that is not a field of
 * every file.
 */
export function fieldReader(list: readonly unknown[], field: string): ((i: number) => string | number | undefined) | null {
  const origin = originOf(list);
  return origin ? fieldReaderOver(origin, field) : null;
}

/** One field of a list's records by place: from the columns where `read` can, else from the records themselves. */
export function fieldOrRecord<T>(
  list: readonly T[],
  field: string,
  read: ((i: number) => string | number | undefined) | null,
): (i: number) => string | number | undefined {
  return read ?? ((i) => (list[i] as Record<string, unknown>)[field] as string | number | undefined);
}

/**
 * A stand-in for the records of a list read by place: `at(i)` points one
 * shared object at row i, and each field read from it is read by
 * `fieldOf(list, field)`, so a walk that reads a few fields of every row
 * and keeps nothing makes no record. Only reading fields is supported.
 */
export function rowViewOf<T extends object>(
  list: readonly T[],
  fieldOf: (list: readonly T[], field: string) => (i: number) => unknown,
): (i: number) => T {
  const readers = new Map<string, (i: number) => unknown>();
  let at = 0;
  const view = new Proxy({} as T, {
    get(_t, key) {
      if (typeof key !== 'string') return undefined;
      let read = readers.get(key);
      if (!read) readers.set(key, (read = fieldOf(list, key)));
      return read(at);
    },
  });
  return (i) => {
    at = i;
    return view;
  };
}
