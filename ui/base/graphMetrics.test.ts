import { describe, expect, it } from 'vitest';
import {
  answerGraphMetricsRequest,
  computeCentrality,
  detectCommunities,
  type GraphMetricsInput,
  type GraphMetricsResponse,
} from './graphMetrics';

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
