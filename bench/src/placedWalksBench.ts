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
import { makeFiles, makeTowers } from './syntheticCase';

// Every weak reference made is a placed record made (the rows' object cache holds one per record it makes).
let made = 0;
const Weak = globalThis.WeakRef;
globalThis.WeakRef = class<T extends object> extends Weak<T> {
  constructor(target: T) {
    super(target);
    made++;
  }
} as WeakRefConstructor;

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

const passes: [string, (list: readonly CdrRecord[]) => string][] = [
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
];

const turn = () => new Promise((resolve) => setTimeout(resolve, 0));
console.log(`${n.toLocaleString('en')} records in ${files.length} files on ${towers.length.toLocaleString('en')} towers`);
for (const [name, pass] of passes) {
  // A fresh list each pass (as the store makes one on every change); the last pass's records let go.
  await turn();
  gc();
  await turn();
  const list = allEnrichedRecords(files, lookup, towers.length);
  const before = made;
  const heap0 = process.memoryUsage().heapUsed;
  const t0 = performance.now();
  const said = pass(list);
  const ms = performance.now() - t0;
  const heap = process.memoryUsage().heapUsed - heap0;
  console.log(`${name.padEnd(44)} ${ms.toFixed(0).padStart(6)} ms  ${String(made - before).padStart(8)} placed records made  heap +${(heap / 2 ** 20).toFixed(0)} MB  (${said})`);
}
