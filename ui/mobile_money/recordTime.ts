// The time a statement record names, read once per record: the dashboards,
// contacts and service views all ask again on every filter change.
import { formatEpochDateTime, parseDate } from '../base/dateUtils';
import { fieldsByPlace, isColumnList } from '../records/rowColumns';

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

/**
 * The times of a list's records by place (`recordTime` of each): over a list
 * kept as columns, read from them with each distinct text parsed once and no
 * record made.
 */
export function recordTimesOf<R extends object>(records: readonly R[], textOf: (r: R) => string | undefined): (number | null)[] {
  if (!isColumnList(records)) return records.map((r) => recordTime(r, textOf(r)));
  const at = fieldsByPlace(records);
  const known = new Map<string, number | null>();
  const out = new Array<number | null>(records.length);
  for (let i = 0; i < records.length; i++) {
    const text = textOf(at(i));
    let ms: number | null = null;
    if (text) {
      const hit = known.get(text);
      if (hit !== undefined) ms = hit;
      else {
        const t = parseDate(text)?.getTime();
        ms = t === undefined || Number.isNaN(t) ? null : t;
        if (known.size < 1_000_000) known.set(text, ms);
      }
    }
    out[i] = ms;
  }
  return out;
}

/** A record time as the lists show it; "N/A" when there is none. */
export const recordTimeText = (ms: number | null) => (ms === null ? 'N/A' : formatEpochDateTime(ms));
