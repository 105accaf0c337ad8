import { describe, expect, it } from 'vitest';
import libraryIterate from 'graphology-layout-forceatlas2/iterate.js';
import iterate from './forceAtlas2Iterate.js';
import { createForceLayout, runForceLayout, type ForceLayoutMessage } from './forceLayout';
import { layoutOnWorker, packGraph, unpackGraph, type LayoutMessage, type LayoutRequest } from './layoutOnWorker';
import { FORCE_LAYOUT } from './graphLimits';
import { layoutCase } from './testing/layoutCase';

/** `hubs` numbers with `leaves` contacts each of their own, the hubs called in a ring. */
function stars(hubs: number, leaves: number) {
  const nodes: Array<{ id: string; x: number; y: number }> = [];
  const edges: Array<{ source: string; target: string }> = [];
  for (let h = 0; h < hubs; h++) {
    nodes.push({ id: `h${h}`, x: 0, y: 0 });
    for (let l = 0; l < leaves; l++) {
      nodes.push({ id: `h${h}l${l}`, x: 0, y: 0 });
      edges.push({ source: `h${h}`, target: `h${h}l${l}` });
      // Calls of two usage types between the same pair are one link of weight 2.
      if (l % 3 === 0) edges.push({ source: `h${h}l${l}`, target: `h${h}` });
    }
    if (hubs > 1) edges.push({ source: `h${h}`, target: `h${(h + 1) % hubs}` });
  }
  return { nodes, edges };
}

const settings = {
  linLogMode: false, outboundAttractionDistribution: false, adjustSizes: false, edgeWeightInfluence: 1, scalingRatio: 2,
  strongGravityMode: true, gravity: 0.05, slowDown: 5, barnesHutOptimize: true, barnesHutTheta: 1.2,
};

describe('ForceAtlas2 iteration with typed Barnes-Hut regions', () => {
  it.each([
    ['spread nodes', 1],
    // Nodes a hair apart make deep region trees, which grow the typed regions mid-iteration.
    ['nodes packed into a few tight clumps', 1e-4],
  ])('moves every node exactly as the library does: %s', (_, spread) => {
    const n = 1500, m = 2500;
    const nodes = new Float32Array(n * 10);
    const edges = new Float32Array(m * 3);
    let s = 7;
    const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    for (let i = 0; i < n; i++) {
      nodes[i * 10] = (i % 5) * 100 + rand() * spread;
      nodes[i * 10 + 1] = rand() * spread;
      nodes[i * 10 + 6] = 1;
      nodes[i * 10 + 7] = 1;
      nodes[i * 10 + 8] = 1;
    }
    for (let e = 0; e < m; e++) {
      edges[e * 3] = Math.floor(rand() * n) * 10;
      edges[e * 3 + 1] = Math.floor(rand() * n) * 10;
      edges[e * 3 + 2] = 1;
    }
    const ours = nodes.slice();
    const theirs = nodes.slice();
    for (let k = 0; k < 15; k++) {
      iterate(settings, ours, edges);
      libraryIterate(settings, theirs, edges);
    }
    expect(Array.from(ours)).toEqual(Array.from(theirs));
  });
});

describe('large-graph layout', () => {
  it('keeps each number\'s own contacts around it, the hubs well apart, from the same start every time', () => {
    const g = stars(6, 120);
    const layout = createForceLayout(g, { nodeSize: 32, timeBoundMs: 2000 });
    const seed = layout.positions();
    while (!layout.step(100));
    const { communities } = layout;
    const xy = layout.positions();
    const at = (id: string) => {
      const i = g.nodes.findIndex((n) => n.id === id);
      return { x: xy[2 * i], y: xy[2 * i + 1], i };
    };
    const hubs = [0, 1, 2, 3, 4, 5].map((h) => at(`h${h}`));
    for (const a of hubs) for (const b of hubs) if (a !== b) expect(Math.hypot(a.x - b.x, a.y - b.y)).toBeGreaterThan(4 * 32);
    // Every contact is nearer its own hub than any other hub, and shares its hub's community.
    for (let h = 0; h < 6; h++) {
      for (let l = 0; l < 120; l++) {
        const p = at(`h${h}l${l}`);
        const own = Math.hypot(p.x - hubs[h].x, p.y - hubs[h].y);
        for (let o = 0; o < 6; o++) if (o !== h) expect(own).toBeLessThan(Math.hypot(p.x - hubs[o].x, p.y - hubs[o].y));
        expect(communities[p.i]).toBe(communities[hubs[h].i]);
      }
    }
    expect(xy.every(Number.isFinite)).toBe(true);
    // The same graph starts from the same picture (the time bound may end two runs at different iterations).
    expect(Array.from(createForceLayout(g, { nodeSize: 32 }).positions())).toEqual(Array.from(seed));
  });

  it('lays a case out with its single-link contacts beside their own number, the subscribers apart, and settles before its bound', () => {
    const g = layoutCase(1500);
    const layout = createForceLayout({ nodes: g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 })), edges: g.edges }, { nodeSize: 32, timeBoundMs: 60_000 });
    while (!layout.step(200));
    expect(layout.converged).toBe(true);
    const xy = layout.positions();
    expect(xy.every(Number.isFinite)).toBe(true);
    const index = new Map(g.nodes.map((v, i) => [v.id, i]));
    const subscribers = g.nodes.flatMap((v, i) => (v.isAPartyNode ? [i] : []));
    const dist = (a: number, b: number) => Math.hypot(xy[2 * a] - xy[2 * b], xy[2 * a + 1] - xy[2 * b + 1]);
    for (const a of subscribers) for (const b of subscribers) if (a < b) expect(dist(a, b)).toBeGreaterThan(4 * 32);
    const links = new Map<number, number[]>();
    for (const e of g.edges) {
      const a = index.get(e.source)!, b = index.get(e.target)!;
      (links.get(a) ?? links.set(a, []).get(a)!).push(b);
      (links.get(b) ?? links.set(b, []).get(b)!).push(a);
    }
    let contacts = 0;
    for (const [i, to] of links) {
      if (to.length !== 1 || g.nodes[i].isAPartyNode) continue;
      contacts++;
      const own = dist(i, to[0]);
      for (const s of subscribers) if (s !== to[0]) expect(own).toBeLessThan(dist(i, s));
    }
    expect(contacts).toBeGreaterThan(500);
  });

  it('stops at its time bound while nodes still move', () => {
    const layout = createForceLayout(stars(10, 200), { timeBoundMs: 30 });
    let steps = 0;
    while (!layout.step(10)) steps++;
    expect(steps).toBeLessThan(1000);
    expect(layout.step(10)).toBe(true);
  });

  it('posts frames with every node in request order, then the settled positions', () => {
    const g = stars(2, 300);
    const messages: ForceLayoutMessage[] = [];
    // A bound far beyond the settling time: a process paused by a busy machine must not end the run in its first slice.
    runForceLayout(g, { timeBoundMs: 10_000, frameMs: 10 }, (m) => messages.push(m));
    const last = messages.pop()!;
    expect(messages.length).toBeGreaterThan(0);
    for (const m of messages) expect('frame' in m && m.frame.length).toBe(g.nodes.length * 2);
    expect('positions' in last && last.positions.map(([id]) => id)).toEqual(g.nodes.map((n) => n.id));
  });

  it('handles a graph without links and a single node', () => {
    for (const nodes of [[{ id: 'a', x: 0, y: 0 }], Array.from({ length: 600 }, (_, i) => ({ id: `n${i}`, x: 0, y: 0 }))]) {
      const layout = createForceLayout({ nodes, edges: [] }, { timeBoundMs: 200 });
      while (!layout.step(50));
      expect(layout.positions().every(Number.isFinite)).toBe(true);
    }
  });
});

describe('layout worker requests', () => {
  class FakeWorker {
    posted: LayoutRequest[] = [];
    onmessage: ((e: MessageEvent) => void) | null = null;
    onerror: ((e: ErrorEvent) => void) | null = null;
    terminated = false;
    postMessage(m: LayoutRequest) { this.posted.push(m); }
    terminate() { this.terminated = true; }
    answer(data: unknown) { this.onmessage?.({ data } as MessageEvent); }
  }
  const graph = (n: number): LayoutRequest => ({
    nodes: Array.from({ length: n }, (_, i) => ({ id: `n${i}`, x: i, y: 0 })),
    edges: [{ source: 'n0', target: 'n1' }],
    options: { name: 'cose', nodeRepulsion: 400_000 },
  });

  it('asks for ForceAtlas2 above the cose size, draws its frames and ignores frames after the answer', async () => {
    const w = new FakeWorker();
    const frames: Array<Map<string, { x: number; y: number }>> = [];
    const job = layoutOnWorker(graph(501), () => w as unknown as Worker, (p) => frames.push(p));
    expect(w.posted[0].options).toEqual({ name: FORCE_LAYOUT });
    const xy = new Float64Array(501 * 2).map((_, i) => i);
    w.answer({ frame: xy });
    expect(frames).toHaveLength(1);
    expect(frames[0].get('n1')).toEqual({ x: 2, y: 3 });
    w.answer({ positions: [['n0', 5, 6]] });
    await expect(job.done).resolves.toEqual(new Map([['n0', { x: 5, y: 6 }]]));
    w.answer({ frame: xy });
    expect(frames).toHaveLength(1);
    expect(w.terminated).toBe(true);
  });

  it('moves the graph to the worker packed, and reads settled positions back in its order', async () => {
    const request: LayoutRequest = {
      nodes: [{ id: 'a', x: 1, y: -2, size: 32 }, { id: 'b "q"\n', x: NaN, y: 0.5, size: 40 }, { id: 'c', x: 3, y: 4, size: 15 }],
      edges: [{ source: 'a', target: 'b "q"\n' }, { source: 'c', target: 'a' }, { source: 'c', target: 'c' }],
      options: { name: 'cose' },
    };
    const w = new FakeWorker();
    const job = layoutOnWorker(request, () => w as unknown as Worker);
    const sent = w.posted[0] as unknown as LayoutMessage;
    expect('packed' in sent && unpackGraph(sent.packed)).toEqual({ nodes: request.nodes, edges: request.edges });
    w.answer({ settled: new Float64Array([5, 6, 7, 8, 9, 10]) });
    await expect(job.done).resolves.toEqual(new Map([['a', { x: 5, y: 6 }], ['b "q"\n', { x: 7, y: 8 }], ['c', { x: 9, y: 10 }]]));
    // What packing could not tell the same way goes as it stands.
    const unsized = { ...request, nodes: request.nodes.map(({ id, x, y }) => ({ id, x, y })) };
    expect(unpackGraph(packGraph(unsized)!)).toEqual({ nodes: unsized.nodes, edges: unsized.edges });
    expect(packGraph({ ...request, nodes: [...unsized.nodes.slice(0, 1), ...request.nodes.slice(1)] })).toBeNull();
    expect(packGraph({ ...request, edges: [{ source: 'a', target: 'gone' }] })).toBeNull();
  });

  it('keeps cose for a small graph and other layouts at any size', () => {
    for (const request of [graph(500), { ...graph(5000), options: { name: 'circle' } }]) {
      const w = new FakeWorker();
      const job = layoutOnWorker(request, () => w as unknown as Worker);
      job.done.catch(() => {});
      job.cancel();
      expect(w.posted[0].options).toEqual(request.options);
    }
  });
});
