// Shared table rules of the CDR analysis views: a click sorts a column
// ascending, or descending when it already sorts ascending; dates compare as
// times, texts case-blind, counts as numbers; a missing value sorts last in
// both directions.

export type SortDir = 'asc' | 'desc';
export interface SortState<K extends string> {
  key: K;
  dir: SortDir;
}

export function nextSortState<K extends string>(current: SortState<K>, key: K): SortState<K> {
  return { key, dir: current.key === key && current.dir === 'asc' ? 'desc' : 'asc' };
}

export type SortValue = number | string | Date | null | undefined;

const missing = (v: SortValue) => v === null || v === undefined || (typeof v === 'number' && Number.isNaN(v)) || (v instanceof Date && Number.isNaN(v.getTime()));

function compareValues(a: SortValue, b: SortValue): number {
  if (a instanceof Date && b instanceof Date) return a.getTime() - b.getTime();
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  const x = String(a).toLowerCase();
  const y = String(b).toLowerCase();
  return x < y ? -1 : x > y ? 1 : 0;
}

/** A sorted copy; `valueOf` gives each row's value for the sort key. */
export function sortRows<T, K extends string>(rows: readonly T[], sort: SortState<K>, valueOf: (row: T, key: K) => SortValue): T[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  return rows
    .map((row, i) => ({ row, i, v: valueOf(row, sort.key) }))
    .sort((p, q) => {
      const pm = missing(p.v);
      const qm = missing(q.v);
      if (pm || qm) return pm && qm ? p.i - q.i : pm ? 1 : -1;
      return sign * compareValues(p.v, q.v) || p.i - q.i;
    })
    .map((x) => x.row);
}

export const pagesOf = (count: number, size: number) => Math.max(1, Math.ceil(count / size));
export const pageSlice = <T,>(rows: readonly T[], page: number, size: number) => rows.slice((page - 1) * size, page * size);
