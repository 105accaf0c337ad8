import { describe, expect, it } from 'vitest';
import { formatDateTime } from '../base/dateUtils';
import { lacRecord, localIso } from './testing/lacRecords';
import type { TowerRecord } from '../towers/towerDatabase';
import { dataSpanOf, mappedStops, numberMatcher, trackTowerMovement, unmappedStopCount, type TowerStop } from './towerTravel';

const tower = (lac: string, ci: string, latitude: number, longitude: number, address?: string): TowerRecord =>
  ({ id: `${lac}-${ci}`, lac, ci, latitude, longitude, address });
const towers = new Map([tower('1', 'A', 23.8, 90.4, 'Tower A'), tower('1', 'B', 0, 90.5), tower('1', 'C', 22.3, 91.8)].map((t) => [t.id, t]));
const lookup = (lac: unknown, ci: unknown) => towers.get(`${lac}-${ci}`);
const fmt = (d: Date) => formatDateTime(d);

const rec = (msisdn: string | undefined, cell: string, h: number, mi: number, extra = {}) =>
  lacRecord({ MSISDN: msisdn, LAC: '1', CELL_ID: cell, DATE_TIME: localIso(2026, 3, 7, h, mi), USAGE_TYPE: 'MOC', ADDRESS: `addr ${cell}`, ...extra });

const track = async (records: ReturnType<typeof rec>[], msisdn = '01711234567', startDate = '', endDate = '') => {
  const r = await trackTowerMovement(records, { msisdn, startDate, endDate }, lookup, fmt);
  if ('error' in r) throw new Error(r.error);
  return r.stops;
};

describe('tower travel stops', () => {
  it.each([
    ['its own address', { ADDRESS: 'Shapla Bazar' }, 'Shapla Bazar'],
    ['no address: the tower database\'s', { ADDRESS: undefined }, 'Tower A'],
    ['"N/A": the tower database\'s', { ADDRESS: 'N/A' }, 'Tower A'],
  ])('a stop whose first record has %s', async (_name, extra, address) => {
    const [stop] = await track([rec('01711234567', 'A', 10, 0, extra)]);
    expect(stop.address).toBe(address);
  });

  it('splits A, A, B, A into three stops with durations, usage types and positions', async () => {
    const stops = await track([
      rec('01711234567', 'A', 10, 0),
      rec('8801711234567', 'A', 10, 29, { USAGE_TYPE: undefined }),
      rec('01711234567', 'B', 11, 0),
      rec('01711234567', 'A', 12, 0),
    ]);
    expect(stops.map((s) => [s.sequence, s.lacCellId, s.recordCount, s.durationMinutes])).toEqual([
      [1, '1-A', 2, 29], [2, '1-B', 1, 0], [3, '1-A', 1, 0],
    ]);
    expect(stops[0].usageTypes).toEqual(['MOC', 'Unknown']);
    expect(stops[0]).toMatchObject({ lat: 23.8, lng: 90.4, address: 'addr A' });
    // A tower at latitude 0 is drawn but counted as unmapped in the warning line.
    expect(mappedStops(stops)).toHaveLength(3);
    expect(unmappedStopCount(stops)).toBe(1);
  });

  it('places a stop by its record\'s coordinates when the tower is unknown, else leaves it unmapped', async () => {
    const stops = await track([rec('01711234567', 'X', 9, 0, { latitude: 24.1, longitude: 89.9 }), rec('01711234567', 'Y', 9, 30)]);
    expect(stops.map((s) => [s.lat, s.lng])).toEqual([[24.1, 89.9], [undefined, undefined]]);
    expect(mappedStops(stops).map((s) => s.sequence)).toEqual([1]);
  });

  it('admits whole local days and says why nothing was found', async () => {
    const records = [rec('01711234567', 'A', 0, 10), rec('01711234567', 'B', 23, 59), rec('01811111111', 'C', 12, 0, { CELL_ID: undefined })];
    expect(await track(records, '01711234567', '2026-03-07', '2026-03-07')).toHaveLength(2);
    const cases: Array<[string, string, RegExp]> = [
      ['01711234567', '2026-03-08', /^No records found for this MSISDN in the selected timeframe\. This MSISDN has 2 records from 07\/03\/2026 00:10:00 to 07\/03\/2026 23:59:00\. Try/],
      ['01999999999', '', /^No records found for this MSISDN\. Ensure LAC data is uploaded/],
      ['01811111111', '', /^No records with LAC and CELL_ID found for this MSISDN\./],
      ['', '', /^MSISDN is required\.$/],
    ];
    for (const [msisdn, day, message] of cases) {
      const r = await trackTowerMovement(records, { msisdn, startDate: day, endDate: day }, lookup, fmt);
      expect('error' in r && r.error).toMatch(message);
    }
  });

  it('keeps short or malformed numbers apart: they are compared by their trimmed text', async () => {
    const records = [rec('12345', 'A', 10, 0), rec(' 12345 ', 'B', 10, 5), rec('999', 'C', 10, 10), rec('abc', 'C', 10, 20)];
    expect((await track(records, '12345')).map((s: TowerStop) => s.lacCellId)).toEqual(['1-A', '1-B']);
    expect((await track(records, '999')).map((s) => s.lacCellId)).toEqual(['1-C']);
    expect(numberMatcher('0171-1234567')('8801711234567')).toBe(true);
    expect(dataSpanOf(records, '999')?.count).toBe(1);
  });
});
