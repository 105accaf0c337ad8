// Starts the graph-metrics module worker; Vite bundles it as its own chunk.
import {
  BlockSum,
  CENTRALITY_BLOCKS,
  CENTRALITY_KEYS,
  centralityValues,
  compactGraphSteps,
  type CompactGraph,
  sourceBlocks,
  type CentralityGraph,
  type CentralityMetrics,
  type CentralityPartRequest,
  type SearchPlan,
  type SharedRows,
  type GraphCommunity,
  type GraphMetricsInput,
  type GraphMetricsResponse,
} from './graphMetrics';

export function createGraphMetricsWorker(): Worker {
  return new Worker(new URL('./graphMetricsWorker.ts', import.meta.url), { type: 'module' });
}

/** Any graph in the element shape of the graph library (node ids, edge ends). */
export interface GraphElements {
  nodes: ReadonlyArray<{ data: { id: string } }>;
  edges: ReadonlyArray<{ data: { source: string; target: string } }>;
}

export interface GraphMetricsAnswer {
  communities: GraphCommunity[];
  metrics: CentralityMetrics;
}

/** Share of the computation done, 0 to 1, and the number of workers sharing it. */
export type GraphMetricsProgress = (done: number, workers: number) => void;

export interface GraphMetricsOptions {
  onProgress?: GraphMetricsProgress;
  /** Workers to share a large graph among; defaults to one per core. */
  workers?: number;
  /**
   * Work (nodes x (nodes + twice the edges)) above which the searches
   * are shared among workers; below it one worker answers as it always did.
   */
  splitAbove?: number;
  /** Ends every worker of the request and rejects with `GraphMetricsCancelled` (a closed view, a newer request). */
  signal?: AbortSignal;
  /**
   * Search steps (searches x (nodes + row entries) they walk) that warrant
   * a worker beyond the first two of a shared computation; defaults to
   * `STEPS_PER_WORKER`. The first two start at once, the others when the
   * plan is known.
   */
  stepsPerWorker?: number;
}

/** The error of a request whose signal was aborted. */
export class GraphMetricsCancelled extends Error {
  constructor() {
    super('Graph metrics cancelled');
    this.name = 'AbortError';
  }
}

/** Rejects through `fail` when `signal` aborts; returns the detach function. */
function onAbort(signal: AbortSignal | undefined, fail: (e: Error) => void): () => void {
  if (!signal) return () => {};
  const abort = () => fail(new GraphMetricsCancelled());
  signal.addEventListener('abort', abort, { once: true });
  return () => signal.removeEventListener('abort', abort);
}

/** The longest the graph is read on the calling thread before it gives way to other tasks. */
const SLICE_MS = 8;

/** At most a second or two of searches on one worker of this machine; above it the searches are shared. */
export const SPLIT_CENTRALITY_ABOVE = 3e8;

/**
 * About a quarter of a second of searches: less than that is not worth
 * starting a worker for (a worker's start and first compiles cost about as
 * much, on a loaded machine more).
 */
export const STEPS_PER_WORKER = 5e7;

function defaultWorkers(): number {
  const cores = typeof navigator !== 'undefined' ? Number(navigator.hardwareConcurrency) : NaN;
  return Number.isFinite(cores) && cores > 0 ? Math.min(16, Math.floor(cores)) : 4;
}

/**
 * Communities and centralities of `graph`. A graph whose searches one worker
 * answers within a few seconds goes to one worker of its own, as a single
 * request; a larger one is shared: its sources are cut into fixed blocks
 * that several workers search (one per core), the block sums added in block
 * order, so the answer is the same whatever the number of workers (and
 * of cores of the machine). Every
 * worker ends with the answer. Rejects with the first worker error.
 */
export function runGraphMetrics(
  graph: GraphElements,
  start: () => Worker = createGraphMetricsWorker,
  options: GraphMetricsOptions = {},
): Promise<GraphMetricsAnswer> {
  if (options.signal?.aborted) return Promise.reject(new GraphMetricsCancelled());
  const workers = Math.max(1, Math.floor(options.workers ?? defaultWorkers()));
  const n = graph.nodes.length;
  if (n * (n + 2 * graph.edges.length) > (options.splitAbove ?? SPLIT_CENTRALITY_ABOVE)) {
    return runShared(graph, start, workers, options.onProgress, options.signal, options.stepsPerWorker ?? STEPS_PER_WORKER);
  }
  return runSingle(graph, start, options.signal);
}

function runShared(
  graph: GraphElements,
  start: () => Worker,
  wanted: number,
  onProgress?: GraphMetricsProgress,
  signal?: AbortSignal,
  stepsPerWorker = STEPS_PER_WORKER,
): Promise<GraphMetricsAnswer> {
  return new Promise((resolve, reject) => {
    // Read in slices of a few milliseconds below, while the workers start.
    let compact: CompactGraph | null = null;
    const pool: Worker[] = [];
    let settled = false;
    let detach = () => {};
    const stop = () => {
      detach();
      for (const w of pool) w.terminate();
    };
    const fail = (e: unknown) => {
      if (settled) return;
      settled = true;
      stop();
      reject(e instanceof Error ? e : new Error(String(e)));
    };
    // The planned sources are known once the first worker has read the graph.
    let sum: BlockSum | null = null;
    let blocks: Array<[number, number]> = [];
    let rows: CentralityGraph | null = null;
    let plan: SearchPlan | null = null;
    let shared: SharedRows | null = null;
    const given = new Set<Worker>();
    // A worker reading the communities and the eigenvector takes blocks once it has sent them.
    const busy = new Set<Worker>();
    let communities: GraphCommunity[] | null = null;
    let eigenvector: Float64Array | null = null;
    let nextBlock = 0;
    let blocksDone = 0;
    // Workers beyond the blocks would only wait; so would more than one per block.
    const most = Math.max(1, Math.min(wanted, CENTRALITY_BLOCKS));
    // Workers sharing the computation so far: two at the start, the rest once the plan shows enough searches.
    let count = Math.min(most, 2);
    // The first worker reads the graph (rows, communities, eigenvector:
    // about a block's worth of work each; the second takes the last two
    // when there is one); then every worker takes blocks.
    const units = () => blocks.length + 3;
    // Until the rows come the whole is not known: nothing but the start is reported, so the share only climbs.
    const report = () => {
      const done = blocksDone + (rows ? 1 : 0) + (communities ? 1 : 0) + (eigenvector ? 1 : 0);
      if (rows || done === 0) onProgress?.(done / units(), count);
    };
    const finishIfDone = () => {
      if (settled || !rows || !plan || !sum || !communities || !eigenvector || !sum.complete) return;
      settled = true;
      stop();
      // The values named by node id a few thousand per task: at 30,000
      // nodes all four metrics at once would hold this thread for well over 100 ms.
      const values = centralityValues(rows, plan, sum.betweenness, sum.closeness, eigenvector);
      const ids = rows.ids;
      const found = communities;
      const metrics = {} as CentralityMetrics;
      for (const key of CENTRALITY_KEYS) metrics[key] = {};
      let key = 0;
      let at = 0;
      const nameNext = () => {
        if (signal?.aborted) return reject(new GraphMetricsCancelled());
        const until = performance.now() + SLICE_MS;
        for (; key < CENTRALITY_KEYS.length; key++, at = 0) {
          const named = metrics[CENTRALITY_KEYS[key]];
          const v = values[CENTRALITY_KEYS[key]];
          for (; at < ids.length; at++) {
            if ((at & 1023) === 0 && performance.now() >= until) {
              setTimeout(nameNext, 0);
              return;
            }
            named[ids[at]] = v[at];
          }
        }
        resolve({ communities: found, metrics });
      };
      setTimeout(nameNext, 0);
    };
    const postBlock = (w: Worker) => {
      if (!shared || busy.has(w) || nextBlock >= blocks.length) return;
      const [from, to] = blocks[nextBlock++];
      // The rows cross to each worker once, with its first block.
      const request: CentralityPartRequest = given.has(w) ? { type: 'brandes', from, to } : { type: 'brandes', rows: shared, from, to };
      given.add(w);
      w.postMessage(request);
    };
    /** Starts one more worker; false when it could not start (the request has failed). */
    const spawn = (): boolean => {
      let w: Worker;
      try {
        w = start();
      } catch (e) {
        fail(e);
        return false;
      }
      pool.push(w);
      w.onmessage = (event: MessageEvent<GraphMetricsResponse>) => {
        if (settled) return;
        const r = event.data;
        if ('error' in r) return fail(new Error(r.error));
        if (r.type === 'rows') {
          shared = r.rows;
          // What the finish reads of the graph: the ids and the degrees.
          rows = { ids: compact!.ids, start: r.rows.start, list: r.rows.list, edgeDegree: r.edgeDegree };
          plan = r.rows;
          blocks = sourceBlocks(plan.sources.length);
          sum = new BlockSum(rows.ids.length, plan.sources.length);
          const steps = plan.sources.length * (plan.core + plan.coreList.length);
          const more = Math.min(most - count, Math.floor(steps / Math.max(1, stepsPerWorker)));
          for (let k = 0; k < more; k++) if (!spawn()) return;
          count = pool.length;
          // Two blocks queued per worker, so none waits for its next one while this thread is busy.
          for (let k = 0; k < 2; k++) for (const other of pool) postBlock(other);
        } else if (r.type === 'brandes') {
          sum?.add(r.part);
          blocksDone++;
          postBlock(w);
        } else if (r.type === 'communities') communities = r.communities;
        else if (r.type === 'eigenvector') {
          eigenvector = r.eigenvector;
          if (busy.delete(w)) for (let k = 0; k < 2; k++) postBlock(w);
        }
        report();
        finishIfDone();
      };
      w.onerror = (event) => {
        event.preventDefault?.();
        fail(new Error(event.message || 'Graph metrics worker failed'));
      };
      return true;
    };
    for (let i = 0; i < count; i++) if (!spawn()) return;
    detach = onAbort(signal, fail);
    report();
    const steps = compactGraphSteps(graph as GraphMetricsInput);
    const slice = () => {
      if (settled) return;
      try {
        const until = performance.now() + SLICE_MS;
        for (let r = steps.next(); ; r = steps.next()) {
          if (r.done) {
            compact = r.value;
            break;
          }
          if (performance.now() >= until) {
            setTimeout(slice, 0);
            return;
          }
        }
      } catch (e) {
        fail(e);
        return;
      }
      // With two workers or more, the second reads the communities and the
      // eigenvector (on a copy of the graph) while the first makes the rows
      // the searches wait for.
      if (pool.length > 1) {
        busy.add(pool[1]);
        const others: CentralityPartRequest = { type: 'prepare', graph: compact, only: 'others' };
        pool[1].postMessage(others);
      }
      const prepare: CentralityPartRequest = { type: 'prepare', graph: compact, only: pool.length > 1 ? 'rows' : undefined };
      // The edge arrays move to the first worker; only the ids are copied.
      pool[0].postMessage(prepare, [compact.src.buffer, compact.dst.buffer, compact.weight.buffer]);
    };
    slice();
  });
}

function runSingle(graph: GraphElements, start: () => Worker, signal?: AbortSignal): Promise<GraphMetricsAnswer> {
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = start();
    } catch (e) {
      reject(e instanceof Error ? e : new Error(String(e)));
      return;
    }
    let communities: GraphCommunity[] | null = null;
    let settled = false;
    let detach = () => {};
    const finish = (error: Error | null, answer?: GraphMetricsAnswer) => {
      if (settled) return;
      settled = true;
      detach();
      worker.terminate();
      if (error) reject(error);
      else resolve(answer!);
    };
    worker.onmessage = (event: MessageEvent<GraphMetricsResponse>) => {
      const r = event.data;
      if ('error' in r) finish(new Error(r.error));
      else if (r.type === 'communities') communities = r.communities;
      else if (r.type === 'centrality') finish(null, { communities: communities ?? [], metrics: r.metrics });
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      finish(new Error(event.message || 'Graph metrics worker failed'));
    };
    detach = onAbort(signal, finish);
    // Only the element data crosses; the graph view's own objects stay here.
    worker.postMessage({ type: 'both', graphData: { nodes: graph.nodes, edges: graph.edges } });
  });
}
