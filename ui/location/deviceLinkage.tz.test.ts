import { describe, expect, it } from 'vitest';
import { detectImeiChanges, findMultiSimImeis, multiSimSummary } from './deviceLinkage';
import { lacRecord, localIso } from './testing/lacRecords';

const rec = (day: number, h: number, msisdn: string, imei: string | undefined, extra = {}) =>
  lacRecord({ DATE_TIME: localIso(2026, 3, day, h, 0), MSISDN: msisdn, IMEI: imei, LAC: '1200', CELL_ID: '14845', ...extra });

describe('multi-SIM IMEI linkage', () => {
  it('lists a handset with its numbers, counts and times, most records first', async () => {
    const records = [
      rec(7, 9, 'A', '356789'), rec(7, 10, 'B ', ' 356789'), rec(7, 11, 'B', '356789'), rec(8, 1, 'C', '356789'),
      rec(7, 12, 'A', '999'), rec(7, 13, 'A', ''), rec(7, 14, '', '356789'),
    ];
    const [entry, ...rest] = await findMultiSimImeis(records, { minMsisdns: 2 });
    expect(rest).toEqual([]);
    expect(entry).toMatchObject({ imei: '356789', uniqueMsisdnCount: 3, totalRecordsForImei: 4 });
    expect(entry.associatedMsisdns.map((m) => [m.msisdn, m.recordCountWithImei])).toEqual([['B', 2], ['A', 1], ['C', 1]]);
    expect(entry.lastSeen?.toISOString()).toBe(localIso(2026, 3, 8, 1, 0));
    expect(await findMultiSimImeis(records, { minMsisdns: 4 })).toEqual([]);
    // The date range drops the next day's record and with it the third number.
    const [day] = await findMultiSimImeis(records, { minMsisdns: 2, dateFrom: '2026-03-07', dateTo: '2026-03-07' });
    expect(day.uniqueMsisdnCount).toBe(2);
    expect(multiSimSummary([entry, day])).toEqual({ imeiCount: 2, linkedMsisdns: 3, totalRecords: 7, maxMsisdnsPerImei: 3 });
  });

  it('handles an all-zero IMEI shared by thousands of numbers in one pass', async () => {
    const records = Array.from({ length: 20_000 }, (_, i) => rec(7, i % 24, `8801${i % 4000}`, '000000000000000'));
    const [entry] = await findMultiSimImeis(records, { minMsisdns: 2 });
    expect(entry.uniqueMsisdnCount).toBe(4000);
    expect(entry.associatedMsisdns.every((m) => m.recordCountWithImei === 5)).toBe(true);
  });
});

describe('IMEI change detection', () => {
  it('reports every move to another handset, skipping N/A and unreadable times', async () => {
    const records = [
      rec(7, 12, 'A', 'X'), rec(7, 9, 'A', 'X'), rec(7, 13, 'A', 'n/a'), rec(7, 14, 'A', 'Y', { CELL_ID: undefined }),
      lacRecord({ DATE_TIME: 'later', MSISDN: 'A', IMEI: 'Z' }), rec(7, 15, 'A', 'X'), rec(7, 16, 'A ', 'Q'),
    ];
    const changes = await detectImeiChanges(records);
    expect(changes.map((c) => [c.msisdn, c.previousImei, c.newImei, c.lacCellIdAtChange])).toEqual([
      ['A', 'X', 'Y', '1200-N/A'], ['A', 'Y', 'X', '1200-14845'],
    ]);
    expect(changes[0].firstSeenWithOldImei.toISOString()).toBe(localIso(2026, 3, 7, 9, 0));
    expect(changes[0].lastSeenWithOldImei.toISOString()).toBe(localIso(2026, 3, 7, 12, 0));
    expect(changes[1].firstSeenWithOldImei.toISOString()).toBe(localIso(2026, 3, 7, 14, 0));
  });
});
