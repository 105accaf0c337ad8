// What the layout worker holds for a tower dump (run by bench/link-layout
// with LAYOUT_MEMORY=1, never by the test suite): the worker's own code
// given the graph as the point cloud sends it (node positions and links as
// arrays), with the heap, the array buffers, the force module's memory and
// the resident size at each frame and at the end, over what the process held
// before (a full collection first where Node is run with --expose-gc).
import { it } from 'vitest';
import type { LayoutMessage, LayoutReply } from '../layoutOnWorker';
import { towerDumpCase } from './layoutCase';

const MB = 1048576;
const gc = (globalThis as { gc?: () => void }).gc ?? (() => {});

it('accounts for the layout worker', async () => {
  const records = Number(process.env.LAYOUT_PICTURE_NODES ?? 194675);
  const g = towerDumpCase(records);
  const index = new Map(g.nodes.map((v, i) => [v.id, i]));
  const edges = new Uint32Array(2 * g.edges.length);
  g.edges.forEach((e, k) => {
    edges[2 * k] = index.get(e.source)!;
    edges[2 * k + 1] = index.get(e.target)!;
  });
  const n = g.nodes.length;
  const message: LayoutMessage = { options: { name: 'forceAtlas2', frameMs: 1000 }, packed: { ids: n, coords: new Float64Array(2 * n), sizes: null, edges } };
  let peakRss = 0, peakHeap = 0, peakBuffers = 0;
  let base = process.memoryUsage();
  const line = (what: string) => {
    const m = process.memoryUsage();
    peakRss = Math.max(peakRss, m.rss); peakHeap = Math.max(peakHeap, m.heapUsed); peakBuffers = Math.max(peakBuffers, m.arrayBuffers);
    console.log(`${what}: heap ${((m.heapUsed - base.heapUsed) / MB).toFixed(0)} MB, array buffers ${((m.arrayBuffers - base.arrayBuffers) / MB).toFixed(0)} MB, resident ${((m.rss - base.rss) / MB).toFixed(0)} MB`);
  };
  const started = Date.now();
  const done = new Promise<void>((resolve) => {
    (globalThis as { self?: unknown }).self = {
      onmessage: null,
      postMessage: (reply: LayoutReply) => {
        const at = `${((Date.now() - started) / 1000).toFixed(1)} s`;
        if ('frame' in reply) line(`frame at ${at}`);
        else {
          line(`settled at ${at}`);
          resolve();
        }
      },
    };
  });
  await import('../graphLayoutWorker');
  index.clear();
  gc();
  base = process.memoryUsage();
  (globalThis as unknown as { self: { onmessage: (e: { data: LayoutMessage }) => void } }).self.onmessage({ data: message });
  await done;
  gc();
  line('after a full collection');
  console.log(`${n} nodes, peaks over the graph sent: heap ${((peakHeap - base.heapUsed) / MB).toFixed(0)} MB, array buffers ${((peakBuffers - base.arrayBuffers) / MB).toFixed(0)} MB, resident ${((peakRss - base.rss) / MB).toFixed(0)} MB`);
});
