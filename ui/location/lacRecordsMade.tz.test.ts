// How many record objects each LAC computation makes on a generated tower
// dump of 100,000 rows kept as columns: the analyses read the columns and
// make records only for what they hand back (an IMEI change names its
// record; co-location makes the records of the events a page shows; the AI
// review sends a sample). A bound broken here is a walker that went back to
// reading every record.
import { describe, expect, it, vi } from 'vitest';
import { lacDumpFiles, lacStoreLists } from './testing/lacDumps';
import { countRowsMade } from '../base/testing/rowsMade';
import { computeCallStatistics, recordsOfNumber } from './callLinks';
import { detectImeiChanges, findMultiSimImeis } from './deviceLinkage';
import {
  analyzeCallSmsLinksOnWorker, dataSpanOnWorker, distinctMsisdnsOnWorker, findCoLocationOnWorker, findFrequentVisitorsOnWorker, trackTowerMovementOnWorker,
} from './lacAnalysisOnWorker';
import { computeLacFilesDateRange, filterLacRecords, lacCellsOf } from './lacFilter';
import { uniqueFileValues } from '../records/fileStoreState';
import { buildTowerIndex } from '../towers/towerIndex';
import { filterAndCluster } from './timeFilter';
import { AI_SAMPLE_SIZE, buildPatternPrompt } from './aiPatterns';
import { lacFieldOf } from './lacRows';
import { lacGridSteps } from './lacGridRows';
import { runToEnd } from '../base/slicedWork';
import { inProcessWorker } from '../base/testing/inProcessWorkers';
import { LAC_SAME_NUMBER_FIELDS, scanSameNumbers } from './sameNumber';
import { answerSameNumberColumns } from './sameNumberColumns';
import { scanSameNumberColumnsOnWorker } from './sameNumberOnWorker';
import type { LacFile, LacRecord } from './lacRecord';

vi.spyOn(console, 'warn').mockImplementation(() => {});

/** What a computation is allowed to make: a bound from its result, the chosen number's records and those naming it as the other party. */
type Case = [string, (all: readonly LacRecord[], files: readonly LacFile[], target: string) => Promise<unknown> | unknown, (result: never, own: number, party: number) => number];

const PAGE = 15;
const CASES: Case[] = [
  ['call statistics', (all) => computeCallStatistics(all), () => 0],
  ['a number\'s own records (the talk statistics\' details)', (all, _f, target) => recordsOfNumber(all, target), (_r, own) => own],
  ['multi-SIM handsets', (all) => findMultiSimImeis(all, { minMsisdns: 2 }), () => 0],
  ['IMEI changes (one record per change)', (all) => detectImeiChanges(all), (r: unknown[]) => r.length],
  ['time-based filter', (all) => filterAndCluster(all, { dateFrom: '2026-03-06', dateTo: '2026-03-08', slot: 'all', minCount: 1 }), () => 0],
  ['the number list of Call/SMS Link and Tower Travel', (all) => distinctMsisdnsOnWorker(all), () => 0],
  ['tower travel: a number\'s data span', (all, _f, target) => dataSpanOnWorker(all, target), () => 0],
  ['tower travel: Track Movement', (all, _f, target) => trackTowerMovementOnWorker(all, { msisdn: target, startDate: '', endDate: '' }, () => undefined, (d) => d.toISOString()), (_r, own) => own],
  ['call/SMS links of a number', (all, _f, target) => analyzeCallSmsLinksOnWorker(all, target), (_r, own, party) => own + party],
  ['frequent presence at a cell', (all) => findFrequentVisitorsOnWorker(all, { lac: '1200', cellId: '14845', dateFrom: '2026-03-01', dateTo: '2026-03-31', minCount: 3 }), () => 0],
  ['co-location Find and its first page', async (all) => {
    const t = await findCoLocationOnWorker(all, { windowSeconds: 300, minCluster: 2 });
    return Array.from(t.table.byTimeDesc.subarray(0, PAGE), (e) => t.event(e));
  }, (shown: { recordCount: number }[]) => shown.reduce((n, e) => n + e.recordCount, 0)],
  ['the store\'s search over its files\' columns', (_all, files) => ['mirpur', '1200', 'n/a', 'from tower'].map((searchTerm) =>
    filterLacRecords(files, { searchTerm, selectedFileIds: [] }, buildTowerIndex([{ id: 'a', lac: '1200', ci: '14845', latitude: 23.8, longitude: 90.4 }])).length), () => 0],
  ['the data grid sorted by a column (the rows made as shown)', (all, files) => runToEnd(lacGridSteps(all, files[0].id, { key: 'MSISDN', dir: 'desc' })), () => 0],
  ['the data grid sorted by the address its tower gives', (all, files) => runToEnd(lacGridSteps(all, files[0].id, { key: 'ADDRESS', dir: 'asc' })), () => 0],
  ['same-number scan on the page (columns read by place)', (all) => scanSameNumbers(all, { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['1200', ''] }), () => 0],
  ['same-number scan on the worker', (all) => scanSameNumberColumnsOnWorker(all, { ...LAC_SAME_NUMBER_FIELDS },
    { start: () => inProcessWorker((q, reply) => answerSameNumberColumns(q, reply, 0)) as unknown as Worker }), () => 0],
  ['the AI review\'s sample of the records', (all) => buildPatternPrompt(all), () => AI_SAMPLE_SIZE],
  ['distinct LACs, a LAC\'s cells, the files\' dates', (all, files) => [uniqueFileValues(files, all, 'LAC'), lacCellsOf(files, all, '1200'), computeLacFilesDateRange(files)], () => 0],
];

describe('record objects made by the LAC computations over a 100,000-row dump', () => {
  it('stay within what each hands back', async () => {
    const files = await lacDumpFiles(9, [100_000], 25_000);
    const [all] = lacStoreLists(files);
    const numbers = await distinctMsisdnsOnWorker(all);
    const target = numbers[Math.floor(numbers.length / 2)];
    const [number, otherParty] = [lacFieldOf(all, 'MSISDN'), lacFieldOf(all, 'OTHER_PARTY_NUMBER')];
    let own = 0;
    let party = 0;
    for (let i = 0; i < all.length; i++) {
      if (number(i) === target) own++;
      if (otherParty(i) === target) party++;
    }
    expect(own).toBeGreaterThan(0);
    const made: Record<string, [number, number]> = {};
    for (const [name, run, bound] of CASES) {
      const { result, rows } = await countRowsMade(() => run(all, files, target));
      made[name] = [rows, bound(result as never, own, party)];
    }
    // A record read from the store's list is two objects: the list's (placed on its tower) and the file's it is made from.
    for (const [name, [rows, bound]] of Object.entries(made)) expect({ name, rows: rows <= 2 * bound ? 'within' : rows }).toEqual({ name, rows: 'within' });
  }, 120_000);
});
