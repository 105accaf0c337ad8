import { describe, expect, it } from 'vitest';
import {
  checkFrequentPresence, findCoLocationEvents, findCoLocationEventsNaive, findFrequentVisitors, MIN_CLUSTER_MESSAGE,
} from './coLocation';
import { lacRecord, localIso } from './testing/lacRecords';

const at = (h: number, mi: number, s: number, msisdn: string | undefined, extra = {}) =>
  lacRecord({ DATE_TIME: localIso(2026, 3, 7, h, mi, s), MSISDN: msisdn, LAC: '1200', CELL_ID: '14845', ...extra });

const find = (records: ReturnType<typeof at>[], windowSeconds = 300, minCluster = 2, dates = {}) =>
  findCoLocationEvents(records, { windowSeconds, minCluster, ...dates });

describe('co-location windows', () => {
  it.each([
    ['exactly at the window edge', 5 * 60, 1],
    ['one second past it', 5 * 60 + 1, 0],
  ])('a second number %s', async (_name, offset, count) => {
    const events = await find([at(10, 0, 0, 'A'), at(10, 0, offset, 'B')]);
    expect(events).toHaveLength(count);
    if (count) expect(events[0]).toMatchObject({ towerId: '1200-14845', involvedMsisdns: ['A', 'B'], recordCount: 2, address: 'N/A' });
  });

  it('splits sliding windows into events by their sets and by their buckets', async () => {
    // 10:00 holds A and B, 10:03 holds B and C: two sets, two events.
    const three = await find([at(10, 0, 0, 'A'), at(10, 3, 0, 'B'), at(10, 6, 0, 'C')]);
    expect(three.map((e) => e.involvedMsisdns)).toEqual([['A', 'B'], ['B', 'C']]);
    // The same pair again, a bucket later, is a second event.
    const again = await find([at(10, 0, 0, 'A'), at(10, 1, 0, 'B'), at(10, 10, 0, 'A'), at(10, 11, 0, 'B')]);
    expect(again).toHaveLength(2);
    expect(again[1].approximateTime.getTime()).toBe(new Date(localIso(2026, 3, 7, 10, 10, 30)).getTime());
  });

  it('never counts a record without MSISDN, without a cell or outside the dates', async () => {
    expect(await find([at(10, 0, 0, 'A'), at(10, 1, 0, undefined), at(10, 1, 0, '  ')])).toEqual([]);
    expect(await find([at(10, 0, 0, 'A'), at(10, 1, 0, 'B', { CELL_ID: undefined })])).toEqual([]);
    const night = [at(10, 0, 0, 'A'), at(10, 1, 0, 'B'), lacRecord({ DATE_TIME: 'soon', MSISDN: 'C', LAC: '1200', CELL_ID: '14845' })];
    expect(await find(night, 300, 2, { dateFrom: '2026-03-08', dateTo: '2026-03-08' })).toEqual([]);
    expect((await find(night, 300, 2, { dateFrom: '2026-03-07', dateTo: '2026-03-07' }))[0].involvedMsisdns).toEqual(['A', 'B']);
  });

  it.each([
    ['its own address', { ADDRESS: 'Kumarpara Haat' }, 'Kumarpara Haat'],
    ['no address: the tower database\'s', {}, 'Tower Road, Sylhet'],
    ['"N/A": the tower database\'s', { ADDRESS: 'N/A' }, 'Tower Road, Sylhet'],
  ])('an event whose first record has %s', async (_name, extra, address) => {
    const towers = (lac: unknown, cell: unknown) => (lac === '1200' && cell === '14845' ? 'Tower Road, Sylhet' : undefined);
    const records = [at(10, 0, 0, 'A', extra), at(10, 1, 0, 'B')];
    const [event] = await findCoLocationEvents(records, { windowSeconds: 300, minCluster: 2 }, undefined, towers);
    expect(event.address).toBe(address);
    expect(findCoLocationEventsNaive(records, { windowSeconds: 300, minCluster: 2 }, towers)[0].address).toBe(address);
  });

  it('refuses a minimum cluster below 2', async () => {
    await expect(find([at(10, 0, 0, 'A')], 300, 1)).rejects.toThrow(MIN_CLUSTER_MESSAGE);
  });

  it('gives the same events as the window-by-window definition on a busy cell', async () => {
    // 800 records of 30 numbers over six hours on two cells, with repeated times.
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const records = Array.from({ length: 800 }, () => {
      const sec = Math.floor(rand() * 6 * 3600);
      return at(18 + Math.floor(sec / 3600), Math.floor((sec % 3600) / 60), sec % 60, `8801${700 + Math.floor(rand() * 30)}`, {
        CELL_ID: rand() < 0.7 ? '14845' : '14846', ADDRESS: rand() < 0.5 ? 'Kumarpara Haat' : undefined,
      });
    });
    for (const [windowSeconds, minCluster] of [[60, 2], [300, 3], [3600, 5], [20, 2]]) {
      const fast = await find(records, windowSeconds, minCluster);
      const slow = findCoLocationEventsNaive(records, { windowSeconds, minCluster });
      expect(fast.length).toBeGreaterThan(0);
      expect(fast.map((e) => ({ ...e, records: e.records.map((r) => r.id) })))
        .toEqual(slow.map((e) => ({ ...e, records: e.records.map((r) => r.id) })));
    }
  }, 30_000);
});

describe('frequent presence', () => {
  const opts = { lac: '1200', cellId: '14845', dateFrom: '2026-03-05', dateTo: '2026-03-07', minCount: 2 };

  it('counts presences by local day, with first and last times and IMEIs', async () => {
    const records = [
      lacRecord({ DATE_TIME: localIso(2026, 3, 5, 3, 0), MSISDN: ' 8801711 ', LAC: '1200', CELL_ID: '14845', IMEI: '111' }),
      lacRecord({ DATE_TIME: localIso(2026, 3, 7, 23, 59, 59), MSISDN: '8801711', LAC: '1200', CELL_ID: '14845', IMEI: ' ' }),
      lacRecord({ DATE_TIME: localIso(2026, 3, 8, 0, 0), MSISDN: '8801711', LAC: '1200', CELL_ID: '14845' }),
      lacRecord({ DATE_TIME: localIso(2026, 3, 6, 9, 0), MSISDN: '8801711', LAC: ' 1200', CELL_ID: '14845' }),
      lacRecord({ DATE_TIME: localIso(2026, 3, 6, 9, 0), MSISDN: '8801999', LAC: '1200', CELL_ID: '14845' }),
    ];
    const [v, ...rest] = await findFrequentVisitors(records, opts);
    expect(rest).toEqual([]);
    expect(v.msisdn).toBe('8801711');
    expect(v.presenceCount).toBe(2);
    expect(v.uniqueDatesOfPresence).toEqual(['2026-03-05', '2026-03-07']);
    expect([...v.associatedIMEIs]).toEqual(['111']);
    expect(v.firstSeenInTower.toISOString()).toBe(localIso(2026, 3, 5, 3, 0));
  });

  it.each([
    [{ lac: '' }, 'LAC and Cell ID are required.'],
    [{ dateTo: '' }, 'Start Date and End Date are required.'],
    [{ minCount: 0 }, 'Minimum Presence Count must be at least 1.'],
    [{}, null],
  ])('checks the inputs %j', (change, message) => {
    expect(checkFrequentPresence({ ...opts, ...change })).toBe(message);
  });
});
