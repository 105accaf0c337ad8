// A store file's records kept as columns: per field its text ids (into one
// table of distinct texts) or its numbers, the sheet row of each record and,
// for a file whose records have ids of their own, 16 random bytes per row
// that are the row's UUID. The file's record list is a read-only array over
// them (`ui/base/rowList.ts`) that makes a record object only when a view
// reads it, with the same keys in the same order as the record a source's
// import makes whole, and the same object for as long as anything holds it.
// A row's id is read from its bytes, so it never changes however often the
// row's object is made again. Every source that keeps its files as columns
// (LAC/cell, SMS, IPDR, VoIP, the statements) reads its records through here.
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
  /**
   * Per field holding numbers: whether they are instants (epoch ms) whose
   * value is their ISO text (`Date.toISOString`), as imports keep times.
   * Absent or null: no field holds instants.
   */
  readonly instants?: readonly boolean[] | null;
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
  readonly orderOf?: Uint16Array | Uint32Array | null;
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

/** The ISO text of an instant kept as a number. */
export const instantText = (ms: number): string => new Date(ms).toISOString();

const DAY_MS = 86_400_000;

/**
 * Whether an instant's ISO text, lower-cased, holds `term` (lower-case), for
 * a search over many instants: the text is its day, "t", its time of day
 * and "z", so each day's and each time of day's part is tested once (a term
 * without "t" lies within one part), never a text made per row.
 */
export function instantTextHolds(term: string): (ms: number) => boolean {
  if (term === '') return () => true;
  // An ISO time holds digits and "-:.tz" alone: a term with any other character is in none.
  if (!/^[0-9:.tz-]+$/.test(term)) return () => false;
  const days = new Map<number, boolean>();
  const clocks = new Map<number, boolean>();
  const within = !term.includes('t');
  return (ms) => {
    const day = Math.floor(ms / DAY_MS);
    const clock = ms - day * DAY_MS;
    if (!within) return instantText(ms).toLowerCase().includes(term);
    let inDay = days.get(day);
    if (inDay === undefined) days.set(day, (inDay = instantText(day * DAY_MS).slice(0, 10).includes(term)));
    if (inDay) return true;
    let inClock = clocks.get(clock);
    if (inClock === undefined) clocks.set(clock, (inClock = instantText(clock).slice(11).toLowerCase().includes(term)));
    return inClock;
  };
}

/**
 * Visits each field row i holds, in the file's order for that row, with its
 * value as its record holds it: the fields of its record, and with `named`
 * its id, source, file name and row too, before or after the fields as the
 * record holds them (`idFirst`).
 */
export function visitRow(rows: RowValues, i: number, visit: (key: string, value: unknown) => void, named = false): void {
  const { fields, numeric, values, odd } = rows;
  const instants = rows.instants ?? null;
  const texts = rows.table.texts;
  if (named && rows.idFirst) visitNames(rows, i, visit);
  const order = rows.orderOf ? rows.orders![rows.orderOf[i]] : null;
  const n = order ? order.length : fields.length;
  for (let k = 0; k < n; k++) {
    const f = order ? order[k] : k;
    const v = values[f][i];
    if (numeric[f]) {
      if (v === v) visit(fields[f], instants?.[f] ? instantText(v) : v);
      else if (odd?.[f]?.has(i)) visit(fields[f], odd[f]!.get(i));
    } else if (v >= 0) visit(fields[f], texts[v]);
    else if (v === ODD_VALUE) visit(fields[f], odd![f]!.get(i));
    else if (v === PLAIN_VALUE) visit(fields[f], rows.plain![f]![i]);
  }
  if (named && !rows.idFirst) visitNames(rows, i, visit);
}

function visitNames(rows: RowValues, i: number, visit: (key: string, value: unknown) => void): void {
  const row = rows.rowIndex[i];
  visit('id', rows.idBytes ? uuidAt(rows.idBytes, i) : `${rows.fileName}-${row}`);
  visit('sourceFileId', rows.sourceFileId);
  visit('fileName', rows.fileName);
  visit('rowIndex', row);
}

/** The record of one row, made anew: its fields in the file's order and its id, source, file name and row (`visitRow`). */
export function rowRecord<T>(rows: RowValues, i: number): T {
  const record: Record<string, unknown> = {};
  visitRow(rows, i, (key, value) => {
    record[key] = value;
  }, true);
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

/** Where a list's records come from, with the files' objects. */
interface ListOrigin extends RowsOrigin {
  readonly files: readonly FileRows<object>[];
}

// The origins of the lists made over files' rows (`listOverRows`).
const origins = new WeakMap<readonly unknown[], ListOrigin>();

/** Where a list's records come from: noted when the list was made over files' rows, or the file's own list. */
function originOf(list: readonly unknown[]): ListOrigin | null {
  const noted = origins.get(list);
  if (noted) return noted;
  const rows = fileRows.get(list);
  return rows ? { files: [rows], file: null, row: null } : null;
}

/** Whether a list's records are read from files kept as columns (a file's own list, or one made over such files' rows). */
export function isColumnList(list: readonly unknown[]): boolean {
  return fileRows.has(list) || origins.has(list);
}

/**
 * A read-only list over rows of files kept as columns: row i is row
 * `row[i]` (i itself where null) of file `file[i]` (the first where null),
 * `count` rows in all; its origin noted, so its fields are read from the
 * files' columns. Every list over files' rows (joined, picked, passing) is
 * made here.
 */
export function listOverRows<T extends object>(files: readonly FileRows<T>[], file: Uint16Array | null, row: Uint32Array | null, count: number): T[] {
  let list: readonly T[];
  if (file) list = listOver(count, row ? (i) => files[file[i]].objects.at(row[i]) : (i) => files[file[i]].objects.at(i));
  else list = rowList(files[0].objects, row ?? count);
  origins.set(list, { files: files as unknown as readonly FileRows<object>[], file, row });
  return list as T[];
}

/** Visits each field of row i (its key and value) as its record holds them but the naming ones. */
export type RowFieldWalk = (i: number, visit: (key: string, value: unknown) => void) => void;

/** The walk over the fields of each row of an origin's list, by the list's place (`visitRow` on the row it names). */
export function rowFieldsOver(origin: RowsOrigin): RowFieldWalk {
  const { files, file, row } = origin;
  if (!file && !row) return (i, visit) => visitRow(files[0], i, visit);
  return (i, visit) => visitRow(files[file ? file[i] : 0], row ? row[i] : i, visit);
}

/**
 * The walk over the fields of each row of a list made over files kept as
 * columns (a file's own list, or a list over files' rows), read from the
 * columns without making the records. Null for any other list.
 */
export function rowFields(list: readonly unknown[]): RowFieldWalk | null {
  const origin = originOf(list);
  return origin ? rowFieldsOver(origin) : null;
}

/** The rows of every file whose records are kept as columns, or null when one is not. */
function rowsOfFiles<T extends object>(files: readonly { records: readonly T[] }[]): FileRows<T>[] | null {
  const rows: FileRows<T>[] = [];
  for (const f of files) {
    const r = fileRowsOf(f.records);
    if (!r) return null;
    rows.push(r);
  }
  return rows;
}

/**
 * The records of several lists one after another: a read-only list over
 * their files' objects when every list is read from columns (nothing is
 * made until read; one list is itself), else null.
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
  return listOverRows(files, file, row, total) as T[];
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
  return listOverRows(origin.files, file, row, n) as T[];
}

// The keys every record carries besides its fields.
const NAMING_KEYS = new Set(['id', 'sourceFileId', 'fileName', 'rowIndex']);

/**
 * The distinct values of a field over lists read from columns, as text,
 * absent ones skipped, in code-unit order, read from the files' columns
 * (the naming keys as `rowRecord` names the rows) without making a record;
 * null when a list is not read from columns.
 */
export function uniqueRowValues(lists: readonly (readonly unknown[])[], field: string): string[] | null {
  const parts = lists.map((l) => originOf(l));
  if (parts.some((p) => p === null)) return null;
  const seen = new Set<string>();
  for (let k = 0; k < lists.length; k++) {
    const origin = parts[k]!;
    if (origin.files.every((f) => !f.fields.includes(field)) && !NAMING_KEYS.has(field)) continue;
    if (origin.files.some((f) => !f.fields.includes(field)) || origin.row || origin.file) {
      // A key no column holds (the record's id, source, file name or row), or some rows of files: read by place.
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
      const text = rows.instants?.[f] ? instantText : String;
      for (let i = 0; i < values.length; i++) if (values[i] === values[i]) seen.add(text(values[i]));
      continue;
    }
    const plain = rows.plain?.[f];
    if (plain) for (let i = 0; i < values.length; i++) if (values[i] === PLAIN_VALUE) seen.add(plain[i]!);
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

/** A field's reader over the rows of an origin, by the list's place; null for a key that is not a field of every file. */
export function fieldReaderOver(origin: RowsOrigin, field: string): ((i: number) => string | number | undefined) | null {
  const rows = origin.files;
  const at = rows.map((r) => r.fields.indexOf(field));
  if (at.some((k) => k < 0)) return null;
  const values = rows.map((r, f) => r.values[at[f]]);
  const numeric = rows.map((r, f) => r.numeric[at[f]]);
  const instants = rows.map((r, f) => !!r.instants?.[at[f]]);
  const texts = rows.map((r) => r.table.texts);
  const odd = rows.map((r, f) => r.odd?.[at[f]] ?? null);
  const plain = rows.map((r, f) => r.plain?.[at[f]] ?? null);
  const { file, row } = origin;
  return (i) => {
    const f = file ? file[i] : 0;
    const r = row ? row[i] : i;
    const v = values[f][r];
    if (numeric[f]) return v === v ? (instants[f] ? instantText(v) : v) : (odd[f]?.get(r) as string | number | undefined);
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

type FieldValue = string | number | undefined;

/**
 * A number worked out from one field of a file's rows, by row: once per
 * distinct text (numbers and values kept apart each time they are read);
 * an absent value is measured as undefined. `instant`, where given, is the
 * measure of an instant's ISO text worked out from the instant itself.
 */
export function fieldMeasure(
  rows: RowValues, field: string, measure: (v: FieldValue) => number, instant?: (ms: number) => number,
): (i: number) => number {
  const k = rows.fields.indexOf(field);
  if (k < 0) {
    const absent = measure(undefined);
    return () => absent;
  }
  const values = rows.values[k];
  const odd = rows.odd?.[k] ?? null;
  if (rows.numeric[k]) {
    if (rows.instants?.[k]) {
      const of = instant ?? ((ms: number) => measure(instantText(ms)));
      return (i) => (values[i] === values[i] ? of(values[i]) : measure(odd?.get(i) as FieldValue));
    }
    return (i) => measure(values[i] === values[i] ? values[i] : (odd?.get(i) as FieldValue));
  }
  const texts = rows.table.texts;
  const plain = rows.plain?.[k] ?? null;
  const known = new Uint8Array(rows.table.count);
  const measured = new Float64Array(rows.table.count);
  const absent = measure(undefined);
  return (i) => {
    const id = values[i];
    if (id < 0) return id === ODD_VALUE ? measure(odd!.get(i) as FieldValue) : id === PLAIN_VALUE ? measure(plain![i]) : absent;
    if (!known[id]) {
      known[id] = 1;
      measured[id] = measure(texts[id]);
    }
    return measured[id];
  };
}

/** A test of one field of a file's rows, by row, worked out as `fieldMeasure` works out a number. */
export function fieldTest(
  rows: RowValues, field: string, test: (v: FieldValue) => boolean, instant?: (ms: number) => boolean,
): (i: number) => boolean {
  const passes = fieldMeasure(rows, field, (v) => (test(v) ? 1 : 0), instant && ((ms) => (instant(ms) ? 1 : 0)));
  return (i) => passes(i) === 1;
}

/**
 * The records of the files that pass a test of their rows, in file order:
 * a read-only list over the files' rows (`listOverRows`) when every file is
 * kept as columns (`test(file)` gives the test of a file's rows), else null.
 */
export function passingFileRows<T extends object>(
  files: readonly { records: readonly T[] }[],
  test: (rows: FileRows<T>) => (i: number) => boolean,
): T[] | null {
  const rows = rowsOfFiles(files);
  if (!rows || rows.length > 65_536) return null;
  let total = 0;
  for (const r of rows) total += r.count;
  const row = new Uint32Array(total);
  const file = rows.length > 1 ? new Uint16Array(total) : null;
  let kept = 0;
  rows.forEach((r, k) => {
    const passes = test(r);
    const from = kept;
    for (let i = 0; i < r.count; i++) if (passes(i)) row[kept++] = i;
    if (file) file.fill(k, from, kept);
  });
  if (rows.length === 0) return [];
  return listOverRows(rows, file && file.slice(0, kept), kept === total && !file ? null : row.slice(0, kept), kept);
}
