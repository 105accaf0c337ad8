// The million-record case, one row per figure an investigator waits for: the
// tower database of 1,000,000 rows, the CDR store's first computation and a
// tower-list change, the derived analyses, the CDR tools and the entity
// profiler's first search, each run as the window runs it (workers, or
// slices with a turn of the event loop between) with the longest block of
// this thread and the goal. Run through bench/million-case.
import { freshCdrFilterState, filterCdrRecordsTimed, listFilesSliced, placeFilesSliced, type CdrFile } from '../../ui/cdr/cdrFilters';
import { allCdrAnalyticsSteps, CDR_ANALYSIS_NAMES, createCdrAnalytics } from '../../ui/cdr/cdrAnalytics';
import { keepRecordColumns, recordColumnSteps } from '../../ui/cdr/recordColumns';
import {
  activityStatsOnWorker, dataQualityOnWorker, mergedTimelineOnWorker, patternsOnWorker, readyListColumns, scanSameNumbersOnWorker,
} from '../../ui/tools/columnScanClient';
import { nodeColumnScanWorker } from './nodeColumnScan';
import { runSliced, runToEnd } from '../../ui/base/slicedWork';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { buildTowerIndex, lookupTower } from '../../ui/towers/towerIndex';
import { loadTowerDatabaseInBackground } from '../../ui/towers/towerLoadClient';
import { scanSameNumbersSliced } from '../../ui/location/sameNumber';
import { createTimeSlicer } from '../../ui/location/timeSlicer';
import type { SmsRecord } from '../../ui/sms/smsRecord';
import { computeActivityStatsSliced, rankingTables } from '../../ui/tools/activityRanking';
import { timelineEventSteps, timelineViewSteps } from '../../ui/tools/advancedTimeline';
import { CDR_SAME_NUMBER_FIELDS } from '../../ui/tools/cdrSameNumber';
import { communicationPatternSteps } from '../../ui/tools/communicationPatterns';
import { dataQualitySteps } from '../../ui/tools/dataQuality';
import { entityProfileSteps, type EntityProfileResult, type EntitySources } from '../../ui/suspects/entityProfile';
import { ProfilerIndexSession } from '../../ui/suspects/profilerIndexClient';
import type { CdrFile as StoreFile } from '../../ui/cdr/cdrFilters';
import { profilerSources } from '../../ui/suspects/testing/profilerSources';
import { gc, lcg, mulberry32, watched, type Watched } from './benchKit';
import { fetchFrom, nodeTowerWorker, silently, towerReaders } from './nodeTowerLoad';
import { nodeWorker } from './nodeWorker';
import { makeAnalyticsFiles, makeFiles, makeToolRecords, makeToolSms, makeTowers, toolTimeline } from './syntheticCase';

const towerDir = process.argv[2];
if (!towerDir) throw new Error('usage: millionCaseBench <1,000,000-row tower folder> [--only=word]');
const only = process.argv.find((a) => a.startsWith('--only='))?.slice(7);

interface Row {
  what: string;
  /** Goal for the whole run and for the longest block, ms (none where the goal names no block). */
  goal: number;
  blockGoal?: number;
  w: Watched<unknown>;
  note: string;
}

const rows: Row[] = [];
const s = (t: number) => `${(t / 1000).toFixed(2)} s`;
const ms = (t: number) => `${t.toFixed(0)} ms`;

async function row<T>(what: string, goal: number, blockGoal: number | undefined, work: () => Promise<T>, note: (v: T) => string = () => ''): Promise<T> {
  const w = await watched(work);
  const r: Row = { what, goal, blockGoal, w, note: note(w.value) };
  rows.push(r);
  console.log(`  ${what}: ${s(w.total)}, longest block ${ms(w.longestBlock)} (collector ${ms(w.longestGc)})${r.note ? `; ${r.note}` : ''}`);
  return w.value;
}

const wanted = (word: string) => !only || only === word;

/**
 * The store's filtered list of `records`, made as the store makes it: one
 * file per subscriber, each file's columns read at the import, then the
 * list of every file with its list columns.
 */
function storeList(records: readonly CdrRecord[]): CdrRecord[] {
  const byFile = new Map<string, CdrRecord[]>();
  for (const r of records) {
    let list = byFile.get(r.sourceFileId);
    if (!list) byFile.set(r.sourceFileId, (list = []));
    list.push(r);
  }
  const files: CdrFile[] = [...byFile].map(([id, list]) => ({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records: list }));
  for (const f of files) keepRecordColumns(f.records, runToEnd(recordColumnSteps(f.records)));
  return filterCdrRecordsTimed(files, { ...freshCdrFilterState(), selectedFileIds: files.map((f) => f.id) }, () => undefined, 0).records;
}
const uiTurn = { budgetMs: 12 };

console.log(`Million-record case (${new Date().toISOString().slice(0, 16)}, load ${(await import('node:os')).loadavg()[0].toFixed(1)})`);

if (wanted('towers')) {
  await row('tower database of 1,000,000 rows loaded', 3000, 100, () =>
    silently(() => loadTowerDatabaseInBackground({ fetch: fetchFrom(towerDir), pageUrl: 'file:///bench/index.html', createWorker: nodeTowerWorker, readers: towerReaders })),
  (loaded) => (Array.isArray(loaded) ? 'on this thread: no worker answered' : `${loaded.towers.length} towers on ${towerReaders} reading workers`));
  gc();
}

// The CDR case: 10 subscriber files of 100,000 records over 200,000 towers.
const needsCase = wanted('store');
const towers = makeTowers(needsCase ? 200_000 : 0, 'First list');
const index = buildTowerIndex(towers);
const lookup = (l: unknown, c: unknown) => lookupTower(index, l, c);
let files: CdrFile[] = needsCase ? makeFiles(1_000_000, towers) : [];
const fresh = freshCdrFilterState();
const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

if (needsCase) {
  // As the store's first computation: the record columns read in steps, the
  // files placed in slices, the unfiltered list made in slices and shown.
  await row('CDR store first computation, 1,000,000 (validity, times, placement)', 3000, undefined, async () => {
    for (const f of files) {
      const steps = recordColumnSteps(f.records);
      for (let r = steps.next(); ; r = steps.next()) {
        if (r.done) {
          keepRecordColumns(f.records, r.value);
          break;
        }
        await turn();
      }
    }
    await placeFilesSliced(files, lookup, towers.length);
    await listFilesSliced(files, fresh, lookup, towers.length);
    return filterCdrRecordsTimed(files, fresh, lookup, towers.length);
  }, (l) => `${l.records.length} in the list`);
}
if (wanted('store')) {
  const next = makeTowers(150_000, 'Second list');
  const nextIndex = buildTowerIndex(next);
  const nextLookup = (l: unknown, c: unknown) => lookupTower(nextIndex, l, c);
  // As the store does: placed and listed in slices, then shown.
  await row('CDR store after a tower-list change, 1,000,000', 1000, 100, async () => {
    await placeFilesSliced(files, nextLookup, next.length);
    await listFilesSliced(files, fresh, nextLookup, next.length);
    return filterCdrRecordsTimed(files, fresh, nextLookup, next.length);
  }, (l) => `${l.records.length} in the list`);
}

if (wanted('analyses')) {
  // The case of bench/cdr-analytics: 10 subscribers with contact circles of their own and 300 shared numbers.
  const analysed = makeAnalyticsFiles(1_000_000, lcg(12345));
  // As after a filter change there (all files, every usage type).
  const own = filterCdrRecordsTimed(analysed, { ...fresh, selectedFileIds: analysed.map((f) => f.id), usageTypes: ['MOC', 'MTC', 'SMSMO', 'SMSMT'] }, () => undefined, 0);
  const input = { records: own.records, times: own.times, filesToAnalyze: analysed, lookup: () => undefined, towerCount: 0 };
  await row('derived analyses recomputed at 1,000,000 CDRs (7 analyses, 12 ms slices)', 2000, 100,
    () => runSliced(allCdrAnalyticsSteps(createCdrAnalytics(input)), uiTurn), (a) => `${own.records.length} records, ${a.locationTimelineData.length} timeline entries`);
  gc();
  // As the views run them over a large list: all seven at once, those that read no record on the analyses' worker.
  const start = () => nodeWorker('cdrAnalysisWorkerNode.mjs');
  await row('derived analyses recomputed at 1,000,000 CDRs on the analyses\' worker (devices, SIMs, fingerprints, the counts and order of towers, chains and timeline; links in 12 ms slices)', 2000, 100,
    async () => {
      const a = createCdrAnalytics(input);
      const values = await Promise.all(CDR_ANALYSIS_NAMES.map((name) => a.run(name, { start })));
      return values;
    }, (v) => `${v[3].length} SIMs, ${v[4].length} chains, ${v[6].length} fingerprints`);
}

const TOOL_WORDS = ['tools', 'ranking', 'quality', 'patterns', 'timeline', 'same'];
if (TOOL_WORDS.some(wanted)) {
  // The case of bench/cdr-tools2: 20 subscribers over 50,000 contacts, 1% unreadable times; 100,000 SMS.
  const records: CdrRecord[] = makeToolRecords(1_000_000, mulberry32(20260311));
  const sms: SmsRecord[] = makeToolSms(100_000);
  const tool = { budgetMs: 40 };
  const tools = (word: string) => wanted('tools') || wanted(word);
  // The tools run over the store's filtered list (its columns made with the list) or over a list of
  // their own (a tab's records, a copy): the latter's columns are read on first use, in slices.
  const foreign = (list: readonly CdrRecord[]) => [...list];
  let made: CdrRecord[] | null = null;
  const store = () => (made ??= storeList(records));
  const lists = () => [[`the store's list of ${store().length.toLocaleString('en')}`, store()], ['a list the store did not make', foreign(records)]] as const;
  const onWorker = { start: nodeColumnScanWorker };
  if (tools('ranking')) {
    await row('CDR tools: activity ranking, 1,000,000', 3000, 100, async () => {
      const stats = await computeActivityStatsSliced(records);
      return stats ? rankingTables(stats) : null;
    }, (t) => `${t?.mostCalls.length ?? 0} numbers`);
    const read = foreign(records);
    await row('CDR tools: list columns of 1,000,000 (a list the store did not make, in slices)', 3000, 100, () => readyListColumns(read));
    for (const [where, list] of lists()) {
      await row(`CDR tools: activity ranking on the worker, ${where}`, 3000, 100,
        async () => rankingTables(await activityStatsOnWorker(list, undefined, onWorker)), (t) => `${t.mostCalls.length} numbers`);
    }
  }
  if (tools('quality')) {
    await row('CDR tools: data quality, 1,000,000', 3000, 100, () => runSliced(dataQualitySteps(records), tool), (r) => `${r.totalIssues} issues`);
    for (const [where, list] of lists()) {
      await row(`CDR tools: data quality on the worker, ${where}`, 3000, 100, () => dataQualityOnWorker(list, onWorker), (r) => `${r.totalIssues} issues`);
    }
  }
  if (tools('patterns')) {
    await row('CDR tools: patterns, 1,000,000 CDR + 100,000 SMS', 3000, 100, () => runSliced(communicationPatternSteps(records, sms), tool), (p) => `${p.length} pairs`);
    for (const [where, list] of lists()) {
      await row(`CDR tools: patterns on the worker, ${where} + 100,000 SMS`, 3000, 100, () => patternsOnWorker(list, sms, onWorker), (p) => `${p.length} pairs`);
    }
  }
  if (tools('timeline')) {
    const entries = toolTimeline(records);
    await row('CDR tools: timeline merge, 1,000,000 CDR + 100,000 SMS', 3000, 100,
      () => runSliced(timelineEventSteps({ cdr: entries, sms, ipdr: [] }), tool), (e) => `${e.length} events`);
    // On the worker the events are made as the view shows them: the row takes the merge and the first view (every event, by day).
    const everything = { types: new Set(['cdr', 'sms', 'ipdr', 'lac'] as const), parties: new Set<string>(), startDay: '', endDay: '' };
    await row('CDR tools: timeline merge on the worker + its first view, 1,000,000 CDR + 100,000 SMS', 3000, 100, async () => {
      const merged = await mergedTimelineOnWorker({ cdr: entries, sms, ipdr: [] }, onWorker);
      const view = await runSliced(timelineViewSteps(merged, everything, 1), { budgetMs: 12 });
      return { merged, view };
    }, ({ merged, view }) => `${merged.length} events, ${view.starts.length} days`);
  }
  if (tools('same')) {
    // One record in 20 calls another subscriber of the case, so numbers stand on both sides.
    const calls = records.map((r, i) => (i % 20 === 0 ? { ...r, BPARTY: records[(i * 7919) % records.length].APARTY } : r));
    await row('CDR tools: same-number, 1,000,000 (12 ms slices)', 3000, 100,
      () => scanSameNumbersSliced(calls, CDR_SAME_NUMBER_FIELDS, createTimeSlicer(12)), (r) => `${r.entries.length} numbers`);
    const callStore = storeList(calls);
    for (const [where, list] of [[`the store's list of ${callStore.length.toLocaleString('en')}`, callStore], ['a list the store did not make', foreign(calls)]] as const) {
      await row(`CDR tools: same-number on the worker, ${where}`, 3000, 100,
        () => scanSameNumbersOnWorker(list, CDR_SAME_NUMBER_FIELDS, onWorker), (r) => `${r.entries.length} numbers`);
    }
  }
}
files = [];
gc();

if (wanted('profiler')) {
  const lists = (s: EntitySources) => Object.fromEntries(Object.entries(s).map(([k, v]) => [k, v.slice()])) as unknown as EntitySources;
  // The records go on in new lists, so nothing read for this search is reused (its indexes go with its lists, as in a window that searches on the worker).
  const onThread = async () => {
    const sources = profilerSources();
    const profile = await row('entity profiler, first search over 1,000,000 CDRs + 200,000 others', 2000, undefined,
      () => runSliced(entityProfileSteps('01711223344', sources), { budgetMs: 40 }), (p) => `${p?.events.length ?? 0} events`);
    return { here: profile, records: lists(sources) };
  };
  const { here, records } = await onThread();
  const fresh = () => lists(records);
  const startIndex = () => nodeWorker('profilerIndexWorkerNode.mjs');
  const same = (p: EntityProfileResult | null) => {
    const plain = (r: EntityProfileResult | null) => r && JSON.stringify({ ...r.profile, profileGeneratedAt: 0, ids: r.events.map((e) => e.id) });
    return plain(p) === plain(here) ? 'the profile equals the thread\'s' : 'THE PROFILE DIFFERS from the thread\'s';
  };
  // As in the window: the CDR store keeps the columns of its files (10 of 100,000) from their import.
  const stored = fresh();
  const files: StoreFile[] = [];
  for (let f = 0; f < 10; f++) {
    const records = stored.cdr.slice(f * 100_000, (f + 1) * 100_000);
    const steps = recordColumnSteps(records);
    for (let r = steps.next(); ; r = steps.next()) {
      if (r.done) {
        keepRecordColumns(records, r.value);
        break;
      }
    }
    files.push({ id: `f${f}`, name: `f${f}.xlsx`, sourceName: `f${f}.xlsx`, records, headers: [] } as unknown as StoreFile);
  }
  gc();
  const viaStore = new ProfilerIndexSession(stored, { start: startIndex, cdrFiles: files });
  await row('entity profiler on the index worker, first search (CDR parties from the store\'s columns)', 2000, 100,
    () => viaStore.profile('01711223344'), (p) => `${p?.events.length ?? 0} events; ${same(p)}`);
  await row('entity profiler on the index worker, next search (another number)', 2000, 100,
    () => viaStore.profile('01710017919'), (p) => `${p?.profile.general.totalRecordsAcrossSources ?? 0} records`);
  viaStore.close();
  const readHere = new ProfilerIndexSession(fresh(), { start: startIndex });
  await row('entity profiler on the index worker, first search (fallback: CDR parties read here in slices, no file columns kept)', 2000, 100,
    () => readHere.profile('01711223344'), (p) => `${p?.events.length ?? 0} events; ${same(p)}`);
  readHere.close();
}

console.log('\n| what | figure | longest interface-thread block | goal | met |');
console.log('|---|---|---|---|---|');
for (const r of rows) {
  const met = r.w.total <= r.goal && (r.blockGoal === undefined || r.w.longestBlock <= r.blockGoal);
  const goal = `<= ${s(r.goal)}${r.blockGoal ? `, no block over ${ms(r.blockGoal)}` : ''}`;
  console.log(`| ${r.what} | ${s(r.w.total)} | ${ms(r.w.longestBlock)} | ${goal} | ${met ? 'yes' : 'no'} |`);
}
