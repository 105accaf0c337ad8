// Per-record keys that the SMS views sort and search by, worked out once per
// record and kept while the record lives: a sort over half a million messages
// must not parse a time or lower-case a text in every comparison.
import { formatDateTime, parseDate } from '../base/dateUtils';
import type { SmsRecord } from './smsRecord';

export { allPositions, orderByNumbers } from '../base/numericOrder';

/** A cell's text; "N/A" for a missing or empty value. */
export const na = (v: string | undefined) => (v === undefined || v === '' ? 'N/A' : v);

/** The message time in ms; NaN when the record has none or it does not parse. */
export function smsTime(r: SmsRecord): number {
  const d = r.Timestamp ? parseDate(r.Timestamp) : null;
  return d ? d.getTime() : NaN;
}

/** The sort key of a time: unparsable and absent times count as 0. */
export const smsSortTime = (r: SmsRecord) => {
  const t = smsTime(r);
  return Number.isNaN(t) ? 0 : t;
};

// Keys of a whole record list, kept while the list lives. The store hands the
// views the same list until a filter or a file changes, so a sort or a search
// per keystroke reads the keys instead of parsing or lower-casing again.
const listTimeCache = new WeakMap<readonly SmsRecord[], Float64Array>();
const listLowerCache = new WeakMap<readonly SmsRecord[], string[]>();

/** Time of each record of the list in ms, NaN when unreadable. */
export function listTimes(records: readonly SmsRecord[]): Float64Array {
  let t = listTimeCache.get(records);
  if (!t) {
    t = new Float64Array(records.length);
    for (let i = 0; i < records.length; i++) t[i] = smsTime(records[i]);
    listTimeCache.set(records, t);
  }
  return t;
}

/** Lower-cased content of each record of the list. */
export function listLowerContents(records: readonly SmsRecord[]): string[] {
  let c = listLowerCache.get(records);
  if (!c) {
    c = new Array<string>(records.length);
    for (let i = 0; i < records.length; i++) c[i] = (records[i].Content ?? '').toLowerCase();
    listLowerCache.set(records, c);
  }
  return c;
}

/** dd/mm/yyyy HH:MM:SS of the message time, "N/A" without one. */
export const smsTimeText = (r: SmsRecord) => (r.Timestamp ? formatDateTime(r.Timestamp) : 'N/A');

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
