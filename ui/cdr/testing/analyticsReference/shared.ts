// What the CDR analyses share: small text and number helpers, the per-record
// facts of one recomputation (local hour, weekday, day, cell id) and the one
// stable time order the analyses that need it read.
import type { CdrRecord } from '../../cdrRecord';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from '../../../records/usageTypes';
import { runToEnd, type Steps } from '../../../base/slicedWork';
import { STEP, text, isNa, round2, pad2, HOUR_NAMES, WEEKDAY_NAMES, emptyHours, durationOf, widen, toDate, dayText, byText, cleanImei } from '../../analytics/shared';
export { STEP, text, isNa, round2, pad2, HOUR_NAMES, WEEKDAY_NAMES, emptyHours, durationOf, widen, toDate, dayText, byText, cleanImei };
import type { HourBucket } from '../../analytics/shared';
export type { HourBucket };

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
  records: readonly CdrRecord[];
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

export function prepare(records: readonly CdrRecord[], times: Float64Array): Prepared {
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

