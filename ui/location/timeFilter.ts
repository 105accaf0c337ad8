// Time-of-day slots and the time-based filter that groups what passes by number.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import { CHECK_MASK, createTimeSlicer, type TimeSlicer } from './timeSlicer';

export type TimeSlot = 'all' | 'morning' | 'afternoon' | 'evening' | 'night' | 'custom';

export const TIME_SLOTS: ReadonlyArray<{ value: TimeSlot; label: string; from: number; to: number }> = [
  { value: 'all', label: 'All Day', from: 0, to: 23 * 60 + 59 },
  { value: 'morning', label: 'Morning (6AM-12PM)', from: 6 * 60, to: 11 * 60 + 59 },
  { value: 'afternoon', label: 'Afternoon (12PM-6PM)', from: 12 * 60, to: 17 * 60 + 59 },
  { value: 'evening', label: 'Evening (6PM-10PM)', from: 18 * 60, to: 21 * 60 + 59 },
  { value: 'night', label: 'Night (10PM-6AM)', from: 22 * 60, to: 5 * 60 + 59 },
  { value: 'custom', label: 'Custom Range', from: 0, to: 23 * 60 + 59 },
];

/** Minutes of an "HH:MM" text, or the fallback when it does not read as hours and minutes. */
export function minuteOfDay(text: string, fallback: number): number {
  const m = /^\s*(\d{1,2}):(\d{2})(?::\d{2})?\s*$/.exec(text);
  if (!m) return fallback;
  const h = Number(m[1]);
  const min = Number(m[2]);
  return h < 24 && min < 60 ? h * 60 + min : fallback;
}

/** The slot as a minute range, both ends included. */
export function slotRange(slot: TimeSlot, customStart = '00:00', customEnd = '23:59'): { from: number; to: number } {
  if (slot === 'custom') return { from: minuteOfDay(customStart, 0), to: minuteOfDay(customEnd, 23 * 60 + 59) };
  const s = TIME_SLOTS.find((x) => x.value === slot) ?? TIME_SLOTS[0];
  return { from: s.from, to: s.to };
}

/** A from later than to wraps past midnight. */
export function inSlot(minute: number, range: { from: number; to: number }): boolean {
  return range.from <= range.to ? minute >= range.from && minute <= range.to : minute >= range.from || minute <= range.to;
}

export interface TimeCluster {
  msisdn: string;
  recordCount: number;
  firstSeen: Date;
  lastSeen: Date;
  associatedLACs: Set<string>;
  associatedCellIDs: Set<string>;
  associatedIMEIs: Set<string>;
  usageTypesSummary: Record<string, number>;
}

export interface TimeFilterOptions {
  dateFrom: string;
  dateTo: string;
  slot: TimeSlot;
  customStart?: string;
  customEnd?: string;
  minCount: number;
  lac?: string;
  cellId?: string;
}

export function checkTimeFilter(o: TimeFilterOptions): string | null {
  if (!o.dateFrom || !o.dateTo) return 'Start Date and End Date are required.';
  if (!(o.minCount >= 1)) return 'Minimum Record Count must be at least 1.';
  return null;
}

export async function filterAndCluster(
  records: readonly LacRecord[],
  o: TimeFilterOptions,
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<TimeCluster[]> {
  const from = startOfLocalDay(o.dateFrom);
  const to = endOfLocalDay(o.dateTo);
  const range = slotRange(o.slot, o.customStart, o.customEnd);
  const byNumber = new Map<string, TimeCluster>();
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const r = records[i];
    if (o.lac && r.LAC !== o.lac) continue;
    if (o.cellId && r.CELL_ID !== o.cellId) continue;
    const t = recordTime(r.DATE_TIME);
    if (!(t >= from && t <= to)) continue;
    const d = new Date(t);
    if (!inSlot(d.getHours() * 60 + d.getMinutes(), range)) continue;
    const msisdn = r.MSISDN ? r.MSISDN.trim() : '';
    if (!msisdn) continue;
    let c = byNumber.get(msisdn);
    if (!c) {
      c = {
        msisdn, recordCount: 0, firstSeen: d, lastSeen: d, associatedLACs: new Set(), associatedCellIDs: new Set(),
        associatedIMEIs: new Set(),
        // No prototype: a usage type is imported text and may be any word.
        usageTypesSummary: Object.create(null) as Record<string, number>,
      };
      byNumber.set(msisdn, c);
    }
    c.recordCount++;
    if (t < c.firstSeen.getTime()) c.firstSeen = d;
    if (t > c.lastSeen.getTime()) c.lastSeen = d;
    if (r.LAC) c.associatedLACs.add(r.LAC);
    if (r.CELL_ID) c.associatedCellIDs.add(r.CELL_ID);
    if (r.IMEI && r.IMEI.trim()) c.associatedIMEIs.add(r.IMEI.trim());
    if (r.USAGE_TYPE) c.usageTypesSummary[r.USAGE_TYPE] = (c.usageTypesSummary[r.USAGE_TYPE] ?? 0) + 1;
  }
  slicer.finish();
  return [...byNumber.values()].filter((c) => c.recordCount >= o.minCount);
}

export const usageSummaryText = (summary: Record<string, number>, sep = '; ') => {
  const parts = Object.entries(summary).map(([k, n]) => `${k}: ${n}`);
  return parts.length ? parts.join(sep) : 'N/A';
};
