// LAC analyses on synthetic dumps. Run through bench/lac-analyses, which
// bundles this file with the modules it measures.
import { findCoLocationEvents } from '../../ui/location/coLocation';
import { computeCallStatistics } from '../../ui/location/callLinks';
import { findMultiSimImeis } from '../../ui/location/deviceLinkage';
import { parseDate } from '../../ui/base/dateUtils';
import type { LacRecord } from '../../ui/location/lacRecord';
import { recordTime } from '../../ui/location/lacTime';
import { createTimeSlicer, type TimeSlicer } from '../../ui/location/timeSlicer';
import {
  analyzeCallSmsLinksOnWorker, distinctMsisdnsOnWorker, findCoLocationOnWorker, findFrequentVisitorsOnWorker, sortOrderOnWorker,
  trackTowerMovementOnWorker, dataSpanOnWorker,
} from '../../ui/location/lacAnalysisOnWorker';
import { gc, mulberry32, watched } from './benchKit';
import { parseLacRows } from '../../ui/location/lacImport';
import { filterLacRecords, lacAllRecords, LacListMaker } from '../../ui/location/lacFilter';
import { lacGridSteps, sortGrid } from '../../ui/location/lacGridRows';
import { runSliced } from '../../ui/base/slicedWork';
import { buildTowerIndex } from '../../ui/towers/towerIndex';
import { nodeWorker } from './nodeWorker';
import { filterAndCluster } from '../../ui/location/timeFilter';
import { recordsOfNumber } from '../../ui/location/callLinks';
import { referenceTimeClusters } from '../../ui/location/testing/lacWalkReference';
import { timelinePartySteps, timelineTimeSteps } from '../../ui/tools/advancedTimeline';
import { listOver } from '../../ui/base/rowList';
import { LAC_SAME_NUMBER_FIELDS, scanSameNumbersSliced } from '../../ui/location/sameNumber';
import { scanSameNumberColumnsOnWorker } from '../../ui/location/sameNumberOnWorker';
import { numberRowSteps } from '../../ui/location/callLinks';
import { prepareSearchIndex, searchSourcesGrouped } from '../../ui/shell/globalSearch';
import { warmEntityIndexSteps } from '../../ui/suspects/entityProfile';
import { weakRefsMade } from './weakRefsMade';

const start = () => nodeWorker('lacAnalysisWorkerNode.mjs');

const rand = mulberry32(20260307);
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS'];
const START = Date.UTC(2026, 2, 7, 0, 0, 0);

function dump(n: number, opts: { numbers: number; cells: number; spanMs: number; imei: (i: number, msisdn: string) => string }): LacRecord[] {
  const out: LacRecord[] = [];
  for (let i = 0; i < n; i++) {
    const msisdn = `88017${String(10_000_000 + Math.floor(rand() * opts.numbers)).padStart(8, '0')}`;
    const usage = USAGE[Math.floor(rand() * USAGE.length)];
    out.push({
      id: `r${i}`, sourceFileId: 'f', fileName: 'dump.xlsx', rowIndex: i + 2,
      DATE_TIME: new Date(START + Math.floor(rand() * opts.spanMs)).toISOString(), MSISDN: msisdn,
      OTHER_PARTY_NUMBER: `88018${String(10_000_000 + Math.floor(rand() * 5000)).padStart(8, '0')}`, USAGE_TYPE: usage,
      CALL_DURATION: usage.startsWith('SMS') ? 0 : Math.floor(rand() * 600), LAC: '1200', CELL_ID: String(14845 + Math.floor(rand() * opts.cells)),
      IMEI: opts.imei(i, msisdn),
    } as LacRecord);
  }
  // A round trip through JSON leaves flat strings, as a parsed workbook does.
  return JSON.parse(JSON.stringify(out)) as LacRecord[];
}

async function measure<T>(label: string, run: (s: TimeSlicer) => Promise<T>, describe: (r: T) => string): Promise<number> {
  gc();
  const slicer = createTimeSlicer();
  const t0 = performance.now();
  const c0 = process.cpuUsage();
  const result = await run(slicer);
  const total = performance.now() - t0;
  const c = process.cpuUsage(c0);
  const cpu = (c.user + c.system) / 1000;
  const longest = slicer.finish();
  // CPU time as well as wall time: on a shared, loaded machine the wall time
  // also counts the time the process waited for a core.
  console.log(`${label.padEnd(66)} wall ${total.toFixed(0).padStart(5)} ms  cpu ${cpu.toFixed(0).padStart(5)} ms  longest block ${longest.toFixed(1).padStart(5)} ms  ${describe(result)}`);
  return cpu;
}

const ratio = (a: number, b: number) => `  cpu growth x${(b / a).toFixed(2)} for x2 records`;

const fmtMs = (ms: number) => `${ms.toFixed(0).padStart(6)} ms`;

function line(label: string, w: { total: number; cpu: number; longestBlock: number; longestGc: number; peakHeap: number }, what: string) {
  console.log(`${label.padEnd(70)} wall ${fmtMs(w.total)}  cpu ${fmtMs(w.cpu)}  longest page block ${w.longestBlock.toFixed(0).padStart(4)} ms (collector ${w.longestGc.toFixed(0).padStart(3)} ms)  heap ${(w.peakHeap / 2 ** 20).toFixed(0)} MB  ${what}`);
}

/** A tower dump of a busy area: `numbers` subscribers over `cells` cells of one LAC in two hours. */
function towerDump(n: number, numbers: number, cells: number): LacRecord[] {
  const rand2 = mulberry32(600_000 + n);
  const out: LacRecord[] = [];
  for (let i = 0; i < n; i++) {
    const usage = USAGE[Math.floor(rand2() * USAGE.length)];
    out.push({
      id: `t${i}`, sourceFileId: 'f', fileName: 'tower_dump.xlsx', rowIndex: i + 2,
      DATE_TIME: new Date(START + Math.floor(rand2() * 7_200) * 1000).toISOString(),
      MSISDN: `88017${String(10_000_000 + Math.floor(rand2() * numbers)).padStart(8, '0')}`,
      OTHER_PARTY_NUMBER: `88018${String(10_000_000 + Math.floor(rand2() * numbers)).padStart(8, '0')}`, USAGE_TYPE: usage,
      CALL_DURATION: usage.startsWith('SMS') ? 0 : Math.floor(rand2() * 600), LAC: '1200', CELL_ID: String(14845 + Math.floor(rand2() * cells)),
      IMEI: `35${String(100_000_000_000 + Math.floor(rand2() * numbers))}`,
    } as LacRecord);
  }
  return JSON.parse(JSON.stringify(out)) as LacRecord[];
}

/** The tower-dump rows: the search and the first openings of the number views, with the page's longest block beside. */
async function towerDumpRows() {
  const o = { start };
  // The timer's longest gap while the page does nothing: what the machine's load alone adds to every block below.
  const idle = await watched(() => new Promise((resolve) => setTimeout(resolve, 2000)));
  line('idle page for 2 s (the load\'s own share of a block)', idle, '');
  for (const [n, numbers] of [[88_294, 22_000], [600_000, 150_000]] as const) {
    const records = towerDump(n, numbers, 4);
    const label = `${n.toLocaleString('en')} rows, ${numbers.toLocaleString('en')} numbers, 4 cells, 2 h`;
    console.log(`\ntower dump: ${label}`);
    // A view's first opening: the columns are read (sliced), then the number list on the worker.
    const list = await watched(() => distinctMsisdnsOnWorker(records, o));
    line('  first opening (Call/SMS Link, Tower Travel): columns + number list', list, `${list.value.length} numbers`);
    const target = list.value[Math.floor(list.value.length / 2)];
    const span = await watched(() => dataSpanOnWorker(records, target, o));
    line('  tower travel: data span of a chosen number', span, `${span.value?.count ?? 0} records`);
    const travel = await watched(() => trackTowerMovementOnWorker(records, { msisdn: target, startDate: '', endDate: '' }, () => undefined, (d) => d.toISOString(), o));
    line('  tower travel: Track Movement', travel, 'stops' in travel.value ? `${travel.value.stops.length} stops` : travel.value.error);
    const links = await watched(() => analyzeCallSmsLinksOnWorker(records, target, o));
    line('  call/SMS links: Analyze Links', links, `${links.value?.links.length ?? 0} links`);
    const freq = await watched(() => findFrequentVisitorsOnWorker(records, { lac: '1200', cellId: '14845', dateFrom: '2026-03-01', dateTo: '2026-03-31', minCount: 3 }, o));
    line('  frequent presence at one cell, minimum 3', freq, `${freq.value.length} numbers`);
    // Co-location on fresh columns (a new list of the same records, never analysed), as the first search after a drop.
    const fresh = records.slice();
    const coloc = await watched(async () => {
      const table = await findCoLocationOnWorker(fresh, { windowSeconds: 300, minCluster: 2 }, undefined, o);
      // The first page the view shows.
      for (const e of table.table.byTimeDesc.subarray(0, 15)) void table.event(e).involvedMsisdns;
      return table;
    });
    line('  co-location Find (window 300 s, cluster 2), columns read first', coloc, `${coloc.value.count} events`);
    const again = await watched(() => findCoLocationOnWorker(fresh, { windowSeconds: 300, minCluster: 2 }, undefined, o));
    line('  co-location Find again (columns kept)', again, `${again.value.count} events`);
    // The same dump as the store holds it once imported: its list's columns gathered from the columns the import made.
    const sheet = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI'],
      ...records.map((r) => [r.DATE_TIME!, r.MSISDN!, r.OTHER_PARTY_NUMBER!, r.USAGE_TYPE!, r.CALL_DURATION!, r.LAC!, r.CELL_ID!, r.IMEI!])];
    const imported = (await parseLacRows(sheet, { name: 'tower_dump.xlsx' }, 'f')).records;
    const dumpFiles = [{ id: 'f', name: 'tower_dump.xlsx', sourceName: 'dump', records: imported, headers: [] }];
    const storeFilter = { searchTerm: '', selectedFileIds: [], dateFrom: '2026-03-01', dateTo: '2026-03-31' };
    const storeList = filterLacRecords(dumpFiles, storeFilter, buildTowerIndex([]));
    // The store's list and the data grid's first page after the import: in 10 ms slices, and the grid as it was made at once.
    const sliced = await watched(() => runSliced(new LacListMaker().steps(dumpFiles, storeFilter, buildTowerIndex([])), { budgetMs: 10 }));
    line('  store list of the imported dump (files\' columns, 10 ms slices)', sliced, `${sliced.value.length} records`);
    const gridDesc = { key: 'DATE_TIME', dir: 'desc' } as const;
    const gridNow = await watched(() => runSliced(lacGridSteps(storeList, 'f', gridDesc), { budgetMs: 10 }));
    line('  data grid: the file\'s rows by time, descending (noted rows, typed sort, slices)', gridNow, `${gridNow.value.length} rows`);
    const gridBefore = await watched(() => sortGrid(storeList.filter((r) => r.sourceFileId === 'f'), gridDesc));
    line('  data grid as before: a filter by source and the value sort, at once', gridBefore, `${gridBefore.value.length} rows`);
    // The walks over every record of the store's list, each on a fresh list (no record held): the columns read by place, and as before.
    const freshList = () => filterLacRecords(dumpFiles, storeFilter, buildTowerIndex([]));
    const timeOptions = { dateFrom: '2026-03-01', dateTo: '2026-03-31', slot: 'all', minCount: 2 } as const;
    const tfNow = await watched(() => filterAndCluster(freshList(), timeOptions, createTimeSlicer()));
    line('  time-based filter (all day, minimum 2): columns read by place, in slices', tfNow, `${tfNow.value.length} numbers`);
    const tfBefore = await watched(async () => referenceTimeClusters(freshList(), timeOptions));
    line('  time-based filter as before: every record made and read (at once)', tfBefore, `${tfBefore.value.length} numbers`);
    const ownNow = await watched(async () => recordsOfNumber(freshList(), target));
    line('  talk statistics: a number\'s details (numbers read by place)', ownNow, `${ownNow.value.length} records`);
    const ownBefore = await watched(async () => freshList().filter((r) => (r.MSISDN ?? '').trim() === target));
    line('  talk statistics: a number\'s details as before (every record made, at once)', ownBefore, `${ownBefore.value.length} records`);
    const noOthers = { cdr: [], sms: [], ipdr: [] };
    const tlNow = await watched(async () => {
      const lac = freshList();
      const timed = await runSliced(timelineTimeSteps({ ...noOthers, lac }), { budgetMs: 10 });
      const parties = await runSliced(timelinePartySteps({ ...noOthers, lac }), { budgetMs: 10 });
      return { timed, parties };
    });
    line('  timeline of a large store: LAC times and parties, columns read (10 ms slices)', tlNow, `${tlNow.value.timed.times.length} events, ${tlNow.value.parties.length} parties`);
    const tlBefore = await watched(async () => {
      const lac = [...freshList()];
      const timed = await runSliced(timelineTimeSteps({ ...noOthers, lac }), { budgetMs: 10 });
      const parties = await runSliced(timelinePartySteps({ ...noOthers, lac }), { budgetMs: 10 });
      return { timed, parties };
    });
    line('  timeline as before: every record made (the list spread at once), then timed', tlBefore, `${tlBefore.value.timed.times.length} events, ${tlBefore.value.parties.length} parties`);
    const gathered = await watched(() => findCoLocationOnWorker(storeList, { windowSeconds: 300, minCluster: 2 }, undefined, o));
    line('  co-location Find on the store list of the imported dump (columns gathered)', gathered, `${gathered.value.count} events`);
    const order = await watched(() => sortOrderOnWorker(again.value.sortKeys('recordCount'), true, o));
    line('  co-location: a header click (order by # records)', order, `${order.value.length} events`);
    // Today's search on the page thread, in slices, over the same dump.
    const slicer = createTimeSlicer();
    const page = await watched(() => findCoLocationEvents(records, { windowSeconds: 300, minCluster: 2 }, slicer));
    line('  co-location on the page thread, in slices (before)', { ...page, longestBlock: Math.max(page.longestBlock, slicer.finish()) }, `${page.value.length} events`);
  }
}

/**
 * The walks over every row of the imported 600,000-row dump that views run
 * on the page: each over a fresh store list, read by place (now) and as
 * before, every record made (the same code over a list that reads its
 * records: a plain list over the store's), with the row objects made.
 */
async function walkerRows() {
  const n = 600_000;
  const records = towerDump(n, 150_000, 4);
  const sheet = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI'],
    ...records.map((r) => [r.DATE_TIME!, r.MSISDN!, r.OTHER_PARTY_NUMBER!, r.USAGE_TYPE!, r.CALL_DURATION!, r.LAC!, r.CELL_ID!, r.IMEI!])];
  const imported = (await parseLacRows(sheet, { name: 'tower_dump.xlsx' }, 'f')).records;
  records.length = 0;
  const files = [{ id: 'f', name: 'tower_dump.xlsx', sourceName: 'dump', records: imported, headers: [] }];
  const storeFilter = { searchTerm: '', selectedFileIds: [], dateFrom: '2026-03-01', dateTo: '2026-03-31' };
  const towers = buildTowerIndex([{ id: 't', lac: '1200', ci: '14845', latitude: 23.8, longitude: 90.4, address: 'Mirpur' }]);
  const fresh = () => filterLacRecords(files, storeFilter, towers);
  // The same list read record by record, as the walks read a list they could not read by place.
  const asRecords = (list: readonly LacRecord[]) => listOver(list.length, (i) => list[i]) as LacRecord[];
  const target = String(fresh()[n / 2].MSISDN).trim();
  console.log(`\nwalks over a fresh store list of the imported dump: ${n.toLocaleString('en')} rows, 150,000 numbers, 4 cells (one on the tower list)`);
  const sameNumber = { ...LAC_SAME_NUMBER_FIELDS };
  // The global search reads every record's list (no tower placement), the other views the filtered list.
  const walks: [string, (list: readonly LacRecord[]) => Promise<string>, (() => readonly LacRecord[])?][] = [
    ['same-number scan on the page, 12 ms slices', async (l) => {
      const s = await scanSameNumbersSliced(l, sameNumber, createTimeSlicer());
      return `${s.entries.length} numbers, ${s.scopeCount} in scope`;
    }],
    ['same-number scan on the worker (columns read here)', async (l) => {
      const s = await scanSameNumberColumnsOnWorker(l, sameNumber, { start: () => nodeWorker('sameNumberWorkerNode.mjs') });
      return `${s.entries.length} numbers`;
    }],
    ['global search: index built (8 ms slices) and "1200" counted', async (l) => {
      const sources = [{ label: 'LAC' as const, records: l }];
      await prepareSearchIndex(sources);
      const groups = await searchSourcesGrouped(sources, '1200');
      return `${groups?.[0]?.count ?? 0} matches, ${groups?.[0]?.hits.length ?? 0} listed`;
    }, () => lacAllRecords(files)],
    ['suspect index on the page (numbers and handsets, 12 ms slices)', async (l) => {
      await runSliced(warmEntityIndexSteps({ cdr: [], sms: [], nagad: [], bkash: [], roket: [], lac: l, ipdr: [], voip: [] }), { budgetMs: 12 });
      return 'built';
    }],
    ['data grid sorted by MSISDN (10 ms slices)', async (l) => {
      const rows = await runSliced(lacGridSteps(l, 'f', { key: 'MSISDN', dir: 'asc' }), { budgetMs: 10 });
      return `${rows.length} rows`;
    }],
    ['data grid sorted by the address, placed (10 ms slices)', async (l) => {
      const rows = await runSliced(lacGridSteps(l, 'f', { key: 'ADDRESS', dir: 'asc' }), { budgetMs: 10 });
      return `${rows.length} rows`;
    }],
  ];
  for (const [name, walk, of = fresh] of walks) {
    for (const [how, listOf] of [['now', of], ['before', () => asRecords(of())]] as const) {
      const list = listOf();
      await new Promise((resolve) => setTimeout(resolve, 0));
      gc();
      const before = weakRefsMade();
      const w = await watched(() => walk(list));
      line(`  ${name}: ${how}`, w, `${w.value}; ${(weakRefsMade() - before).toLocaleString('en')} row objects made`);
    }
  }
  // A number's talk-statistics details: the rows found in slices, against the dialog before (the same read by place, at once).
  for (const [how, find] of [
    ['in 12 ms slices', (l: readonly LacRecord[]) => runSliced(numberRowSteps(l, target), { budgetMs: 12 })],
    ['before, at once', async (l: readonly LacRecord[]) => recordsOfNumber(l, target)],
  ] as const) {
    const list = fresh();
    await new Promise((resolve) => setTimeout(resolve, 0));
    gc();
    const before = weakRefsMade();
    const w = await watched(() => find(list));
    line(`  talk statistics: a number's details, ${how}`, w, `${w.value.length} records; ${(weakRefsMade() - before).toLocaleString('en')} row objects made`);
  }
  // The store's search box over the files' columns (10 ms slices); its figure before is this line on the tree before.
  for (const searchTerm of ['mirpur', '8801710001']) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    gc();
    const before = weakRefsMade();
    const w = await watched(() => runSliced(new LacListMaker().steps(files, { ...storeFilter, searchTerm }, towers), { budgetMs: 10 }));
    line(`  store search "${searchTerm}" (10 ms slices)`, w, `${w.value.length} records; ${(weakRefsMade() - before).toLocaleString('en')} row objects made`);
  }
}

async function main() {
  console.log('LAC analyses (synthetic dumps; times include reading the record times)\n');
  if (process.argv.includes('--walkers')) {
    await walkerRows();
    return;
  }
  if (process.argv.includes('--tower-dump')) {
    await towerDumpRows();
    return;
  }
  {
    const records = dump(200_000, { numbers: 40_000, cells: 200, spanMs: 30 * 86_400_000, imei: () => '' });
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    let n = 0;
    for (const r of records) if (parseDate(r.DATE_TIME)) n++;
    const c = process.cpuUsage(c0);
    let m = 0;
    const t1 = performance.now();
    for (const r of records) if (!Number.isNaN(recordTime(r.DATE_TIME))) m++;
    console.log(`reading 200,000 record times: parseDate ${(t1 - t0).toFixed(0)} ms wall (${((c.user + c.system) / 1000).toFixed(0)} ms cpu), the fast ISO path ${(performance.now() - t1).toFixed(0)} ms wall (${n}/${m} readable)\n`);
  }
  for (const windowSeconds of [300, 3600]) {
    const times: number[] = [];
    for (const n of [25_000, 50_000]) {
      // One cell, one day, 2,000 numbers.
      const records = dump(n, { numbers: 2000, cells: 1, spanMs: 86_400_000, imei: (i) => `35${100_000_000_000 + (i % 3000)}` });
      times.push(await measure(`co-location, ${n.toLocaleString('en')} records in one cell, window ${windowSeconds} s`,
        (s) => findCoLocationEvents(records, { windowSeconds, minCluster: 2 }, s), (e) => `${e.length} events`));
    }
    console.log(ratio(times[0], times[1]));
  }
  {
    const times: number[] = [];
    for (const n of [100_000, 200_000]) {
      // One all-zero IMEI carries 5,000 numbers; the rest use a handset of their own.
      const records = dump(n, {
        numbers: 40_000, cells: 200, spanMs: 30 * 86_400_000,
        imei: (i, msisdn) => (i % 4 === 0 ? '000000000000000' : `35${msisdn.slice(-10)}0`),
      });
      let k = 0;
      for (const r of records) if (r.IMEI === '000000000000000') r.MSISDN = `88019${String(10_000_000 + (k++ % 5000)).padStart(8, '0')}`;
      times.push(await measure(`multi-SIM linkage, ${n.toLocaleString('en')} records, one IMEI with 5,000 numbers`,
        (s) => findMultiSimImeis(records, { minMsisdns: 2 }, s), (e) => `${e.length} IMEIs, largest ${Math.max(...e.map((x) => x.uniqueMsisdnCount))} numbers`));
    }
    console.log(ratio(times[0], times[1]));
  }
  {
    const times: number[] = [];
    for (const n of [250_000, 500_000]) {
      const records = dump(n, { numbers: 100_000, cells: 500, spanMs: 30 * 86_400_000, imei: () => '' });
      times.push(await measure(`talk statistics, ${n.toLocaleString('en')} records`,
        (s) => computeCallStatistics(records, s), (st) => `${st.length} numbers`));
    }
    console.log(ratio(times[0], times[1]));
  }
  await towerDumpRows();
}

await main();
process.exit(0);
