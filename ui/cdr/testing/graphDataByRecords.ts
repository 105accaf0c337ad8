// The call network's graph data built record by record from the records'
// fields, as it was before the build read the record columns: the reference
// the column build is checked against (cdrGraphData.test.ts).
import type { CdrRecord } from '../cdrRecord';
import { recordValidity, type CdrFile } from '../cdrFilters';
import { GRAPH_RECORD_CAP, hubThreshold, type CdrGraphData, type CdrGraphEdgeData, type CdrGraphNodeData, type CdrGraphResult } from '../cdrGraphData';
import { isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS } from '../../records/usageTypes';

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));

interface NodeAcc {
  data: CdrGraphNodeData;
  files: Set<string>;
  towers: Set<string>;
}

export function graphDataByRecords(
  filtered: readonly CdrRecord[],
  times: Float64Array,
  filesToAnalyze: readonly CdrFile[],
  customNodeLabels: ReadonlyMap<string, string>,
): CdrGraphResult {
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
  const inFile = (n: NodeAcc, f: CdrFile) => {
    if (n.files.has(f.id)) return;
    n.files.add(f.id);
    n.data.fileIds.push(f.id);
    n.data.sourceNames.push(f.sourceName || f.name);
    n.data.rawFileNames.push(f.name);
  };
  for (const f of filesToAnalyze) {
    const valid = recordValidity(f.records);
    for (let i = 0; i < f.records.length; i++) {
      if (!valid[i]) continue;
      const r = f.records[i];
      const a = text(r.APARTY).trim();
      const b = text(r.BPARTY).trim();
      if (a) {
        const n = node(a);
        inFile(n, f);
        n.data.isAPartyNode = true;
        if (n.data.imei === undefined && r.APARTY === a) {
          const imei = text(r.IMEI).trim();
          if (imei !== '' && imei.toLowerCase() !== 'n/a') n.data.imei = imei;
        }
      }
      if (b) inFile(node(b), f);
    }
  }

  const edges = new Map<string, { data: CdrGraphEdgeData; files: Set<string> }>();
  const direction = new Map<string, number>(); // 1 outgoing, -1 incoming, 0 neither
  for (let i = 0; i < inputCount; i++) {
    const r = filtered[i];
    const a = text(r.APARTY).trim();
    const b = text(r.BPARTY).trim();
    if (!a || !b) continue;
    const d0 = parseInt(text(r.CALL_DURATION), 10);
    const d = Number.isNaN(d0) ? 0 : d0;
    const t = times[i];
    const u = text(r.USAGE_TYPE);
    let dir = direction.get(u);
    if (dir === undefined) {
      dir = isOutgoingCall(u) || isOutgoingSMS(u) ? 1 : isIncomingCall(u) || isIncomingSMS(u) ? -1 : 0;
      direction.set(u, dir);
    }
    const lac = text(r.LACSTARTA);
    const ci = text(r.CISTARTA);
    const tower = lac !== '' && ci !== '' ? `${lac}-${ci}` : '';
    const na = node(a);
    const nb = node(b);
    const seen = (n: NodeAcc) => {
      n.data.callCount++;
      n.data.totalDuration += d;
      if (!Number.isNaN(t)) {
        if (n.data.firstSeenTimestamp === undefined || t < n.data.firstSeenTimestamp) n.data.firstSeenTimestamp = t;
        if (n.data.lastSeenTimestamp === undefined || t > n.data.lastSeenTimestamp) n.data.lastSeenTimestamp = t;
      }
      if (tower) n.towers.add(tower);
    };
    seen(na);
    if (nb !== na) seen(nb);
    if (dir === 1) {
      na.data.outgoingCalls++;
      nb.data.incomingCalls++;
    } else if (dir === -1) {
      na.data.incomingCalls++;
      nb.data.outgoingCalls++;
    }
    const usageType = u || 'N/A';
    const id = `${a}-${b}-${usageType}`;
    let e = edges.get(id);
    if (!e) {
      e = {
        data: { id, source: a, target: b, usageType, callCount: 0, durationSum: 0, label: '', firstCallTimestamp: undefined, lastCallTimestamp: undefined, rawFileNamesForEdge: [] },
        files: new Set(),
      };
      edges.set(id, e);
    }
    e.data.callCount++;
    e.data.durationSum += d;
    if (!e.files.has(r.fileName)) {
      e.files.add(r.fileName);
      e.data.rawFileNamesForEdge.push(r.fileName);
    }
    if (!Number.isNaN(t)) {
      if (e.data.firstCallTimestamp === undefined || t < e.data.firstCallTimestamp) e.data.firstCallTimestamp = t;
      if (e.data.lastCallTimestamp === undefined || t > e.data.lastCallTimestamp) e.data.lastCallTimestamp = t;
    }
  }

  const fileCount = filesToAnalyze.length;
  const threshold = hubThreshold(inputCount, fileCount);
  const fileLimit = fileCount > 1 ? 1 : 0;
  const outNodes: CdrGraphData['nodes'] = [];
  for (const n of nodes.values()) {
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
