// The LAC analyses over the record columns (the worker's code, answered in
// this process) against the record-by-record definitions, on generated dumps
// whose co-located pairs are planted, with every awkward spelling a dump
// holds: blank and padded numbers, missing cells, unreadable and equal times,
// local 0 and 880 forms of one number.
import { describe, expect, it } from 'vitest';
import { formatDateTime } from '../base/dateUtils';
import { analyzeCallSmsLinks } from './callLinks';
import { findCoLocationEvents, findCoLocationEventsNaive, findFrequentVisitors, type CoLocationEvent } from './coLocation';
import {
  analyzeCallSmsLinksOnWorker, dataSpanOnWorker, distinctMsisdnsOnWorker, findCoLocationOnWorker, findFrequentVisitorsOnWorker,
  sortOrderOnWorker, trackTowerMovementOnWorker, type CoLocationSortKey,
} from './lacAnalysisOnWorker';
import { lacColumnsOf } from './lacColumns';
import type { LacRecord } from './lacRecord';
import { sortByValue } from './lacViewKit';
import { lacRecord } from './testing/lacRecords';
import { dataSpanOf, distinctMsisdns, trackTowerMovement } from './towerTravel';
import { seededRandom } from '../base/seededRandom';

function generator(seed: number) {
  const rand = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(rand() * xs.length)];
  return { rand, pick };
}

const DAY0 = new Date(2026, 2, 7, 20, 0, 0).getTime();
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS', undefined];

interface Dump {
  records: LacRecord[];
  /** Pairs planted at one cell within 60 s of each other: [cell id, a, b]. */
  planted: Array<[string, string, string]>;
}

/** A dump of a few cells over two evenings, with pairs planted together at one cell. */
function dump(seed: number, size: number): Dump {
  const { rand, pick } = generator(seed);
  const subscribers = Array.from({ length: 40 }, (_, k) => `017${String(11_000_000 + k * 7919).padStart(8, '0')}`);
  // Spellings of one number: stored as written, with the country code, padded; and odd ones.
  const spell = (n: string) => pick([n, `88${n}`, ` ${n} `, n, n, n]);
  const odd = [undefined, '', '  ', '12345', 'n-a', 'অজানা ০১৭', '\u{1F4F1} 01711000000', '\u00a001711000007\u00a0'];
  const cells = ['14845', '14846', '14847', ' 14845'];
  const at = (ms: number) => (rand() < 0.03 ? 'soon' : new Date(ms).toISOString());
  const records: LacRecord[] = [];
  for (let i = 0; i < size; i++) {
    // Whole seconds over 26 hours, so times repeat and windows cross midnight.
    const ms = DAY0 + Math.floor(rand() * 26 * 3600) * 1000;
    records.push(lacRecord({
      DATE_TIME: at(ms), MSISDN: rand() < 0.06 ? pick(odd) : spell(pick(subscribers)),
      OTHER_PARTY_NUMBER: rand() < 0.1 ? pick(odd) : spell(pick(subscribers)), USAGE_TYPE: pick(USAGE),
      CALL_DURATION: rand() < 0.8 ? Math.floor(rand() * 300) : undefined,
      LAC: rand() < 0.04 ? undefined : pick(['1200', '1200', '1300']), CELL_ID: rand() < 0.04 ? pick(['', undefined]) : pick(cells),
      IMEI: rand() < 0.2 ? pick([undefined, ' ', '35000000000000 ']) : `3500000000${Math.floor(rand() * 60)}`,
      ADDRESS: rand() < 0.3 ? 'Kumarpara Haat' : undefined,
    }));
  }
  const planted: Dump['planted'] = [];
  for (let k = 0; k < 6; k++) {
    const a = `01999${String(100_000 + k * 2).padStart(6, '0')}`;
    const b = `01999${String(100_001 + k * 2).padStart(6, '0')}`;
    const cell = pick(['14845', '14846']);
    const ms = DAY0 + Math.floor(rand() * 24 * 3600) * 1000;
    const where = Math.floor(rand() * records.length);
    records.splice(where, 0,
      lacRecord({ DATE_TIME: new Date(ms).toISOString(), MSISDN: a, OTHER_PARTY_NUMBER: b, USAGE_TYPE: 'MOC', LAC: '1200', CELL_ID: cell }),
      lacRecord({ DATE_TIME: new Date(ms + Math.floor(rand() * 60) * 1000).toISOString(), MSISDN: b, OTHER_PARTY_NUMBER: a, USAGE_TYPE: 'MTC', LAC: '1200', CELL_ID: cell }));
    planted.push([`1200-${cell}`, a, b]);
  }
  return { records, planted };
}

const plain = (e: CoLocationEvent) => ({
  towerId: e.towerId, address: e.address, approximateTime: e.approximateTime.getTime(), involvedMsisdns: e.involvedMsisdns,
  msisdnCount: e.msisdnCount, recordCount: e.recordCount, records: e.records.map((r) => r.id),
});

const day = (ms: number) => {
  const d = new Date(ms);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

const towerAddress = (lac: unknown, cell: unknown) => (lac === '1200' && cell === '14846' ? 'Tower Road, Sylhet' : undefined);

describe('co-location on the columns', () => {
  it.each([1, 2, 3, 4, 5])('finds the events of the definition on generated dump %i, the planted pairs among them', async (seed) => {
    const { records, planted } = dump(seed, 700);
    const cases = [
      { windowSeconds: 60, minCluster: 2 },
      { windowSeconds: 300, minCluster: 3 },
      { windowSeconds: 1, minCluster: 2 },
      { windowSeconds: 3600, minCluster: 6 },
      { windowSeconds: 300, minCluster: 2, dateFrom: day(DAY0), dateTo: day(DAY0) },
      { windowSeconds: 120, minCluster: 2, dateTo: day(DAY0 + 86_400_000) },
    ];
    for (const options of cases) {
      const want = findCoLocationEventsNaive(records, options, towerAddress).map(plain);
      const table = await findCoLocationOnWorker(records, options, towerAddress);
      expect(table.all().map(plain)).toEqual(want);
      // And today's page-thread search, the figures the views showed before.
      expect((await findCoLocationEvents(records, options, undefined, towerAddress)).map(plain)).toEqual(want);
    }
    const pairs = (await findCoLocationOnWorker(records, { windowSeconds: 60, minCluster: 2 })).all();
    for (const [tower, a, b] of planted) {
      expect(pairs.some((e) => e.towerId === tower && e.involvedMsisdns.includes(a) && e.involvedMsisdns.includes(b))).toBe(true);
    }
  }, 60_000);

  it('orders the events by every column as the table does', async () => {
    const { records } = dump(11, 900);
    const table = await findCoLocationOnWorker(records, { windowSeconds: 300, minCluster: 2 });
    const events = table.all();
    const value = (k: CoLocationSortKey) => (e: CoLocationEvent) =>
      k === 'towerId' ? e.towerId : k === 'approximateTime' ? e.approximateTime.getTime() : k === 'involvedMsisdns' ? e.msisdnCount : e.recordCount;
    const ids = (list: readonly CoLocationEvent[]) => list.map((e) => events.indexOf(e));
    expect([...table.table.byTimeDesc]).toEqual(ids(sortByValue(events, value('approximateTime'), 'desc')));
    for (const key of ['towerId', 'approximateTime', 'involvedMsisdns', 'recordCount'] as const) {
      for (const dir of ['asc', 'desc'] as const) {
        const order = await sortOrderOnWorker(table.sortKeys(key), dir === 'desc');
        expect([...order]).toEqual(ids(sortByValue(events, value(key), dir)));
      }
    }
    // Keys too far apart to pack with their positions, or not whole, take the compared sort: the same order.
    for (const keys of [[3, 1e300, 3, -2, 1e300, 0], [0.5, 0.25, 0.5, 2, 0.25], [5, 5, 5], [9e15, 1, 9e15, 1]]) {
      for (const desc of [false, true]) {
        const want = keys.map((_, i) => i).sort((a, b) => (desc ? keys[b] - keys[a] : keys[a] - keys[b]) || a - b);
        expect([...(await sortOrderOnWorker(Float64Array.from(keys), desc))]).toEqual(want);
      }
    }
  }, 30_000);

  it('refuses a minimum cluster below 2 and reads each list\'s columns once', async () => {
    const { records } = dump(3, 50);
    await expect(findCoLocationOnWorker(records, { windowSeconds: 300, minCluster: 1 })).rejects.toThrow('Minimum cluster size must be at least 2.');
    const first = lacColumnsOf(records).get();
    await findCoLocationOnWorker(records, { windowSeconds: 300, minCluster: 2 });
    expect(lacColumnsOf(records).get()).toBe(first);
    expect(lacColumnsOf([...records]).get()).not.toBe(first);
  });
});

describe('frequent presence, links and travel on the columns', () => {
  it.each([6, 7, 8])('give the record-by-record answers on generated dump %i', async (seed) => {
    const { records, planted } = dump(seed, 600);
    const { pick, rand } = generator(seed * 31);
    for (const [lac, cellId] of [['1200', '14845'], ['1200', ' 14845'], ['1300', '14846'], ['1200', 'none'], ['x', '14845']]) {
      const o = { lac, cellId, dateFrom: day(DAY0), dateTo: day(DAY0 + (rand() < 0.5 ? 0 : 86_400_000)), minCount: pick([1, 2, 3]) };
      expect(await findFrequentVisitorsOnWorker(records, o)).toEqual(await findFrequentVisitors(records, o));
    }
    const numbers = distinctMsisdns(records);
    expect(await distinctMsisdnsOnWorker(records)).toEqual(numbers);
    const targets = [...numbers.slice(0, 12).map(() => pick(numbers)), planted[0][1], 'nobody', '', '  ', '12345'];
    for (const target of targets) {
      expect(await analyzeCallSmsLinksOnWorker(records, target)).toEqual(await analyzeCallSmsLinks(records, target));
      expect(await dataSpanOnWorker(records, target)).toEqual(target ? dataSpanOf(records, target) : null);
      for (const [startDate, endDate] of [['', ''], [day(DAY0), day(DAY0)], ['', day(DAY0 - 86_400_000)], ['bad', '']]) {
        const query = { msisdn: target, startDate, endDate };
        const fmt = (d: Date) => formatDateTime(d);
        const lookup = (l: unknown, c: unknown) => (l === '1200' && c === '14846' ? { id: 'x', lac: '1200', ci: '14846', latitude: 24.9, longitude: 91.8, address: 'Tower Road' } : undefined);
        expect(await trackTowerMovementOnWorker(records, query, lookup, fmt)).toEqual(await trackTowerMovement(records, query, lookup, fmt));
      }
    }
  }, 60_000);
});

describe('the sample case on the columns', () => {
  it('gives every LAC analysis the figures of the record-by-record definitions', async () => {
    const { loadSampleCase } = await import('../suspects/testing/sampleCase');
    const { lac } = await loadSampleCase();
    expect(lac.length).toBeGreaterThan(0);
    for (const options of [{ windowSeconds: 300, minCluster: 2 }, { windowSeconds: 3600, minCluster: 3 }]) {
      const table = await findCoLocationOnWorker(lac, options, towerAddress);
      expect(table.count).toBeGreaterThan(0);
      expect(table.all().map(plain)).toEqual((await findCoLocationEvents(lac, options, undefined, towerAddress)).map(plain));
    }
    const numbers = distinctMsisdns(lac);
    expect(await distinctMsisdnsOnWorker(lac)).toEqual(numbers);
    const fmt = (d: Date) => formatDateTime(d);
    const lookup = () => undefined;
    for (const target of numbers.slice(0, 25)) {
      expect(await analyzeCallSmsLinksOnWorker(lac, target)).toEqual(await analyzeCallSmsLinks(lac, target));
      const query = { msisdn: target, startDate: '', endDate: '' };
      expect(await trackTowerMovementOnWorker(lac, query, lookup, fmt)).toEqual(await trackTowerMovement(lac, query, lookup, fmt));
    }
    const [first] = lac;
    const o = { lac: String(first.LAC), cellId: String(first.CELL_ID), dateFrom: '2026-01-01', dateTo: '2026-12-31', minCount: 1 };
    const visitors = await findFrequentVisitors(lac, o);
    expect(visitors.length).toBeGreaterThan(0);
    expect(await findFrequentVisitorsOnWorker(lac, o)).toEqual(visitors);
  }, 120_000);
});
