// The analyses of the communication graph's tool bar that work on the drawn
// elements: find, directed path, highlight rules, advanced search, playback
// and the neighbourhood. Pure, over plain node and edge data.
import type { CdrGraphEdgeData, CdrGraphNodeData } from '../cdr';
import type { TimeWindow } from './cdrGraphElements';

type NodeData = Pick<CdrGraphNodeData, 'id' | 'label'> & Partial<CdrGraphNodeData>;
type EdgeData = Pick<CdrGraphEdgeData, 'id' | 'source' | 'target'> & Partial<CdrGraphEdgeData> & {
  /** A pair's link: which ways its records go (absent: source to target only). */
  ways?: { forward: boolean; backward: boolean };
};

/** Ids of the nodes whose id, label or custom label holds the trimmed text, case-blind. */
export function findNodeIds(text: string, nodes: readonly NodeData[], customLabels: ReadonlyMap<string, string>): string[] {
  const q = text.trim().toLowerCase();
  if (!q) return [];
  return nodes
    .filter((n) => {
      const custom = customLabels.get(n.id);
      return n.id.toLowerCase().includes(q) || String(n.label ?? '').toLowerCase().includes(q) || (custom ?? '').toLowerCase().includes(q);
    })
    .map((n) => n.id);
}

export function findNodeMessage(text: string, found: number): string {
  return found > 0 ? `${found} node(s) found.` : `Node "${text}" not found.`;
}

export interface PathResult {
  nodeIds: string[];
  edgeIds: string[];
}

/** A path with the fewest edges from source to target along edge direction; null when none. */
export function findDirectedPath(nodes: readonly { id: string }[], edges: readonly EdgeData[], source: string, target: string): PathResult | null {
  const known = new Set(nodes.map((n) => n.id));
  if (!known.has(source) || !known.has(target)) return null;
  if (source === target) return { nodeIds: [source], edgeIds: [] };
  interface Step { id: string; from: string; to: string }
  const out = new Map<string, Step[]>();
  const add = (id: string, from: string, to: string) => {
    let list = out.get(from);
    if (!list) out.set(from, (list = []));
    list.push({ id, from, to });
  };
  for (const e of edges) {
    if (!known.has(e.source) || !known.has(e.target)) continue;
    // A pair's link goes each way one of its records went.
    if (!e.ways || e.ways.forward) add(e.id, e.source, e.target);
    if (e.ways?.backward) add(e.id, e.target, e.source);
  }
  const via = new Map<string, Step>();
  const seen = new Set([source]);
  let frontier = [source];
  while (frontier.length > 0 && !seen.has(target)) {
    const next: string[] = [];
    for (const id of frontier) {
      for (const st of out.get(id) ?? []) {
        if (seen.has(st.to)) continue;
        seen.add(st.to);
        via.set(st.to, st);
        next.push(st.to);
      }
    }
    frontier = next;
  }
  if (!seen.has(target)) return null;
  const nodeIds = [target];
  const edgeIds: string[] = [];
  for (let at = target; at !== source; ) {
    const st = via.get(at)!;
    edgeIds.push(st.id);
    at = st.from;
    nodeIds.push(at);
  }
  return { nodeIds: nodeIds.reverse(), edgeIds: edgeIds.reverse() };
}

export interface HighlightCriteria {
  usageTypes: string[];
  minEdgeDuration: number | null;
  maxEdgeDuration: number | null;
  towerId: string;
  commonAcrossFiles: boolean;
}

export const emptyHighlightCriteria = (): HighlightCriteria => ({
  usageTypes: [],
  minEdgeDuration: null,
  maxEdgeDuration: null,
  towerId: '',
  commonAcrossFiles: false,
});

export function hasHighlightCriteria(c: HighlightCriteria): boolean {
  return c.usageTypes.length > 0 || c.minEdgeDuration !== null || c.maxEdgeDuration !== null || c.towerId.trim() !== '' || c.commonAcrossFiles;
}

export interface HighlightResult {
  nodeIds: Set<string>;
  edgeIds: Set<string>;
  message: string | null;
}

/** Each criterion counts on its own; the ends of matched edges join the matched nodes. */
export function evaluateHighlight(
  c: HighlightCriteria,
  nodes: readonly NodeData[],
  edges: readonly EdgeData[],
  analysedFileIds: readonly string[],
): HighlightResult {
  const nodeIds = new Set<string>();
  const edgeIds = new Set<string>();
  if (!hasHighlightCriteria(c)) return { nodeIds, edgeIds, message: null };
  const tower = c.towerId.trim();
  for (const n of nodes) {
    const byTower = tower !== '' && (n.associatedTowers ?? []).includes(tower);
    const common = c.commonAcrossFiles && analysedFileIds.every((f) => (n.fileIds ?? []).includes(f));
    if (byTower || common) nodeIds.add(n.id);
  }
  const types = new Set(c.usageTypes);
  for (const e of edges) {
    const d = e.durationSum ?? 0;
    const match =
      types.has(String(e.usageType)) ||
      (c.minEdgeDuration !== null && d >= c.minEdgeDuration) ||
      (c.maxEdgeDuration !== null && d <= c.maxEdgeDuration);
    if (!match) continue;
    edgeIds.add(e.id);
    nodeIds.add(e.source);
    nodeIds.add(e.target);
  }
  const message =
    nodeIds.size + edgeIds.size > 0
      ? `${nodeIds.size} node(s) and ${edgeIds.size} edge(s) highlighted.`
      : 'No elements match the current highlight criteria.';
  return { nodeIds, edgeIds, message };
}

export interface AdvancedCriteria {
  nodeId: string;
  minCallCount: number | null;
  maxCallCount: number | null;
  minDuration: number | null;
  maxDuration: number | null;
  isHub: boolean;
  isAParty: boolean;
}

export const emptyAdvancedCriteria = (): AdvancedCriteria => ({
  nodeId: '',
  minCallCount: null,
  maxCallCount: null,
  minDuration: null,
  maxDuration: null,
  isHub: false,
  isAParty: false,
});

export function matchAdvanced(c: AdvancedCriteria, nodes: readonly NodeData[]): string[] {
  const q = c.nodeId.trim().toLowerCase();
  return nodes
    .filter((n) => {
      const calls = n.callCount ?? 0;
      const dur = n.totalDuration ?? 0;
      if (q && !n.id.toLowerCase().includes(q)) return false;
      if (c.minCallCount !== null && calls < c.minCallCount) return false;
      if (c.maxCallCount !== null && calls > c.maxCallCount) return false;
      if (c.minDuration !== null && dur < c.minDuration) return false;
      if (c.maxDuration !== null && dur > c.maxDuration) return false;
      if (c.isHub && !n.isHub) return false;
      if (c.isAParty && !n.isAPartyNode) return false;
      return true;
    })
    .map((n) => n.id);
}

export const PLAYBACK_STEPS = 50;

/** The window after `step` of the 50 playback steps over [S, T]. */
export function playbackWindow(full: TimeWindow, step: number): TimeWindow {
  return { start: full.start, end: full.start + (step * (full.end - full.start)) / PLAYBACK_STEPS };
}

/** Milliseconds between playback steps at a speed. */
export const playbackInterval = (speed: number) => 100 / speed;

/** The node, its direct neighbours (either direction) and so the edges among them. */
export function neighbourhoodOf(id: string, edges: readonly EdgeData[]): Set<string> {
  const out = new Set([id]);
  for (const e of edges) {
    if (e.source === id) out.add(e.target);
    else if (e.target === id) out.add(e.source);
  }
  return out;
}

/** "1h 0m 5s": zero hours left out, zero minutes left out unless there are hours; "0s" for none. */
export function tooltipDuration(seconds: number | undefined): string {
  const total = typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  if (h > 0) return `${h}h ${m}m ${s}s`;
  if (m > 0) return `${m}m ${s}s`;
  return `${s}s`;
}

export interface Point {
  x: number;
  y: number;
}

/**
 * Where a tool tip of `box` size goes: `offset` right of and below the
 * pointer, moved left or up when it would leave the area, and kept at
 * least 10 px from the area's left and top edges.
 */
export function tooltipPosition(
  pointer: Point,
  area: { width: number; height: number },
  box = { width: 360, height: 280 },
  offset = 20,
): Point {
  let x = pointer.x + offset;
  let y = pointer.y + offset;
  if (x + box.width > area.width) x = pointer.x - offset - box.width;
  if (y + box.height > area.height) y = pointer.y - offset - box.height;
  return { x: Math.max(10, x), y: Math.max(10, y) };
}

/** Tool tip lines of a number: custom label or id, handset, counts, towers, times and sources. */
export function nodeTooltipRows(d: Partial<CdrGraphNodeData> & { id: string }, customLabel: string | undefined, formatTime: (ms: number) => string): Array<[string, string]> {
  const rows: Array<[string, string]> = [['ID:', customLabel?.trim() || d.id]];
  if (d.isAPartyNode && d.imei) rows.push(['IMEI:', d.imei]);
  rows.push(['Total Calls:', String(d.callCount ?? 0)]);
  rows.push(['Outgoing:', String(d.outgoingCalls ?? 0)], ['Incoming:', String(d.incomingCalls ?? 0)]);
  rows.push(['Total Duration:', tooltipDuration(d.totalDuration)]);
  rows.push(['Towers:', `${(d.associatedTowers ?? []).length} unique`]);
  if ((d.firstSeenTimestamp ?? 0) > 0) rows.push(['First Seen:', formatTime(d.firstSeenTimestamp!)]);
  if ((d.lastSeenTimestamp ?? 0) > 0) rows.push(['Last Seen:', formatTime(d.lastSeenTimestamp!)]);
  rows.push(['Sources:', (d.sourceNames ?? []).join(', ')]);
  // Centrality values, once computed.
  const m = d as { betweenness?: number; closeness?: number; eigenvector?: number; degreeCentrality?: number };
  for (const [name, v] of [['Betweenness:', m.betweenness], ['Closeness:', m.closeness], ['Eigenvector:', m.eigenvector], ['Degree:', m.degreeCentrality]] as const) {
    if (typeof v === 'number') rows.push([name, v.toFixed(3)]);
  }
  return rows;
}

export function edgeTooltipRows(d: Partial<CdrGraphEdgeData> & { source: string; target: string }, labels: ReadonlyMap<string, string>, formatTime: (ms: number) => string): Array<[string, string]> {
  const name = (id: string) => labels.get(id)?.trim() || id;
  const rows: Array<[string, string]> = [
    ['From:', name(d.source)],
    ['To:', name(d.target)],
    ['Type:', d.usageType || 'N/A'],
    ['Count:', String(d.callCount ?? 0)],
    ['Total Duration:', tooltipDuration(d.durationSum)],
  ];
  // A pair's link: what it sums, per usage type.
  const parts = (d as { breakdown?: Array<{ usageType: string; callCount: number; durationSum: number }> }).breakdown;
  if (parts && parts.length > 0) rows.splice(2, 1, ['Types:', parts.map((b) => `${b.usageType} ${b.callCount}`).join(', ')]);
  for (const b of parts && parts.length > 1 ? parts : []) rows.push([`${b.usageType}:`, `${b.callCount} (${tooltipDuration(b.durationSum)})`]);
  if ((d.firstCallTimestamp ?? 0) > 0) rows.push(['First Call:', formatTime(d.firstCallTimestamp!)]);
  if ((d.lastCallTimestamp ?? 0) > 0) rows.push(['Last Call:', formatTime(d.lastCallTimestamp!)]);
  rows.push(['File(s):', (d.rawFileNamesForEdge ?? []).join(', ')]);
  return rows;
}
