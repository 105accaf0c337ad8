import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import cytoscape from 'cytoscape';
import type { CdrGraphData, CdrGraphEdgeData, CdrGraphNodeData } from '../cdr';
import {
  buildCdrElements, cdrElementSteps, cdrGraphStyle, edgeWidth, firstElementOptions, graphTimeRange, clampTimeWindow, nodeDisplayLabel, nodeMetricsOf,
  pairLinkId, performanceLevelAt, sameAsFirst, type CdrElementOptions, type CdrStyling, type LinkMode,
} from './cdrGraphElements';
import { runSliced } from '../base/slicedWork';
import { CentralityPanel, topValues } from './GraphToolPanels';
import { cdrMarks } from './cdrRenderElements';
import { edgeTooltipRows, findDirectedPath, nodeTooltipRows } from './graphTools';
import { nodeIconUrl } from './nodeIcons';

function node(id: string, extra: Partial<CdrGraphNodeData> = {}): { data: CdrGraphNodeData } {
  return {
    data: {
      id, originalId: id, label: id, type: 'phoneNumber', callCount: 1, fileIds: ['f1'], sourceNames: ['CDR 1'], rawFileNames: ['a.xlsx'],
      isHub: false, hidden: false, outgoingCalls: 0, incomingCalls: 0, totalDuration: 0, associatedTowers: [], isAPartyNode: false, ...extra,
    },
  };
}
function edge(source: string, target: string, extra: Partial<CdrGraphEdgeData> = {}): { data: CdrGraphEdgeData } {
  const usageType = extra.usageType ?? 'MOC';
  return { data: { id: `${source}-${target}-${usageType}`, source, target, usageType, callCount: 1, durationSum: 0, label: '', rawFileNamesForEdge: ['a.xlsx'], ...extra } };
}
// The per-type drawing (the setting); the default one link per pair has cases of its own below.
const none = (): CdrStyling & { linkMode: LinkMode } => ({
  hiddenNodeIds: new Set(), hiddenEdgeIds: new Set(), customNodeLabels: new Map(), customNodeColors: new Map(),
  customNodeBaseIcons: new Map(), customEdgeColors: new Map(), linkMode: 'type',
});

const graph: CdrGraphData = {
  nodes: [
    node('A', { isAPartyNode: true, isHub: true, outgoingCalls: 12, incomingCalls: 3, label: 'A\nO:12 | I:3', firstSeenTimestamp: 1000, lastSeenTimestamp: 5000 }),
    node('H', { isHub: true, callCount: 40, firstSeenTimestamp: 1000, lastSeenTimestamp: 2000 }),
    node('B', { callCount: 11, firstSeenTimestamp: 4000, lastSeenTimestamp: 5000 }),
    node('C', { callCount: 2 }),
  ],
  edges: [
    edge('A', 'H', { callCount: 31, firstCallTimestamp: 1000, lastCallTimestamp: 2000 }),
    edge('A', 'B', { usageType: 'smsmo', callCount: 41, firstCallTimestamp: 4000, lastCallTimestamp: 5000 }),
    edge('B', 'C', { usageType: 'VOICE' }),
  ],
};

describe('drawn elements of the call graph', () => {
  it('styles nodes by kind, custom colour first, and icons from the store', () => {
    const s = none();
    s.customNodeColors = new Map([['C', '#22c55e']]);
    s.customNodeBaseIcons = new Map([['H', 'police']]);
    const { nodes } = buildCdrElements(graph, s);
    const look = Object.fromEntries(nodes.map((n) => [n.data.id, [n.data.fill, n.data.border, n.data.borderWidth, n.data.size]]));
    expect(look).toEqual({
      A: ['#f59e0b', '#d97706', 3, 32],
      H: ['#ef4444', '#dc2626', 3, 32],
      B: ['#3b82f6', '#2563eb', 2, 32],
      C: ['#22c55e', '#22c55e', 2, 32],
    });
    expect(nodes.find((n) => n.data.id === 'H')!.data.icon).toBe(nodeIconUrl('police'));
    expect(nodes.find((n) => n.data.id === 'A')!.data.icon).toBeUndefined();
  });

  it('sizes edges by call count and colours them by usage type unless coloured by hand', () => {
    expect([31, 41, 1, undefined, 0].map(edgeWidth)).toEqual([8, 8, 2, 2, 1.8]);
    const s = none();
    s.customEdgeColors = new Map([['B-C-VOICE', '#6366f1']]);
    const { edges } = buildCdrElements(graph, s);
    expect(edges.map((e) => [e.data.id, e.data.color, e.data.selectedColor, e.data.width])).toEqual([
      ['A-H-MOC', '#3b82f6', '#f59e0b', 8],
      ['A-B-smsmo', '#f59e0b', '#f59e0b', 8],
      ['B-C-VOICE', '#6366f1', '#6366f1', 2],
    ]);
  });

  it('leaves out hidden nodes with their edges and hidden edges alone', () => {
    const s = none();
    s.hiddenNodeIds = new Set(['H']);
    s.hiddenEdgeIds = new Set(['B-C-VOICE']);
    const { nodes, edges } = buildCdrElements(graph, s);
    expect(nodes.map((n) => n.data.id)).toEqual(['A', 'B', 'C']);
    expect(edges.map((e) => e.data.id)).toEqual(['A-B-smsmo']);
  });

  it('keeps the counts line of an A-party node under its custom label', () => {
    expect(nodeDisplayLabel(graph.nodes[0].data, ' Boss ')).toBe('Boss\nO:12 | I:3');
    expect(nodeDisplayLabel(graph.nodes[2].data, 'Shop')).toBe('Shop');
    expect(nodeDisplayLabel(graph.nodes[2].data, '  ')).toBe('B');
  });

  it('draws only what overlaps the time window, with both edge ends inside', () => {
    expect(graphTimeRange(graph)).toEqual({ min: 1000, max: 5000 });
    const { nodes, edges } = buildCdrElements(graph, { ...none(), timeWindow: { start: 3000, end: 6000 } });
    expect(nodes.map((n) => n.data.id)).toEqual(['A', 'B']);
    expect(edges.map((e) => e.data.id)).toEqual(['A-B-smsmo']);
    expect(clampTimeWindow({ start: 0, end: 9000 }, { min: 1000, max: 5000 })).toEqual({ start: 1000, end: 5000 });
    expect(clampTimeWindow({ start: 4000, end: 2000 }, { min: 1000, max: 5000 })).toEqual({ start: 1000, end: 5000 });
    expect(clampTimeWindow({ start: 2000, end: 3000 }, { min: 1000, max: 5000 })).toEqual({ start: 2000, end: 3000 });
  });

  it('thins by zoom in performance mode: hubs and A-party below 0.1, also > 10 calls below 0.3', () => {
    expect([0.05, 0.2, 0.3, 1].map(performanceLevelAt)).toEqual(['low', 'medium', 'high', 'high']);
    const ids = (level: 'low' | 'medium') => buildCdrElements(graph, { ...none(), performanceLevel: level }).nodes.map((n) => n.data.id);
    expect(ids('low')).toEqual(['A', 'H']);
    expect(ids('medium')).toEqual(['A', 'H', 'B']);
  });

  it('puts community and centrality values back on the nodes of every rebuild, so the JSON document keeps them', () => {
    const metrics = nodeMetricsOf(
      [{ id: 0, nodes: ['A', 'H'], size: 2, color: '#FF6B6B' }, { id: 2, nodes: ['B', 'C'], size: 2, color: '#4ECDC4' }],
      { betweenness: { A: 0.5, B: 0.25 }, closeness: { A: 1 }, eigenvector: { A: 1 }, degree: { A: 1, H: 0.5 } },
    );
    const cy = cytoscape({ headless: true });
    const draw = (hidden: string[]) => {
      const els = buildCdrElements(graph, { ...none(), hiddenNodeIds: new Set(hidden), metrics });
      cy.elements().remove();
      cy.add([...els.nodes, ...els.edges]);
    };
    draw([]);
    draw(['C']); // any rebuild, as a drag, a hide or a new label makes
    const json = cy.json() as { elements: { nodes: Array<{ data: Record<string, unknown> }> } };
    const a = json.elements.nodes.find((n) => n.data.id === 'A')!.data;
    expect(a).toMatchObject({ communityId: 0, communityColor: '#FF6B6B', betweenness: 0.5, closeness: 1, eigenvector: 1, degreeCentrality: 1 });
    expect(json.elements.nodes.find((n) => n.data.id === 'B')!.data).toMatchObject({ communityId: 2, betweenness: 0.25 });
    cy.destroy();
  });
});

describe('one link per pair (the default)', () => {
  const pairGraph: CdrGraphData = {
    nodes: [node('A'), node('B'), node('C')],
    edges: [
      edge('A', 'B', { callCount: 3, durationSum: 120, firstCallTimestamp: 2000, lastCallTimestamp: 9000 }),
      edge('B', 'A', { usageType: 'MTC', callCount: 2, durationSum: 60, firstCallTimestamp: 1000, lastCallTimestamp: 3000 }),
      edge('A', 'B', { usageType: 'SMSMO', callCount: 5, rawFileNamesForEdge: ['b.xlsx'] }),
      edge('B', 'C', { usageType: 'SMSMT', callCount: 1 }),
    ],
  };
  const styling = { ...none(), linkMode: undefined };

  it('sums the usage types of a pair into one link, its width by the count, the breakdown in its tool tip', () => {
    const { edges } = buildCdrElements(pairGraph, styling);
    expect(edges.map((e) => [e.data.id, e.data.callCount, e.data.usageType])).toEqual([[pairLinkId('A', 'B'), 10, 'Mixed'], [pairLinkId('B', 'C'), 1, 'SMSMT']]);
    const ab = edges[0].data;
    expect([ab.width, ab.durationSum, ab.firstCallTimestamp, ab.lastCallTimestamp, ab.rawFileNamesForEdge]).toEqual([edgeWidth(10), 180, 1000, 9000, ['a.xlsx', 'b.xlsx']]);
    expect(ab.breakdown).toEqual([{ usageType: 'SMSMO', callCount: 5, durationSum: 0 }, { usageType: 'MOC', callCount: 3, durationSum: 120 }, { usageType: 'MTC', callCount: 2, durationSum: 60 }]);
    const rows = Object.fromEntries(edgeTooltipRows(ab, new Map(), String));
    expect(rows['Types:']).toBe('SMSMO 5, MOC 3, MTC 2');
    expect(rows['Count:']).toBe('10');
    expect(rows['MOC:']).toMatch(/^3 \(/);
    expect(buildCdrElements(pairGraph, { ...styling, linkMode: 'type' }).edges).toHaveLength(4);
  });

  it('hides a pair by its link, and marks it when a path names one of its per-type links', () => {
    expect(buildCdrElements(pairGraph, { ...styling, hiddenEdgeIds: new Set([pairLinkId('B', 'A')]) }).edges.map((e) => e.data.id)).toEqual([pairLinkId('B', 'C')]);
    const els = buildCdrElements(pairGraph, styling);
    const marks = cdrMarks(els, { nodeIds: ['B', 'A'], edgeIds: ['B-A-MTC'] }, null)!;
    expect([marks.get(pairLinkId('A', 'B')), marks.get(pairLinkId('B', 'C'))]).toEqual(['path', 'dimmed']);
  });

  it('lets a directed path take a pair\'s link each way one of its records went', () => {
    const els = buildCdrElements(pairGraph, styling);
    const nodes = els.nodes.map((n) => n.data);
    const links = els.edges.map((e) => e.data);
    expect(findDirectedPath(nodes, links, 'B', 'A')?.edgeIds).toEqual([pairLinkId('A', 'B')]);
    expect(findDirectedPath(nodes, links, 'A', 'C')?.nodeIds).toEqual(['A', 'B', 'C']);
    expect(findDirectedPath(nodes, links, 'C', 'B')).toBeNull();
  });

  it('shows link labels only on selection', () => {
    const sheet = cdrGraphStyle();
    expect(sheet.find((r) => r.selector === 'edge')!.style.label).toBe('');
    expect(sheet.find((r) => r.selector === 'edge:selected')!.style.label).toBe('data(label)');
  });
});

describe('the first drawing made ahead', () => {
  it('gives the elements the view would make, and is used only while the view asks for what it was made with', async () => {
    const s = { ...none(), hiddenNodeIds: new Set(['C']) };
    const first = firstElementOptions(s, 'pair');
    // Made in slices (one step each), they are the elements made at once.
    expect(await runSliced(cdrElementSteps(graph, first), { budgetMs: 0 })).toStrictEqual(buildCdrElements(graph, first));
    // What the view asks for as it opens: the store's styling objects, empty sizes and metrics.
    const opening: CdrElementOptions = { ...s, timeWindow: null, performanceLevel: 'high', focus: null, nodeSizes: new Map(), metrics: new Map(), linkMode: 'pair' };
    expect(sameAsFirst(first, opening)).toBe(true);
    const changed: Array<[string, Partial<CdrElementOptions>]> = [
      ['a node hidden since', { hiddenNodeIds: new Set(['C', 'B']) }],
      ['another link hidden', { hiddenEdgeIds: new Set(['A-B-MOC']) }],
      ['a label', { customNodeLabels: new Map([['A', 'Rahim']]) }],
      ['a node colour', { customNodeColors: new Map([['A', '#22c55e']]) }],
      ['an icon', { customNodeBaseIcons: new Map([['A', 'police']]) }],
      ['a link colour', { customEdgeColors: new Map([['A-B-MOC', '#22c55e']]) }],
      ['a time window', { timeWindow: { start: 1000, end: 2000 } }],
      ['thinning', { performanceLevel: 'low' }],
      ['a focus', { focus: new Set(['A']) }],
      ['a node size', { nodeSizes: new Map([['A', 40]]) }],
      ['metrics', { metrics: new Map([['A', { communityId: 1 }]]) }],
      ['links per type', { linkMode: 'type' }],
    ];
    for (const [what, change] of changed) expect(sameAsFirst(first, { ...opening, ...change }), what).toBe(false);
  });
});

describe('centrality', () => {
  it('lists the ten highest values of each measure, and a node\'s values in its tool tip', () => {
    const values = Object.fromEntries(Array.from({ length: 14 }, (_, i) => [`n${i}`, i / 20]));
    expect(topValues(values).map(([id]) => id)).toEqual(['n13', 'n12', 'n11', 'n10', 'n9', 'n8', 'n7', 'n6', 'n5', 'n4']);
    const rows = Object.fromEntries(nodeTooltipRows({ id: 'n1', betweenness: 0.25, closeness: 0.5, eigenvector: 0.125, degreeCentrality: 1 } as never, undefined, String));
    expect([rows['Betweenness:'], rows['Closeness:'], rows['Eigenvector:'], rows['Degree:']]).toEqual(['0.250', '0.500', '0.125', '1.000']);
    const html = renderToStaticMarkup(createElement(CentralityPanel, { metrics: { betweenness: values, closeness: values, eigenvector: values, degree: values } }));
    expect(html.match(/<li>/g)).toHaveLength(40);
    expect(html).toContain('(top 10 of 14)');
    expect(html).not.toContain('14 nodes');
  });
});
