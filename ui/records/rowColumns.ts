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
import { listOver, RowObjects, rowList } from '../base/rowList';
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
/** Text id of a text kept by row in `plain` (a field whose texts hardly repeat, such as a transaction id). */
export const PLAIN_VALUE = -4;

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
  /**
   * Per field, its texts by row where they hardly repeat (a table of
   * distinct texts would hold each once anyway); the column holds
   * `PLAIN_VALUE` there. Absent or null where no field is kept so.
   */
  readonly plain?: readonly (readonly (string | undefined)[] | null)[] | null;
  /** The record's id, source, file name and row come before its fields (a source whose records are made so). */
  readonly idFirst?: boolean;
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
  const row = rows.rowIndex[i];
  if (rows.idFirst) nameRecord(record, rows, i, row);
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
    else if (v === PLAIN_VALUE) record[fields[f]] = rows.plain![f]![i];
  }
  if (!rows.idFirst) nameRecord(record, rows, i, row);
  return record as T;
}

function nameRecord(record: Record<string, unknown>, rows: RowValues, i: number, row: number): void {
  record.id = rows.idBytes ? uuidAt(rows.idBytes, i) : `${rows.fileName}-${row}`;
  record.sourceFileId = rows.sourceFileId;
  record.fileName = rows.fileName;
  record.rowIndex = row;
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

/** Where a list's records come from, with the files' objects. */
interface ListOrigin extends RowsOrigin {
  readonly files: readonly FileRows<object>[];
}

// The origins of the lists made over other lists' rows (`joinRowLists`, `pickRows`).
const origins = new WeakMap<readonly unknown[], ListOrigin>();

/** Where a list's records come from: the file's own list, or the files a joined or picked list was made of. */
function originOf(list: readonly unknown[]): ListOrigin | null {
  const rows = fileRows.get(list);
  return rows ? { files: [rows], file: null, row: null } : (origins.get(list) ?? null);
}

/** A list over an origin's rows, its origin noted. */
function listOfOrigin<T>(origin: ListOrigin, length: number): T[] {
  const { files, file, row } = origin;
  const objects = files.map((f) => f.objects);
  const at = file
    ? (i: number) => objects[file[i]].at(row ? row[i] : i)
    : row
      ? (i: number) => objects[0].at(row[i])
      : (i: number) => objects[0].at(i);
  const list = listOver(length, at) as T[];
  origins.set(list, origin);
  return list;
}

/** Whether a list's records are read from files kept as columns (a file's own list, or one joined or picked from such lists). */
export function isColumnList(list: readonly unknown[]): boolean {
  return fileRows.has(list) || origins.has(list);
}

/**
 * The records of several lists one after another: a read-only list over
 * their files' objects when every list is read from columns (nothing is
 * made until read), else null.
 */
export function joinRowLists<T>(lists: readonly (readonly T[])[]): T[] | null {
  const parts = lists.map((l) => originOf(l));
  if (parts.some((p) => p === null) || parts.length > 65_536) return null;
  if (parts.length === 1) return lists[0] as T[];
  const files: FileRows<object>[] = [];
  const fileAt = new Map<FileRows<object>, number>();
  for (const p of parts) for (const f of p!.files) if (!fileAt.has(f)) fileAt.set(f, files.push(f) - 1);
  if (files.length > 65_536) return null;
  let total = 0;
  for (const l of lists) total += l.length;
  const file = new Uint16Array(total);
  const row = new Uint32Array(total);
  let at = 0;
  parts.forEach((p, k) => {
    const n = lists[k].length;
    const places = p!.files.map((f) => fileAt.get(f)!);
    for (let i = 0; i < n; i++, at++) {
      file[at] = places[p!.file ? p!.file[i] : 0];
      row[at] = p!.row ? p!.row[i] : i;
    }
  });
  return listOfOrigin<T>({ files, file, row }, total);
}

/**
 * The records at `places` of a list, in that order: a read-only list over
 * the same objects when the list is read from columns, else an array.
 */
export function pickRows<T>(list: readonly T[], places: ArrayLike<number>): T[] {
  const origin = originOf(list);
  const n = places.length;
  if (!origin) {
    const out = new Array<T>(n);
    for (let k = 0; k < n; k++) out[k] = list[places[k]];
    return out;
  }
  if (n === list.length && !origin.file && !origin.row && fileRows.has(list)) {
    // Every row of a file's own list, in order: the list itself.
    let all = true;
    for (let k = 0; k < n && all; k++) all = places[k] === k;
    if (all) return list as T[];
  }
  const row = new Uint32Array(n);
  const file = origin.file ? new Uint16Array(n) : null;
  for (let k = 0; k < n; k++) {
    const p = places[k];
    row[k] = origin.row ? origin.row[p] : p;
    if (file) file[k] = origin.file![p];
  }
  return listOfOrigin<T>({ files: origin.files, file, row }, n);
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
  const plain = rows.map((r, f) => r.plain?.[at[f]] ?? null);
  const { file, row } = origin;
  return (i) => {
    const f = file ? file[i] : 0;
    const r = row ? row[i] : i;
    const v = values[f][r];
    if (numeric[f]) return v === v ? v : (odd[f]?.get(r) as string | number | undefined);
    if (v >= 0) return texts[f][v];
    if (v === ODD_VALUE) return odd[f]!.get(r) as string | number | undefined;
    return v === PLAIN_VALUE ? plain[f]![r] : undefined;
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

/** The keys every record carries besides its fields. */
const NAMING_KEYS = new Set(['id', 'sourceFileId', 'fileName', 'rowIndex']);

/**
 * One field of a list's records by place, for records that hold their files'
 * fields and names alone: from the columns where the list is read from them
 * (the id, source, file name and row as the record is named; a key no file
 * has reads as absent), else from the records themselves.
 */
export function recordFieldOf<T>(list: readonly T[], field: string): (i: number) => string | number | undefined {
  const read = fieldReader(list, field);
  if (read) return read;
  const origin = originOf(list);
  if (origin && NAMING_KEYS.has(field)) return namingReader(origin, field);
  if (origin && origin.files.every((f) => !f.fields.includes(field))) return () => undefined;
  return fieldOrRecord(list, field, null);
}

/** The id, source, file name or row of a list's records by place, as `rowRecord` names them. */
function namingReader(origin: RowsOrigin, field: string): (i: number) => string | number {
  const { files, file, row } = origin;
  return (i) => {
    const f = files[file ? file[i] : 0];
    const r = row ? row[i] : i;
    if (field === 'sourceFileId') return f.sourceFileId;
    if (field === 'fileName') return f.fileName;
    if (field === 'rowIndex') return f.rowIndex[r];
    return f.idBytes ? uuidAt(f.idBytes, r) : `${f.fileName}-${f.rowIndex[r]}`;
  };
}

/**
 * The distinct values of a field over lists read from columns, as text,
 * absent ones skipped, code-unit order, read from the files' columns
 * without making a record; null when a list is not read from columns.
 */
export function uniqueRowValues(lists: readonly (readonly unknown[])[], field: string): string[] | null {
  const parts = lists.map((l) => originOf(l));
  if (parts.some((p) => p === null)) return null;
  const seen = new Set<string>();
  for (let k = 0; k < lists.length; k++) {
    const origin = parts[k]!;
    if (origin.files.some((f) => !f.fields.includes(field)) || origin.row || origin.file) {
      // A key no column holds (the record's id, source, file name or row), or some rows of a file: read by place.
      if (origin.files.every((f) => !f.fields.includes(field)) && !NAMING_KEYS.has(field)) continue;
      const read = recordFieldOf(lists[k], field);
      for (let i = 0; i < lists[k].length; i++) {
        const v = read(i);
        if (v !== undefined && v !== null) seen.add(String(v));
      }
      continue;
    }
    const rows = origin.files[0];
    const f = rows.fields.indexOf(field);
    const values = rows.values[f];
    const odd = rows.odd?.[f];
    if (odd) for (const v of odd.values()) if (v !== undefined && v !== null) seen.add(String(v));
    if (rows.numeric[f]) {
      for (let i = 0; i < values.length; i++) if (values[i] === values[i]) seen.add(String(values[i]));
      continue;
    }
    const plain = rows.plain?.[f];
    if (plain) {
      for (let i = 0; i < values.length; i++) if (values[i] === PLAIN_VALUE) seen.add(plain[i]!);
      continue;
    }
    const met = new Uint8Array(rows.table.count);
    const texts = rows.table.texts;
    for (let i = 0; i < values.length; i++) {
      const id = values[i];
      if (id >= 0 && !met[id]) {
        met[id] = 1;
        seen.add(texts[id]);
      }
    }
  }
  return [...seen].sort();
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

/**
 * The records of a list by place, for a pass that reads their fields alone
 * and keeps none of them: a stand-in over the columns for a list kept as
 * columns (no record is made, `rowViewOf`), else the records themselves.
 */
export function fieldsByPlace<T extends object>(list: readonly T[]): (i: number) => T {
  return isColumnList(list) ? rowViewOf(list, recordFieldOf) : (i) => list[i];
}
