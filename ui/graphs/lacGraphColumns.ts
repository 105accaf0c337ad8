// The LAC network graph as columns: one typed array per field of its nodes
// and links, for a tower dump's graph of hundreds of thousands of nodes,
// drawn by the point-cloud renderer without an object per node or link.
// The graph data the other views take is made from these columns too. Nodes
// come numbers first, then handsets, then towers, each in order of first
// appearance; links in order of first appearance.
import { lacFieldOf, type LacRecord } from '../location';
import type { TowerRecord } from '../towers/towerDatabase';
import { parseDate } from '../base/dateUtils';
import { runToEnd, type Steps } from '../base/slicedWork';
import { lacNodeSize, type LacGraphData, type LacGraphEdgeData, type LacGraphNodeData, type LacNodeType } from './lacGraphData';
import type { LinkGroup } from './pointCloudGl';

/** Records, nodes or links a step handles before a slice looks at the clock. */
const STEP = 1_024;

export const LAC_NODE_TYPES: readonly LacNodeType[] = ['msisdn', 'imei', 'tower'];
export const LAC_LINK_KINDS = ['visit', 'link'] as const;

export interface TowerFacts {
  address?: string;
  firstSeenTimestamp?: number;
  lastSeenTimestamp?: number;
}

export interface LacGraphColumns {
  nodeCount: number;
  labels: string[];
  /** An index into `LAC_NODE_TYPES`. */
  types: Uint8Array;
  presence: Uint32Array;
  /** Tower nodes' address (as the tower database knew it when first met) and first and last times, by node index. */
  towers: Map<number, TowerFacts>;
  linkCount: number;
  sources: Uint32Array;
  targets: Uint32Array;
  weights: Uint32Array;
  /** An index into `LAC_LINK_KINDS`. */
  kinds: Uint8Array;
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v).trim());

/** Room for any count of nodes a dump can hold: a link's key is (source, kind) and target in one number. */
const KEY_ROOM = 2 ** 26;

/** The columns as steps (a share of the records each), made in slices on the page. */
export function* lacGraphColumnsSteps(
  records: readonly LacRecord[],
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined,
): Steps<LacGraphColumns> {
  // Per group: label -> index in the group, and the group's counts.
  const groups = [0, 1, 2].map(() => ({ index: new Map<string, number>(), labels: [] as string[], counts: [] as number[] }));
  const count = (g: number, label: string) => {
    const group = groups[g];
    let i = group.index.get(label);
    if (i === undefined) {
      i = group.labels.length;
      group.index.set(label, i);
      group.labels.push(label);
      group.counts.push(0);
    }
    group.counts[i]++;
    return i;
  };
  const towerFacts: TowerFacts[] = [];
  const linkAt = new Map<number, number>();
  const src: number[] = [], dst: number[] = [], kind: number[] = [], weight: number[] = [];
  const add = (k: 0 | 1, source: number, target: number) => {
    const key = (source * 2 + k) * KEY_ROOM + target;
    const at = linkAt.get(key);
    if (at !== undefined) {
      weight[at]++;
      return;
    }
    linkAt.set(key, src.length);
    src.push(source);
    dst.push(target);
    kind.push(k);
    weight.push(1);
  };
  const times = new Map<string, number | undefined>();
  const timeOf = (v: unknown): number | undefined => {
    if (typeof v !== 'string') return parseDate(v)?.getTime();
    if (times.has(v)) return times.get(v);
    const t = parseDate(v)?.getTime();
    times.set(v, t);
    return t;
  };
  // The fields by place, from the store's columns where it keeps them: a tower dump's records are not made to be drawn.
  const [lacOf, cellOf, numberOf, imeiOf, timeAt] = ['LAC', 'CELL_ID', 'MSISDN', 'IMEI', 'DATE_TIME'].map((f) => lacFieldOf(records, f));
  for (let i = 0; i < records.length; i++) {
    if (i % STEP === STEP - 1) yield (0.9 * i) / records.length;
    const lac = text(lacOf(i));
    const cell = text(cellOf(i));
    const msisdn = text(numberOf(i));
    const imei = text(imeiOf(i));
    if (!lac || !cell || (!msisdn && !imei)) continue;
    const number = msisdn ? count(0, msisdn) : -1;
    const handset = imei ? count(1, imei) : -1;
    const tower = count(2, `${lac}-${cell}`);
    if (groups[2].counts[tower] === 1) {
      const facts: TowerFacts = {};
      const address = getTowerInfo(lac, cell)?.address;
      if (address) facts.address = address;
      towerFacts[tower] = facts;
    }
    const t = timeOf(timeAt(i));
    if (t !== undefined && !Number.isNaN(t)) {
      const f = towerFacts[tower];
      if (f.firstSeenTimestamp === undefined || t < f.firstSeenTimestamp) f.firstSeenTimestamp = t;
      if (f.lastSeenTimestamp === undefined || t > f.lastSeenTimestamp) f.lastSeenTimestamp = t;
    }
    if (number >= 0) {
      add(0, number, tower);
      if (handset >= 0) add(1, number, handset);
    }
  }
  const offsets = [0, groups[0].labels.length, groups[0].labels.length + groups[1].labels.length];
  const nodeCount = offsets[2] + groups[2].labels.length;
  const labels = new Array<string>(nodeCount);
  const types = new Uint8Array(nodeCount);
  const presence = new Uint32Array(nodeCount);
  let done = 0;
  for (let g = 0; g < 3; g++) {
    const { labels: ls, counts } = groups[g];
    for (let i = 0; i < ls.length; i++) {
      if (++done % (8 * STEP) === 0) yield 0.9 + (0.05 * done) / Math.max(1, nodeCount);
      labels[offsets[g] + i] = ls[i];
      types[offsets[g] + i] = g;
      presence[offsets[g] + i] = counts[i];
    }
  }
  const towers = new Map<number, TowerFacts>();
  towerFacts.forEach((f, i) => towers.set(offsets[2] + i, f));
  const linkCount = src.length;
  const sources = new Uint32Array(linkCount), targets = new Uint32Array(linkCount), weights = new Uint32Array(linkCount), kinds = new Uint8Array(linkCount);
  for (let k = 0; k < linkCount; k++) {
    if (k % (8 * STEP) === 8 * STEP - 1) yield 0.95 + (0.05 * k) / linkCount;
    sources[k] = src[k];
    targets[k] = dst[k] + (kind[k] === 0 ? offsets[2] : offsets[1]);
    weights[k] = weight[k];
    kinds[k] = kind[k];
  }
  return { nodeCount, labels, types, presence, towers, linkCount, sources, targets, weights, kinds };
}

/** The graph data of the records at once, for a graph small enough to make in one go. */
export function buildLacGraphData(
  records: readonly LacRecord[],
  getTowerInfo: (lac: unknown, ci: unknown) => TowerRecord | undefined,
): LacGraphData {
  return runToEnd(lacGraphDataOfColumnsSteps(runToEnd(lacGraphColumnsSteps(records, getTowerInfo))));
}

/** A node's id, as the graph data names it. */
export function lacNodeId(c: LacGraphColumns, i: number): string {
  return `${LAC_NODE_TYPES[c.types[i]]}:${c.labels[i]}`;
}

/** The graph data of the columns, as steps: for a graph drawn by the general renderer. */
export function* lacGraphDataOfColumnsSteps(c: LacGraphColumns): Steps<LacGraphData> {
  const nodes: Array<{ data: LacGraphNodeData }> = new Array(c.nodeCount);
  const ids = new Array<string>(c.nodeCount);
  for (let i = 0; i < c.nodeCount; i++) {
    if (i % STEP === STEP - 1) yield i / (c.nodeCount + c.linkCount);
    const id = (ids[i] = lacNodeId(c, i));
    const data: LacGraphNodeData = { id, label: c.labels[i], type: LAC_NODE_TYPES[c.types[i]], presenceCount: c.presence[i] };
    const facts = c.towers.get(i);
    if (facts) {
      if (facts.address) data.address = facts.address;
      if (facts.firstSeenTimestamp !== undefined) data.firstSeenTimestamp = facts.firstSeenTimestamp;
      if (facts.lastSeenTimestamp !== undefined) data.lastSeenTimestamp = facts.lastSeenTimestamp;
    }
    nodes[i] = { data };
  }
  const edges: Array<{ data: LacGraphEdgeData }> = new Array(c.linkCount);
  for (let k = 0; k < c.linkCount; k++) {
    if (k % STEP === STEP - 1) yield (c.nodeCount + k) / (c.nodeCount + c.linkCount);
    const kind = LAC_LINK_KINDS[c.kinds[k]];
    const source = ids[c.sources[k]], target = ids[c.targets[k]];
    edges[k] = { data: { id: `${kind}:${source}->${target}`, source, target, kind, weight: c.weights[k], label: `${c.weights[k]} ${kind === 'visit' ? 'visits' : 'links'}` } };
  }
  return { nodes, edges };
}

const VISIT_COLOR = '#a8a29e';
const LINK_COLOR = '#8b5cf6';

/** Each node's drawn size; a hidden one -1. */
export function lacPointSizes(c: LacGraphColumns, hidden: ReadonlySet<number>): Float32Array {
  const sizes = new Float32Array(c.nodeCount);
  for (let i = 0; i < c.nodeCount; i++) sizes[i] = hidden.has(i) ? -1 : lacNodeSize(c.presence[i]);
  return sizes;
}

const NONE: ReadonlySet<number> = new Set();

/** The visits and the links (number with handset) as two index arrays, leaving out hidden links and every link at a hidden node. */
export function* lacLinkGroupSteps(c: LacGraphColumns, hidden: ReadonlySet<number>, hiddenLinks: ReadonlySet<number> = NONE): Steps<LinkGroup[]> {
  const visits = new Uint32Array(2 * c.linkCount), links = new Uint32Array(2 * c.linkCount);
  let v = 0, l = 0;
  for (let k = 0; k < c.linkCount; k++) {
    if (k % (4 * STEP) === 4 * STEP - 1) yield k / c.linkCount;
    const s = c.sources[k], t = c.targets[k];
    if (hidden.size > 0 && (hidden.has(s) || hidden.has(t))) continue;
    if (hiddenLinks.size > 0 && hiddenLinks.has(k)) continue;
    if (c.kinds[k] === 0) {
      visits[v++] = s;
      visits[v++] = t;
    } else {
      links[l++] = s;
      links[l++] = t;
    }
  }
  return [{ ends: visits.slice(0, v), color: VISIT_COLOR }, { ends: links.slice(0, l), color: LINK_COLOR, dashed: true }];
}

/** The links on show for picking: their indexes, and their ends as node index pairs in the same order. */
export function* lacShownLinkSteps(c: LacGraphColumns, hidden: ReadonlySet<number>, hiddenLinks: ReadonlySet<number>): Steps<{ ids: Uint32Array; ends: Uint32Array }> {
  const ids = new Uint32Array(c.linkCount), ends = new Uint32Array(2 * c.linkCount);
  let n = 0;
  for (let k = 0; k < c.linkCount; k++) {
    if (k % (4 * STEP) === 4 * STEP - 1) yield k / c.linkCount;
    const s = c.sources[k], t = c.targets[k];
    if ((hidden.size > 0 && (hidden.has(s) || hidden.has(t))) || (hiddenLinks.size > 0 && hiddenLinks.has(k))) continue;
    ids[n] = k;
    ends[2 * n] = s;
    ends[2 * n + 1] = t;
    n++;
  }
  return { ids: ids.slice(0, n), ends: ends.slice(0, 2 * n) };
}

const GOLDEN = Math.PI * (3 - Math.sqrt(5));

/**
 * A first spread that shows a dump's shape before its layout arrives, as
 * steps: each tower amid the numbers first seen at it, on a disc around it
 * (a sunflower, about `spacing` units apart), each handset beside its first
 * number, the discs packed in rows; nodes seen at no tower (a handset with
 * no number) on a disc of their own. Most links then end at a nearby tower,
 * where a spread in node order drew them across the whole picture.
 */
export function* lacSeedSteps(c: LacGraphColumns, spacing = 60): Steps<Float32Array> {
  const n = c.nodeCount;
  // A number's first tower; a handset's first number.
  const home = new Int32Array(n).fill(-1);
  for (let k = 0; k < c.linkCount; k++) {
    if (k % (8 * STEP) === 8 * STEP - 1) yield (0.4 * k) / c.linkCount;
    const s = c.sources[k], t = c.targets[k];
    if (c.kinds[k] === 0) {
      if (home[s] < 0) home[s] = t;
    } else if (home[t] < 0) home[t] = s;
  }
  // The discs: one per tower, in node order, then one for the rest.
  const disc = new Int32Array(n);
  const discOfTower = new Map<number, number>();
  for (let i = 0; i < n; i++) if (c.types[i] === 2) discOfTower.set(i, discOfTower.size);
  const rest = discOfTower.size;
  const slots = new Uint32Array(rest + 1);
  const slot = new Uint32Array(n);
  const onDisc = (i: number, d: number) => {
    disc[i] = d;
    slot[i] = slots[d]++;
  };
  for (const [i, d] of discOfTower) onDisc(i, d);
  for (let i = 0; i < n; i++) {
    if (i % (8 * STEP) === 8 * STEP - 1) yield 0.4 + (0.2 * i) / n;
    if (c.types[i] === 0) onDisc(i, home[i] >= 0 ? discOfTower.get(home[i])! : rest);
    else if (c.types[i] === 1 && home[i] < 0) onDisc(i, rest);
  }
  // Each disc's middle: the discs in rows about as wide as all of them would be high.
  const step = 0.55 * spacing;
  const radius = Array.from(slots, (m) => step * Math.sqrt(m) + spacing);
  let area = 0;
  radius.forEach((r, d) => { if (slots[d] > 0) area += 4 * r * r; });
  const width = 1.3 * Math.sqrt(area);
  const mx = new Float64Array(rest + 1), my = new Float64Array(rest + 1);
  let x = 0, y = 0, row = 0;
  for (let d = 0; d <= rest; d++) {
    const r = radius[d];
    if (slots[d] === 0) continue;
    if (x > 0 && x + 2 * r > width) {
      x = 0;
      y += row;
      row = 0;
    }
    mx[d] = x + r;
    my[d] = y + r;
    x += 2 * r;
    row = Math.max(row, 2 * r);
  }
  const xy = new Float32Array(2 * n);
  const place = (i: number) => {
    const d = disc[i], j = slot[i];
    // A tower is its disc's first slot: the middle.
    const r = step * Math.sqrt(j);
    xy[2 * i] = mx[d] + r * Math.cos(j * GOLDEN);
    xy[2 * i + 1] = my[d] + r * Math.sin(j * GOLDEN);
  };
  for (let i = 0; i < n; i++) {
    if (i % (8 * STEP) === 8 * STEP - 1) yield 0.6 + (0.4 * i) / n;
    if (c.types[i] !== 1 || home[i] < 0) place(i);
  }
  // Handsets after their numbers (numbers come first in the node order, but placed in one pass above already).
  const beside = 0.4 * spacing;
  for (let i = 0; i < n; i++) {
    if (c.types[i] !== 1 || home[i] < 0) continue;
    const owner = home[i];
    xy[2 * i] = xy[2 * owner] + beside;
    xy[2 * i + 1] = xy[2 * owner + 1] + beside / 2;
  }
  return xy;
}
