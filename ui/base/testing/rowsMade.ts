// Counts the record objects a piece of work asks of the stores' row lists
// (`RowObjects`, ui/base/rowList.ts): the objects made (a row read while
// nothing held its object), the distinct rows read (per list of row
// objects) and every read. With nothing held from before, the first two
// agree; a pass that keeps reading rows a view holds makes none of them but
// still reads them. A view that shows a page of a million-row store should
// read about a page.
import { vi } from 'vitest';
import { RowObjects } from '../rowList';

export interface RowsMade<T> {
  result: T;
  /** Row objects made while the work ran. */
  made: number;
  /** Distinct rows whose object was asked for (per list of row objects). */
  rows: number;
  /** Every read of a row's object. */
  reads: number;
}

// The count of objects a `RowObjects` made or took over: it grows by one
// exactly when `at` makes the row's object.
const keptOf = (objects: RowObjects<object>) => (objects as unknown as { kept: number }).kept;

/** Runs `work` and counts the row objects it made and read. */
export async function countRowsMade<T>(work: () => T | Promise<T>): Promise<RowsMade<T>> {
  const seen = new WeakMap<object, Set<number>>();
  let made = 0;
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
    const before = keptOf(this);
    const object = at.call(this, row);
    if (keptOf(this) !== before) made++;
    return object;
  });
  try {
    const result = await work();
    return { result, made, rows, reads };
  } finally {
    spy.mockRestore();
  }
}
