// The global search over the stores' own lists (the LAC store's files kept
// as columns, the CDR store's list placed on its towers) against the same
// search over plain copies of their records, on generated cases: the same
// groups, counts, hits and matched fields, the index built without making a
// record, and a record made only for each hit listed.
import { describe, expect, it } from 'vitest';
import { countRowsMade } from '../base/testing/rowsMade';
import { placedCase } from '../cdr/testing/placedCase';
import { lacAllRecords } from '../location';
import { lacDumpFiles } from '../location/testing/lacDumps';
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

describe('the global search over the stores\' lists', () => {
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
