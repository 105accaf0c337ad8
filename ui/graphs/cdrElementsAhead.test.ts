// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { CdrGraphData, CdrGraphViewState } from '../cdr';
import { buildCdrElements, firstElementOptions } from './cdrGraphElements';
import { elementsAhead, makeElementsAhead, readLinkMode, saveLinkMode } from './cdrElementsAhead';
import { layoutCase } from './testing/layoutCase';

/** Graph data of a generated case: `nodes` numbers, one or two usage types per link, a few numbers in a second file. */
function caseGraph(nodes: number, seed: number): CdrGraphData {
  let s = seed;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const g = layoutCase(nodes);
  return {
    nodes: g.nodes.map(({ id, isAPartyNode }) => ({
      data: {
        id, originalId: id, label: id, type: 'phoneNumber' as const, callCount: 1 + Math.floor(rand() * 30), fileIds: ['f1'], sourceNames: ['Case'],
        rawFileNames: rand() < 0.1 ? ['a.xlsx', 'b.xlsx'] : ['a.xlsx'], isHub: isAPartyNode, hidden: false, outgoingCalls: 0, incomingCalls: 0,
        totalDuration: 0, firstSeenTimestamp: 1000, lastSeenTimestamp: 2000, associatedTowers: [], isAPartyNode, imei: undefined,
      },
    })),
    edges: g.edges.flatMap(({ source, target }) => (rand() < 0.3 ? ['MOC', 'SMSMO'] : [rand() < 0.5 ? 'MOC' : 'MTC']).map((usageType) => ({
      data: {
        id: `${source}-${target}-${usageType}`, source, target, usageType, callCount: 1 + Math.floor(rand() * 9), durationSum: Math.floor(rand() * 900),
        label: '', firstCallTimestamp: 1000 + Math.floor(rand() * 500), lastCallTimestamp: 1500 + Math.floor(rand() * 500), rawFileNamesForEdge: ['a.xlsx'],
      },
    }))),
  };
}

const styling = (): CdrGraphViewState => ({
  hiddenNodeIds: new Set(), hiddenEdgeIds: new Set(), customNodeLabels: new Map(), customNodeColors: new Map(),
  customNodeBaseIcons: new Map(), customEdgeColors: new Map(),
}) as unknown as CdrGraphViewState;

afterEach(() => localStorage.clear());

describe('first elements made ahead', () => {
  it.each([
    ['one link per pair', 'pair', 6000, 11],
    ['one link per usage type', 'type', 6000, 12],
    ['a case of 20,000 numbers', 'pair', 20000, 13],
  ] as const)('are the elements the view would make at once: %s', async (_case, mode, nodes, seed) => {
    saveLinkMode(mode);
    const graph = caseGraph(nodes, seed);
    const s = styling();
    makeElementsAhead(graph, s, new AbortController().signal);
    const options = firstElementOptions(s, readLinkMode());
    const made = await elementsAhead(graph, options);
    expect(made?.graph).toBe(graph);
    expect(made?.elements).toEqual(buildCdrElements(graph, options));
  });

  it.each([
    ['styling changed since', (s: CdrGraphViewState) => ({ ...firstElementOptions(s, 'pair'), hiddenNodeIds: new Set(['x']) })],
    ['another link mode', (s: CdrGraphViewState) => firstElementOptions(s, 'type')],
  ])('are not taken when the view asks with other options: %s', async (_case, other) => {
    const graph = caseGraph(6000, 5);
    const s = styling();
    makeElementsAhead(graph, s, new AbortController().signal);
    expect(await elementsAhead(graph, other(s))).toBeNull();
    expect(await elementsAhead(graph, firstElementOptions(s, 'pair'))).not.toBeNull();
  });

  it('are none for other graph data, a graph small enough to make at once, or work dropped', async () => {
    const s = styling();
    const options = firstElementOptions(s, 'pair');
    const graph = caseGraph(6000, 7);
    makeElementsAhead(graph, s, new AbortController().signal);
    expect(await elementsAhead(caseGraph(6000, 7), options)).toBeNull();
    const small = caseGraph(200, 7);
    makeElementsAhead(small, s, new AbortController().signal);
    expect(await elementsAhead(small, options)).toBeNull();
    const dropped = caseGraph(6000, 8);
    const stop = new AbortController();
    makeElementsAhead(dropped, s, stop.signal);
    stop.abort();
    expect(await elementsAhead(dropped, options)).toBeNull();
  });
});
