// Time-of-day slots and the time-based filter that groups what passes by number.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import type { LacRecord } from './lacRecord';
import { lacFieldOf } from './lacRows';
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

/**
 * The records that pass, grouped by number. The fields are read by place
 * from the store's columns where the list is kept so: a tower dump's
 * records are not made to be filtered.
 */
export async function filterAndCluster(
  records: readonly LacRecord[],
  o: TimeFilterOptions,
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<TimeCluster[]> {
  const from = startOfLocalDay(o.dateFrom);
  const to = endOfLocalDay(o.dateTo);
  const range = slotRange(o.slot, o.customStart, o.customEnd);
  const text = (field: string) => lacFieldOf(records, field) as (i: number) => string | undefined;
  const lacOf = text('LAC');
  const cellOf = text('CELL_ID');
  const timeOf = text('DATE_TIME');
  const numberOf = text('MSISDN');
  const imeiOf = text('IMEI');
  const usageOf = text('USAGE_TYPE');
  const byNumber = new Map<string, TimeCluster>();
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const lac = lacOf(i);
    if (o.lac && lac !== o.lac) continue;
    const cell = cellOf(i);
    if (o.cellId && cell !== o.cellId) continue;
    const t = recordTime(timeOf(i));
    if (!(t >= from && t <= to)) continue;
    const d = new Date(t);
    if (!inSlot(d.getHours() * 60 + d.getMinutes(), range)) continue;
    const number = numberOf(i);
    const msisdn = number ? number.trim() : '';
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
    if (lac) c.associatedLACs.add(lac);
    if (cell) c.associatedCellIDs.add(cell);
    const imei = imeiOf(i);
    if (imei && imei.trim()) c.associatedIMEIs.add(imei.trim());
    const usage = usageOf(i);
    if (usage) c.usageTypesSummary[usage] = (c.usageTypesSummary[usage] ?? 0) + 1;
  }
  slicer.finish();
  return [...byNumber.values()].filter((c) => c.recordCount >= o.minCount);
}

export const usageSummaryText = (summary: Record<string, number>, sep = '; ') => {
  const parts = Object.entries(summary).map(([k, n]) => `${k}: ${n}`);
  return parts.length ? parts.join(sep) : 'N/A';
};
