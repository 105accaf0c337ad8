// The communication graph of the records under analysis: a node per phone
// number, an edge per (caller, callee, usage type). Pure; the store rebuilds
// it when its inputs change. Drawing and layouts belong to the graph view.
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import { listColumnsReadySteps, recordColumns } from './recordColumns';
import { cdrTexts } from './textIds';
import { fieldReader } from './towerEnrichment';
import { isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS } from '../records/usageTypes';
import { runToEnd, type Steps } from '../base/slicedWork';

export const GRAPH_RECORD_CAP = 50_000;

export interface CdrGraphNodeData {
  id: string;
  originalId: string;
  label: string;
  type: 'phoneNumber';
  callCount: number;
  fileIds: string[];
  sourceNames: string[];
  rawFileNames: string[];
  isHub: boolean;
  hidden: boolean;
  outgoingCalls: number;
  incomingCalls: number;
  totalDuration: number;
  firstSeenTimestamp?: number;
  lastSeenTimestamp?: number;
  associatedTowers: string[];
  isAPartyNode: boolean;
  imei?: string;
}

export interface CdrGraphEdgeData {
  id: string;
  source: string;
  target: string;
  usageType: string;
  callCount: number;
  durationSum: number;
  label: string;
  firstCallTimestamp?: number;
  lastCallTimestamp?: number;
  rawFileNamesForEdge: string[];
}

export interface CdrGraphData {
  nodes: Array<{ data: CdrGraphNodeData }>;
  edges: Array<{ data: CdrGraphEdgeData }>;
}

export interface CdrGraphResult {
  graphData: CdrGraphData;
  isGraphDataTrimmed: boolean;
}

/** Call count above which a number is a hub: 5 % of the records per file, at least 10. */
export function hubThreshold(recordCount: number, fileCount: number): number {
  return Math.max(10, fileCount > 0 ? (recordCount / fileCount) * 0.05 : 0);
}

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));

interface NodeAcc {
  data: CdrGraphNodeData;
  files: Set<string>;
  towers: Set<string>;
}

interface EdgeAcc {
  data: CdrGraphEdgeData;
  files: Set<string>;
}

export function buildCdrGraphData(
  filtered: readonly CdrRecord[],
  times: Float64Array,
  filesToAnalyze: readonly CdrFile[],
  customNodeLabels: ReadonlyMap<string, string>,
): CdrGraphResult {
  return runToEnd(cdrGraphDataSteps(filtered, times, filesToAnalyze, customNodeLabels));
}

/** Records read per step (a few ms each, also in the window on a busy machine). */
const GRAPH_STEP = 1024;
/** Text ids up to this bound key a (caller, callee) pair as one number; beyond it (never in practice) the pair's text does. */
const PAIR_ID_BOUND = 2 ** 26;

/**
 * `buildCdrGraphData` as steps (the share done), so the view can build a
 * large graph in slices. The records are read through their columns (the
 * parties, usage and duration as the columns hold them), each distinct text
 * trimmed, classified and keyed once, not once a record.
 */
export function* cdrGraphDataSteps(
  filtered: readonly CdrRecord[],
  times: Float64Array,
  filesToAnalyze: readonly CdrFile[],
  customNodeLabels: ReadonlyMap<string, string>,
): Steps<CdrGraphResult> {
  const isGraphDataTrimmed = filtered.length > GRAPH_RECORD_CAP;
  const inputCount = Math.min(filtered.length, GRAPH_RECORD_CAP);
  if (filesToAnalyze.length === 0) return { graphData: { nodes: [], edges: [] }, isGraphDataTrimmed };

  // Nodes come from every stored record of the files under analysis, so
  // numbers the filter hides stay in the graph with zero counts.
  const nodes = new Map<string, NodeAcc>();
  const node = (num: string): NodeAcc => {
    let n = nodes.get(num);
    if (!n) {
      n = {
        data: {
          id: num, originalId: num, label: num, type: 'phoneNumber', callCount: 0, fileIds: [], sourceNames: [],
          rawFileNames: [], isHub: false, hidden: false, outgoingCalls: 0, incomingCalls: 0, totalDuration: 0,
          // Present from the start, so every node has one shape (the engines keep such objects fast).
          firstSeenTimestamp: undefined, lastSeenTimestamp: undefined, associatedTowers: [], isAPartyNode: false, imei: undefined,
        },
        files: new Set(),
        towers: new Set(),
      };
      nodes.set(num, n);
    }
    return n;
  };
  // Each party text trimmed once, and its node (absent: not met yet; a blank text has none).
  const texts = cdrTexts.texts;
  const trimmed: string[] = [];
  const trimmedOf = (id: number): string => (trimmed[id] ??= texts[id].trim());
  const byText: NodeAcc[] = [];
  const nodeOfText = (id: number): NodeAcc => (byText[id] ??= node(trimmedOf(id)));
  const inFile = (n: NodeAcc, f: CdrFile) => {
    if (n.files.has(f.id)) return;
    n.files.add(f.id);
    n.data.fileIds.push(f.id);
    n.data.sourceNames.push(f.sourceName || f.name);
    n.data.rawFileNames.push(f.name);
  };
  let stored = 0;
  for (const f of filesToAnalyze) stored += f.records.length;
  const total = stored + inputCount + 1;
  let done = 0;
  for (const f of filesToAnalyze) {
    const { valid, aParty, bParty } = recordColumns(f.records);
    for (let i = 0; i < f.records.length; i++) {
      if ((i & (GRAPH_STEP - 1)) === GRAPH_STEP - 1) yield (done + i) / total;
      if (!valid[i]) continue;
      if (trimmedOf(aParty[i])) {
        const na = nodeOfText(aParty[i]);
        inFile(na, f);
        na.data.isAPartyNode = true;
        if (na.data.imei === undefined) {
          const r = f.records[i];
          if (r.APARTY === na.data.id) {
            const imei = text(r.IMEI).trim();
            if (imei !== '' && imei.toLowerCase() !== 'n/a') na.data.imei = imei;
          }
        }
      }
      if (trimmedOf(bParty[i])) inFile(nodeOfText(bParty[i]), f);
    }
    done += f.records.length;
  }

  const list = yield* listColumnsReadySteps(filtered);
  const edges = new Map<string, EdgeAcc>();
  // A (caller, callee) pair's edges by usage text id, keyed by the pair's text ids; the edge's own key is its id text.
  const pairEdges = new Map<number, Array<{ usage: number; edge: EdgeAcc }>>();
  const usages: Array<{ text: string; type: string; dir: number } | undefined> = [];
  const usageOf = (id: number) => {
    let u = usages[id];
    if (!u) {
      const t = texts[id];
      usages[id] = u = { text: t, type: t || 'N/A', dir: isOutgoingCall(t) || isOutgoingSMS(t) ? 1 : isIncomingCall(t) || isIncomingSMS(t) ? -1 : 0 };
    }
    return u;
  };
  // The tower of a (LACSTARTA, CISTARTA) pair of values, read as they stand.
  const towerOf = new Map<unknown, Map<unknown, string>>();
  const tower = (lacValue: unknown, ciValue: unknown): string => {
    let cells = towerOf.get(lacValue);
    if (!cells) towerOf.set(lacValue, (cells = new Map()));
    let t = cells.get(ciValue);
    if (t === undefined) {
      const lac = text(lacValue);
      const ci = text(ciValue);
      cells.set(ciValue, (t = lac !== '' && ci !== '' ? `${lac}-${ci}` : ''));
    }
    return t;
  };
  const seen = (n: NodeAcc, d: number, t: number, towerKey: string) => {
    n.data.callCount++;
    n.data.totalDuration += d;
    if (!Number.isNaN(t)) {
      if (n.data.firstSeenTimestamp === undefined || t < n.data.firstSeenTimestamp) n.data.firstSeenTimestamp = t;
      if (n.data.lastSeenTimestamp === undefined || t > n.data.lastSeenTimestamp) n.data.lastSeenTimestamp = t;
    }
    if (towerKey) n.towers.add(towerKey);
  };
  // The fields read of each row are none placement fills: read beneath the store's placed list, no record made.
  const lacOf = fieldReader(filtered, 'LACSTARTA');
  const ciOf = fieldReader(filtered, 'CISTARTA');
  const fileNameOf = fieldReader(filtered, 'fileName') as (i: number) => string;
  for (let i = 0; i < inputCount; i++) {
    if ((i & (GRAPH_STEP - 1)) === GRAPH_STEP - 1) yield (done + i) / total;
    const aId = list.aParty[i];
    const bId = list.bParty[i];
    if (!trimmedOf(aId) || !trimmedOf(bId)) continue;
    const na = nodeOfText(aId);
    const nb = nodeOfText(bId);
    const d0 = list.durations[i];
    const d = Number.isNaN(d0) ? 0 : d0;
    const t = times[i];
    const uId = list.usageTexts[i];
    const u = usageOf(uId);
    const towerKey = tower(lacOf(i), ciOf(i));
    seen(na, d, t, towerKey);
    if (nb !== na) seen(nb, d, t, towerKey);
    if (u.dir === 1) {
      na.data.outgoingCalls++;
      nb.data.incomingCalls++;
    } else if (u.dir === -1) {
      na.data.incomingCalls++;
      nb.data.outgoingCalls++;
    }
    let e: EdgeAcc | undefined;
    const pairKey = aId < PAIR_ID_BOUND && bId < PAIR_ID_BOUND ? aId * PAIR_ID_BOUND + bId : -1;
    const kinds = pairKey >= 0 ? pairEdges.get(pairKey) : undefined;
    if (kinds) for (let k = 0; k < kinds.length; k++) if (kinds[k].usage === uId) e = kinds[k].edge;
    if (!e) {
      // Keyed by its id text, as it always was: padded or dashed numbers whose texts meet share an edge.
      const id = `${na.data.id}-${nb.data.id}-${u.type}`;
      e = edges.get(id);
      if (!e) {
        e = {
          data: { id, source: na.data.id, target: nb.data.id, usageType: u.type, callCount: 0, durationSum: 0, label: '', firstCallTimestamp: undefined, lastCallTimestamp: undefined, rawFileNamesForEdge: [] },
          files: new Set(),
        };
        edges.set(id, e);
      }
      if (pairKey >= 0) {
        if (kinds) kinds.push({ usage: uId, edge: e });
        else pairEdges.set(pairKey, [{ usage: uId, edge: e }]);
      }
    }
    e.data.callCount++;
    e.data.durationSum += d;
    const fileName = fileNameOf(i);
    if (!e.files.has(fileName)) {
      e.files.add(fileName);
      e.data.rawFileNamesForEdge.push(fileName);
    }
    if (!Number.isNaN(t)) {
      if (e.data.firstCallTimestamp === undefined || t < e.data.firstCallTimestamp) e.data.firstCallTimestamp = t;
      if (e.data.lastCallTimestamp === undefined || t > e.data.lastCallTimestamp) e.data.lastCallTimestamp = t;
    }
  }

  yield (done + inputCount) / total;
  const fileCount = filesToAnalyze.length;
  const threshold = hubThreshold(inputCount, fileCount);
  const fileLimit = fileCount > 1 ? 1 : 0;
  const outNodes: CdrGraphData['nodes'] = [];
  for (const n of nodes.values()) {
    if ((outNodes.length & (GRAPH_STEP - 1)) === GRAPH_STEP - 1) yield (done + inputCount) / total;
    const data = n.data;
    data.associatedTowers = [...n.towers];
    data.isHub = data.fileIds.length > fileLimit || data.callCount > threshold;
    const custom = customNodeLabels.get(data.id)?.trim();
    const base = custom ? custom : data.id;
    data.label = data.isAPartyNode ? `${base}\nO:${data.outgoingCalls} | I:${data.incomingCalls}` : base;
    outNodes.push({ data });
  }
  const outEdges: CdrGraphData['edges'] = [];
  for (const e of edges.values()) {
    e.data.label = `${e.data.callCount} ${e.data.usageType}, ${Math.round(e.data.durationSum / 60)} min`;
    outEdges.push({ data: e.data });
  }
  return { graphData: { nodes: outNodes, edges: outEdges }, isGraphDataTrimmed };
}

/** The id of the one link of a pair of numbers, whichever way its records went. */
export const pairLinkId = (a: string, b: string) => (a < b ? `pair:${a}|${b}` : `pair:${b}|${a}`);

/**
 * The graph as the link chart draws it by default, for its communities and
 * centralities: one edge per pair of numbers (either direction, every usage
 * type), carrying the pair's records. Counted per usage type and direction,
 * a number's degree would measure how many kinds of contact it had, not how
 * many numbers it is linked to.
 */
export function pairGraphOf(graph: CdrGraphData): CdrGraphData {
  const pairs = new Map<string, CdrGraphData['edges'][number]>();
  for (const { data } of graph.edges) {
    const [a, b] = data.source < data.target ? [data.source, data.target] : [data.target, data.source];
    const id = pairLinkId(a, b);
    const p = pairs.get(id);
    if (p) {
      p.data.callCount += data.callCount;
      p.data.durationSum += data.durationSum;
    } else pairs.set(id, { data: { ...data, id, source: a, target: b, rawFileNamesForEdge: [...data.rawFileNamesForEdge] } });
  }
  return { nodes: graph.nodes, edges: [...pairs.values()] };
}
