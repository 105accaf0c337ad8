// The body of a sheet into records, the same way for every source that plans
// its columns from a header row (IPDR, SMS): one record per row below the
// header, filled by the plan, kept or skipped by the source, then named by the
// file and the row's place in the sheet. No React here.
import { processArrayInChunks } from './batching';
import type { ColumnPlan } from './headerMapping';
import type { SheetCell, SheetRow } from './readSpreadsheet';
import { cellText, fillColumns } from './sheetHeaders';
import { joinSplitRows, type SplitDateTime } from './splitDateTime';
import type { SheetReading } from './streamedSheet';

/** The texts of a header row; an empty head is named by its column ("UNKNOWN_HEADER_3"). */
export function headerTexts(row: SheetRow): string[] {
  return row.map((c, j) => cellText(c) || `UNKNOWN_HEADER_${j + 1}`);
}

export interface SheetBodyReading {
  /** The index of the header row in `rows`; the records come from the rows below it. */
  headerRow: number;
  plan: ReadonlyArray<ColumnPlan<string>>;
  /** A column's value from its cell, or undefined for "no value". */
  convert: (cell: SheetCell | undefined, key: string) => unknown;
  /**
   * Finishes a filled record (derived fields) and says whether it is kept;
   * `filled` tells whether any column gave it a value.
   */
  keep: (record: Record<string, unknown>, filled: boolean) => boolean;
  /** Rows per chunk; the window paints between chunks. */
  chunkSize: number;
  /** The sheet's 1-based row number of each of `rows` (when the reader left blank rows out); else the position plus one. */
  rowNumbers?: readonly number[];
}

/**
 * The records of the rows below the header row. Each kept record gets, after
 * its columns (so no column can replace them), `id` "<file name>-<row>",
 * `sourceFileId` and `fileName` the file's name and `rowIndex` the row's
 * 1-based number in the sheet.
 */
export function recordsBelowHeader<R>(rows: readonly SheetRow[], file: { name: string }, reading: SheetBodyReading): Promise<R[]> {
  const { headerRow, plan, convert, keep, chunkSize, rowNumbers } = reading;
  return processArrayInChunks(
    rows.slice(headerRow + 1),
    (chunk, offset) => {
      const out: R[] = [];
      for (let i = 0; i < chunk.length; i++) {
        const record: Record<string, unknown> = {};
        if (!keep(record, fillColumns(record, chunk[i], plan, convert))) continue;
        const at = headerRow + 1 + offset + i;
        const rowIndex = rowNumbers?.[at] ?? at + 1;
        record.id = `${file.name}-${rowIndex}`;
        record.sourceFileId = file.name;
        record.fileName = file.name;
        record.rowIndex = rowIndex;
        out.push(record as R);
      }
      return out;
    },
    chunkSize,
  );
}

/** What a reading of the rows below the header row decided on the sheet's first rows. */
export interface BelowHeaderPlan extends Omit<SheetBodyReading, 'chunkSize' | 'rowNumbers'> {
  /** The split times joined into their fields in every row. */
  splits: readonly SplitDateTime[];
  /** Whether more rows could change a decision (see `SheetReading.open`). */
  open: boolean;
}

/**
 * The row loop of a reading under a header row, as the rows come: each row
 * below the header, its split times joined, filled by the plan and kept or
 * skipped by the source; `kept` takes each kept row's record (its fields
 * alone) and its number in the sheet.
 */
export function belowHeaderRows(p: BelowHeaderPlan, kept: (record: Record<string, unknown>, rowIndex: number) => void): SheetReading<never>['take'] {
  const { headerRow, plan, convert, keep, splits } = p;
  let at = 0;
  return (rows, rowNumbers) => {
    for (let i = 0; i < rows.length; i++, at++) {
      if (at <= headerRow) continue;
      const row = splits.length > 0 ? joinSplitRows(rows[i], splits) : rows[i];
      const record: Record<string, unknown> = {};
      if (!keep(record, fillColumns(record, row, plan, convert))) continue;
      kept(record, rowNumbers[i]);
    }
  };
}

/**
 * The reading of a sheet under a header row, row by row as the rows come:
 * the records `recordsBelowHeader` makes of the same rows (with the split
 * times joined), named by each row's number in the sheet.
 */
export function belowHeaderReading<R>(file: { name: string }, headers: string[], p: BelowHeaderPlan): SheetReading<R> {
  const records: R[] = [];
  return {
    headers,
    open: p.open,
    records,
    take: belowHeaderRows(p, (record, rowIndex) => {
      record.id = `${file.name}-${rowIndex}`;
      record.sourceFileId = file.name;
      record.fileName = file.name;
      record.rowIndex = rowIndex;
      records.push(record as R);
    }),
  };
}

/** A reading of a sheet that yields no records, with the headers to show for it. */
export function emptyReading<R>(headers: string[]): SheetReading<R> {
  return { headers, open: false, records: [], take() {} };
}
