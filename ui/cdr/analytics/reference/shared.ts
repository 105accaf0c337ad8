// What the CDR analyses share: small text and number helpers, the per-record
// facts of one recomputation (local hour, weekday, day, cell id) and the one
// stable time order the analyses that need it read.
import type { CdrRecord } from '../../cdrRecord';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from '../../usageTypes';
import { runToEnd, type Steps } from '../../slicedWork';

export interface HourBucket {
  hour: number;
  name: string;
  callCount: number;
  totalDuration: number;
}

/** Records between two progress reports of a sliced analysis. */
export const STEP = 16_384;

export const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
export const isNa = (t: string) => t.length === 3 && t.toLowerCase() === 'n/a';
export const round2 = (x: number) => Math.round(x * 100) / 100;
export const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));
export const HOUR_NAMES = Array.from({ length: 24 }, (_, h) => `${pad2(h)}:00`);
export const WEEKDAY_NAMES = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

export function emptyHours(): HourBucket[] {
  return HOUR_NAMES.map((name, hour) => ({ hour, name, callCount: 0, totalDuration: 0 }));
}

/** Leading integer of CALL_DURATION, 0 when there is none. */
export function durationOf(r: CdrRecord): number {
  const d = parseInt(text(r.CALL_DURATION), 10);
  return Number.isNaN(d) ? 0 : d;
}

export interface UsageFlags {
  outCall: boolean;
  inCall: boolean;
  outSms: boolean;
  inSms: boolean;
  call: boolean;
  sms: boolean;
}

/** Usage predicates per distinct USAGE_TYPE text: a million records use a handful of them. */
export function usageFlagsReader(): (usage: string) => UsageFlags {
  const cache = new Map<string, UsageFlags>();
  return (usage) => {
    let f = cache.get(usage);
    if (!f) {
      f = {
        outCall: isOutgoingCall(usage),
        inCall: isIncomingCall(usage),
        outSms: isOutgoingSMS(usage),
        inSms: isIncomingSMS(usage),
        call: isCallUsage(usage),
        sms: isSMSUsage(usage),
      };
      cache.set(usage, f);
    }
    return f;
  };
}

/** Per-record facts of one recomputation: local hour and weekday, and a stable time order. */
export interface Prepared {
  records: CdrRecord[];
  times: Float64Array;
  hours: Int8Array;
  weekdays: Int8Array;
  /** Local calendar day as yyyymmdd, 0 when the time is unreadable. */
  days: Int32Array;
  /** "<LACSTARTA>-<CISTARTA>" as written, built once for every analysis that groups by cell. */
  cellIds: string[];
  /** Indexes of `records` in time order, unreadable times first, ties in list order. */
  byTime: Int32Array;
}

export function prepare(records: CdrRecord[], times: Float64Array): Prepared {
  const n = records.length;
  const hours = new Int8Array(n).fill(-1);
  const weekdays = new Int8Array(n).fill(-1);
  const days = new Int32Array(n);
  const cellIds = new Array<string>(n);
  const d = new Date(0);
  for (let i = 0; i < n; i++) {
    cellIds[i] = `${text(records[i].LACSTARTA)}-${text(records[i].CISTARTA)}`;
    const t = times[i];
    if (Number.isNaN(t)) continue;
    d.setTime(t);
    hours[i] = d.getHours();
    weekdays[i] = d.getDay();
    days[i] = d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
  }
  return { records, times, hours, weekdays, days, cellIds, byTime: runToEnd(timeOrderSteps(times)) };
}

const RUN = 32;

/**
 * Indexes in time order, unreadable times first, ties in list order: a
 * bottom-up merge sort on typed arrays that can stop after any stretch of
 * work, so a million records never hold the window in one sort call.
 */
export function* timeOrderSteps(times: ArrayLike<number>): Steps<Int32Array> {
  const n = times.length;
  const key = new Float64Array(n);
  let a = new Int32Array(n);
  let b = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    key[i] = Number.isNaN(times[i]) ? -Infinity : times[i];
    a[i] = i;
  }
  let work = 0;
  const passes = Math.max(1, Math.ceil(Math.log2(Math.max(n / RUN, 1)))) + 1;
  // Short runs by insertion (stable: only strictly later keys move).
  for (let lo = 0; lo < n; lo += RUN) {
    const hi = Math.min(lo + RUN, n);
    for (let i = lo + 1; i < hi; i++) {
      const v = a[i];
      const kv = key[v];
      let j = i - 1;
      while (j >= lo && key[a[j]] > kv) {
        a[j + 1] = a[j];
        j--;
      }
      a[j + 1] = v;
    }
    if ((work += RUN) >= STEP * 4) {
      work = 0;
      yield lo / n / passes;
    }
  }
  let pass = 1;
  for (let width = RUN; width < n; width *= 2, pass++) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n);
      const hi = Math.min(lo + 2 * width, n);
      let i = lo;
      let j = mid;
      let o = lo;
      while (o < hi) {
        // Left wins ties, which keeps equal times in list order.
        if (j >= hi || (i < mid && key[a[i]] <= key[a[j]])) b[o++] = a[i++];
        else b[o++] = a[j++];
        if (++work >= STEP * 4) {
          work = 0;
          yield (pass + o / n) / passes;
        }
      }
    }
    const t = a;
    a = b;
    b = t;
  }
  return a;
}

export function widen(span: { first: number; last: number }, t: number) {
  if (Number.isNaN(t)) return;
  if (Number.isNaN(span.first) || t < span.first) span.first = t;
  if (Number.isNaN(span.last) || t > span.last) span.last = t;
}
export const toDate = (t: number): Date | null => (Number.isNaN(t) ? null : new Date(t));
/** yyyymmdd as yyyy-mm-dd. */
export const dayText = (k: number) => `${String(Math.floor(k / 10000)).padStart(4, '0')}-${pad2(Math.floor(k / 100) % 100)}-${pad2(k % 100)}`;
export const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export const cleanImei = (r: CdrRecord): string => {
  const t = text(r.IMEI).trim();
  return t === '' || isNa(t) ? '' : t;
};
