// The global search over the stores' own lists (the LAC, SMS and IPDR
// stores' files kept as columns: a file's own list, every record's list and
// a filtered one over the files' rows; the CDR store's list placed on its
// towers) against the same
// search over plain copies of their records, on generated cases: the same
// groups, counts, hits and matched fields, the index built without making a
// record, and a record made only for each hit listed.
import { describe, expect, it } from 'vitest';
import { countRowsMade } from '../base/testing/rowsMade';
import { placedCase } from '../cdr/testing/placedCase';
import { lacAllRecords } from '../location';
import { lacDumpFiles } from '../location/testing/lacDumps';
import { seededRandom } from '../base/seededRandom';
import { flattenFileRecords } from '../records/fileStoreState';
import { readAllRows, type SheetReading } from '../records/streamedSheet';
import type { SheetRow } from '../records/readSpreadsheet';
import { withFileIds } from '../records/rowColumnsFill';
import { globallyFilteredSms, initialSmsFilterState, smsReading } from '../sms';
import { globallyFilteredIpdr, initialIpdrFilterState, ipdrReading } from '../ipdr';
import { prepareSearchIndex, searchSources, searchSourcesGrouped, type SearchSource } from './globalSearch';

const noYield = { yieldFn: async () => {} };
const PER_SOURCE = 20;

/** The search of each query over the stores' lists, against the one over plain copies; the rows the lists made. */
async function compare(stores: () => SearchSource[], queries: readonly string[]) {
  const plain = stores().map((s) => ({ ...s, records: [...s.records] }));
  const listed = stores();
  const warm = await countRowsMade(() => prepareSearchIndex(listed, noYield));
  expect(warm.rows, 'rows read to build the index').toBe(0);
  let found = 0;
  for (const query of queries) {
    const want = await searchSourcesGrouped(plain, query, { ...noYield, perSource: PER_SOURCE });
    const got = await countRowsMade(() => searchSourcesGrouped(listed, query, { ...noYield, perSource: PER_SOURCE }));
    expect(got.result, query).toEqual(want);
    const shown = want!.reduce((n, g) => n + g.hits.length, 0);
    expect(got.rows, `${query}: rows read`).toBeLessThanOrEqual(shown);
    found += want!.reduce((n, g) => n + g.count, 0);
    const first = await countRowsMade(() => searchSources(listed, query, { ...noYield, limit: 30 }));
    expect(first.result, query).toEqual(await searchSources(plain, query, { ...noYield, limit: 30 }));
    expect(first.rows, `${query}: rows read for the first 30`).toBeLessThanOrEqual(30);
  }
  // The comparison is not of empty answers; many more matches than hits listed.
  expect(found).toBeGreaterThan(10 * PER_SOURCE);
}

/** A generated sheet read into a file kept as columns: blanks, numbers in text fields, times and unreadable times among the rows. */
async function columnFile<R extends object>(
  reading: (rows: SheetRow[], file: { name: string }) => SheetReading<R>, id: string, headers: string[], cell: (col: number, row: number) => unknown, n: number,
) {
  const rows = [headers, ...Array.from({ length: n }, (_, i) => headers.map((_h, c) => cell(c, i)))] as SheetRow[];
  const read = reading(rows, { name: `${id}.xlsx` });
  await readAllRows(read, rows);
  return { id, name: `${id}.xlsx`, sourceName: id, records: withFileIds(read.records, id)!, headers: read.headers };
}

const pick = <T,>(rnd: () => number, of: readonly T[]): T => of[Math.floor(rnd() * of.length)];
const stamp = (rnd: () => number) => pick(rnd, ['', 'not a time', `2024-0${1 + Math.floor(rnd() * 3)}-1${Math.floor(rnd() * 10)} ${10 + Math.floor(rnd() * 10)}:0${Math.floor(rnd() * 10)}:00`]);

describe('the global search over the stores\' lists', () => {
  it.each([3, 17, Math.floor(Math.random() * 1e9)])('SMS and IPDR files kept as columns, seed %i', async (seed) => {
    const rnd = seededRandom(seed);
    const party = () => pick(rnd, ['', `8801711${String(Math.floor(rnd() * 40)).padStart(6, '0')}`, `01819${Math.floor(rnd() * 9)}`, 'NAGAD', 12345]);
    const sms = (c: number) => [() => stamp(rnd), party, party, () => pick(rnd, ['SMSMO', 'smsmt', '']), () => pick(rnd, ['', 'ঢাকা road 7', `msg ${Math.floor(rnd() * 30)}`, 'Cash IN 500', 77])][c]();
    const ipdr = (c: number) => [() => stamp(rnd), () => pick(rnd, ['', `10.0.${Math.floor(rnd() * 4)}.${Math.floor(rnd() * 50)}`]), () => pick(rnd, ['', Math.floor(rnd() * 1e6), 'n/a']), () => pick(rnd, ['Facebook', 'YouTube', ''])][c]();
    const smsHeads = ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content'];
    const ipdrHeads = ['Start Time', 'Server IP', 'Uplink Traffic(Byte)', 'Application Type'];
    const smsFiles = [await columnFile(smsReading, 'a', smsHeads, sms, 900), await columnFile(smsReading, 'b', smsHeads, sms, 400)];
    const ipdrFiles = [await columnFile(ipdrReading, 'c', ipdrHeads, ipdr, 700), await columnFile(ipdrReading, 'd', ipdrHeads, ipdr, 300)];
    await compare(() => [
      { label: 'SMS', records: flattenFileRecords(smsFiles) },
      { label: 'SMS', records: globallyFilteredSms(smsFiles, { ...initialSmsFilterState(), contentKeyword: 'msg' }) },
      { label: 'SMS', records: smsFiles[1].records },
      { label: 'IPDR', records: flattenFileRecords(ipdrFiles) },
      { label: 'IPDR', records: globallyFilteredIpdr(ipdrFiles, { ...initialIpdrFilterState(), applicationTypes: ['YouTube'] }) },
    ], ['8801711000001', '01819', 'smsmo', 'ঢাকা', 'msg 1', 'cash', '2024-02', '10.0.1', '77', 'youtube', 'not a time', 'no such text', 'n/a']);
  }, 60_000);


  it.each([1, 2, Math.floor(Math.random() * 1e9)])('LAC dumps kept as columns, seed %i', async (seed) => {
    const files = await lacDumpFiles(seed, [1_500, 700], 50);
    const number = String(files[0].records[3].MSISDN ?? '8801710000001').trim();
    await compare(() => [{ label: 'LAC', records: lacAllRecords(files) }, { label: 'LAC', records: files[1].records }], [
      '1200', 'ঢাকা', 'road 7 "a"', 'MOC', number, `0${number.slice(3)}`, number.slice(-5), 'no such text', 'n/a',
    ]);
  }, 60_000);

  it.each([4, 61])('the CDR store\'s placed list, seed %i', async (seed) => {
    const c = placedCase(seed, 1_200);
    await compare(() => [{ label: 'CDR', records: c.list }, { label: 'CDR', records: c.filtered }], [
      'road 1', 'towerdb', '01711000001', '8801711000002', 'MOC', '22.', 'no such text', 'n/a',
    ]);
  });
});
