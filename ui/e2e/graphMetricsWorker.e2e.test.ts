// The graph-metrics module worker as Vite bundles it, run in Chromium: a page
// built around the client posts requests and reads the replies.
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { buildScriptPage } from './scriptPage';

const ui = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
let session: BrowserSession;
let work: string;

beforeAll(async () => {
  const page = await buildScriptPage('kestrium-metrics-e2e-',
    `import { createGraphMetricsWorker, runGraphMetrics } from ${JSON.stringify(join(ui, 'base', 'graphMetricsClient.ts'))};
     (window as any).shared = (graph: any, workers: number) => {
       const progress: number[] = [];
       return runGraphMetrics(graph, undefined, { workers, splitAbove: 0, stepsPerWorker: 0, onProgress: (d) => progress.push(d) })
         .then((answer) => ({ answer, progress }));
     };
     (window as any).ask = (request: unknown, replies: number) => new Promise((done) => {
       const worker = createGraphMetricsWorker();
       const got: unknown[] = [];
       worker.onmessage = (e) => { got.push(e.data); if (got.length === replies) { worker.terminate(); done(got); } };
       worker.postMessage(request);
     });`,
  );
  work = page.work;
  session = await startBrowser({ distDir: page.dist });
});

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const path = {
  nodes: ['a', 'b', 'c'].map((id) => ({ data: { id } })),
  edges: [{ data: { source: 'a', target: 'b', callCount: 1 } }, { data: { source: 'b', target: 'c', callCount: 1 } }],
};

describe('graph-metrics worker in Chromium', () => {
  it('answers "both" with communities, then centralities of the path a-b-c', async () => {
    const replies = (await session.page.evaluate((g) => (window as any).ask({ type: 'both', graphData: g }, 2), path)) as any[];
    expect(replies[0].type).toBe('communities');
    expect(replies[1]).toMatchObject({ type: 'centrality', metrics: { betweenness: { a: 0, b: 1, c: 0 } } });
  });

  it('shares a larger graph among module workers with the same answer on one worker and on four, the searches in WebAssembly', async () => {
    const modules: string[] = [];
    session.context.on('requestfinished', (r) => {
      if (/graph_metrics[^/]*\.wasm$/.test(r.url())) void r.response().then((res) => modules.push(String(res?.status())));
    });
    const nodes = Array.from({ length: 300 }, (_, i) => ({ data: { id: `n${i}` } }));
    const edges = nodes.slice(4).flatMap((_, k) => {
      const i = k + 4;
      return [{ data: { source: `n${i % 4}`, target: `n${i}`, callCount: 1 + (i % 5) } }, { data: { source: `n${i}`, target: `n${(i * 7) % 300}`, callCount: 1 } }];
    });
    const [one, four] = (await session.page.evaluate(
      async (g) => [await (window as any).shared(g, 1), await (window as any).shared(g, 4)],
      { nodes, edges },
    )) as any[];
    expect(four.answer).toEqual(one.answer);
    expect(Object.keys(four.answer.metrics.betweenness)).toHaveLength(300);
    expect(four.answer.communities.reduce((t: number, c: any) => t + c.size, 0)).toBe(300);
    expect(four.progress.at(-1)).toBe(1);
    // Every worker fetched the searches' module and got it.
    await expect.poll(() => modules.length).toBeGreaterThanOrEqual(5);
    expect(new Set(modules)).toEqual(new Set(['200']));
    expect(session.pageErrors).toEqual([]);
  });

  it('answers a request without edges with "Invalid graph data"', async () => {
    const replies = await session.page.evaluate(() => (window as any).ask({ type: 'centrality', graphData: { nodes: [] } }, 1));
    expect(replies).toEqual([{ error: 'Invalid graph data' }]);
    expect(session.pageErrors).toEqual([]);
  });
});
