// What the communication graph draws: the elements of the store's graph data
// after hiding, the time window, a neighbourhood focus and performance
// thinning, each carrying its look in its data so the style sheet stays fixed.
// Pure: the view and the tests call it alike.
import { pairLinkId, type CdrGraphData, type CdrGraphEdgeData, type CdrGraphNodeData } from '../cdr';
import type { CentralityMetrics, GraphCommunity } from '../base/graphMetrics';
import { nodeIconUrl } from './nodeIcons';
import { runToEnd, type Steps } from '../base/slicedWork';

export const USAGE_TYPE_COLORS: Record<string, string> = {
  MOC: '#3b82f6',
  MTC: '#10b981',
  SMSMO: '#f59e0b',
  SMSMT: '#8b5cf6',
};
export const OTHER_USAGE_COLOR = '#a1a1aa';

export const GRAPH_PALETTE = [
  '#ef4444', '#f97316', '#eab308', '#22c55e', '#0ea5e9', '#6366f1', '#ec4899', '#78716c',
  '#dc2626', '#d97706', '#ca8a04', '#16a34a', '#0284c7', '#4f46e5', '#db2777', '#57534e',
  '#a16207', '#047857', '#0369a1', '#3730a3', '#86198f', '#7f1d1d', '#7c2d12', '#713f12',
] as const;

export const DEFAULT_NODE_SIZE = 32;
export const MIN_NODE_SIZE = 15;
export const MAX_NODE_SIZE = 100;

export interface TimeWindow {
  start: number;
  end: number;
}

export type PerformanceLevel = 'low' | 'medium' | 'high';

/** The community and centrality values that the tools put on the nodes. */
export interface NodeMetrics {
  communityId?: number;
  communityColor?: string;
  betweenness?: number;
  closeness?: number;
  eigenvector?: number;
  degreeCentrality?: number;
}

export interface CdrStyling {
  hiddenNodeIds: ReadonlySet<string>;
  hiddenEdgeIds: ReadonlySet<string>;
  customNodeLabels: ReadonlyMap<string, string>;
  customNodeColors: ReadonlyMap<string, string>;
  customNodeBaseIcons: ReadonlyMap<string, string>;
  customEdgeColors: ReadonlyMap<string, string>;
}

export interface CdrElementOptions extends CdrStyling {
  timeWindow?: TimeWindow | null;
  performanceLevel?: PerformanceLevel;
  /** Ids drawn while a neighbourhood is focused; everything is drawn without one. */
  focus?: ReadonlySet<string> | null;
  nodeSizes?: ReadonlyMap<string, number>;
  metrics?: ReadonlyMap<string, NodeMetrics>;
  /** "pair" (default): one link per pair of numbers, its width by the count; "type": one link per pair and usage type. */
  linkMode?: LinkMode;
}

export type LinkMode = 'pair' | 'type';

/** One usage type's share of a pair's link. */
export interface LinkBreakdown {
  usageType: string;
  callCount: number;
  durationSum: number;
}

export type DrawnNodeData = CdrGraphNodeData &
  NodeMetrics & {
    displayLabel: string;
    fill: string;
    border: string;
    borderWidth: number;
    size: number;
    icon?: string;
  };

export type DrawnEdgeData = CdrGraphEdgeData & {
  color: string;
  selectedColor: string;
  width: number;
  /** A pair's link: the usage types it sums, most first, and the ids of the per-type links it stands for. */
  breakdown?: LinkBreakdown[];
  memberIds?: string[];
  /** Which ways the pair's per-type links go (a directed path may take either). */
  ways?: { forward: boolean; backward: boolean };
};

/** The id of a pair's link (either direction): the graph data's own, so the metrics' links and the drawn ones match. */
export { pairLinkId } from '../cdr';
const MIXED_LINK_COLOR = '#64748b';

export interface DrawnElements {
  nodes: Array<{ group: 'nodes'; data: DrawnNodeData }>;
  edges: Array<{ group: 'edges'; data: DrawnEdgeData }>;
}

export function usageTypeColor(usageType: string | undefined): string {
  return USAGE_TYPE_COLORS[String(usageType ?? '').toUpperCase()] ?? OTHER_USAGE_COLOR;
}

/** min(8, max(1.5, 2 + (callCount - 1) x 0.2)); a missing count counts as 1. */
export function edgeWidth(callCount: number | undefined): number {
  const c = typeof callCount === 'number' && Number.isFinite(callCount) ? callCount : 1;
  return Math.min(8, Math.max(1.5, 2 + (c - 1) * 0.2));
}

/** The label drawn under a node: a custom label (A-party nodes keep their counts line), else the node's own. */
export function nodeDisplayLabel(data: CdrGraphNodeData, customLabel: string | undefined): string {
  const custom = customLabel?.trim();
  if (!custom) return data.label;
  return data.isAPartyNode ? `${custom}\nO:${data.outgoingCalls} | I:${data.incomingCalls}` : custom;
}

function nodeLook(data: CdrGraphNodeData, custom: string | undefined) {
  if (data.isAPartyNode) return { fill: custom ?? '#f59e0b', border: custom ?? '#d97706', borderWidth: 3 };
  if (data.isHub) return { fill: custom ?? '#ef4444', border: custom ?? '#dc2626', borderWidth: 3 };
  return { fill: custom ?? '#3b82f6', border: custom ?? '#2563eb', borderWidth: 2 };
}

const positive = (v: number | undefined): v is number => typeof v === 'number' && v > 0;

/** The smallest positive first time and largest positive last time of nodes and edges; null without both. */
export function graphTimeRange(graph: CdrGraphData): { min: number; max: number } | null {
  let min = Infinity;
  let max = -Infinity;
  for (const { data } of graph.nodes) {
    if (positive(data.firstSeenTimestamp) && data.firstSeenTimestamp < min) min = data.firstSeenTimestamp;
    if (positive(data.lastSeenTimestamp) && data.lastSeenTimestamp > max) max = data.lastSeenTimestamp;
  }
  for (const { data } of graph.edges) {
    if (positive(data.firstCallTimestamp) && data.firstCallTimestamp < min) min = data.firstCallTimestamp;
    if (positive(data.lastCallTimestamp) && data.lastCallTimestamp > max) max = data.lastCallTimestamp;
  }
  if (min === Infinity || max === -Infinity || min > max) return null;
  return { min, max };
}

/** A window outside the range, inverted or absent becomes the whole range. */
export function clampTimeWindow(window: TimeWindow | null, range: { min: number; max: number } | null): TimeWindow | null {
  if (!range) return null;
  if (!window || window.start > window.end || window.start < range.min || window.end > range.max) {
    return { start: range.min, end: range.max };
  }
  return window;
}

const overlaps = (first: number | undefined, last: number | undefined, w: TimeWindow) =>
  positive(first) && positive(last) && first <= w.end && last >= w.start;

/** Below zoom 0.1 "low", below 0.3 "medium", else "high". */
export function performanceLevelAt(zoom: number): PerformanceLevel {
  return zoom < 0.1 ? 'low' : zoom < 0.3 ? 'medium' : 'high';
}

function keptAt(level: PerformanceLevel, d: CdrGraphNodeData): boolean {
  if (level === 'high') return true;
  if (d.isHub || d.isAPartyNode) return true;
  return level === 'medium' && d.callCount > 10;
}

// The drawn copies are written out field by field: a copy by spread (the
// more so with fields added after) takes the engines' slow path, a second or
// more at 20,000 nodes. Every field of the graph data is copied.
function drawnNode(d: CdrGraphNodeData, displayLabel: string, look: { fill: string; border: string; borderWidth: number }, size: number): DrawnNodeData {
  const node: DrawnNodeData = {
    id: d.id, originalId: d.originalId, label: d.label, type: d.type, callCount: d.callCount, fileIds: d.fileIds, sourceNames: d.sourceNames,
    rawFileNames: d.rawFileNames, isHub: d.isHub, hidden: d.hidden, outgoingCalls: d.outgoingCalls, incomingCalls: d.incomingCalls,
    totalDuration: d.totalDuration, firstSeenTimestamp: d.firstSeenTimestamp, lastSeenTimestamp: d.lastSeenTimestamp,
    associatedTowers: d.associatedTowers, isAPartyNode: d.isAPartyNode, imei: d.imei,
    displayLabel, fill: look.fill, border: look.border, borderWidth: look.borderWidth, size,
  };
  return node;
}

function drawnEdge(d: CdrGraphEdgeData): DrawnEdgeData {
  return {
    id: d.id, source: d.source, target: d.target, usageType: d.usageType, callCount: d.callCount, durationSum: d.durationSum, label: d.label,
    firstCallTimestamp: d.firstCallTimestamp, lastCallTimestamp: d.lastCallTimestamp, rawFileNamesForEdge: d.rawFileNamesForEdge,
    color: '', selectedColor: '', width: 0,
  };
}

export function buildCdrElements(graph: CdrGraphData, o: CdrElementOptions): DrawnElements {
  return runToEnd(cdrElementSteps(graph, o));
}

/** Elements made per step (a few ms each). */
const ELEMENT_STEP = 512;

/** `buildCdrElements` as steps (the share done), for a large graph's first drawing in slices. */
export function* cdrElementSteps(graph: CdrGraphData, o: CdrElementOptions): Steps<DrawnElements> {
  const total = graph.nodes.length + 2 * graph.edges.length + 1;
  let at = 0;
  const level = o.performanceLevel ?? 'high';
  const window = o.timeWindow ?? null;
  const nodes: DrawnElements['nodes'] = [];
  const drawn = new Set<string>();
  for (const { data } of graph.nodes) {
    if ((++at & (ELEMENT_STEP - 1)) === 0) yield at / total;
    if (!data.id) continue;
    if (o.hiddenNodeIds.has(data.id)) continue;
    if (o.focus && !o.focus.has(data.id)) continue;
    if (window && !overlaps(data.firstSeenTimestamp, data.lastSeenTimestamp, window)) continue;
    if (!keptAt(level, data)) continue;
    const icon = o.customNodeBaseIcons.get(data.id);
    const iconUrl = icon ? nodeIconUrl(icon) : undefined;
    const look = nodeLook(data, o.customNodeColors.get(data.id));
    const node = drawnNode(data, nodeDisplayLabel(data, o.customNodeLabels.get(data.id)), look, o.nodeSizes?.get(data.id) ?? DEFAULT_NODE_SIZE);
    const metrics = o.metrics?.get(data.id);
    if (metrics) Object.assign(node, metrics);
    if (iconUrl) node.icon = iconUrl;
    nodes.push({ group: 'nodes', data: node });
    drawn.add(data.id);
  }
  const edges: DrawnElements['edges'] = [];
  const pairs = new Map<string, DrawnEdgeData>();
  for (const { data } of graph.edges) {
    if ((++at & (ELEMENT_STEP - 1)) === 0) yield at / total;
    if (!data.source || !data.target) continue;
    if (o.hiddenEdgeIds.has(data.id)) continue;
    if (!drawn.has(data.source) || !drawn.has(data.target)) continue;
    if (window && !overlaps(data.firstCallTimestamp, data.lastCallTimestamp, window)) continue;
    if (o.linkMode === 'type') {
      const custom = o.customEdgeColors.get(data.id);
      const drawn = drawnEdge(data);
      drawn.color = custom ?? usageTypeColor(data.usageType);
      drawn.selectedColor = custom ?? '#f59e0b';
      drawn.width = edgeWidth(data.callCount);
      edges.push({ group: 'edges', data: drawn });
      continue;
    }
    const id = pairLinkId(data.source, data.target);
    if (o.hiddenEdgeIds.has(id)) continue;
    let p = pairs.get(id);
    if (!p) {
      p = drawnEdge(data);
      p.id = id;
      p.callCount = 0;
      p.durationSum = 0;
      p.rawFileNamesForEdge = [];
      p.breakdown = [];
      p.memberIds = [];
      p.ways = { forward: false, backward: false };
      p.firstCallTimestamp = undefined;
      p.lastCallTimestamp = undefined;
      pairs.set(id, p);
      edges.push({ group: 'edges', data: p });
    }
    p.callCount += data.callCount;
    p.durationSum += data.durationSum;
    p.memberIds!.push(data.id);
    if (data.source === p.source) p.ways!.forward = true;
    else p.ways!.backward = true;
    const part = p.breakdown!.find((b) => b.usageType === data.usageType);
    if (part) {
      part.callCount += data.callCount;
      part.durationSum += data.durationSum;
    } else p.breakdown!.push({ usageType: data.usageType, callCount: data.callCount, durationSum: data.durationSum });
    for (const f of data.rawFileNamesForEdge) if (!p.rawFileNamesForEdge.includes(f)) p.rawFileNamesForEdge.push(f);
    if (positive(data.firstCallTimestamp) && !(positive(p.firstCallTimestamp) && p.firstCallTimestamp <= data.firstCallTimestamp)) p.firstCallTimestamp = data.firstCallTimestamp;
    if (positive(data.lastCallTimestamp) && !(positive(p.lastCallTimestamp) && p.lastCallTimestamp >= data.lastCallTimestamp)) p.lastCallTimestamp = data.lastCallTimestamp;
  }
  for (const p of pairs.values()) {
    if ((++at & (ELEMENT_STEP - 1)) === 0) yield at / total;
    p.breakdown!.sort((a, b) => b.callCount - a.callCount);
    const types = p.breakdown!.length;
    p.usageType = types === 1 ? p.breakdown![0].usageType : 'Mixed';
    p.label = `${p.callCount} (${p.breakdown!.map((b) => `${b.callCount} ${b.usageType}`).join(', ')}), ${Math.round(p.durationSum / 60)} min`;
    const custom = o.customEdgeColors.get(p.id);
    p.color = custom ?? (types === 1 ? usageTypeColor(p.usageType) : MIXED_LINK_COLOR);
    p.selectedColor = custom ?? '#f59e0b';
    p.width = edgeWidth(p.callCount);
  }
  return { nodes, edges };
}

/** Node data of the community and centrality results, so every rebuild puts them back on the nodes. */
export function nodeMetricsOf(
  communities: readonly GraphCommunity[] | null,
  centrality: CentralityMetrics | null,
): Map<string, NodeMetrics> {
  const out = new Map<string, NodeMetrics>();
  const at = (id: string) => {
    let m = out.get(id);
    if (!m) out.set(id, (m = {}));
    return m;
  };
  for (const c of communities ?? []) {
    for (const id of c.nodes) Object.assign(at(id), { communityId: c.id, communityColor: c.color });
  }
  if (centrality) {
    const put = (key: keyof NodeMetrics, values: Record<string, number>) => {
      for (const [id, v] of Object.entries(values)) (at(id) as Record<string, number>)[key] = v;
    };
    put('betweenness', centrality.betweenness);
    put('closeness', centrality.closeness);
    put('eigenvector', centrality.eigenvector);
    put('degreeCentrality', centrality.degree);
  }
  return out;
}

/**
 * The fixed style sheet; every look that varies by element is read from its
 * data. The lean form of performance mode draws edges straight and without
 * labels: curve fitting and label measuring of every edge on each redraw is
 * what makes a large graph slow.
 */
export function cdrGraphStyle(lean = false): Array<{ selector: string; style: Record<string, unknown> }> {
  const sheet: Array<{ selector: string; style: Record<string, unknown> }> = [
    {
      selector: 'node',
      style: {
        'background-color': 'data(fill)',
        'border-color': 'data(border)',
        'border-width': 'data(borderWidth)',
        width: 'data(size)',
        height: 'data(size)',
        label: 'data(displayLabel)',
        'text-valign': 'bottom',
        'text-halign': 'center',
        'text-margin-y': 4,
        color: '#111827',
        'text-outline-color': '#ffffff',
        'text-outline-width': 2,
        'text-wrap': 'wrap',
        'text-max-width': '80px',
        'font-size': 9,
        // Labels show from zoom 0.7: 9 px x 0.7.
        'min-zoomed-font-size': 6.3,
        'transition-property': 'background-color, border-color, border-width, opacity',
        'transition-duration': 250,
      },
    },
    {
      selector: 'node[icon]',
      style: { 'background-image': 'data(icon)', 'background-width': '60%', 'background-height': '60%', 'background-fit': 'none' },
    },
    {
      selector: 'edge',
      style: {
        width: 'data(width)',
        'line-color': 'data(color)',
        'target-arrow-color': 'data(color)',
        'target-arrow-shape': 'triangle-tee',
        'arrow-scale': 1.2,
        'curve-style': 'bezier',
        // Link labels show on selection (a hover shows the tool tip): every label at once is an unreadable mass.
        label: '',
        'font-size': 8,
        'min-zoomed-font-size': 6.4,
        'text-rotation': 'autorotate',
        'text-background-color': '#f8fafc',
        'text-background-opacity': 1,
        'text-background-padding': '2px',
        'transition-property': 'line-color, width, opacity',
        'transition-duration': 250,
      },
    },
    { selector: 'node:selected', style: { 'border-width': 4, 'border-color': '#f59e0b', 'background-color': '#fbbf24' } },
    { selector: 'edge:selected', style: { 'line-color': 'data(selectedColor)', 'target-arrow-color': 'data(selectedColor)', width: 5, label: 'data(label)' } },
    { selector: 'edge[usageType = "Mixed"]', style: { 'target-arrow-shape': 'none' } },
    { selector: '.dimmed', style: { opacity: 0.15 } },
    { selector: 'node.highlighted', style: { 'background-color': '#FF6347', 'border-color': '#4682B4', 'border-width': 4, opacity: 1 } },
    { selector: 'edge.highlighted', style: { 'line-color': '#FF6347', 'target-arrow-color': '#FF6347', width: 4, opacity: 1 } },
    { selector: 'node.path-element', style: { 'background-color': '#fcd34d', 'border-color': '#f59e0b', 'border-width': 4, 'z-index': 999, opacity: 1 } },
    { selector: 'edge.path-element', style: { 'line-color': '#f59e0b', 'target-arrow-color': '#f59e0b', width: 5, 'z-index': 999, opacity: 1 } },
    { selector: 'node.ai-highlight', style: { 'border-color': '#8b5cf6', 'border-width': 5, 'border-style': 'double' } },
  ];
  if (lean) sheet.push({ selector: 'edge', style: { 'curve-style': 'straight', label: '', 'transition-property': 'none' } });
  return sheet;
}

/** The elements of a view's first drawing, made ahead (in slices), with what they were made from. */
export interface FirstElements {
  graph: CdrGraphData;
  options: CdrElementOptions;
  elements: DrawnElements;
}

/** The options of a call network as it opens: the store's styling, the whole time, no focus, sizes or metrics. */
export function firstElementOptions(styling: CdrStyling, linkMode: LinkMode): CdrElementOptions {
  return {
    hiddenNodeIds: styling.hiddenNodeIds,
    hiddenEdgeIds: styling.hiddenEdgeIds,
    customNodeLabels: styling.customNodeLabels,
    customNodeColors: styling.customNodeColors,
    customNodeBaseIcons: styling.customNodeBaseIcons,
    customEdgeColors: styling.customEdgeColors,
    timeWindow: null,
    performanceLevel: 'high',
    focus: null,
    linkMode,
  };
}

/** Whether elements made with `first` are what `o` asks for (the same styling objects, nothing the view adds). */
export function sameAsFirst(first: CdrElementOptions, o: CdrElementOptions): boolean {
  return (
    o.hiddenNodeIds === first.hiddenNodeIds && o.hiddenEdgeIds === first.hiddenEdgeIds && o.customNodeLabels === first.customNodeLabels &&
    o.customNodeColors === first.customNodeColors && o.customNodeBaseIcons === first.customNodeBaseIcons && o.customEdgeColors === first.customEdgeColors &&
    !o.timeWindow && (o.performanceLevel ?? 'high') === 'high' && !o.focus && (o.nodeSizes?.size ?? 0) === 0 && (o.metrics?.size ?? 0) === 0 &&
    (o.linkMode ?? 'pair') === (first.linkMode ?? 'pair')
  );
}
