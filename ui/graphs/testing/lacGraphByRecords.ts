// The LAC network graph made record by record into node and link objects,
// the plain way: the reference the columns' graph is checked against.
import type { LacRecord } from '../../location';
import type { TowerRecord } from '../../towers/towerDatabase';
import { parseDate } from '../../base/dateUtils';
import { runToEnd, type Steps } from '../../base/slicedWork';
import type { LacGraphData, LacGraphEdgeData, LacGraphNodeData, LacNodeType } from '../lacGraphData';

/** Records a step handles. */
const STEP = 1_024;

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v).trim());

export function lacGraphByRecords(
  records: readonly LacRecord[],
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined,
): LacGraphData {
  return runToEnd(lacGraphByRecordsSteps(records, getTowerInfo));
}

function* lacGraphByRecordsSteps(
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

