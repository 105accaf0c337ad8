// A LAC file's records kept as columns (`records/rowColumns.ts`): the file's
// values, a record made from a row when a view reads it, and the field
// readers over the store's lists, whose origins name the files by their
// columns (`lacColumns.ts`).
import { fieldOrRecord, fieldReaderOver, fileRowsOf, rowViewOf, type FileRows, type RecordIdentity, type RowValues } from '../records/rowColumns';
import type { LacRecord } from './lacRecord';
import { lacFileColumnsOf, lacListOriginOf } from './lacColumns';

export { rowRecord as lacRowRecord } from '../records/rowColumns';

/** How a file's records are named: its id as their source, and where their ids' random bytes come from. */
export type LacRecordIdentity = RecordIdentity;

/** The values of a file's records. */
export type LacRowValues = RowValues;

/** A file's records as columns, and the objects made of them. */
export type LacFileRows = FileRows<LacRecord>;

/** The columns a file's record list is made of, when it is kept as columns. */
export function lacFileRowsOf(records: readonly LacRecord[]): LacFileRows | undefined {
  return fileRowsOf(records);
}

// The rows each file's columns belong to: a list's origin names the files by their columns.
const rowsOfColumns = new WeakMap<object, LacFileRows>();

/** Notes that a file's columns (`LacFileColumns`) are those of these rows. */
export function noteLacColumnRows(columns: object, records: readonly LacRecord[]): void {
  const rows = fileRowsOf(records);
  if (rows) rowsOfColumns.set(columns, rows as LacFileRows);
}

/**
 * Reads one field of a list's records from its files' columns, by the
 * list's place, without making the records: the value the record holds
 * (its text, its number, or undefined where absent). Null for a list the
 * store did not make over files kept as columns, or for a key that is not
 * a field of every file.
 */
export function lacFieldReader(list: readonly LacRecord[], field: string): ((i: number) => string | number | undefined) | null {
  const origin = lacListOriginOf(list);
  if (!origin) {
    // A file's own list, whose columns the import kept.
    const rows = lacFileColumnsOf(list) && fileRowsOf(list);
    return rows ? fieldReaderOver({ files: [rows], file: null, row: null }, field) : null;
  }
  const rows = origin.files.map((c) => rowsOfColumns.get(c));
  if (!rows.every((r) => r !== undefined)) return null;
  return fieldReaderOver({ files: rows as LacFileRows[], file: origin.file, row: origin.row }, field);
}

/**
 * Reads one field of a list's records by place: from its files' columns
 * where `lacFieldReader` can, else from the records themselves.
 */
export function lacFieldOf(list: readonly LacRecord[], field: string): (i: number) => string | number | undefined {
  return fieldOrRecord(list, field, lacFieldReader(list, field));
}

/**
 * A stand-in for the records of a list read by place: `at(i)` points one
 * shared object at row i, and each field read from it is read from the
 * columns (`lacFieldOf`), so a walk that reads a few fields of every row
 * and keeps nothing makes no record. Only reading fields is supported.
 */
export function lacRowView(list: readonly LacRecord[]): (i: number) => LacRecord {
  return rowViewOf(list, lacFieldOf);
}
