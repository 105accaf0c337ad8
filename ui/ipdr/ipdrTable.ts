// Sorting, local filters and paging shared by the IPDR analysis views; no
// React, so the rules are tested without a page.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { parseDate } from '../base/dateUtils';

export type SortKind = 'time' | 'number' | 'text' | 'none';
export interface TableSort {
  key: string;
  dir: 'asc' | 'desc';
}

const collator = new Intl.Collator();

/** The current column ascending -> descending; any other click ascending. */
export function nextSort(current: TableSort, key: string): TableSort {
  return current.key === key && current.dir === 'asc' ? { key, dir: 'desc' } : { key, dir: 'asc' };
}

/** Device linkage tables: another column starts largest first, a second click smallest first. */
export function nextSortDescFirst(current: TableSort, key: string): TableSort {
  return current.key === key && current.dir === 'desc' ? { key, dir: 'asc' } : { key, dir: 'desc' };
}

/**
 * Sorts rows by one value per row, worked out once per row: times by parsed
 * value (absent or unreadable = 0), numbers numerically, texts by locale
 * order; other pairs are equal. Equal rows keep their order.
 */
export function sortRowsBy<T>(rows: readonly T[], valueOf: (row: T) => unknown, kind: SortKind, dir: 'asc' | 'desc'): T[] {
  if (kind === 'none') return [...rows];
  const n = rows.length;
  const sign = dir === 'asc' ? 1 : -1;
  const keys = new Array<unknown>(n);
  for (let i = 0; i < n; i++) {
    const v = valueOf(rows[i]);
    if (kind === 'time') {
      if (typeof v === 'number') keys[i] = Number.isNaN(v) ? 0 : v;
      else {
        const d = v === undefined || v === null || v === '' ? null : parseDate(v);
        keys[i] = d ? d.getTime() : 0;
      }
    } else if (kind === 'number') keys[i] = typeof v === 'number' && !Number.isNaN(v) ? v : typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v)) ? Number(v) : 0;
    else keys[i] = v;
  }
  const idx = Array.from({ length: n }, (_, i) => i);
  idx.sort((a, b) => {
    const x = keys[a];
    const y = keys[b];
    let c = 0;
    if (typeof x === 'number' && typeof y === 'number') c = x - y;
    else if (typeof x === 'string' && typeof y === 'string') c = collator.compare(x, y);
    return c === 0 ? a - b : sign * c;
  });
  return idx.map((i) => rows[i]);
}

export interface LocalFilterState {
  search: string;
  attribute: string;
  dateFrom: string;
  dateTo: string;
}

export const EMPTY_LOCAL_FILTERS: LocalFilterState = { search: '', attribute: '', dateFrom: '', dateTo: '' };
export const anyLocalFilter = (f: LocalFilterState) => f.search !== '' || f.attribute !== '' || f.dateFrom !== '' || f.dateTo !== '';

/** Whether a time span (or one time) lies inside the view's date bounds; no time while a bound is set fails. */
export function withinDays(f: LocalFilterState, first: number, last: number = first): boolean {
  if (!f.dateFrom && !f.dateTo) return true;
  if (f.dateFrom) {
    const from = startOfLocalDay(f.dateFrom);
    if (Number.isNaN(first) || (!Number.isNaN(from) && first < from)) return false;
  }
  if (f.dateTo) {
    const to = endOfLocalDay(f.dateTo);
    if (Number.isNaN(last) || (!Number.isNaN(to) && last > to)) return false;
  }
  return true;
}

/**
 * A summary row (one domain, one application) under the view's filters: its
 * name holds both texts, it was first seen on or after the first day and last
 * seen on or before the last one. Both texts are lower-cased; the caller
 * passes the name as it compares.
 */
export function summaryMatches(name: string, firstSeen: number | undefined, lastSeen: number | undefined, f: LocalFilterState): boolean {
  const s = f.search.trim().toLowerCase();
  const a = f.attribute.trim().toLowerCase();
  return (!s || name.includes(s)) && (!a || name.includes(a)) &&
    withinDays({ ...f, dateTo: '' }, firstSeen ?? NaN) && withinDays({ ...f, dateFrom: '' }, lastSeen ?? NaN);
}

/** The lower-cased text of every value of a row contains the search. */
export function rowMatches(row: object, search: string): boolean {
  const s = search.trim().toLowerCase();
  if (!s) return true;
  for (const v of Object.values(row)) {
    if (v === undefined || v === null) continue;
    const text = v instanceof Set ? [...v].join(' ') : typeof v === 'object' ? '' : String(v);
    if (text.toLowerCase().includes(s)) return true;
  }
  return false;
}

export const pageCount = (n: number, size: number) => Math.max(1, Math.ceil(n / size));
export const BROWSING_PAGE_SIZES = [15, 30, 50, 100];
export const PROFILE_PAGE_SIZES = [10, 20, 50, 100];

/** Hour of day (local) counts of the given times; NaN times are left out. */
export function hourlyCounts(times: Iterable<number>): number[] {
  const out = new Array<number>(24).fill(0);
  for (const t of times) if (!Number.isNaN(t)) out[new Date(t).getHours()]++;
  return out;
}

/** Today's UTC date, for export names. */
export const utcDate = (now: Date = new Date()) => now.toISOString().slice(0, 10);


/** Top N by a measure, largest first; equal measures keep first-seen order. */
export function topBy<T>(rows: readonly T[], measure: (r: T) => number, n: number): T[] {
  return rows
    .map((r, i) => ({ r, i, m: measure(r) }))
    .sort((a, b) => b.m - a.m || a.i - b.i)
    .slice(0, n)
    .map((x) => x.r);
}
