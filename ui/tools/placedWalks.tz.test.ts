// Passes over every row of the store's placed lists, against the same pass
// over the records placed by copying: the same figures, and no placed record
// made where the pass reads no field placement fills.
import { describe, expect, it } from 'vitest';
import { buildTowerIndex, lookupTower, type TowerRecord } from '../location';
import { RowObjects } from '../base/rowList';
import { seededRandom } from '../base/seededRandom';
import { caseEventsOf } from '../records/caseModel';
import { allEnrichedRecords, fieldReader, fileRowsOf, isValidCDRRecord, filterCdrRecords, freshCdrFilterState, type CdrFile, type CdrRecord } from '../cdr';
import { copyPlacedRecords } from '../cdr/testing/copyPlacement';
import { computeActivityStats, computeActivityStatsSliced, numberActivityDetail, rankingTotals, recordSpelling } from './activityRanking';

type Random = () => number;
const pick = <T,>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)];
const pad = (n: number) => String(n).padStart(2, '0');
const NUMBERS = ['8801711000001', '+8801711000002', '01711000003', '1711000004', '8801811000005', ''];
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS', ''];

/** A case whose records mostly lack what their towers give (so most rows are placed copies), in two or three files. */
function caseOf(seed: number, perFile: number) {
  const random = seededRandom(seed);
  const towers: TowerRecord[] = Array.from({ length: 6 }, (_, t) => ({
    id: `t${t}`, lac: String(100 + t), ci: String(10 + t), latitude: t === 0 ? 0 : 22 + random(), longitude: 90 + random(),
    ...(t % 3 === 2 ? {} : { address: `Road ${t}` }),
  }) as TowerRecord);
  const index = buildTowerIndex(towers);
  const lookup = (lac: unknown, ci: unknown) => lookupTower(index, lac, ci);
  const files: CdrFile[] = Array.from({ length: 2 + Math.floor(random() * 2) }, (_, f) => {
    const id = `f${f}`;
    const records = Array.from({ length: perFile }, (_, i) => {
      const t = pick(random, towers);
      return {
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: random() < 0.03 ? 'N/A' : `2026-03-${pad(1 + Math.floor(random() * 28))} ${pad(Math.floor(random() * 24))}:${pad(Math.floor(random() * 60))}:00`,
        PROVIDER_NAME: 'GP', APARTY: pick(random, NUMBERS), BPARTY: pick(random, NUMBERS), CALL_DURATION: random() < 0.05 ? 'x' : String(Math.floor(random() * 600)),
        USAGE_TYPE: pick(random, USAGE), NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
        LACSTARTA: random() < 0.1 ? '999' : t.lac, CISTARTA: t.ci, IMEI: '', IMSI: '', ADDRESS: random() < 0.8 ? '' : 'Own Lane',
      } as CdrRecord;
    });
    return { id, name: `${id}.xlsx`, sourceName: id, headers: [], records };
  });
  const list = allEnrichedRecords(files, lookup, towers.length);
  const copies = files.flatMap((f) => copyPlacedRecords(f.records, lookup, towers.length));
  const filter = freshCdrFilterState();
  filter.usageTypes = ['MOC', 'SMSMT', 'MTC'];
  return { files, list, copies, filtered: filterCdrRecords(files, filter, lookup, towers.length), filteredCopies: copies.filter((r) => isValidCDRRecord(r) && filter.usageTypes.includes(r.USAGE_TYPE)) };
}

/** `run` over a placed list and over its copies: the answers, and how many placed records the placed run made. */
function both<T>(placed: readonly CdrRecord[], copies: readonly CdrRecord[], run: (records: readonly CdrRecord[]) => T) {
  const before = RowObjects.made;
  const got = run(placed);
  const made = RowObjects.made - before;
  return { got, want: run(copies), made };
}

const passes: [string, (records: readonly CdrRecord[]) => unknown][] = [
  ['case events', (records) => caseEventsOf('cdr', records)],
  ['activity ranking', (records) => computeActivityStats(records)],
  ['ranking totals, all and listed', (records) => {
    const stats = computeActivityStats(records);
    return [rankingTotals(records, null), rankingTotals(records, stats.slice(0, 2))];
  }],
  ['number detail', (records) => computeActivityStats(records).slice(0, 3).map((s) => numberActivityDetail(records, s))],
  ['number spelling', (records) => ['01711000002', '01711000004', '09999999999'].map((n) => recordSpelling(records, n))],
  ['one file picked', (records) => {
    const { at, rows } = fileRowsOf(records, 'f1');
    const id = fieldReader(rows, 'id');
    return { at: [...at], ids: Array.from(at, (_, j) => id(j)), stats: computeActivityStats(rows) };
  }],
];

// Fixed seeds, then a new one each run (a failing one is added to the fixed ones).
const SEEDS = [1, 7, 61, Math.floor(Math.random() * 1e9)];

describe('passes over placed lists read beneath the placement', () => {
  it.each(SEEDS)('seed %i: the same answers as over copies, no placed record made', (seed) => {
    const c = caseOf(seed, 1_500);
    for (const [list, copies, which] of [[c.list, c.copies, 'every file'], [c.filtered, c.filteredCopies, 'filtered']] as const) {
      expect(list.length, which).toBe(copies.length);
      for (const [name, run] of passes) {
        const { got, want, made } = both(list, copies, run);
        expect(got, `${name}, ${which}, seed ${seed}`).toEqual(want);
        expect(made, `${name}, ${which}: placed records made`).toBe(0);
      }
    }
  });

  it('the ranking in slices as at once', async () => {
    const c = caseOf(3, 2_000);
    const before = RowObjects.made;
    const sliced = await computeActivityStatsSliced(c.filtered);
    expect(RowObjects.made - before).toBe(0);
    expect(sliced).toEqual(computeActivityStats(c.filteredCopies));
  });

  it('a pass that reads a placed field still sees the placed records', () => {
    const c = caseOf(5, 500);
    const before = RowObjects.made;
    expect(c.list.map((r) => r.ADDRESS)).toEqual(c.copies.map((r) => r.ADDRESS));
    expect(RowObjects.made - before).toBeGreaterThan(0);
  });
});
