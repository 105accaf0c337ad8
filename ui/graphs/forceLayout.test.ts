import { describe, expect, it } from 'vitest';
import { coarsen, createForceLayout, runForceLayout, type ForceLayoutMessage } from './forceLayout';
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

/**
 * `groups` communities of `size` numbers, each number linked to `inside`
 * random numbers of its own community and, with chance `across`, to one of
 * another; the first number of each community is its hub, linked to a third
 * of its community.
 */
function planted(groups: number, size: number, inside: number, across: number, seed: number) {
  let s = seed;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const nodes = Array.from({ length: groups * size }, (_, i) => ({ id: `c${Math.floor(i / size)}n${i % size}`, x: 0, y: 0 }));
  const community = nodes.map((_, i) => Math.floor(i / size));
  const edges: Array<{ source: string; target: string }> = [];
  const link = (a: number, b: number) => { if (a !== b) edges.push({ source: nodes[a].id, target: nodes[b].id }); };
  for (let c = 0; c < groups; c++) {
    for (let k = 0; k < size; k++) {
      const a = c * size + k;
      for (let j = 0; j < inside; j++) link(a, c * size + Math.floor(rand() * size));
      if (rand() < across) link(a, ((c + 1 + Math.floor(rand() * (groups - 1))) % groups) * size + Math.floor(rand() * size));
      if (k > 0 && k % 3 === 0) link(c * size, a);
    }
  }
  return { nodes, edges, community, rand };
}

describe('readable pictures of generated graphs with known communities', () => {
  // The multilevel start (coarsened graphs) must give the same readable picture as the direct one.
  it.each([
    ['laid out directly', {}],
    ['from a multilevel start', { multilevelAbove: 300 }],
  ])('%s: communities apart, hubs apart, each number nearer its contacts than random numbers', (_, extra) => {
    const groups = 8, size = 150;
    const g = planted(groups, size, 3, 0.05, 99);
    const layout = createForceLayout(g, { nodeSize: 32, timeBoundMs: 60_000, ...extra });
    expect(layout.level > 0).toBe('multilevelAbove' in extra);
    while (!layout.step(200));
    const xy = layout.positions();
    expect(xy.every(Number.isFinite)).toBe(true);
    const dist = (a: number, b: number) => Math.hypot(xy[2 * a] - xy[2 * b], xy[2 * a + 1] - xy[2 * b + 1]);
    // Communities: each one's spread (mean distance of its members to its centre) is under half the distance to any other centre.
    const centres = Array.from({ length: groups }, (_, c) => {
      let x = 0, y = 0;
      for (let k = 0; k < size; k++) { x += xy[2 * (c * size + k)]; y += xy[2 * (c * size + k) + 1]; }
      return [x / size, y / size];
    });
    for (let c = 0; c < groups; c++) {
      let spread = 0;
      for (let k = 0; k < size; k++) spread += Math.hypot(xy[2 * (c * size + k)] - centres[c][0], xy[2 * (c * size + k) + 1] - centres[c][1]);
      spread /= size;
      for (let o = 0; o < groups; o++) if (o !== c) expect(spread).toBeLessThan(Math.hypot(centres[c][0] - centres[o][0], centres[c][1] - centres[o][1]) / 2);
    }
    // Hubs: well apart from each other.
    for (let a = 0; a < groups; a++) for (let b = a + 1; b < groups; b++) expect(dist(a * size, b * size)).toBeGreaterThan(4 * 32);
    // Contacts: a number's mean distance to the numbers it is linked to is under its mean distance to random numbers, for nearly every number.
    const links = new Map<number, number[]>();
    const at = new Map(g.nodes.map((v, i) => [v.id, i]));
    for (const e of g.edges) {
      const a = at.get(e.source)!, b = at.get(e.target)!;
      (links.get(a) ?? links.set(a, []).get(a)!).push(b);
      (links.get(b) ?? links.set(b, []).get(b)!).push(a);
    }
    let nearer = 0;
    for (const [i, to] of links) {
      const own = to.reduce((sum, j) => sum + dist(i, j), 0) / to.length;
      let random = 0;
      for (let k = 0; k < 20; k++) random += dist(i, Math.floor(g.rand() * g.nodes.length));
      if (own < random / 20) nearer++;
    }
    expect(nearer / links.size).toBeGreaterThan(0.95);
    // The seed's communities are the planted ones, nearly all.
    const found = layout.communities;
    let agree = 0;
    for (let c = 0; c < groups; c++) {
      const counts = new Map<number, number>();
      for (let k = 0; k < size; k++) counts.set(found[c * size + k], (counts.get(found[c * size + k]) ?? 0) + 1);
      agree += Math.max(...counts.values());
    }
    expect(agree / g.nodes.length).toBeGreaterThan(0.9);
  });

  it('coarsens a graph keeping its mass and links: a star becomes one node, pairs join along their heaviest link', () => {
    // 0 is a star's hub with leaves 1-4; 5-6-7-8 a path whose middle link is the heaviest; 9 alone.
    const source = Int32Array.of(0, 0, 0, 0, 5, 6, 7, 0);
    const target = Int32Array.of(1, 2, 3, 4, 6, 7, 8, 5);
    const weight = Float64Array.of(1, 1, 1, 1, 1, 5, 1, 1);
    const mass = new Float64Array(10).fill(1);
    for (let e = 0; e < source.length; e++) { mass[source[e]] += weight[e]; mass[target[e]] += weight[e]; }
    const { parent, coarse } = coarsen({ x: new Float64Array(10), y: new Float64Array(10), mass, source, target, weight });
    expect(new Set([0, 1, 2, 3, 4].map((i) => parent[i])).size).toBe(1);
    expect(parent[6]).toBe(parent[7]);
    expect(parent[5]).not.toBe(parent[6]);
    expect(new Set(parent).size).toBe(coarse.mass.length);
    expect(coarse.mass.reduce((a, b) => a + b, 0)).toBe(mass.reduce((a, b) => a + b, 0));
    // Links inside a group vanish; the rest keep their summed weight.
    const kept = coarse.weight.reduce((a, b) => a + b, 0);
    let crossing = 0;
    for (let e = 0; e < source.length; e++) if (parent[source[e]] !== parent[target[e]]) crossing += weight[e];
    expect(kept).toBe(crossing);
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

  // Settled, and from its first picture on: the forces only refine the seed, and a layout stopped by its
  // time bound early (a large case on a busy machine) still shows a readable picture.
  it.each([
    ['settled before its bound', 1500, true],
    ['from its seed', 5000, false],
  ])('lays a case out with its single-link contacts beside their own number, the subscribers apart: %s', (_, size, settle) => {
    const g = layoutCase(size);
    const layout = createForceLayout({ nodes: g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 })), edges: g.edges }, { nodeSize: 32, timeBoundMs: 60_000 });
    if (settle) {
      while (!layout.step(200));
      expect(layout.converged).toBe(true);
    }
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

describe('a graph given by node positions', () => {
  /** A generated case with single-link contacts, by ids and by positions: one link both ways and one to itself among them, and (by positions only) one past the last node. */
  const both = () => {
    const g = layoutCase(1200);
    const nodes = g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 }));
    const edges = [...g.edges, { source: nodes[3].id, target: nodes[0].id }, { source: nodes[5].id, target: nodes[5].id }];
    const index = new Map(nodes.map((v, i) => [v.id, i]));
    const ends = Uint32Array.from([...edges.flatMap((e) => [index.get(e.source)!, index.get(e.target)!]), 0, nodes.length]);
    return { byIds: { nodes, edges }, byPositions: { count: nodes.length, ends } };
  };
  const settledByIds = (input: ReturnType<typeof both>['byIds'], extra: object) => {
    const layout = createForceLayout(input, { timeBoundMs: 600_000, ...extra });
    while (!layout.step(1e9));
    return { xy: layout.positions(), iterations: layout.iterations };
  };

  it.each([
    ['laid out directly', {}],
    ['from a multilevel start', { multilevelAbove: 300 }],
  ])('%s: the same positions as by ids, the settled ones posted as one array moved', (_, extra) => {
    const { byIds, byPositions } = both();
    const want = settledByIds(byIds, extra);
    const posted: Array<[ForceLayoutMessage, Transferable[] | undefined]> = [];
    // One step to the end, so the run does not hang on the clock.
    runForceLayout(byPositions, { timeBoundMs: 600_000, frameMs: 1e9, ...extra }, (m, transfer) => posted.push([m, transfer]));
    expect(posted).toHaveLength(1);
    const [last, transfer] = posted[0];
    expect('settled' in last && Array.from(last.settled)).toEqual(Array.from(want.xy));
    expect('settled' in last && [last.iterations, transfer?.[0] === last.settled.buffer]).toEqual([want.iterations, true]);
  });

  it('is laid out by the worker from its arrays, the settled positions posted back in its order', async () => {
    const { byIds, byPositions } = both();
    const want = settledByIds(byIds, {});
    const scope = globalThis as { self?: unknown };
    const had = scope.self;
    const replies: unknown[] = [];
    const fake = { onmessage: null as ((e: { data: LayoutMessage }) => Promise<void>) | null, postMessage: (m: unknown) => replies.push(m) };
    scope.self = fake;
    try {
      await import('./graphLayoutWorker');
      const coords = new Float64Array(2 * byPositions.count);
      await fake.onmessage!({ data: { options: { name: FORCE_LAYOUT, timeBoundMs: 600_000, frameMs: 1e9 }, packed: { ids: byPositions.count, coords, sizes: null, edges: byPositions.ends } } });
    } finally {
      scope.self = had;
    }
    expect(replies).toHaveLength(1);
    expect(Array.from((replies[0] as { settled: Float64Array }).settled)).toEqual(Array.from(want.xy));
  });
});
