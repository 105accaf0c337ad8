// CDR derived analyses and graph metrics on synthetic data. Run through
// bench/cdr-analytics, which bundles this file with the modules it measures.
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile, type CdrFilterState } from '../../ui/cdr/cdrFilters';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { allCdrAnalyticsSteps, CDR_ANALYSIS_NAMES, createCdrAnalytics, type AnalyticsInput } from '../../ui/cdr/cdrAnalytics';
import * as reference from '../../ui/cdr/testing/analyticsReference';
import { buildCdrGraphData } from '../../ui/cdr/cdrGraphData';
import { brandesPart, CENTRALITY_BLOCKS, centralityGraphOf, detectCommunities, searchPlanOf, type GraphMetricsInput } from '../../ui/base/graphMetrics';
import { runGraphMetrics, STEPS_PER_WORKER } from '../../ui/base/graphMetricsClient';
import { loadBrandesKernel } from '../../ui/base/graphMetricsWasm';
import { Worker as NodeWorker } from 'node:worker_threads';
import { availableParallelism, loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gc, lcg, mulberry32 } from './benchKit';
import { makeAnalyticsFiles } from './syntheticCase';

const quick = process.argv.includes('--quick');
const sharedOnly = process.argv.includes('--shared');
const graphsOnly = sharedOnly || process.argv.includes('--graphs');
const analyticsOnly = process.argv.includes('--analytics');
const ms = (t: number) => `${t.toFixed(0)} ms`;

// Deterministic pseudo-random numbers, so runs compare.
const rand = lcg(12345);
const makeFiles = (total: number) => makeAnalyticsFiles(total, rand);

const noTower = () => undefined;

const heapNow = () => process.memoryUsage().heapUsed;

/** The seven analyses read one by one (each getter runs its analysis to the end), with each one's time. */
function atOnce(input: AnalyticsInput) {
  const a = createCdrAnalytics(input);
  const parts = CDR_ANALYSIS_NAMES.map((name) => {
    const t0 = performance.now();
    void a[name].length;
    return performance.now() - t0;
  });
  return { total: parts.reduce((x, y) => x + y, 0), parts };
}

/** The seven analyses in 12 ms slices, as the views drive them: wall time, longest slice and the heap at its peak. */
function inSlices(input: AnalyticsInput) {
  const before = heapNow();
  let peak = before;
  let longest = 0;
  let slices = 0;
  const t0 = performance.now();
  const steps = allCdrAnalyticsSteps(createCdrAnalytics(input));
  const where: Array<[number, number, number]> = [];
  let at = 0;
  for (let done = false; !done; ) {
    const s0 = performance.now();
    const from = at;
    while (performance.now() - s0 < 12) {
      const r = steps.next();
      if (r.done) {
        done = true;
        break;
      }
      at = r.value;
    }
    longest = Math.max(longest, performance.now() - s0);
    if (process.env.SLICE_TRACE) where.push([performance.now() - s0, from, at]);
    slices++;
    peak = Math.max(peak, heapNow());
  }
  if (process.env.SLICE_TRACE) {
    for (const [t, from, to] of where.sort((x, y) => y[0] - x[0]).slice(0, 8)) console.log(`      slice ${ms(t)} from ${(from * 7).toFixed(3)} to ${(to * 7).toFixed(3)}`);
  }
  return { total: performance.now() - t0, longest, slices, addedMB: (peak - before) / 1e6, peakMB: peak / 1e6 };
}

/** The straightforward forms the analyses replaced, on the same list (for the comparison only). */
function straightforward(input: AnalyticsInput) {
  const t0 = performance.now();
  const r = reference.computeCdrAnalytics(input);
  void r.linkAnalysisResults.length;
  return performance.now() - t0;
}

const NAMES = ['links', 'towers', 'devices', 'SIMs', 'chains', 'timeline', 'fingerprints'];

console.log('CDR derived analyses: full recomputation of the 7 analyses after a filter change (filter and graph data apart)');
const totals: number[] = [];
const blocks: number[] = [];
const sizesArg = process.argv.find((a) => a.startsWith('--sizes='));
const sizes = sizesArg ? sizesArg.slice(8).split(',').map(Number) : [100_000, 1_000_000];
for (const size of graphsOnly ? [] : sizes) {
  let files: CdrFile[] | null = makeFiles(size);
  const base = { ...freshCdrFilterState(), selectedFileIds: files.map((f) => f.id) };
  // First load parses each record's time once (cached per file); the filter changes below reuse it.
  filterCdrRecordsTimed(files, base, noTower, 0);
  gc();
  const filterOf = (c: number): CdrFilterState => ({ ...base, usageTypes: c % 2 === 0 ? ['MOC', 'MTC', 'SMSMO'] : ['MOC', 'MTC', 'SMSMO', 'SMSMT'] });
  const inputOf = (c: number) => {
    const t0 = performance.now();
    const { records, times } = filterCdrRecordsTimed(files!, filterOf(c), noTower, 0);
    const input: AnalyticsInput = { records, times, filesToAnalyze: files!, lookup: noTower, towerCount: 0 };
    return { input, tFilter: performance.now() - t0 };
  };
  // Filter changes back and forth, each a new list; the first after the load also reads the stored files once (links).
  const runs = [];
  const changes = size <= 100_000 ? 6 : 3;
  for (let c = 0; c < changes; c++) {
    const { input, tFilter } = inputOf(c);
    const r = atOnce(input);
    const t1 = performance.now();
    buildCdrGraphData(input.records, input.times, files, new Map());
    runs.push({ ...r, tFilter, tGraph: performance.now() - t1, count: input.records.length });
    gc();
  }
  if (process.argv.includes('--each')) {
    // Each analysis alone on a new list, as one open view after a filter change (its columns included).
    const alone = CDR_ANALYSIS_NAMES.map((name, c) => {
      const { input } = inputOf(c);
      gc();
      const t0 = performance.now();
      void createCdrAnalytics(input)[name].length;
      return performance.now() - t0;
    });
    console.log(`    each alone: ${alone.map((t, i) => `${NAMES[i]} ${ms(t)}`).join(', ')}`);
  }
  const first = runs[0];
  const best = runs.slice(1).reduce((x, y) => (y.total < x.total ? y : x));
  totals.push(best.total);
  const sliced = inSlices(inputOf(changes).input);
  blocks.push(sliced.longest);
  gc();
  const before = straightforward(inputOf(changes + 1).input);
  gc();
  console.log(`  ${size.toLocaleString('en-US')} records (${best.count.toLocaleString('en-US')} pass the filter):`);
  console.log(`    at once ${ms(best.total)} [${best.parts.map((t, i) => `${NAMES[i]} ${ms(t)}`).join(', ')}]; first after the load ${ms(first.total)} (links ${ms(first.parts[0])})`);
  console.log(`    in 12 ms slices ${ms(sliced.total)}, longest block ${ms(sliced.longest)} (${sliced.slices} slices), heap +${sliced.addedMB.toFixed(0)} MB at peak (${sliced.peakMB.toFixed(0)} MB in all)`);
  console.log(`    straightforward form on the same list ${ms(before)} (${(before / best.total).toFixed(1)}x); filter ${ms(best.tFilter)}, graph data ${ms(best.tGraph)}`);
  files = null;
  gc();
}
if (!graphsOnly && totals.length === 2) {
  console.log(`  ratio 1,000,000 / 100,000: ${(totals[1] / totals[0]).toFixed(1)} (linear growth gives about 10; goal: 1,000,000 under 2,000 ms, no block over 100 ms)`);
}
if (analyticsOnly) process.exit(0);

// The graphs draw from a generator without a pattern between successive
// draws: the linear sequence above ties each draw to the one before, which
// gave most "random" contacts the same two neighbours.
const graphRand = mulberry32(20261217);

/** A call graph: a few heavy hubs and many numbers with one or two contacts, 2 edges per node on average. */
function makeGraph(n: number): GraphMetricsInput {
  const rand = graphRand;
  const nodes = Array.from({ length: n }, (_, i) => ({ data: { id: `n${i}` } }));
  const edges: GraphMetricsInput['edges'] = [];
  const hubs = Math.max(10, Math.floor(n / 200));
  for (let i = hubs; i < n; i++) {
    edges.push({ data: { source: `n${Math.floor(rand() * hubs)}`, target: `n${i}`, callCount: 1 + Math.floor(rand() * 20) } });
    const j = Math.floor(rand() * n);
    if (j !== i) edges.push({ data: { source: `n${i}`, target: `n${j}`, callCount: 1 } });
  }
  return { nodes, edges };
}

/**
 * A call graph shaped like an operator case: the subscribers whose records
 * were loaded (one in 125 numbers), each contact linked to its own
 * subscriber, three in ten also to the next subscriber and one in ten to a
 * random one (about 60 % of the numbers single-link), and calls between
 * some subscribers.
 */
function makeCaseGraph(n: number): GraphMetricsInput {
  const rand = graphRand;
  const subscribers = Math.max(5, Math.round(n / 125));
  const nodes = Array.from({ length: n }, (_, i) => ({ data: { id: `n${i}` } }));
  const edges: GraphMetricsInput['edges'] = [];
  const link = (a: number, b: number) => edges.push({ data: { source: `n${a}`, target: `n${b}`, callCount: 1 + Math.floor(rand() * 20) } });
  for (let i = subscribers; i < n; i++) {
    const home = Math.floor(rand() * subscribers);
    link(home, i);
    const r = rand();
    if (r < 0.3) link((home + 1) % subscribers, i);
    else if (r < 0.4) link(Math.floor(rand() * subscribers), i);
  }
  for (let i = 0; i < subscribers; i++) if (rand() < 0.5) link(i, (i + 3) % subscribers);
  return { nodes, edges };
}

/**
 * The graph-metrics worker body on a Node worker thread, dressed as the
 * browser Worker the client starts; with the WebAssembly searches, or the
 * TypeScript ones alone.
 */
function nodeMetricsWorker(typescript = false): Worker {
  const thread = new NodeWorker(path.join(path.dirname(fileURLToPath(import.meta.url)), 'graphMetricsWorkerNode.mjs'), { workerData: { typescript } });
  const adapter = {
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null as ((e: ErrorEvent) => void) | null,
    postMessage: (message: unknown) => thread.postMessage(message),
    terminate: () => void thread.terminate(),
  };
  thread.on('message', (data) => adapter.onmessage?.({ data } as MessageEvent));
  thread.on('error', (error) => adapter.onerror?.({ error, message: error.message } as ErrorEvent));
  return adapter as unknown as Worker;
}

/** The longest stretch this thread was kept from its timers while `work` ran. */
async function longestBlock<T>(work: () => Promise<T>): Promise<{ value: T; blockMs: number }> {
  let last = performance.now();
  let longest = 0;
  const tick = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 5);
  try {
    const value = await work();
    return { value, blockMs: Math.max(longest, performance.now() - last) };
  } finally {
    clearInterval(tick);
  }
}

const cores = Math.min(16, availableParallelism());
const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');
const kernel = await loadBrandesKernel();
if (!kernel) throw new Error('The WebAssembly searches did not load: run scripts/gen-graph-metrics');
console.log(
  `Graph metrics through the client as the graph view runs them (communities, eigenvector and ${CENTRALITY_BLOCKS} blocks of searches on workers, the searches in WebAssembly), on 1 worker and on up to ${cores} (one per core; beyond two, one per ${STEPS_PER_WORKER.toExponential()} search steps), and so with the TypeScript searches (the fallback); goal: 30,000 nodes within 5,000 ms on the machine's cores`,
);
const nodesArg = process.argv.find((a) => a.startsWith('--nodes='));
const graphSizes = nodesArg ? nodesArg.slice(8).split(',').map(Number) : quick ? [10_000] : [10_000, 30_000];
const shapesArg = process.argv.find((a) => a.startsWith('--shape='))?.slice(8);
for (const shape of (['case-shaped', 'random contacts'] as const).filter((x) => !shapesArg || x.startsWith(shapesArg))) {
  for (const n of graphSizes) {
    const g = shape === 'case-shaped' ? makeCaseGraph(n) : makeGraph(n);
    const rows = centralityGraphOf(g);
    const plan = searchPlanOf(rows.start, rows.list);
    gc();
    const t0 = performance.now();
    detectCommunities(g);
    const tc = performance.now() - t0;
    // CPU time of a sample of searches on this thread: the machine's load stretches wall times, far less this.
    const sample = Math.min(plan.sources.length, 300);
    const cpuOf = (searcher: typeof kernel | null) => {
      brandesPart(plan, 0, Math.min(sample, 20), searcher);
      const cpu0 = process.cpuUsage();
      brandesPart(plan, 0, sample, searcher);
      const cpu = process.cpuUsage(cpu0);
      return (cpu.user + cpu.system) / 1000 / Math.max(1, sample);
    };
    const perSearchTs = cpuOf(null);
    const perSearch = cpuOf(kernel);
    const entries = plan.coreList.length;
    console.log(
      `  ${shape}, ${n.toLocaleString('en-US')} nodes, ${g.edges.length.toLocaleString('en-US')} edges, ${plan.sources.length.toLocaleString('en-US')} searches over ${plan.core.toLocaleString('en-US')} nodes and ${entries.toLocaleString('en-US')} row entries (the single-link numbers apart) (load ${load()}); communities alone ${ms(tc)}`,
    );
    console.log(
      `    CPU a search (${sample} on this thread): WebAssembly ${perSearch.toFixed(3)} ms, TypeScript ${perSearchTs.toFixed(3)} ms (${(perSearchTs / perSearch).toFixed(1)}x); all searches in WebAssembly ${ms(perSearch * plan.sources.length)}, shared by ${cores} ${ms((perSearch * plan.sources.length) / cores)}`,
    );
    const answers = [];
    for (const [workers, typescript] of [[1, false], [cores, false], [cores, true]] as const) {
      gc();
      const t1 = performance.now();
      // The process's CPU time covers its worker threads: against the wall time, the cores the run was given.
      const cpu1 = process.cpuUsage();
      let started = 0;
      const { value: answer, blockMs } = await longestBlock(() =>
        runGraphMetrics(g, () => (started++, nodeMetricsWorker(typescript)), { workers, splitAbove: 0, onProgress: () => {} }),
      );
      const t = performance.now() - t1;
      const used = process.cpuUsage(cpu1);
      const cpuMs = (used.user + used.system) / 1000;
      answers.push({ t, answer });
      console.log(
        `    ${workers > 1 ? `up to ${workers} workers (${started} started)` : '1 worker'}${typescript ? ', TypeScript searches' : ''}: communities + centralities ${ms(t)}, longest block of this thread ${ms(blockMs)}; CPU ${ms(cpuMs)} (${(cpuMs / t).toFixed(1)} cores on average; load ${load()})`,
      );
    }
    const text = answers.map((a) => JSON.stringify(a.answer.metrics));
    console.log(
      `    ${(answers[0].t / answers[1].t).toFixed(1)}x on ${cores} workers, ${(answers[2].t / answers[1].t).toFixed(1)}x against the TypeScript searches; answers ${text[0] === text[1] && text[1] === text[2] ? 'identical' : 'DIFFERENT'} on 1 and on ${cores}, and with the TypeScript searches`,
    );
  }
}
