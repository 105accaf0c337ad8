import { beforeAll, describe, expect, it } from 'vitest';
import { seededRandom } from './seededRandom';
import {
  answerGraphMetricsRequest,
  brandesPart,
  computeCentrality,
  sourceBlocks,
  computeCentralityInBlocks,
  searchPlanOf,
  centralityGraphOf,
  detectCommunities,
  type GraphMetricsInput,
  type GraphMetricsResponse,
} from './graphMetrics';
import { loadBrandesKernel, type BrandesKernel } from './graphMetricsWasm';

// The WebAssembly searches (scripts/gen-graph-metrics, run by scripts/build).
let kernel: BrandesKernel | null = null;
beforeAll(async () => {
  kernel = await loadBrandesKernel();
  expect(kernel, 'ui/base/generated/graph_metrics.wasm: run scripts/gen-graph-metrics').not.toBeNull();
});

function graph(ids: string[], edges: Array<[string, string, number?]>): GraphMetricsInput {
  return {
    nodes: ids.map((id) => ({ data: { id } })),
    edges: edges.map(([source, target, callCount]) => ({ data: { source, target, callCount } })),
  };
}

describe('community detection', () => {
  it('keeps the triangle moving for all passes: {a, c} in community 2, then {b}', () => {
    const out = detectCommunities(graph(['a', 'b', 'c'], [['a', 'b', 1], ['b', 'c', 1], ['a', 'c', 1]]));
    expect(out).toEqual([
      { id: 2, nodes: ['c', 'a'], size: 2, color: '#4ECDC4' },
      { id: 1, nodes: ['b'], size: 1, color: '#FF6B6B' },
    ]);
  });

  it('splits two heavy pairs joined by a light bridge', () => {
    const out = detectCommunities(graph(['a', 'b', 'c', 'd'], [['a', 'b', 5], ['c', 'd', 5], ['b', 'c', 1]]));
    expect(out.map((c) => c.nodes)).toEqual([['b', 'a'], ['c', 'd']]);
    expect(out.map((c) => [c.id, c.color])).toEqual([[1, '#FF6B6B'], [2, '#4ECDC4']]);
  });

  it('gives every node its own community without edges, and cycles colours after ten', () => {
    const ids = Array.from({ length: 12 }, (_, i) => `n${i}`);
    const out = detectCommunities(graph(ids, []));
    expect(out.map((c) => c.id)).toEqual(ids.map((_, i) => i));
    expect(out[10].color).toBe('#FF6B6B');
    expect(out[11].color).toBe('#4ECDC4');
  });
});

describe('centrality', () => {
  it('path a-b-c: betweenness {a:0, b:1, c:0}, closeness and degree', () => {
    const m = computeCentrality(graph(['a', 'b', 'c'], [['a', 'b'], ['b', 'c']]));
    expect(m.betweenness).toEqual({ a: 0, b: 1, c: 0 });
    expect(m.closeness).toEqual({ a: 2 / 3, b: 1, c: 2 / 3 });
    expect(m.degree).toEqual({ a: 0.5, b: 1, c: 0.5 });
    expect(m.eigenvector.b).toBe(1);
  });

  it('splits a pair dependency between two middle nodes', () => {
    // s - x - t and s - y - t: each middle node carries half of the s-t pair, both ways.
    const m = computeCentrality(graph(['s', 'x', 'y', 't'], [['s', 'x'], ['s', 'y'], ['x', 't'], ['y', 't']]));
    expect(m.betweenness.x).toBeCloseTo(1 / 6);
    expect(m.betweenness.y).toBeCloseTo(1 / 6);
    expect(m.betweenness.s).toBeCloseTo(1 / 6);
  });

  it('a graph without edges gives zeros everywhere', () => {
    const m = computeCentrality(graph(['a', 'b'], []));
    expect(m).toEqual({
      betweenness: { a: 0, b: 0 },
      closeness: { a: 0, b: 0 },
      eigenvector: { a: 0, b: 0 },
      degree: { a: 0, b: 0 },
    });
  });

  it('counts a self-loop twice in the degree', () => {
    const m = computeCentrality(graph(['a', 'b'], [['a', 'a'], ['a', 'b']]));
    expect(m.degree).toEqual({ a: 1, b: 1 / 3 });
  });
});

/** Betweenness and closeness as the method states them: a breadth-first search and Brandes' accumulation from every node. */
function plainCentrality(ids: string[], edges: Array<[string, string]>) {
  const n = ids.length;
  const at = new Map(ids.map((id, i) => [id, i]));
  const near = Array.from({ length: n }, () => new Set<number>());
  for (const [a, b] of edges) { near[at.get(a)!].add(at.get(b)!); near[at.get(b)!].add(at.get(a)!); }
  const betweenness = new Array<number>(n).fill(0), closeness = new Array<number>(n).fill(0);
  for (let s = 0; s < n; s++) {
    const dist = new Array<number>(n).fill(-1), paths = new Array<number>(n).fill(0), dep = new Array<number>(n).fill(0);
    dist[s] = 0; paths[s] = 1;
    const order = [s];
    for (let h = 0; h < order.length; h++) {
      const v = order[h];
      for (const w of near[v]) {
        if (dist[w] < 0) { dist[w] = dist[v] + 1; order.push(w); }
        if (dist[w] === dist[v] + 1) paths[w] += paths[v];
      }
    }
    const reached = order.length - 1;
    const sum = order.reduce((t, v) => t + dist[v], 0);
    closeness[s] = reached > 0 && sum > 0 ? reached / sum : 0;
    for (let k = order.length - 1; k >= 1; k--) {
      const w = order[k];
      for (const v of near[w]) if (dist[v] === dist[w] - 1) dep[v] += (paths[v] / paths[w]) * (1 + dep[w]);
      betweenness[w] += dep[w];
    }
  }
  const norm = (n - 1) * (n - 2);
  return { betweenness: betweenness.map((b) => (norm > 0 ? b / norm : b)), closeness };
}

describe('centrality of generated call graphs', () => {
  // Hubs with many single-link contacts, shared contacts, pairs linked only to each other, self-loops,
  // isolated numbers and several components: the searches skip the single-link numbers, the answers may not change.
  it.each([1, 2, 3, 4, 5, 6])('equals the search from every node (seed %i)', (seed) => {
    let s = seed * 7919;
    const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const n = 60 + Math.floor(rand() * 140);
    const ids = Array.from({ length: n }, (_, i) => `n${i}`);
    const hubs = 2 + Math.floor(rand() * 6);
    const edges: Array<[string, string]> = [];
    for (let i = hubs; i < n; i++) {
      const r = rand();
      if (r < 0.6) edges.push([ids[Math.floor(rand() * hubs)], ids[i]]);
      else if (r < 0.8) edges.push([ids[i], ids[hubs + Math.floor(rand() * (n - hubs))]]);
      else if (r < 0.85) edges.push([ids[i], ids[i]]);
      else if (r < 0.9 && i + 1 < n) edges.push([ids[i], ids[i + 1]]);
    }
    for (let h = 0; h + 1 < hubs; h++) if (rand() < 0.7) edges.push([ids[h], ids[h + 1]]);
    const ours = computeCentrality(graph(ids, edges));
    const plain = plainCentrality(ids, edges);
    ids.forEach((id, i) => {
      expect(ours.betweenness[id]).toBeCloseTo(plain.betweenness[i], 10);
      expect(ours.closeness[id]).toBeCloseTo(plain.closeness[i], 12);
    });
  });
});

/** A generator with no pattern between successive draws. */
const generator = seededRandom;

type Edges = Array<[string, string]>;
const names = (n: number) => Array.from({ length: n }, (_, i) => `n${i}`);

/** Graphs as the call graph has them: each a maker of ids and edge entries from a seed. */
const shapes: Array<[string, (seed: number) => { ids: string[]; edges: Edges }]> = [
  ['case-shaped: subscribers, contacts of one or two of them, duplicate entries, a few self-links', (seed) => {
    const rand = generator(seed);
    const n = 80 + Math.floor(rand() * 200);
    const subs = 3 + Math.floor(rand() * 6);
    const ids = names(n);
    const edges: Edges = [];
    for (let i = subs; i < n; i++) {
      const home = Math.floor(rand() * subs);
      edges.push([ids[home], ids[i]]);
      const r = rand();
      if (r < 0.4) edges.push([ids[(home + 1) % subs], ids[i]]);
      else if (r < 0.5) edges.push([ids[i], ids[Math.floor(rand() * subs)]]);
      if (rand() < 0.1) edges.push([ids[i], ids[home]]);
      if (rand() < 0.03) edges.push([ids[i], ids[i]]);
    }
    for (let h = 0; h < subs; h++) if (rand() < 0.6) edges.push([ids[h], ids[(h + 2) % subs]]);
    return { ids, edges };
  }],
  ['random contacts', (seed) => {
    const rand = generator(seed);
    const n = 50 + Math.floor(rand() * 150);
    const ids = names(n);
    const edges: Edges = [];
    for (let k = 0; k < n * 1.5; k++) edges.push([ids[Math.floor(rand() * n)], ids[Math.floor(rand() * n)]]);
    return { ids, edges };
  }],
  ['disconnected parts: a star, a path, twins on a square, isolated numbers', (seed) => {
    const rand = generator(seed);
    const ids = names(40 + Math.floor(rand() * 10));
    const edges: Edges = [];
    for (let i = 1; i < 10; i++) edges.push([ids[0], ids[i]]);
    for (let i = 10; i < 20; i++) edges.push([ids[i], ids[i + 1]]);
    edges.push([ids[21], ids[22]], [ids[22], ids[23]], [ids[23], ids[24]], [ids[24], ids[21]]);
    // Several numbers that all call the same three.
    for (let i = 25; i < 32; i++) for (const t of [33, 34, 35]) edges.push([ids[i], ids[t]]);
    return { ids, edges };
  }],
  ['complete bipartite: both sides numbers with the same neighbours', (seed) => {
    const a = 2 + (seed % 4), b = 3 + (seed % 5);
    const ids = names(a + b);
    const edges: Edges = [];
    for (let i = 0; i < a; i++) for (let j = a; j < a + b; j++) edges.push([ids[i], ids[j]]);
    return { ids, edges };
  }],
  ['numbers with the same two neighbours, some of them with single-link numbers too', (seed) => {
    const rand = generator(seed);
    const k = 2 + Math.floor(rand() * 5);
    const ids = names(2 + k + 3 * k + 2);
    const edges: Edges = [];
    let next = 2 + k;
    for (let i = 2; i < 2 + k; i++) {
      edges.push([ids[0], ids[i]], [ids[i], ids[1]]);
      const leaves = Math.floor(rand() * 4);
      for (let l = 0; l < leaves; l++) edges.push([ids[i], ids[next++]]);
    }
    edges.push([ids[0], ids[next]], [ids[next], ids[next + 1]]);
    return { ids, edges };
  }],
  ['pendant trees: chains and stars hanging off a cycle, a tree alone', (seed) => {
    const rand = generator(seed);
    const ring = 3 + Math.floor(rand() * 5);
    const ids = names(ring + 40 + Math.floor(rand() * 30));
    const edges: Edges = [];
    for (let i = 0; i < ring; i++) edges.push([ids[i], ids[(i + 1) % ring]]);
    // Each later number hangs off one before it: on the ring, or on a number already hanging.
    for (let i = ring; i < ids.length - 8; i++) edges.push([ids[Math.floor(rand() * i)], ids[i]]);
    for (let i = ids.length - 7; i < ids.length; i++) edges.push([ids[ids.length - 8], ids[i]]);
    return { ids, edges };
  }],
  ['repeated entries and self-links on a few numbers', (seed) => {
    const rand = generator(seed);
    const ids = names(6 + Math.floor(rand() * 6));
    const edges: Edges = [];
    for (let k = 0; k < ids.length * 4; k++) {
      const a = ids[Math.floor(rand() * ids.length)];
      edges.push([a, rand() < 0.2 ? a : ids[Math.floor(rand() * ids.length)]]);
    }
    return { ids, edges };
  }],
  ['a single number, alone or linked to itself', (seed) => ({ ids: ['n0'], edges: seed % 2 ? [['n0', 'n0']] : [] })],
  ['two numbers', (seed) => ({ ids: ['n0', 'n1'], edges: seed % 2 ? [['n0', 'n1'], ['n1', 'n0']] : [['n0', 'n1']] })],
];

describe('centrality of generated graphs against the search from every node', () => {
  const close = (ours: number, plain: number) => expect(Math.abs(ours - plain)).toBeLessThanOrEqual(1e-12 * Math.max(1, Math.abs(plain)));
  describe.each(shapes)('%s', (_name, make) => {
    it.each([1, 2, 3, 4])('seed %i: in one run and in blocks', (seed) => {
      const { ids, edges } = make(seed);
      const g = graph(ids, edges);
      const plain = plainCentrality(ids, edges);
      for (const ours of [computeCentrality(g), computeCentralityInBlocks(g, 7), computeCentrality(g, kernel), computeCentralityInBlocks(g, 7, kernel)]) {
        ids.forEach((id, i) => {
          close(ours.betweenness[id], plain.betweenness[i]);
          close(ours.closeness[id], plain.closeness[i]);
        });
      }
    });
  });

  it('searches once for numbers with the same neighbours, never for single-link or isolated ones', () => {
    // Hubs a and b; c, d, e call both; f calls a alone; g is alone; h calls itself and both hubs.
    const g = centralityGraphOf(graph(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'], [
      ['a', 'c'], ['b', 'c'], ['a', 'd'], ['b', 'd'], ['e', 'a'], ['e', 'b'], ['a', 'f'], ['h', 'h'], ['h', 'a'], ['h', 'b'],
    ]));
    const plan = searchPlanOf(g.start, g.list);
    const of = (k: number) => Array.from(plan.members.subarray(plan.memberStart[k], plan.memberStart[k + 1]), (v) => plan.label[v]);
    expect(Array.from(plan.sources, (v) => plan.label[v])).toEqual([0, 1, 2, 7]);
    expect(Array.from(plan.sources, (_, k) => of(k))).toEqual([[0], [1], [2, 3, 4], [7]]);
    // a stands for itself and f; c for c, d and e.
    expect(Array.from(plan.times)).toEqual([2, 1, 3, 1]);
  });
});

describe('the WebAssembly searches', () => {
  const bits = (a: Float64Array) => Array.from(new Uint32Array(a.buffer, a.byteOffset, a.length * 2));
  /** Every block of `blocks` searched both ways: the same doubles, bit for bit. */
  const expectSameBits = (g: GraphMetricsInput, blocks: number) => {
    const rows = centralityGraphOf(g);
    const plan = searchPlanOf(rows.start, rows.list);
    for (const [from, to] of sourceBlocks(plan.sources.length, blocks)) {
      const ours = kernel!.part(plan, from, to)!;
      const plain = brandesPart(plan, from, to);
      expect(bits(ours.betweenness)).toEqual(bits(plain.betweenness));
      expect(bits(ours.closeness)).toEqual(bits(plain.closeness));
    }
  };

  describe.each(shapes)('%s', (_name, make) => {
    it.each([1, 2, 3, 4])('seed %i: the TypeScript searches to the bit, whole and in blocks', (seed) => {
      const { ids, edges } = make(seed);
      // Numbers listed twice, and edges naming numbers not listed, as the graph view may send them.
      const g = graph([...ids, ...ids.filter((_, i) => i % 5 === 0)], [...edges, [ids[0], 'unlisted']]);
      expectSameBits(g, 1);
      expectSameBits(g, 7);
    });
  });

  // Thousands of nodes, so the sums are long enough for any difference of rounding to show.
  it.each([
    ['case-shaped', 0],
    ['random contacts', 1],
  ] as const)('%s graphs of a few thousand numbers: the same bits', (_name, at) => {
    const make = shapes[at][1];
    const rand = generator(77 + at);
    const base = make(9);
    const ids = names(3000);
    const edges: Edges = [...base.edges];
    for (let i = base.ids.length; i < ids.length; i++) {
      edges.push([ids[Math.floor(rand() * i)], ids[i]]);
      if (rand() < 0.6) edges.push([ids[i], ids[Math.floor(rand() * ids.length)]]);
    }
    expectSameBits(graph(ids, edges), 5);
  });

  it('a plan placed once serves the blocks of another plan after it, and a worker without the module searches itself', () => {
    const first = make(shapes[1][1](5));
    const second = make(shapes[0][1](6));
    for (const plan of [first, second, first]) {
      expect(bits(kernel!.part(plan, 0, plan.sources.length)!.betweenness)).toEqual(bits(brandesPart(plan, 0, plan.sources.length).betweenness));
    }
    const refusing: BrandesKernel = { part: () => null };
    expect(bits(brandesPart(second, 1, 3, refusing).closeness)).toEqual(bits(brandesPart(second, 1, 3).closeness));
    function make({ ids, edges }: { ids: string[]; edges: Edges }) {
      const rows = centralityGraphOf(graph(ids, edges));
      return searchPlanOf(rows.start, rows.list);
    }
  });

  it('loads as nothing from bytes that are not the module', async () => {
    expect(await loadBrandesKernel(new Uint8Array([0, 97, 115, 109, 9, 9, 9, 9]))).toBeNull();
    expect(await loadBrandesKernel(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))).toBeNull();
  });
});

/** Greedy local moves as the method states them: maps for the adjacency, arrays of members. */
function plainCommunities(ids: string[], edges: Array<[string, string, number]>) {
  const at = new Map(ids.map((id, i) => [id, i]));
  const adj = ids.map(() => new Map<number, number>());
  for (const [a, b, w] of edges) {
    const s = at.get(a)!, t = at.get(b)!;
    adj[s].set(t, (adj[s].get(t) ?? 0) + w);
    adj[t].set(s, (adj[t].get(s) ?? 0) + w);
  }
  const k = adj.map((m) => [...m.values()].reduce((x, y) => x + y, 0));
  const community = ids.map((_, i) => i);
  const members = ids.map((_, i) => [i]);
  for (let pass = 0; pass < 10; pass++) {
    let moved = false;
    for (let a = 0; a < ids.length; a++) {
      const to = new Map<number, number>();
      for (const [v, w] of adj[a]) if (community[v] !== community[a]) to.set(community[v], (to.get(community[v]) ?? 0) + w);
      let best = -1, bestGain = -Infinity;
      for (const [c, w] of to) {
        const gain = w - (k[a] * k[a]) / (2 * edges.length);
        if (gain > bestGain) { bestGain = gain; best = c; }
      }
      if (best >= 0 && bestGain > 0) {
        members[community[a]].splice(members[community[a]].indexOf(a), 1);
        members[best].push(a);
        community[a] = best;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return members
    .map((m, c) => ({ c, m }))
    .filter(({ m }) => m.length > 0)
    .map(({ c, m }) => [c, ...m.filter((v) => v !== c)].filter((v) => m.includes(v)).map((v) => ids[v]));
}

describe('communities of generated graphs against the plain method', () => {
  describe.each(shapes)('%s', (_name, make) => {
    it.each([1, 2, 3])('seed %i', (seed) => {
      const { ids, edges } = make(seed);
      const rand = generator(seed + 100);
      const weighted = edges.map(([a, b]) => [a, b, 1 + Math.floor(rand() * 9)] as [string, string, number]);
      const ours = detectCommunities(graph(ids, weighted));
      const plain = plainCommunities(ids, weighted);
      expect(ours.map((c) => c.nodes).sort()).toEqual(plain.sort());
      expect(ours.map((c) => c.size)).toEqual([...ours.map((c) => c.size)].sort((x, y) => y - x));
    });
  });
});

describe('worker requests', () => {
  const ask = (req: unknown) => {
    const replies: GraphMetricsResponse[] = [];
    answerGraphMetricsRequest(req, (r) => replies.push(r));
    return replies;
  };

  it.each([
    [undefined],
    [{ type: 'both' }],
    [{ type: 'both', graphData: { nodes: [] } }],
    [{ type: 'centrality', graphData: { edges: [] } }],
  ])('answers "Invalid graph data" for %j', (req) => {
    expect(ask(req)).toEqual([{ error: 'Invalid graph data' }]);
  });

  it('answers "both" with communities first, then centrality', () => {
    const replies = ask({ type: 'both', graphData: graph(['a', 'b'], [['a', 'b']]) });
    expect(replies.map((r) => ('type' in r ? r.type : 'error'))).toEqual(['communities', 'centrality']);
  });

  it('answers a failure with its message', () => {
    const node = {
      get data(): { id: string } {
        throw new Error('node without data');
      },
    };
    expect(ask({ type: 'centrality', graphData: { nodes: [node], edges: [] } })).toEqual([{ error: 'node without data' }]);
    const silent = {
      get data(): { id: string } {
        throw 'x';
      },
    };
    expect(ask({ type: 'centrality', graphData: { nodes: [silent], edges: [] } })).toEqual([{ error: 'Unknown computation error' }]);
  });
});
