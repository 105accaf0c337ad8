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
