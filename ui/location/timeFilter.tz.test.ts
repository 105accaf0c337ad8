import { describe, expect, it } from 'vitest';
import { checkTimeFilter, filterAndCluster, inSlot, minuteOfDay, slotRange, usageSummaryText, type TimeSlot } from './timeFilter';
import { lacRecord, localIso } from './testing/lacRecords';

const m = (h: number, mi: number) => h * 60 + mi;

describe('time-of-day slots', () => {
  it.each([
    ['night', m(23, 30), true], ['night', m(5, 59), true], ['night', m(6, 0), false], ['night', m(21, 59), false],
    ['night', m(22, 0), true], ['morning', m(11, 59), true], ['morning', m(12, 0), false], ['evening', m(18, 0), true],
    ['afternoon', m(17, 59), true], ['all', m(0, 0), true],
  ] as const)('%s at minute %i: %s', (slot, minute, passes) => {
    expect(inSlot(minute, slotRange(slot as TimeSlot))).toBe(passes);
  });

  it('wraps a custom range past midnight and keeps unreadable ends at the day edges', () => {
    const wrap = slotRange('custom', '20:00', '02:00');
    expect([m(20, 0), m(23, 59), m(2, 0), m(2, 1), m(19, 59)].map((x) => inSlot(x, wrap))).toEqual([true, true, true, false, false]);
    expect(slotRange('custom', 'late', '25:00')).toEqual({ from: 0, to: m(23, 59) });
    expect(minuteOfDay('7:05', 0)).toBe(m(7, 5));
  });
});

describe('time-based filtering', () => {
  const rec = (d: number, h: number, mi: number, s: number, msisdn: string, extra = {}) =>
    lacRecord({ DATE_TIME: localIso(2026, 3, d, h, mi, s), MSISDN: msisdn, LAC: '1200', CELL_ID: '14845', USAGE_TYPE: 'MOC', IMEI: '35', ...extra });

  it('keeps records in the days, the slot and the place, grouped by number', async () => {
    const records = [
      rec(7, 11, 59, 59, 'A'), rec(7, 6, 0, 0, 'A', { USAGE_TYPE: 'SMSMO', LAC: '1300' }), rec(7, 12, 0, 0, 'A'),
      rec(8, 9, 0, 0, 'A'), rec(7, 9, 0, 0, ' B '), rec(7, 9, 0, 0, 'C', { CELL_ID: '1' }),
    ];
    const base = { dateFrom: '2026-03-07', dateTo: '2026-03-07', slot: 'morning' as const, minCount: 1 };
    const clusters = await filterAndCluster(records, base);
    expect(clusters.map((c) => [c.msisdn, c.recordCount])).toEqual([['A', 2], ['B', 1], ['C', 1]]);
    expect([...clusters[0].associatedLACs]).toEqual(['1200', '1300']);
    expect(usageSummaryText(clusters[0].usageTypesSummary)).toBe('MOC: 1; SMSMO: 1');
    expect((await filterAndCluster(records, { ...base, minCount: 2 })).map((c) => c.msisdn)).toEqual(['A']);
    expect((await filterAndCluster(records, { ...base, lac: '1200', cellId: '14845' })).map((c) => c.msisdn)).toEqual(['A', 'B']);
  });

  it('keeps a usage type that names an object property as a plain count', async () => {
    const [c] = await filterAndCluster([rec(7, 9, 0, 0, 'A', { USAGE_TYPE: '__proto__' })], {
      dateFrom: '2026-03-07', dateTo: '2026-03-07', slot: 'all', minCount: 1,
    });
    expect(usageSummaryText(c.usageTypesSummary)).toBe('__proto__: 1');
  });

  it.each([
    [{ dateFrom: '' }, 'Start Date and End Date are required.'],
    [{ minCount: 0 }, 'Minimum Record Count must be at least 1.'],
  ])('checks %j', (change, message) => {
    expect(checkTimeFilter({ dateFrom: '2026-03-07', dateTo: '2026-03-07', slot: 'all', minCount: 1, ...change })).toBe(message);
  });
});
