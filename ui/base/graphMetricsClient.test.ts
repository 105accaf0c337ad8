import { describe, expect, it } from 'vitest';
import {
  answerGraphMetricsRequest,
  computeCentrality,
  computeCentralityInBlocks,
  detectCommunities,
  type GraphMetricsInput,
  type GraphMetricsMemory,
} from './graphMetrics';
import { GraphMetricsCancelled, runGraphMetrics } from './graphMetricsClient';

/** Answers like the module worker (its own memory), one message at a time, and records whether it was ended and what it was sent. */
function fakeWorker(answer: typeof answerGraphMetricsRequest = answerGraphMetricsRequest) {
  const memory: GraphMetricsMemory = {};
  const w = {
    terminated: false,
    received: [] as unknown[],
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null as ((e: ErrorEvent) => void) | null,
    postMessage(data: unknown) {
      w.received.push(data);
      setTimeout(() => answer(structuredClone(data) as never, (r) => w.onmessage?.({ data: r } as MessageEvent), memory));
    },
    terminate() {
      w.terminated = true;
    },
  };
  return w;
}

const triangle = {
  nodes: ['a', 'b', 'c'].map((id) => ({ data: { id } })),
  edges: [['a', 'b'], ['b', 'c'], ['c', 'a']].map(([source, target]) => ({ data: { source, target } })),
};

describe('runGraphMetrics', () => {
  it('joins both replies into one answer and ends the worker', async () => {
    const w = fakeWorker();
    const answer = await runGraphMetrics(triangle, () => w as unknown as Worker);
    expect(answer.communities.flatMap((c) => c.nodes).sort()).toEqual(['a', 'b', 'c']);
    expect(Object.keys(answer.metrics.degree).sort()).toEqual(['a', 'b', 'c']);
    expect(w.terminated).toBe(true);
  });

  it('rejects with the worker error and with a worker that cannot start', async () => {
    const w = fakeWorker((_req, reply) => reply({ error: 'Invalid graph data' }));
    await expect(runGraphMetrics(triangle, () => w as unknown as Worker)).rejects.toThrow('Invalid graph data');
    expect(w.terminated).toBe(true);
    await expect(
      runGraphMetrics(triangle, () => {
        throw new Error('no workers here');
      }),
    ).rejects.toThrow('no workers here');
  });

  it.each([
    ['one worker', { workers: 1 }],
    ['shared among workers', { workers: 3, splitAbove: 0 }],
  ])('ends every worker when its request is cancelled (%s)', async (_name, options) => {
    const started: ReturnType<typeof fakeWorker>[] = [];
    // Workers that never answer: the request stays open until it is cancelled.
    const start = () => {
      const w = fakeWorker(() => {});
      started.push(w);
      return w as unknown as Worker;
    };
    const abort = new AbortController();
    const running = runGraphMetrics(triangle, start, { ...options, signal: abort.signal });
    expect(started.length).toBeGreaterThan(0);
    expect(started.some((w) => w.terminated)).toBe(false);
    abort.abort();
    await expect(running).rejects.toBeInstanceOf(GraphMetricsCancelled);
    expect(started.every((w) => w.terminated)).toBe(true);
    // Already cancelled: no worker starts.
    const before = started.length;
    await expect(runGraphMetrics(triangle, start, { ...options, signal: abort.signal })).rejects.toBeInstanceOf(GraphMetricsCancelled);
    expect(started.length).toBe(before);
  });
});

/** A call graph of hubs and sparse contacts, with a self-loop, a repeated edge and an edge to an unknown node. */
function callGraph(n: number, seed = 7): GraphMetricsInput {
  let x = seed;
  const rand = () => ((x = (x * 1103515245 + 12345) % 2147483648) / 2147483648);
  const nodes = Array.from({ length: n }, (_, i) => ({ data: { id: `n${i}` } }));
  const edges: GraphMetricsInput['edges'] = [];
  for (let i = 5; i < n; i++) {
    edges.push({ data: { source: `n${Math.floor(rand() * 5)}`, target: `n${i}`, callCount: 1 + Math.floor(rand() * 9) } });
    if (rand() < 0.6) edges.push({ data: { source: `n${i}`, target: `n${Math.floor(rand() * n)}`, callCount: 1 } });
  }
  edges.push({ data: { source: 'n3', target: 'n3', callCount: 2 } }, { data: { source: 'n9', target: 'n8' } }, { data: { source: 'n9', target: 'gone' } });
  return { nodes, edges };
}

describe('centralities shared among workers', () => {
  const g = callGraph(400);
  const shared = (workers: number, log?: Array<[number, number]>, started?: ReturnType<typeof fakeWorker>[]) =>
    runGraphMetrics(
      g,
      () => {
        const w = fakeWorker();
        started?.push(w);
        return w as unknown as Worker;
      },
      { workers, splitAbove: 0, stepsPerWorker: 0, onProgress: log ? (done, n) => log.push([done, n]) : undefined },
    );

  it('gives the same answer on one, three and eight workers, equal to the blocks summed on this thread', async () => {
    const log: Array<[number, number]> = [];
    const started: ReturnType<typeof fakeWorker>[] = [];
    const [lone, three, eight, reference] = [await shared(1), await shared(3, log, started), await shared(8), computeCentralityInBlocks(g)];
    expect(lone.metrics).toEqual(reference);
    const one = await runGraphMetrics(g, () => fakeWorker() as unknown as Worker, { workers: 1, splitAbove: Infinity });
    expect(three.metrics).toEqual(reference);
    expect(eight.metrics).toEqual(reference);
    expect(three.communities).toEqual(detectCommunities(g));
    expect(one.communities).toEqual(three.communities);
    // The single request computes the searches in one run; the block sums differ from it by rounding only.
    const single = computeCentrality(g);
    expect(one.metrics).toEqual(single);
    for (const key of ['betweenness', 'closeness', 'eigenvector', 'degree'] as const) {
      expect(Object.keys(three.metrics[key])).toEqual(Object.keys(single[key]));
      for (const id of Object.keys(single[key])) expect(three.metrics[key][id]).toBeCloseTo(single[key][id], 12);
    }
    expect(three.metrics.closeness).toEqual(single.closeness);
    expect(three.metrics.degree).toEqual(single.degree);
    expect(three.metrics.eigenvector).toEqual(single.eigenvector);
    // The first worker makes the rows, the second the communities and the eigenvector, and both search blocks after.
    const prepares = started.map((w) => w.received.filter((m) => (m as { type: string }).type === 'prepare').map((m) => (m as { only?: string }).only));
    expect(prepares).toEqual([['rows'], ['others'], []]);
    // The rows cross to each worker once, with its first block.
    for (const w of started) {
      const blocks = w.received.filter((m) => (m as { type: string }).type === 'brandes') as Array<{ rows?: unknown }>;
      expect(blocks.length).toBeGreaterThan(0);
      expect(blocks.map((b) => b.rows !== undefined)).toEqual(blocks.map((_, i) => i === 0));
    }
    // Progress climbs to the whole, two workers start it and three share it, and every worker is ended.
    expect(started).toHaveLength(3);
    expect(started.every((w) => w.terminated)).toBe(true);
    expect(log[0]).toEqual([0, 2]);
    expect(log.slice(1).every(([, n]) => n === 3)).toBe(true);
    expect(log.map(([d]) => d)).toEqual([...log.map(([d]) => d)].sort((a, b) => a - b));
    expect(log.at(-1)![0]).toBe(1);
  });

  it('starts workers beyond the first two only for searches enough to keep them busy', async () => {
    const count = async (stepsPerWorker?: number) => {
      const started: ReturnType<typeof fakeWorker>[] = [];
      const answer = await runGraphMetrics(g, () => {
        const w = fakeWorker();
        started.push(w);
        return w as unknown as Worker;
      }, { workers: 8, splitAbove: 0, stepsPerWorker });
      expect(answer.metrics).toEqual(computeCentralityInBlocks(g));
      return started.length;
    };
    // The 400-node graph has far less than a default worker's share of steps.
    expect(await count()).toBe(2);
    expect(await count(Number.MAX_SAFE_INTEGER)).toBe(2);
    expect(await count(0)).toBe(8);
    expect(await count(1e5)).toBeGreaterThan(2);
  });

  it('names each value by its own node when a node id repeats', async () => {
    // The repeated entry counts once, as on one worker; every later node keeps its own values.
    const repeated = { nodes: [g.nodes[0], g.nodes[1], g.nodes[0], ...g.nodes.slice(2)], edges: g.edges };
    const answer = await runGraphMetrics(repeated, () => fakeWorker() as unknown as Worker, { workers: 3, splitAbove: 0 });
    const single = computeCentrality(repeated);
    for (const key of ['betweenness', 'closeness', 'degree'] as const) {
      expect(Object.keys(answer.metrics[key])).toEqual(Object.keys(single[key]));
      for (const id of Object.keys(single[key])) expect(answer.metrics[key][id]).toBeCloseTo(single[key][id], 12);
    }
  });

  it('stays on one worker below the threshold, and one failing block ends every worker', async () => {
    const small: ReturnType<typeof fakeWorker>[] = [];
    await runGraphMetrics(triangle, () => {
      const w = fakeWorker();
      small.push(w);
      return w as unknown as Worker;
    }, { workers: 8 });
    expect(small).toHaveLength(1);

    const started: ReturnType<typeof fakeWorker>[] = [];
    let blocks = 0;
    const flaky: typeof answerGraphMetricsRequest = (req, reply, memory) =>
      (req as { type: string }).type === 'brandes' && ++blocks === 5 ? reply({ error: 'out of memory' }) : answerGraphMetricsRequest(req, reply, memory);
    await expect(
      runGraphMetrics(g, () => {
        const w = fakeWorker(flaky);
        started.push(w);
        return w as unknown as Worker;
      }, { workers: 4, splitAbove: 0, stepsPerWorker: 0 }),
    ).rejects.toThrow('out of memory');
    expect(started.length).toBe(4);
    expect(started.every((w) => w.terminated)).toBe(true);
  });

  it('answers shared-computation requests with bad parts with "Invalid graph data"', () => {
    const got: unknown[] = [];
    answerGraphMetricsRequest({ type: 'brandes', start: [0, 1], list: new Int32Array(0), from: 0, to: 1 }, (r) => got.push(r));
    const ends = (...v: number[]) => Int32Array.from(v);
    for (const graph of [
      undefined,
      { ids: ['a'], sources: ['a'], targets: [], weights: new Float64Array(1) },
      { ids: ['a', 'b'], src: ends(0), dst: ends(), weight: new Float64Array(1), edgeEntries: 1 },
      { ids: ['a', 'b'], src: ends(0), dst: ends(2), weight: new Float64Array(1), edgeEntries: 1 },
      { ids: ['a', 'b'], src: ends(0), dst: ends(1), weight: new Float64Array(1), edgeEntries: 0 },
      { ids: ['a', 7], src: ends(0), dst: ends(1), weight: new Float64Array(1), edgeEntries: 1 },
    ]) answerGraphMetricsRequest({ type: 'prepare', graph }, (r) => got.push(r));
    // Rows whose plan names a node that is not there.
    const rows = { start: ends(0, 1, 2), list: ends(1, 0), label: ends(0, 1), sources: ends(0, 5), times: new Float64Array(2),
      memberStart: ends(0, 1, 2), members: ends(0, 1), leaves: ends(0, 0) };
    answerGraphMetricsRequest({ type: 'brandes', rows, from: 0, to: 2 }, (r) => got.push(r));
    expect(got).toEqual(Array(8).fill({ error: 'Invalid graph data' }));
  });
});
