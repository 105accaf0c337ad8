// The body of a sheet into a file's columns (`rowColumns.ts`), as the rows
// come, for every source that plans its columns from a header row (SMS,
// IPDR): each row is filled by the plan and kept or skipped by the source
// exactly as `belowHeaderReading` does, its cells converted once, then its
// values go to the file's columns (`rowColumnsFill.ts`: texts as ids of one
// table per file, ISO times as their instants) and the row's record is let
// go; the file's records are a read-only list over the columns, each record
// made when a view reads it, key for key the one `belowHeaderReading` makes.
// No React here.
import { belowHeaderRows, type BelowHeaderPlan } from './sheetRecords';
import type { SheetReading } from './streamedSheet';
import { RowColumnsFill } from './rowColumnsFill';

/** How a reading under a header row keeps its records (`belowHeaderColumns`, or `belowHeaderReading`'s objects). */
export type BodyReading = <R extends object>(file: { name: string }, headers: string[], p: BelowHeaderPlan) => SheetReading<R>;

/**
 * The columnar twin of `belowHeaderReading`: the same rows kept, the same
 * records, named "<file name>-<row>" until the file is given its id
 * (`withFileIds`).
 */
export function belowHeaderColumns<R extends object>(file: { name: string }, headers: string[], p: BelowHeaderPlan): SheetReading<R> {
  const columns = new RowColumnsFill(file.name, { fields: [...new Set(p.plan.map((c) => c.field))], instants: true });
  let made: R[] | null = null;
  let madeCount = -1;
  return {
    headers,
    open: p.open,
    get records() {
      if (!made || madeCount !== columns.length) {
        made = columns.records<R>();
        madeCount = columns.length;
      }
      return made;
    },
    take: belowHeaderRows(p, (record, rowIndex) => columns.add(record, rowIndex)),
  };
}
