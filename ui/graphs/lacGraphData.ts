// The LAC network graph: numbers, handsets and towers of the filtered LAC/cell
// records, joined by visits (number at tower) and links (number with
// handset). Element ids carry their kind ("msisdn:", "imei:", "tower:"), so a
// value that appears in two columns still makes two distinct nodes.
import type { LacRecord } from '../location';
import type { TowerRecord } from '../towers/towerDatabase';
import { parseDate } from '../base/dateUtils';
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

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v).trim());

export function buildLacGraphData(
  records: readonly LacRecord[],
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined,
): LacGraphData {
  return runToEnd(lacGraphDataSteps(records, getTowerInfo));
}

/** The graph data as steps (a share of the records each), for a large dump made in slices. */
export function* lacGraphDataSteps(
  records: readonly LacRecord[],
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined,
): Steps<LacGraphData> {
  const numbers = new Map<string, LacGraphNodeData>();
  const handsets = new Map<string, LacGraphNodeData>();
  const towers = new Map<string, LacGraphNodeData>();
  const count = (group: Map<string, LacGraphNodeData>, type: LacNodeType, label: string) => {
    let n = group.get(label);
    if (!n) {
      n = { id: `${type}:${label}`, label, type, presenceCount: 0 };
      group.set(label, n);
    }
    n.presenceCount++;
    return n;
  };
  // Each number's edges by their other end: a record's edge is found without making its id, which is
  // made once, with the edge; edges listed in order of first appearance, their labels written at the end.
  const edges: LacGraphEdgeData[] = [];
  const edgesOf = new Map<LacGraphNodeData, Map<LacGraphNodeData, LacGraphEdgeData>>();
  const add = (kind: 'visit' | 'link', source: LacGraphNodeData, target: LacGraphNodeData) => {
    let mine = edgesOf.get(source);
    if (!mine) edgesOf.set(source, (mine = new Map()));
    let e = mine.get(target);
    if (!e) {
      e = { id: `${kind}:${source.id}->${target.id}`, source: source.id, target: target.id, kind, weight: 0, label: '' };
      mine.set(target, e);
      edges.push(e);
    }
    e.weight++;
  };
  // A dump's times repeat (many records a second): each distinct text is read once.
  const times = new Map<string, number | undefined>();
  const timeOf = (v: unknown): number | undefined => {
    if (typeof v !== 'string') return parseDate(v)?.getTime();
    if (times.has(v)) return times.get(v);
    const t = parseDate(v)?.getTime();
    times.set(v, t);
    return t;
  };
  for (let i = 0; i < records.length; i++) {
    if (i % STEP === STEP - 1) yield i / records.length;
    const r = records[i];
    const lac = text(r.LAC);
    const cell = text(r.CELL_ID);
    const msisdn = text(r.MSISDN);
    const imei = text(r.IMEI);
    if (!lac || !cell || (!msisdn && !imei)) continue;
    const number = msisdn ? count(numbers, 'msisdn', msisdn) : null;
    const handset = imei ? count(handsets, 'imei', imei) : null;
    const tower = count(towers, 'tower', `${lac}-${cell}`);
    // The tower's address as the tower database knows it when the tower is first met.
    if (tower.presenceCount === 1) {
      const address = getTowerInfo(lac, cell)?.address;
      if (address) tower.address = address;
    }
    const t = timeOf(r.DATE_TIME);
    if (t !== undefined && !Number.isNaN(t)) {
      if (tower.firstSeenTimestamp === undefined || t < tower.firstSeenTimestamp) tower.firstSeenTimestamp = t;
      if (tower.lastSeenTimestamp === undefined || t > tower.lastSeenTimestamp) tower.lastSeenTimestamp = t;
    }
    if (number) {
      add('visit', number, tower);
      if (handset) add('link', number, handset);
    }
  }
  for (const e of edges) e.label = `${e.weight} ${e.kind === 'visit' ? 'visits' : 'links'}`;
  const nodes = [...numbers.values(), ...handsets.values(), ...towers.values()].map((data) => ({ data }));
  return { nodes, edges: edges.map((data) => ({ data })) };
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
