// Passes over every row of the CDR store's placed list, as the views run
// them: the time of each and the placed records it made (each made record
// costs a copy and a weak reference). Run through bench/placed-walks.
import { buildTowerIndex, lookupTower } from '../../ui/location';
import { allEnrichedRecords } from '../../ui/cdr/cdrFilters';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import * as enrichment from '../../ui/cdr/towerEnrichment';
import { compareRange, computeCdrSummary } from '../../ui/cdr/cdrSummary';
import { runToEnd } from '../../ui/base/slicedWork';
import { parseDate } from '../../ui/base/dateUtils';
import { caseEventsOf } from '../../ui/records/caseModel';
import { computeActivityStats, numberActivityDetail, rankingTotals } from '../../ui/tools/activityRanking';
import { queryResultSteps } from '../../ui/tools/queryBuilder';
import { profileIdentifiers, suspectProfileSteps } from '../../ui/tools/suspectProfile';
import { suggestNewLocations } from '../../ui/tools/locationContacts';
import { callDurationStats, usageTypeCounts } from '../../ui/shell/frameReports';
import { gc } from './benchKit';
import { listOver } from '../../ui/base/rowList';
import { cdrGraphDataSteps } from '../../ui/cdr/cdrGraphData';
import { gridColumns, sortRowsSteps } from '../../ui/cdr/cdrGridModel';
import { createCdrAnalytics } from '../../ui/cdr/cdrAnalytics';
import { sameNumberFields, scanSameNumbers } from '../../ui/location/sameNumber';
import { prepareSearchIndex, searchSourcesGrouped } from '../../ui/shell/globalSearch';
import { warmEntityIndexSteps } from '../../ui/suspects/entityProfile';
import { makeFiles, makeTowers } from './syntheticCase';
import { weakRefsMade } from './weakRefsMade';

const n = Number(process.env.WALKS_BENCH_ROWS ?? 1_000_000);
const towers = makeTowers(200_000, 'v1');
const index = buildTowerIndex(towers);
const lookup = (lac: unknown, ci: unknown) => lookupTower(index, lac, ci);
const files = makeFiles(n, towers);
const target = files[1].records[0].APARTY;

// The tab pick as the views did it, where the tree has no column pick.
const fileRows = (list: readonly CdrRecord[], id: string): readonly CdrRecord[] => {
  const pick = (enrichment as { fileRowsOf?: (l: readonly CdrRecord[], f: string) => { rows: readonly CdrRecord[] } }).fileRowsOf;
  return pick ? pick(list, id).rows : list.filter((r) => r.sourceFileId === id);
};

// The same list read record by record, as a walk reads a list it cannot read beneath the placement (the walks as they were).
const asRecords = (l: readonly CdrRecord[]) => listOver(l.length, (i) => l[i]);
const SAME_NUMBER = sameNumberFields('APARTY', 'BPARTY', 'START_DTTIME', 'USAGE_TYPE', ['LACSTARTA', 'CISTARTA'] as const);
const sameNumber = (l: readonly CdrRecord[]) => `${scanSameNumbers(l, SAME_NUMBER).entries.length} numbers`;
const searched = async (l: readonly CdrRecord[]) => {
  const sources = [{ label: 'CDR' as const, records: l }];
  await prepareSearchIndex(sources);
  const groups = await searchSourcesGrouped(sources, 'MOC');
  return `${groups?.[0]?.count ?? 0} matches, ${groups?.[0]?.hits.length ?? 0} listed`;
};
const NO_SOURCES = { cdr: [], sms: [], nagad: [], bkash: [], roket: [], lac: [], ipdr: [], voip: [] };
const suspectIndex = (l: readonly CdrRecord[]) => {
  runToEnd(warmEntityIndexSteps({ ...NO_SOURCES, cdr: l }));
  return 'numbers and handsets';
};

const timesOf = (l: readonly CdrRecord[]) => {
  const time = enrichment.fieldReader(l, 'START_DTTIME');
  return Float64Array.from({ length: l.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
};
const gridSort = (l: readonly CdrRecord[]) => {
  const col = gridColumns(files, true).find((c) => c.name === 'APARTY');
  return `${runToEnd(sortRowsSteps(l, { column: 'APARTY', direction: 'asc' }, col, () => 0)).length} rows`;
};
const graph = (l: readonly CdrRecord[]) => `${runToEnd(cdrGraphDataSteps(l, timesOf(l), files, new Map())).graphData.edges.length} edges`;
const analysis = (name: 'cellTowerAnalytics' | 'linkAnalysisResults' | 'locationTimelineData') => (l: readonly CdrRecord[]) => {
  const a = createCdrAnalytics({ records: l, times: timesOf(l), filesToAnalyze: files, lookup, towerCount: towers.length });
  return `${(runToEnd(a.steps(name)) as unknown[]).length} entries`;
};
// The chains found, then the first one's calls read as its card lists them.
const chains = (l: readonly CdrRecord[]) => {
  const a = createCdrAnalytics({ records: l, times: timesOf(l), filesToAnalyze: files, lookup, towerCount: towers.length });
  const found = runToEnd(a.steps('conversationChainAnalytics'));
  const calls = found.reduce((k, c) => k + c.depth, 0);
  const shown = found[0]?.calls.map((c) => `${c.originalRecord.fileName} ${c.originalRecord.rowIndex}`).length ?? 0;
  return `${found.length} chains of ${calls} calls, ${shown} read`;
};

const passes: [string, (list: readonly CdrRecord[]) => string | Promise<string>][] = [
  ['case events', (l) => `${caseEventsOf('cdr', l).length} events`],
  ['activity ranking', (l) => `${computeActivityStats(l).length} numbers`],
  ['ranking totals + one number\'s detail', (l) => {
    const stats = computeActivityStats(l);
    return `${rankingTotals(l, null).calls} calls, ${numberActivityDetail(l, stats[0]).topOutgoingCallContacts.length} top`;
  }],
  ['one tab picked + its ranking', (l) => `${computeActivityStats(fileRows(l, files[3].id)).length} numbers`],
  ['summary + a range compared', (l) => {
    const time = enrichment.fieldReader(l, 'START_DTTIME');
    const times = Float64Array.from({ length: l.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
    return `${computeCdrSummary(l, times).uniqueNumbers} numbers, ${compareRange(l, times, '2026-02-10', '2026-02-20').records} in range`;
  }],
  ['3-condition query', (l) => `${runToEnd(queryResultSteps(l, [
    { id: 'a', field: 'APARTY', operator: 'in', value: target },
    { id: 'b', field: 'CALL_DURATION', operator: 'greaterThan', value: '300' },
    { id: 'c', field: 'USAGE_TYPE', operator: 'contains', value: 'MO' },
  ])).length} rows`],
  ['suspect profile identifiers + one profile', (l) => `${profileIdentifiers(l).length} ids, ${runToEnd(suspectProfileSteps(l, target))?.general.totalRecords} rows`],
  ['new locations of one number', (l) => `${suggestNewLocations(l, target).ok}`],
  ['report figures (durations, usage)', (l) => `${callDurationStats(l).count} durations, ${usageTypeCounts(l).length} types`],
  ['same-number scan', sameNumber],
  ['same-number scan, before (record by record)', (l) => sameNumber(asRecords(l))],
  ['global search: index and "MOC" counted', searched],
  ['global search, before (record by record)', (l) => searched(asRecords(l))],
  ['suspect index on the page', suspectIndex],
  ['suspect index, before (record by record)', (l) => suspectIndex(asRecords(l))],
  ['data grid sorted by APARTY', gridSort],
  ['data grid sorted by APARTY, before (record by record)', (l) => gridSort(asRecords(l))],
  ['link graph data (times read first)', graph],
  ['link graph data, before (record by record)', (l) => graph(asRecords(l))],
  ['tower activity (times read first)', analysis('cellTowerAnalytics')],
  ['tower activity, before (record by record)', (l) => analysis('cellTowerAnalytics')(asRecords(l))],
  ['inter-file links (times read first)', analysis('linkAnalysisResults')],
  ['inter-file links, before (record by record)', (l) => analysis('linkAnalysisResults')(asRecords(l))],
  ['conversation chains + one chain read', chains],
  ['location timeline (times read first)', analysis('locationTimelineData')],
];
// WALKS_BENCH_ONLY=TEXT runs the passes whose names hold TEXT alone.
const only = process.env.WALKS_BENCH_ONLY;

const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
console.log(`${n.toLocaleString('en')} records in ${files.length} files on ${towers.length.toLocaleString('en')} towers`);
for (const [name, pass] of passes) {
  if (only && !name.includes(only)) continue;
  // A fresh list each pass (as the store makes one on every change); the last pass's records let go.
  await turn();
  gc();
  await turn();
  const list = allEnrichedRecords(files, lookup, towers.length);
  const before = weakRefsMade();
  const heap0 = process.memoryUsage().heapUsed;
  const t0 = performance.now();
  const said = await pass(list);
  const ms = performance.now() - t0;
  const heap = process.memoryUsage().heapUsed - heap0;
  console.log(`${name.padEnd(46)} ${ms.toFixed(0).padStart(6)} ms  ${String(weakRefsMade() - before).padStart(8)} placed records made  heap +${(heap / 2 ** 20).toFixed(0)} MB  (${said})`);
}
