// Per-record keys that the SMS views sort and search by, worked out once per
// record and kept while the record lives: a sort over half a million messages
// must not parse a time or lower-case a text in every comparison.
import { formatDateTime, parseDate } from '../shell/dateUtils';
import type { SmsRecord } from './smsRecord';

const times = new WeakMap<SmsRecord, number>();
const lowerContents = new WeakMap<SmsRecord, string>();

/** The message time in ms; NaN when the record has none or it does not parse. */
export function smsTime(r: SmsRecord): number {
  let t = times.get(r);
  if (t === undefined) {
    const d = r.Timestamp ? parseDate(r.Timestamp) : null;
    t = d ? d.getTime() : NaN;
    times.set(r, t);
  }
  return t;
}

/** The sort key of a time: unparsable and absent times count as 0. */
export const smsSortTime = (r: SmsRecord) => {
  const t = smsTime(r);
  return Number.isNaN(t) ? 0 : t;
};

export function smsLowerContent(r: SmsRecord): string {
  let c = lowerContents.get(r);
  if (c === undefined) {
    c = (r.Content ?? '').toLowerCase();
    lowerContents.set(r, c);
  }
  return c;
}

/** dd/mm/yyyy HH:MM:SS of the message time, "N/A" without one. */
export const smsTimeText = (r: SmsRecord) => (r.Timestamp ? formatDateTime(r.Timestamp) : 'N/A');

/** Plain code-unit order of two texts. */
export const codeUnitOrder = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** Today's UTC date as yyyy-mm-dd, for export file names. */
export const utcDateStamp = (now: Date = new Date()) => now.toISOString().slice(0, 10);

export const pageCount = (n: number, size: number) => Math.max(1, Math.ceil(n / size));

/**
 * Sorts by one key per record, worked out once per record (not once per
 * comparison); numbers numerically, texts by code-unit order; ties keep
 * their input order in both directions.
 */
export function sortByKey<R>(rows: readonly R[], keyOf: (r: R) => number | string, dir: 'asc' | 'desc'): R[] {
  const n = rows.length;
  const keys = new Array<number | string>(n);
  for (let i = 0; i < n; i++) keys[i] = keyOf(rows[i]);
  const sign = dir === 'asc' ? 1 : -1;
  const idx = new Array<number>(n);
  for (let i = 0; i < n; i++) idx[i] = i;
  idx.sort((a, b) => {
    const x = keys[a];
    const y = keys[b];
    const c = x === y ? 0 : typeof x === 'number' && typeof y === 'number' ? x - y : x < y ? -1 : 1;
    return c === 0 ? a - b : sign * c;
  });
  const out = new Array<R>(n);
  for (let i = 0; i < n; i++) out[i] = rows[idx[i]];
  return out;
}

/** Current key ascending -> descending; anything else ascending. */
export function nextAscFirst<K extends string>(current: { key: K; dir: 'asc' | 'desc' }, key: K): { key: K; dir: 'asc' | 'desc' } {
  return current.key === key && current.dir === 'asc' ? { key, dir: 'desc' } : { key, dir: 'asc' };
}
