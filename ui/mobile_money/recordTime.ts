// The time a statement record names, read once per record: the dashboards,
// contacts and service views all ask again on every filter change.
import { formatEpochDateTime, parseDate } from '../base/dateUtils';

const cache = new WeakMap<object, number | null>();

/** Milliseconds of the record's time text; null when it names no time. */
export function recordTime(record: object, text: string | undefined): number | null {
  const hit = cache.get(record);
  if (hit !== undefined) return hit;
  let ms: number | null = null;
  if (text) {
    const t = parseDate(text)?.getTime();
    ms = t === undefined || Number.isNaN(t) ? null : t;
  }
  cache.set(record, ms);
  return ms;
}

/** A record time as the lists show it; "N/A" when there is none. */
export const recordTimeText = (ms: number | null) => (ms === null ? 'N/A' : formatEpochDateTime(ms));
