// Counts the record objects a piece of work asks of the stores' row lists:
// every read of a row's object (`RowObjects.at`) and the distinct rows read,
// which, with nothing held from before, is how many records were made. A
// view that shows a page of a tower dump should read about a page.
import { vi } from 'vitest';
import { RowObjects } from '../../base/rowList';

export interface RowsMade<T> {
  result: T;
  /** Distinct rows whose object was asked for (per list of row objects). */
  rows: number;
  /** Every read of a row's object. */
  reads: number;
}

/** Runs `work` and counts the row objects it read. */
export async function countRowsMade<T>(work: () => T | Promise<T>): Promise<RowsMade<T>> {
  const seen = new WeakMap<object, Set<number>>();
  let rows = 0;
  let reads = 0;
  const at = RowObjects.prototype.at;
  const spy = vi.spyOn(RowObjects.prototype, 'at').mockImplementation(function (this: RowObjects<object>, row: number) {
    reads++;
    let mine = seen.get(this);
    if (!mine) seen.set(this, (mine = new Set()));
    if (!mine.has(row)) {
      mine.add(row);
      rows++;
    }
    return at.call(this, row);
  });
  try {
    const result = await work();
    return { result, rows, reads };
  } finally {
    spy.mockRestore();
  }
}
