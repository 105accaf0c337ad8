// The location timeline view's filters: dates as whole local days, and the
// time-of-day windows (a custom window may run across midnight).
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { LocationTimelineEntry } from './cdrAnalytics';

export type TimeOfDay = 'all' | 'morning' | 'afternoon' | 'evening' | 'night' | 'custom';

export const TIME_OF_DAY_LABELS: Array<[TimeOfDay, string]> = [
  ['all', 'All Day'],
  ['morning', 'Morning (6 AM - 12 PM)'],
  ['afternoon', 'Afternoon (12 PM - 6 PM)'],
  ['evening', 'Evening (6 PM - 10 PM)'],
  ['night', 'Night (10 PM - 6 AM)'],
  ['custom', 'Custom Range'],
];

export interface TimelineFilter {
  aparty: string;
  startDate: string;
  endDate: string;
  timeOfDay: TimeOfDay;
  /** "HH:MM". */
  customStart: string;
  customEnd: string;
}

const minuteOf = (hhmm: string) => {
  const m = /^(\d{1,2}):(\d{2})/.exec(hhmm);
  return m ? Number(m[1]) * 60 + Number(m[2]) : NaN;
};

export function inTimeOfDay(d: Date, f: Pick<TimelineFilter, 'timeOfDay' | 'customStart' | 'customEnd'>): boolean {
  const h = d.getHours();
  switch (f.timeOfDay) {
    case 'all': return true;
    case 'morning': return h >= 6 && h <= 11;
    case 'afternoon': return h >= 12 && h <= 17;
    case 'evening': return h >= 18 && h <= 21;
    case 'night': return h >= 22 || h <= 5;
    case 'custom': {
      const m = h * 60 + d.getMinutes();
      const s = minuteOf(f.customStart);
      const e = minuteOf(f.customEnd);
      if (Number.isNaN(s) || Number.isNaN(e)) return true;
      return s <= e ? m >= s && m <= e : m >= s || m <= e;
    }
  }
}

/** The chosen A party's entries inside the dates and the time of day; none without an A party. */
export function filterTimeline(entries: readonly LocationTimelineEntry[], f: TimelineFilter): LocationTimelineEntry[] {
  if (!f.aparty) return [];
  const from = f.startDate ? startOfLocalDay(f.startDate) : -Infinity;
  // Up to 23:59:59 of the last day.
  const to = f.endDate ? endOfLocalDay(f.endDate) - 999 : Infinity;
  return entries.filter((e) => {
    if (e.aparty !== f.aparty) return false;
    const t = e.timestamp.getTime();
    return t >= from && t <= to && inTimeOfDay(e.timestamp, f);
  });
}
