import { describe, expect, it } from 'vitest';
import type { LocationTimelineEntry } from './cdrAnalytics';
import { filterTimeline, inTimeOfDay, type TimelineFilter } from './locationTimelineFilter';

const at = (y: number, mo: number, d: number, h: number, mi: number) => new Date(y, mo - 1, d, h, mi);
const entry = (timestamp: Date, aparty = 'A'): LocationTimelineEntry => ({
  id: String(timestamp.getTime()), timestamp, aparty, bparty: 'B', usageType: 'MOC', locationId: '1-2', address: '',
  durationApproximationMinutes: 1, sourceFileId: 'f', fileName: 'f.xlsx',
});
const base: TimelineFilter = { aparty: 'A', startDate: '', endDate: '', timeOfDay: 'all', customStart: '00:00', customEnd: '23:59' };

describe('location timeline filters', () => {
  it.each([
    ['a custom window across midnight keeps 23:30', { timeOfDay: 'custom', customStart: '22:00', customEnd: '02:00' }, 23, 30, true],
    ['... and 01:15', { timeOfDay: 'custom', customStart: '22:00', customEnd: '02:00' }, 1, 15, true],
    ['... but not 12:00', { timeOfDay: 'custom', customStart: '22:00', customEnd: '02:00' }, 12, 0, false],
    ['night includes 05:59', { timeOfDay: 'night' }, 5, 59, true],
    ['morning ends before 12:00', { timeOfDay: 'morning' }, 12, 0, false],
    ['evening is 18 to 21', { timeOfDay: 'evening' }, 21, 59, true],
  ] as const)('%s', (_n, f, h, m, kept) => {
    expect(inTimeOfDay(at(2026, 3, 5, h, m), { ...base, ...f })).toBe(kept);
  });

  it('keeps the start day from local midnight and the end day to its last second, for the chosen A party only', () => {
    const entries = [
      entry(at(2026, 3, 4, 23, 59)),
      entry(at(2026, 3, 5, 0, 10)),
      entry(at(2026, 3, 6, 23, 59)),
      entry(at(2026, 3, 7, 0, 0)),
      entry(at(2026, 3, 5, 12, 0), 'OTHER'),
    ];
    const kept = filterTimeline(entries, { ...base, startDate: '2026-03-05', endDate: '2026-03-06' });
    expect(kept.map((e) => e.timestamp.getDate())).toEqual([5, 6]);
    expect(filterTimeline(entries, { ...base, aparty: '' })).toEqual([]);
  });
});
