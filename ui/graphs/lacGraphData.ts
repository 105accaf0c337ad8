// The LAC network graph: numbers, handsets and towers of the filtered LAC/cell
// records, joined by visits (number at tower) and links (number with
// handset). Element ids carry their kind ("msisdn:", "imei:", "tower:"), so a
// value that appears in two columns still makes two distinct nodes.
import type { RenderEdge, RenderNode } from './graphRenderer';
import { runToEnd, type Steps } from '../base/slicedWork';

/** Records or elements a step handles before a slice looks at the clock. */
const STEP = 1_024;

export type LacNodeType = 'msisdn' | 'imei' | 'tower';

export interface LacGraphNodeData {
  id: string;
  label: string;
  type: LacNodeType;
  presenceCount: number;
  address?: string;
  firstSeenTimestamp?: number;
  lastSeenTimestamp?: number;
}

export interface LacGraphEdgeData {
  id: string;
  source: string;
  target: string;
  kind: 'visit' | 'link';
  weight: number;
  label: string;
}

export interface LacGraphData {
  nodes: Array<{ data: LacGraphNodeData }>;
  edges: Array<{ data: LacGraphEdgeData }>;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** clamp(presenceCount x 1.5 + 20, 25, 60); a missing count counts as 1. */
export function lacNodeSize(presenceCount: number | undefined): number {
  return clamp((presenceCount ?? 1) * 1.5 + 20, 25, 60);
}

/** clamp(weight x 0.5, 1, 8). */
export function lacEdgeWidth(weight: number | undefined): number {
  return clamp((weight ?? 1) * 0.5, 1, 8);
}

/** The drawn elements: hidden nodes, hidden edges and every edge at a hidden node left out. */
export function lacElements(graph: LacGraphData, hiddenNodeIds: ReadonlySet<string>, hiddenEdgeIds: ReadonlySet<string>) {
  const nodes = graph.nodes
    .filter((n) => !hiddenNodeIds.has(n.data.id))
    .map((n) => ({ group: 'nodes' as const, data: { ...n.data, size: lacNodeSize(n.data.presenceCount) } }));
  const edges = graph.edges
    .filter((e) => !hiddenEdgeIds.has(e.data.id) && !hiddenNodeIds.has(e.data.source) && !hiddenNodeIds.has(e.data.target))
    .map((e) => ({ group: 'edges' as const, data: { ...e.data, width: lacEdgeWidth(e.data.weight) } }));
  return { nodes, edges };
}

const LAC_LOOK = {
  msisdn: { shape: 'circle', color: '#0ea5e9', borderColor: '#0369a1' },
  imei: { shape: 'square', color: '#8b5cf6', borderColor: '#5b21b6' },
  tower: { shape: 'triangle', color: '#f97316', borderColor: '#c2410c' },
} as const;

/** The drawn elements for the graph renderer: the look of each kind of node and link worked out. */
export function lacRenderElements(graph: LacGraphData, hiddenNodeIds: ReadonlySet<string>, hiddenEdgeIds: ReadonlySet<string>) {
  return runToEnd(lacElementSteps(graph, hiddenNodeIds, hiddenEdgeIds));
}

/** The drawn elements as steps (a share of the nodes or links each). */
export function* lacElementSteps(
  graph: LacGraphData, hiddenNodeIds: ReadonlySet<string>, hiddenEdgeIds: ReadonlySet<string>,
): Steps<{ nodes: RenderNode[]; edges: RenderEdge[] }> {
  const total = graph.nodes.length + graph.edges.length;
  let done = 0;
  // Made field by field in one pass (a tower dump has some 300,000 of each): the same elements as
  // `lacElements` gives, without its intermediate copies.
  const nodes: RenderNode[] = [];
  for (const { data: d } of graph.nodes) {
    if (++done % STEP === 0) yield done / total;
    if (hiddenNodeIds.has(d.id)) continue;
    const look = LAC_LOOK[d.type];
    nodes.push({ id: d.id, label: d.label, size: lacNodeSize(d.presenceCount), shape: look.shape, color: look.color, borderColor: look.borderColor });
  }
  const edges: RenderEdge[] = [];
  for (const { data: d } of graph.edges) {
    if (++done % STEP === 0) yield done / total;
    if (hiddenEdgeIds.has(d.id) || hiddenNodeIds.has(d.source) || hiddenNodeIds.has(d.target)) continue;
    const link = d.kind === 'link';
    edges.push({ id: d.id, source: d.source, target: d.target, width: lacEdgeWidth(d.weight), color: link ? '#8b5cf6' : '#a8a29e', dashed: link });
  }
  return { nodes, edges };
}

export const LAC_LAYOUT = {
  name: 'cose',
  animate: true,
  padding: 50,
  idealEdgeLength: 120,
  nodeOverlap: 20,
  refresh: 20,
  fit: true,
  componentSpacing: 100,
  nodeRepulsion: 400_000,
  edgeElasticity: 100,
  gravity: 80,
} as const;
