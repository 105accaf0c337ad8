// Passes over every row of the store's placed lists, against the same pass
// over the records placed by copying: the same figures, and no placed record
// made where the pass reads no field placement fills.
import { describe, expect, it } from 'vitest';
import { countRowsMade } from '../base/testing/rowsMade';
import { caseEventsOf } from '../records/caseModel';
import { fieldReader, fileRowsOf, runToEnd, type CdrRecord } from '../cdr';
import { placedCase as caseOf, wholePlacedCase } from '../cdr/testing/placedCase';
import { locationContactSteps, suggestNewLocations } from './locationContacts';
import { queryResultSteps } from './queryBuilder';
import { csvPartsSteps, EXPORT_CHUNK, unionKeysSteps } from './batchExport';
import { dataQualitySteps, type DataQualityReport } from './dataQuality';
import { profileIdentifiers, suspectProfileSteps } from './suspectProfile';
import { computeActivityStats, computeActivityStatsSliced, numberActivityDetail, rankingTotals, recordSpelling } from './activityRanking';

/** `run` over a placed list and over its copies: the answers, and how many placed records the placed run made. */
async function both<T>(placed: readonly CdrRecord[], copies: readonly CdrRecord[], run: (records: readonly CdrRecord[]) => T) {
  const { result: got, made } = await countRowsMade(() => run(placed));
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
  ['profile identifiers', (records) => profileIdentifiers(records)],
  ['one file picked', (records) => {
    const { at, rows } = fileRowsOf(records, 'f1');
    const id = fieldReader(rows, 'id');
    return { at: [...at], ids: Array.from(at, (_, j) => id(j)), stats: computeActivityStats(rows) };
  }],
];

// Passes that read placed fields of the rows they pick: only those rows are made.
const TARGET = '8801711000001';
type Bound = (records: readonly CdrRecord[], want: unknown) => number;
const count = (named: (r: CdrRecord) => boolean): Bound => (records) => records.filter(named).length;
const picking: [string, (records: readonly CdrRecord[]) => unknown, Bound][] = [
  ['query on fields placement leaves', (records) => ids(runToEnd(queryResultSteps(records, [
    { id: 'a', field: 'APARTY', operator: 'in', value: '8801711000001, 01711000003' },
    { id: 'b', field: 'CALL_DURATION', operator: 'greaterThan', value: '100', logic: 'OR' },
    { id: 'c', field: 'START_DTTIME', operator: 'between', value: '2026-03-05T00:00', value2: '2026-03-20T12:00' },
  ]))), (_r, want) => (want as unknown[]).length],

  ['suspect profile of a number', (records) => runToEnd(suspectProfileSteps(records, TARGET)), count((r) => r.APARTY === TARGET || r.BPARTY === TARGET)],
  ['suspect profile of a handset', (records) => runToEnd(suspectProfileSteps(records, '356000000000001')), count((r) => r.IMEI === '356000000000001')],
  ['new locations and contacts there', (records) => {
    const found = suggestNewLocations(records, TARGET);
    if (!found.ok) return found;
    return [found, found.suggestions.slice(0, 2).map((s) => runToEnd(locationContactSteps(records, TARGET, s)))];
  }, count((r) => r.APARTY === TARGET)],
  // The kept issues (a few of each kind) name their records; the check itself reads beneath the placement.
  ['data quality, a few issues of each kind kept', (records) => runToEnd(dataQualitySteps(records, 5)),
    (_r, want) => new Set((want as DataQualityReport).issues.map((x) => x.recordId)).size],
  // An export reads every field of every record, so it makes them all, a chunk at a time.
  ['CSV export', (records) => {
    const parts: BlobPart[] = [];
    runToEnd(csvPartsSteps(records, parts));
    return parts.join('');
  }, (records) => records.length],
  // Reading a placed field, the pass reads the placed records.
  ['query on the address', (records) => ids(runToEnd(queryResultSteps(records, [{ id: 'a', field: 'ADDRESS', operator: 'contains', value: 'road 1' }]))), (records) => records.length],
];

const ids = (records: readonly CdrRecord[]) => records.map((r) => `${r.id} ${r.ADDRESS} ${String(r.latitude)}`);

// Fixed seeds, then a new one each run (a failing one is added to the fixed ones).
const SEEDS = [1, 7, 61, Math.floor(Math.random() * 1e9)];

describe('passes over placed lists read beneath the placement', () => {
  it.each(SEEDS)('seed %i: the same answers as over copies, no placed record made', async (seed) => {
    const c = caseOf(seed, 1_500);
    for (const [list, copies, which] of [[c.list, c.copies, 'every file'], [c.filtered, c.filteredCopies, 'filtered']] as const) {
      expect(list.length, which).toBe(copies.length);
      for (const [name, run] of passes) {
        const { got, want, made } = await both(list, copies, run);
        expect(got, `${name}, ${which}, seed ${seed}`).toEqual(want);
        expect(made, `${name}, ${which}: placed records made`).toBe(0);
      }
      for (const [name, run, bound] of picking) {
        const { got, want, made } = await both(list, copies, run);
        expect(got, `${name}, ${which}, seed ${seed}`).toEqual(want);
        expect(made, `${name}, ${which}: placed records made`).toBeLessThanOrEqual(bound(copies, want));
      }
    }
  });

  it('the ranking in slices as at once', async () => {
    const c = caseOf(3, 2_000);
    const { result: sliced, made } = await countRowsMade(() => computeActivityStatsSliced(c.filtered));
    expect(made).toBe(0);
    expect(sliced).toEqual(computeActivityStats(c.filteredCopies));
  });

  it('the export reads the keys of every record in chunks, with a pause between them', () => {
    const c = caseOf(9, 2 * EXPORT_CHUNK);
    const steps = unionKeysSteps(c.list);
    let pauses = 0;
    let r = steps.next();
    for (; !r.done; r = steps.next()) pauses++;
    expect(pauses).toBe(Math.ceil(c.list.length / EXPORT_CHUNK) - 1);
    expect(r.value).toEqual([...new Set(c.copies.flatMap((x) => Object.keys(x)))]);
  });

  it('a pass that reads a placed field still sees the placed records', async () => {
    const c = caseOf(5, 500);
    const { result: addresses, made } = await countRowsMade(() => c.list.map((r) => r.ADDRESS));
    expect(addresses).toEqual(c.copies.map((r) => r.ADDRESS));
    expect(made).toBeGreaterThan(0);
  });
});

describe('passes over the lists of files kept as columns read the columns', () => {
  // The files imported from workbooks of canonical columns: every stored record is made when read, so a pass
  // naming its fields reads them from the columns, neither a placed nor a stored record made.
  it.each([2, 61, Math.floor(Math.random() * 1e9)])('seed %i: the same answers as over copies, no record made', async (seed) => {
    const c = await wholePlacedCase(seed, 1_500);
    expect(c.files.every((f) => f.records.length > 1_000)).toBe(true);
    for (const [list, copies, which] of [[c.list, c.copies, 'every file'], [c.filtered, c.filteredCopies, 'filtered'], [c.files[1].records, c.plainRecordsOf(c.files[1].records), 'one file as kept']] as const) {
      expect(list.length, which).toBe(copies.length);
      for (const [name, run] of passes) {
        const { got, want, made } = await both(list, copies, run);
        expect(got, `${name}, ${which}, seed ${seed}`).toEqual(want);
        expect(made, `${name}, ${which}: records made`).toBe(0);
      }
      for (const [name, run, bound] of picking) {
        const { got, want, made } = await both(list, copies, run);
        expect(got, `${name}, ${which}, seed ${seed}`).toEqual(want);
        // A placed record of a row kept as columns is made with its stored record beneath: two a row.
        expect(made, `${name}, ${which}: records made`).toBeLessThanOrEqual(2 * bound(copies, want));
      }
    }
  });
});
