// Community detection and centralities of a call graph. Pure functions over
// the element shape of the graph library; the worker calls them so the
// graph view stays responsive (the searches from every node are quadratic).

import type { BrandesKernel } from './graphMetricsWasm';

export interface GraphMetricsInput {
  nodes: Array<{ data: { id: string; [k: string]: unknown } }>;
  edges: Array<{ data: { source: string; target: string; callCount?: unknown; [k: string]: unknown } }>;
}

export interface GraphCommunity {
  id: number;
  nodes: string[];
  size: number;
  color: string;
}

export interface CentralityMetrics {
  betweenness: Record<string, number>;
  closeness: Record<string, number>;
  eigenvector: Record<string, number>;
  degree: Record<string, number>;
}

export const COMMUNITY_COLORS = [
  '#FF6B6B', '#4ECDC4', '#45B7D1', '#FFA07A', '#98D8C8',
  '#F7DC6F', '#BB8FCE', '#85C1E2', '#F8B739', '#52BE80',
] as const;

const MAX_PASSES = 10;
const EIGEN_ITERATIONS = 100;

function edgeWeight(callCount: unknown): number {
  const w = typeof callCount === 'number' ? callCount : Number(callCount);
  return Number.isFinite(w) && w !== 0 ? w : 1;
}

/**
 * A graph reduced to what the metrics read, in arrays that cross to a
 * worker far faster than the graph library's element objects: the distinct
 * node ids in request order, the ends (positions in `ids`) and weight of
 * every edge entry whose ends are both nodes, and the number of edge
 * entries of the request.
 */
export interface CompactGraph {
  ids: string[];
  /** Edge endpoints as node positions; edges naming an unknown node are left out. */
  src: Int32Array;
  dst: Int32Array;
  weight: Float64Array;
  edgeEntries: number;
}

export function compactGraphOf(g: GraphMetricsInput): CompactGraph {
  const steps = compactGraphSteps(g);
  for (let r = steps.next(); ; r = steps.next()) if (r.done) return r.value;
}

/** `compactGraphOf` in steps: yields after every few thousand nodes or edges, so a caller can share its thread. */
export function* compactGraphSteps(g: GraphMetricsInput, every = 4096): Generator<void, CompactGraph, void> {
  const ids: string[] = [];
  const pos = new Map<string, number>();
  let done = 0;
  for (const n of g.nodes) {
    const id = String(n?.data?.id);
    if (++done % every === 0) yield;
    if (pos.has(id)) continue;
    pos.set(id, ids.length);
    ids.push(id);
  }
  const m = g.edges.length;
  const src = new Int32Array(m);
  const dst = new Int32Array(m);
  const weight = new Float64Array(m);
  let k = 0;
  for (const e of g.edges) {
    if (++done % every === 0) yield;
    const s = pos.get(String(e?.data?.source));
    const t = pos.get(String(e?.data?.target));
    if (s === undefined || t === undefined) continue;
    src[k] = s;
    dst[k] = t;
    weight[k] = edgeWeight(e.data.callCount);
    k++;
  }
  const whole = k === m;
  return { ids, src: whole ? src : src.slice(0, k), dst: whole ? dst : dst.slice(0, k), weight: whole ? weight : weight.slice(0, k), edgeEntries: m };
}

/** Distinct neighbours of each node (compressed rows), in the order they first appear. */
function neighbourLists(g: CompactGraph): { start: Int32Array; list: Int32Array } {
  const n = g.ids.length;
  const m = g.src.length;
  // Every edge entry in each end's row, in edge order; then each row keeps the first of each neighbour.
  const rowStart = new Int32Array(n + 1);
  for (let i = 0; i < m; i++) {
    rowStart[g.src[i] + 1]++;
    rowStart[g.dst[i] + 1]++;
  }
  for (let v = 0; v < n; v++) rowStart[v + 1] += rowStart[v];
  const fill = rowStart.slice(0, n);
  const all = new Int32Array(2 * m);
  for (let i = 0; i < m; i++) {
    all[fill[g.src[i]]++] = g.dst[i];
    all[fill[g.dst[i]]++] = g.src[i];
  }
  const seenBy = new Int32Array(n).fill(-1);
  const start = new Int32Array(n + 1);
  let k = 0;
  for (let v = 0; v < n; v++) {
    for (let j = rowStart[v]; j < rowStart[v + 1]; j++) {
      const w = all[j];
      if (seenBy[w] === v) continue;
      seenBy[w] = v;
      all[k++] = w;
    }
    start[v + 1] = k;
  }
  return { start, list: all.slice(0, k) };
}

/**
 * Greedy local moves: each node joins the neighbouring community of highest
 * positive gain. The weighted neighbours sit in compressed rows in the
 * order they first appear; a community's members are kept as the list of
 * joins, a join standing while its node has not moved since.
 */
export function detectCommunities(graph: GraphMetricsInput): GraphCommunity[] {
  return communitiesOf(compactGraphOf(graph));
}

function communitiesOf(g: CompactGraph): GraphCommunity[] {
  const n = g.ids.length;
  // Weighted adjacency in order of first appearance; a self-loop lands twice on its own entry.
  const adj: Array<Map<number, number>> = Array.from({ length: n }, () => new Map<number, number>());
  for (let i = 0; i < g.src.length; i++) {
    const s = g.src[i];
    const t = g.dst[i];
    const w = g.weight[i];
    adj[s].set(t, (adj[s].get(t) ?? 0) + w);
    adj[t].set(s, (adj[t].get(s) ?? 0) + w);
  }
  const rowStart = new Int32Array(n + 1);
  for (let v = 0; v < n; v++) rowStart[v + 1] = rowStart[v] + adj[v].size;
  const near = new Int32Array(rowStart[n]);
  const nearWeight = new Float64Array(rowStart[n]);
  const degree = new Float64Array(n);
  for (let v = 0; v < n; v++) {
    let j = rowStart[v];
    for (const [w, x] of adj[v]) {
      near[j] = w;
      nearWeight[j++] = x;
      degree[v] += x;
    }
    adj[v].clear();
  }

  const community = new Int32Array(n);
  // Each node's latest join; a community's list of joins holds [node, join] pairs.
  const joinOf = new Int32Array(n);
  const joins: number[][] = [];
  const size = new Int32Array(n);
  for (let v = 0; v < n; v++) {
    community[v] = v;
    joins.push([v, 0]);
    size[v] = 1;
  }
  const twoE = 2 * g.edgeEntries;
  // Weight from the node in hand to each candidate community, and the candidates in order.
  const toCommunity = new Float64Array(n);
  const candidates = new Int32Array(n);
  const isCandidate = new Uint8Array(n);

  for (let pass = 0; pass < MAX_PASSES; pass++) {
    let moved = false;
    for (let a = 0; a < n; a++) {
      const own = community[a];
      let count = 0;
      for (let j = rowStart[a]; j < rowStart[a + 1]; j++) {
        const c = community[near[j]];
        if (c === own) continue;
        if (!isCandidate[c]) {
          isCandidate[c] = 1;
          toCommunity[c] = 0;
          candidates[count++] = c;
        }
        toCommunity[c] += nearWeight[j];
      }
      if (count === 0) continue;
      const penalty = twoE > 0 ? (degree[a] * degree[a]) / twoE : Infinity;
      let best = -1;
      let bestGain = -Infinity;
      for (let i = 0; i < count; i++) {
        const c = candidates[i];
        isCandidate[c] = 0;
        const gain = toCommunity[c] - penalty;
        if (gain > bestGain) {
          bestGain = gain;
          best = c;
        }
      }
      if (best >= 0 && bestGain > 0) {
        size[own]--;
        size[best]++;
        joins[best].push(a, ++joinOf[a]);
        community[a] = best;
        moved = true;
      }
    }
    if (!moved) break;
  }

  const out: GraphCommunity[] = [];
  let colour = 0;
  for (let c = 0; c < n; c++) {
    if (size[c] === 0) continue;
    const list: number[] = [];
    const pairs = joins[c];
    for (let i = 0; i < pairs.length; i += 2) {
      const v = pairs[i];
      if (community[v] === c && joinOf[v] === pairs[i + 1]) list.push(v);
    }
    // The founder leads its community even when it left and came back.
    const at = list.indexOf(c);
    const ordered = at > 0 ? [c, ...list.slice(0, at), ...list.slice(at + 1)] : list;
    out.push({
      id: c,
      nodes: ordered.map((v) => g.ids[v]),
      size: list.length,
      color: COMMUNITY_COLORS[colour++ % COMMUNITY_COLORS.length],
    });
  }
  // Array.prototype.sort is stable: equal sizes keep community order.
  out.sort((x, y) => y.size - x.size);
  return out;
}

export function valuesById(ids: string[], values: ArrayLike<number>): Record<string, number> {
  const out: Record<string, number> = {};
  for (let i = 0; i < ids.length; i++) out[ids[i]] = values[i];
  return out;
}

/** The graph as the centralities read it: distinct neighbours in compressed rows, raw degrees. */
export interface CentralityGraph {
  ids: string[];
  start: Int32Array;
  list: Int32Array;
  /** Edge entries at each node (a self-loop counts twice), before scaling. */
  edgeDegree: Float64Array;
}

export function centralityGraphOf(graph: GraphMetricsInput): CentralityGraph {
  return centralityRowsOf(compactGraphOf(graph));
}

function centralityRowsOf(g: CompactGraph): CentralityGraph {
  const { start, list } = neighbourLists(g);
  const edgeDegree = new Float64Array(g.ids.length);
  for (let i = 0; i < g.src.length; i++) {
    edgeDegree[g.src[i]]++;
    edgeDegree[g.dst[i]]++;
  }
  return { ids: g.ids, start, list, edgeDegree };
}

/**
 * The single-link numbers: a node whose only neighbour is another node that
 * has more than one; `anchorOf[u]` is that neighbour, else -1. Most contacts
 * of a call graph are such, and no shortest path passes through one, so the
 * search from one is the search from its neighbour one step further: the
 * neighbour's search counts for them (see `searchPlanOf`).
 */
export function singleLinkAnchors(start: Int32Array, list: Int32Array): Int32Array {
  const n = start.length - 1;
  const anchorOf = new Int32Array(n).fill(-1);
  for (let u = 0; u < n; u++) {
    if (start[u + 1] - start[u] !== 1) continue;
    const v = list[start[u]];
    if (v !== u && start[v + 1] - start[v] > 1) anchorOf[u] = v;
  }
  return anchorOf;
}

/**
 * Which searches the centralities need, and what each one stands for.
 * Two numbers with the same neighbours (and no self-link) are never on a
 * shortest path from the other, and every other node is as far from one as
 * from the other by as many shortest paths: the search from one of them
 * gives every other node the dependencies the search from each of them
 * would. A single-link number's search is its neighbour's one step further
 * (`singleLinkAnchors`). So one search per class of numbers with the same
 * neighbours (a contact shared by the same two subscribers, say) stands for
 * the class and for the single-link numbers of its members; a number
 * without neighbours needs no search.
 */
export interface SearchPlan {
  /**
   * The neighbour rows with the nodes numbered in breadth-first order from
   * the busiest numbers, so that a search's neighbours lie near each other
   * in memory; each row keeps its order, so every sum runs as it would on
   * the rows as given. All node numbers of the plan are these.
   */
  start: Int32Array;
  list: Int32Array;
  /** The node (as given) of each of the plan's numbers. */
  label: Int32Array;
  /** The searched sources (the first member of each class), in the order of the nodes as given. */
  sources: Int32Array;
  /** For each source: the searches it stands for (its members and their single-link numbers). */
  times: Float64Array;
  /** The members of source k: `members[memberStart[k]]` to `members[memberStart[k + 1] - 1]`, the source first. */
  memberStart: Int32Array;
  members: Int32Array;
  /** Each node's single-link numbers. */
  leaves: Int32Array;
  /**
   * The rows the searches walk: the numbers that are not single-link come
   * first (0 to `core` - 1), each row keeping only its neighbours among
   * them; the single-link numbers are counted by `leaves` instead.
   */
  core: number;
  coreStart: Int32Array;
  coreList: Int32Array;
}

export function searchPlanOf(start: Int32Array, list: Int32Array): SearchPlan {
  const n = start.length - 1;
  const anchorOf = singleLinkAnchors(start, list);
  const leaves = new Int32Array(n);
  for (let u = 0; u < n; u++) if (anchorOf[u] >= 0) leaves[anchorOf[u]]++;
  // Each row sorted, so equal neighbour sets compare entry by entry.
  const sorted = list.slice();
  for (let v = 0; v < n; v++) sorted.subarray(start[v], start[v + 1]).sort();
  const classOf = new Int32Array(n).fill(-1);
  const firstOfHash = new Map<number, number[]>();
  const sameRow = (a: number, b: number): boolean => {
    const la = start[a + 1] - start[a];
    if (la !== start[b + 1] - start[b]) return false;
    for (let i = 0; i < la; i++) if (sorted[start[a] + i] !== sorted[start[b] + i]) return false;
    return true;
  };
  const count: number[] = [];
  const sourceList: number[] = [];
  for (let v = 0; v < n; v++) {
    if (anchorOf[v] >= 0 || start[v + 1] === start[v]) continue;
    let selfLink = false;
    let h = 0x811c9dc5;
    for (let j = start[v]; j < start[v + 1]; j++) {
      if (sorted[j] === v) selfLink = true;
      h = Math.imul(h ^ sorted[j], 0x01000193);
    }
    if (!selfLink) {
      const firsts = firstOfHash.get(h);
      const same = firsts?.find((f) => sameRow(f, v));
      if (same !== undefined) {
        classOf[v] = classOf[same];
        count[classOf[v]]++;
        continue;
      }
      if (firsts) firsts.push(v);
      else firstOfHash.set(h, [v]);
    }
    classOf[v] = sourceList.length;
    count.push(1);
    sourceList.push(v);
  }
  const k = sourceList.length;
  const memberStart = new Int32Array(k + 1);
  for (let c = 0; c < k; c++) memberStart[c + 1] = memberStart[c] + count[c];
  const members = new Int32Array(memberStart[k]);
  const fill = memberStart.slice(0, k);
  const times = new Float64Array(k);
  for (let v = 0; v < n; v++) {
    const c = classOf[v];
    if (c < 0) continue;
    members[fill[c]++] = v;
    times[c] += 1 + leaves[v];
  }
  // Breadth-first order, the single-link numbers moved behind the others.
  const byReach = breadthFirstOrder(start, list);
  const label = new Int32Array(n);
  let core = 0;
  for (let i = 0; i < n; i++) if (anchorOf[byReach[i]] < 0) label[core++] = byReach[i];
  for (let i = 0, at = core; i < n; i++) if (anchorOf[byReach[i]] >= 0) label[at++] = byReach[i];
  const number = new Int32Array(n);
  for (let i = 0; i < n; i++) number[label[i]] = i;
  const rowStart = new Int32Array(n + 1);
  const row = new Int32Array(list.length);
  const rowLeaves = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    const v = label[i];
    const len = start[v + 1] - start[v];
    rowStart[i + 1] = rowStart[i] + len;
    for (let j = 0; j < len; j++) row[rowStart[i] + j] = number[list[start[v] + j]];
    rowLeaves[i] = leaves[v];
  }
  const coreStart = new Int32Array(core + 1);
  const coreRow = new Int32Array(rowStart[core]);
  let kept = 0;
  for (let i = 0; i < core; i++) {
    for (let j = rowStart[i]; j < rowStart[i + 1]; j++) if (row[j] < core) coreRow[kept++] = row[j];
    coreStart[i + 1] = kept;
  }
  const renumber = (a: ArrayLike<number>) => Int32Array.from(a, (v) => number[v]);
  return {
    core,
    coreStart,
    coreList: kept === coreRow.length ? coreRow : coreRow.slice(0, kept),
    start: rowStart,
    list: row,
    label,
    sources: renumber(sourceList),
    times,
    memberStart,
    members: renumber(members),
    leaves: rowLeaves,
  };
}

/** The nodes in breadth-first order, each new search from the busiest node not yet reached. */
function breadthFirstOrder(start: Int32Array, list: Int32Array): Int32Array {
  const n = start.length - 1;
  const byDegree = Array.from({ length: n }, (_, v) => v).sort(
    (a, b) => start[b + 1] - start[b] - (start[a + 1] - start[a]) || a - b,
  );
  const order = new Int32Array(n);
  const seen = new Uint8Array(n);
  let tail = 0;
  for (const r of byDegree) {
    if (seen[r]) continue;
    seen[r] = 1;
    let head = tail;
    order[tail++] = r;
    while (head < tail) {
      const v = order[head++];
      for (let j = start[v]; j < start[v + 1]; j++) {
        const w = list[j];
        if (!seen[w]) {
          seen[w] = 1;
          order[tail++] = w;
        }
      }
    }
  }
  return order;
}

/**
 * Brandes' searches from the planned sources `from` (inclusive) to `to`
 * (exclusive, positions in `plan.sources`): their dependencies, each times
 * the searches its source stands for, added to `betweenness` in source
 * order (not yet normalised), and each source's closeness written to
 * `closeness[k - from]`. The searches walk the rows without the single-link
 * numbers: those of a node v lie one step beyond it by as many shortest
 * paths, end one shortest path through v each and carry none, so they add
 * their count to v's dependency and to the nodes and distances reached. A
 * single-link number's own search gives its neighbour r - 1 (r the nodes
 * the neighbour reaches) on top of the neighbour's own.
 * Typed arrays made once and reset after each search (only the nodes it
 * reached). The search keeps, for each node it takes from the queue, the
 * steps of shortest paths that leave it; walking the queue backwards, a
 * node's dependency is then the sum over its steps, each far end already
 * whole: (1 + dependency) / paths of the far end, times its own paths.
 * The WebAssembly searches (graphMetricsWasm.ts) take the same steps in
 * the same order: both give the same doubles.
 */
function brandesSearches(
  plan: SearchPlan,
  from: number,
  to: number,
  betweenness: Float64Array,
  closeness: Float64Array,
): void {
  const n = plan.core;
  const dist = new Int32Array(n).fill(-1);
  const paths = new Float64Array(n);
  // (1 + dependency) / paths of each node, once its dependency is whole.
  const share = new Float64Array(n);
  const order = new Int32Array(n);
  // The far ends of the steps of shortest paths; those of order[i] end at stepEnd[i].
  const stepTo = new Int32Array(plan.coreList.length);
  const stepEnd = new Int32Array(n);
  const { coreStart: start, coreList: list, sources, times: timesOf, leaves } = plan;

  for (let k = from; k < to; k++) {
    const s = sources[k];
    const times = timesOf[k];
    dist[s] = 0;
    paths[s] = 1;
    order[0] = s;
    let head = 0;
    let tail = 1;
    let steps = 0;
    // The source's single-link numbers are one step away, every other node's one step beyond it.
    let reached = leaves[s];
    let distanceSum = leaves[s];
    while (head < tail) {
      const v = order[head];
      const next = dist[v] + 1;
      const pv = paths[v];
      for (let j = start[v], end = start[v + 1]; j < end; j++) {
        const w = list[j];
        const dw = dist[w];
        if (dw < 0) {
          dist[w] = next;
          const lw = leaves[w];
          reached += 1 + lw;
          distanceSum += next + lw * (next + 1);
          order[tail++] = w;
          paths[w] = pv;
          stepTo[steps++] = w;
        } else if (dw === next) {
          paths[w] += pv;
          stepTo[steps++] = w;
        }
      }
      stepEnd[head++] = steps;
    }
    closeness[k - from] = reached > 0 && distanceSum > 0 ? reached / distanceSum : 0;
    for (let i = tail - 1; i >= 1; i--) {
      const v = order[i];
      let sum = 0;
      for (let j = stepEnd[i - 1], end = stepEnd[i]; j < end; j++) sum += share[stepTo[j]];
      const pv = paths[v];
      const dependency = pv * sum + leaves[v];
      betweenness[v] += times === 1 ? dependency : times * dependency;
      share[v] = (1 + dependency) / pv;
      dist[v] = -1;
      paths[v] = 0;
    }
    dist[s] = -1;
    paths[s] = 0;
    // A number with single-link numbers is alone in its class: they are among its neighbours and no other's.
    if (leaves[s] > 0) betweenness[s] += leaves[s] * (reached - 1);
  }
}

/**
 * The closeness of the single-link sources the searches skipped, from their
 * neighbour's: it reaches the same r nodes (its neighbour in place of
 * itself), each one step further, so D' = D + r - 1 with D = r / closeness.
 */
export function fillSingleLinkCloseness(start: Int32Array, list: Int32Array, closeness: Float64Array): void {
  const n = start.length - 1;
  const anchorOf = singleLinkAnchors(start, list);
  // The nodes each component's members reach (its size less one).
  const component = new Int32Array(n).fill(-1);
  const sizes: number[] = [];
  const queue = new Int32Array(n);
  for (let s = 0; s < n; s++) {
    if (component[s] >= 0) continue;
    const c = sizes.length;
    component[s] = c;
    queue[0] = s;
    let head = 0, tail = 1;
    while (head < tail) {
      const v = queue[head++];
      for (let j = start[v]; j < start[v + 1]; j++) {
        const w = list[j];
        if (component[w] < 0) {
          component[w] = c;
          queue[tail++] = w;
        }
      }
    }
    sizes.push(tail);
  }
  for (let u = 0; u < n; u++) {
    const v = anchorOf[u];
    if (v < 0) continue;
    const r = sizes[component[v]] - 1;
    const d = closeness[v] > 0 ? Math.round(r / closeness[v]) : 0;
    const distances = d + r - 1;
    closeness[u] = r > 0 && distances > 0 ? r / distances : 0;
  }
}

/** One block of planned sources: its own betweenness sums (from zero) and its sources' closeness. */
export interface BrandesPart {
  from: number;
  to: number;
  betweenness: Float64Array;
  closeness: Float64Array;
}

/** `betweenness` is by the plan's node numbers. The kernel's searches when it has one, else these. */
export function brandesPart(plan: SearchPlan, from: number, to: number, kernel?: BrandesKernel | null): BrandesPart {
  const searched = kernel?.part(plan, from, to);
  if (searched) return searched;
  const betweenness = new Float64Array(plan.start.length - 1);
  const closeness = new Float64Array(Math.max(0, to - from));
  brandesSearches(plan, from, to, betweenness, closeness);
  return { from, to, betweenness, closeness };
}

/** Power iteration from all ones, scaled by the largest absolute value each round; no convergence test. */
export function eigenvectorOf(start: Int32Array, list: Int32Array): Float64Array {
  const n = start.length - 1;
  let value = new Float64Array(n).fill(1);
  let next = new Float64Array(n);
  for (let it = 0; it < EIGEN_ITERATIONS; it++) {
    let largest = 0;
    for (let v = 0; v < n; v++) {
      let sum = 0;
      for (let j = start[v]; j < start[v + 1]; j++) sum += value[list[j]];
      next[v] = sum;
      const abs = Math.abs(sum);
      if (abs > largest) largest = abs;
    }
    if (largest > 0) for (let v = 0; v < n; v++) next[v] /= largest;
    const t = value;
    value = next;
    next = t;
  }
  return value;
}

/**
 * Gives every member of a searched class its source's closeness and the
 * single-link numbers theirs and normalises betweenness and degree, each
 * metric by node position. `planBetweenness` is by the plan's node
 * numbers; `sourceCloseness[k]` is the closeness of `plan.sources[k]`.
 */
export function centralityValues(
  g: CentralityGraph,
  plan: SearchPlan,
  planBetweenness: Float64Array,
  sourceCloseness: Float64Array,
  eigenvector: Float64Array,
): Record<keyof CentralityMetrics, Float64Array> {
  const n = g.ids.length;
  const { label } = plan;
  const planCloseness = new Float64Array(n);
  for (let k = 0; k < plan.sources.length; k++) {
    for (let m = plan.memberStart[k]; m < plan.memberStart[k + 1]; m++) planCloseness[plan.members[m]] = sourceCloseness[k];
  }
  fillSingleLinkCloseness(plan.start, plan.list, planCloseness);
  const betweenness = new Float64Array(n);
  const closeness = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    betweenness[label[i]] = planBetweenness[i];
    closeness[label[i]] = planCloseness[i];
  }
  const norm = (n - 1) * (n - 2);
  if (norm > 0) for (let v = 0; v < n; v++) betweenness[v] /= norm;
  const degree = Float64Array.from(g.edgeDegree);
  let maxDegree = 0;
  for (let v = 0; v < n; v++) if (degree[v] > maxDegree) maxDegree = degree[v];
  if (maxDegree > 0) for (let v = 0; v < n; v++) degree[v] /= maxDegree;
  return { betweenness, closeness, eigenvector, degree };
}

export const CENTRALITY_KEYS = ['betweenness', 'closeness', 'eigenvector', 'degree'] as const;

/** `centralityValues` with every value named by node id. */
export function finishCentrality(
  g: CentralityGraph,
  plan: SearchPlan,
  planBetweenness: Float64Array,
  sourceCloseness: Float64Array,
  eigenvector: Float64Array,
): CentralityMetrics {
  const values = centralityValues(g, plan, planBetweenness, sourceCloseness, eigenvector);
  const out = {} as CentralityMetrics;
  for (const key of CENTRALITY_KEYS) out[key] = valuesById(g.ids, values[key]);
  return out;
}

/** Betweenness, closeness, eigenvector and degree over unweighted, undirected shortest paths. */
export function computeCentrality(graph: GraphMetricsInput, kernel?: BrandesKernel | null): CentralityMetrics {
  const g = centralityGraphOf(graph);
  const plan = searchPlanOf(g.start, g.list);
  const { betweenness, closeness } = brandesPart(plan, 0, plan.sources.length, kernel);
  return finishCentrality(g, plan, betweenness, closeness, eigenvectorOf(g.start, g.list));
}

function validCompact(c: unknown): c is CompactGraph {
  if (!c || typeof c !== 'object') return false;
  const x = c as Partial<CompactGraph>;
  if (!Array.isArray(x.ids) || !(x.src instanceof Int32Array) || !(x.dst instanceof Int32Array) || !(x.weight instanceof Float64Array)) return false;
  const n = x.ids.length;
  const m = x.src.length;
  if (x.dst.length !== m || x.weight.length !== m || typeof x.edgeEntries !== 'number' || !(x.edgeEntries >= m)) return false;
  if (!x.ids.every((id) => typeof id === 'string')) return false;
  for (let i = 0; i < m; i++) if (x.src[i] < 0 || x.src[i] >= n || x.dst[i] < 0 || x.dst[i] >= n) return false;
  return true;
}

/**
 * How the sources are cut when the searches are shared among workers: a
 * fixed number of blocks whatever the number of workers, so the block sums,
 * added in block order, come out the same on one worker or on eight.
 */
export const CENTRALITY_BLOCKS = 128;

export function sourceBlocks(n: number, blocks = CENTRALITY_BLOCKS): Array<[number, number]> {
  const size = Math.max(1, Math.ceil(n / blocks));
  const out: Array<[number, number]> = [];
  for (let from = 0; from < n; from += size) out.push([from, Math.min(n, from + size)]);
  return out;
}

/** Adds block sums in block order; `pending` holds blocks that came early. */
export class BlockSum {
  private readonly pending = new Map<number, BrandesPart>();
  private nextFrom = 0;
  readonly betweenness: Float64Array;
  /** By position in the plan's sources. */
  readonly closeness: Float64Array;
  constructor(n: number, sources: number) {
    this.betweenness = new Float64Array(n);
    this.closeness = new Float64Array(sources);
  }
  add(part: BrandesPart): void {
    this.pending.set(part.from, part);
    for (let p = this.pending.get(this.nextFrom); p; p = this.pending.get(this.nextFrom)) {
      this.pending.delete(p.from);
      // Both arrays in locals: a part that crossed from a worker is a plain object, slow to read a field of at every step.
      const b = this.betweenness;
      const add = p.betweenness;
      for (let v = 0; v < b.length; v++) b[v] += add[v];
      this.closeness.set(p.closeness, p.from);
      this.nextFrom = p.to;
    }
  }
  get complete(): boolean {
    return this.nextFrom >= this.closeness.length && this.pending.size === 0;
  }
}

/** The centralities as the shared searches compute them, all blocks on this thread (the reference of the split). */
export function computeCentralityInBlocks(graph: GraphMetricsInput, blocks = CENTRALITY_BLOCKS, kernel?: BrandesKernel | null): CentralityMetrics {
  const g = centralityGraphOf(graph);
  const plan = searchPlanOf(g.start, g.list);
  const sum = new BlockSum(g.ids.length, plan.sources.length);
  for (const [from, to] of sourceBlocks(plan.sources.length, blocks)) sum.add(brandesPart(plan, from, to, kernel));
  return finishCentrality(g, plan, sum.betweenness, sum.closeness, eigenvectorOf(g.start, g.list));
}

export interface GraphMetricsRequest {
  type: 'communities' | 'centrality' | 'both';
  graphData: GraphMetricsInput;
}

/** The search plan of a shared computation, as it crosses between threads. */
export type SharedRows = SearchPlan;

/**
 * The requests of a split computation: "prepare" reads the graph (rows and
 * plan, communities, eigenvector; with `only`, the rows and plan alone or
 * the other two alone, so that two workers share it); "brandes" searches
 * one block of the planned sources. A worker's first "brandes" carries the
 * rows, which it keeps for the later ones of the same computation (they
 * carry none).
 */
export type CentralityPartRequest =
  | { type: 'prepare'; graph: CompactGraph; only?: 'rows' | 'others' }
  | { type: 'brandes'; rows?: SharedRows; from: number; to: number };

export type GraphMetricsResponse =
  | { type: 'communities'; communities: GraphCommunity[] }
  | { type: 'centrality'; metrics: CentralityMetrics }
  | { type: 'rows'; rows: SharedRows; edgeDegree: Float64Array }
  | { type: 'brandes'; part: BrandesPart }
  | { type: 'eigenvector'; eigenvector: Float64Array }
  | { error: string };

/** What one worker keeps between the requests of a shared computation: the rows it was given, and its WebAssembly searches. */
export interface GraphMetricsMemory {
  rows?: SharedRows;
  kernel?: BrandesKernel | null;
}

function validRows(r: unknown): r is SharedRows {
  if (!r || typeof r !== 'object') return false;
  const x = r as Partial<SharedRows>;
  if (!(x.start instanceof Int32Array) || !(x.list instanceof Int32Array) || !(x.label instanceof Int32Array) || !(x.sources instanceof Int32Array) ||
    !(x.times instanceof Float64Array) || !(x.memberStart instanceof Int32Array) || !(x.members instanceof Int32Array) ||
    !(x.leaves instanceof Int32Array) || !(x.coreStart instanceof Int32Array) || !(x.coreList instanceof Int32Array)) return false;
  const n = x.start.length - 1;
  const k = x.sources.length;
  if (n < 0 || x.start[0] !== 0 || x.start[n] !== x.list.length || x.leaves.length !== n || x.label.length !== n) return false;
  const core = x.core;
  if (typeof core !== 'number' || !Number.isInteger(core) || core < 0 || core > n || x.coreStart.length !== core + 1) return false;
  if (x.coreStart[0] !== 0 || x.coreStart[core] !== x.coreList.length) return false;
  for (let v = 0; v < core; v++) if (x.coreStart[v + 1] < x.coreStart[v]) return false;
  for (let j = 0; j < x.coreList.length; j++) if (x.coreList[j] < 0 || x.coreList[j] >= core) return false;
  for (let i = 0; i < k; i++) if (x.sources[i] >= core) return false;
  if (x.times.length !== k || x.memberStart.length !== k + 1 || x.memberStart[k] !== x.members.length) return false;
  for (let v = 0; v < n; v++) if (x.start[v + 1] < x.start[v]) return false;
  for (let j = 0; j < x.list.length; j++) if (x.list[j] < 0 || x.list[j] >= n) return false;
  for (let i = 0; i < k; i++) if (x.sources[i] < 0 || x.sources[i] >= n || x.memberStart[i + 1] < x.memberStart[i]) return false;
  for (let i = 0; i < x.members.length; i++) if (x.members[i] < 0 || x.members[i] >= n) return false;
  return true;
}

const failureText = (error: unknown) => (error instanceof Error && error.message ? error.message : 'Unknown computation error');

/**
 * Answers one request through `reply` (twice for "both": communities first),
 * with the buffers that may be moved rather than copied. Never throws.
 * "prepare" (the first step of a shared computation) answers three times:
 * the neighbour rows with the search plan, the communities, then the
 * eigenvector (once or twice with `only`). `memory` is the worker's own, kept from request to request.
 */
export function answerGraphMetricsRequest(
  request: unknown,
  reply: (r: GraphMetricsResponse, transfer?: ArrayBuffer[]) => void,
  memory: GraphMetricsMemory = {},
): void {
  const part = request as Partial<CentralityPartRequest> | null | undefined;
  if (part?.type === 'prepare') {
    const c = (part as { graph?: unknown }).graph;
    if (!validCompact(c)) {
      reply({ error: 'Invalid graph data' });
      return;
    }
    const only = (part as { only?: unknown }).only;
    try {
      const g = centralityRowsOf(c);
      if (only !== 'others') {
        const plan = searchPlanOf(g.start, g.list);
        reply({ type: 'rows', rows: plan, edgeDegree: g.edgeDegree });
        if (only === 'rows') return;
      }
      reply({ type: 'communities', communities: communitiesOf(c) });
      const eigenvector = eigenvectorOf(g.start, g.list);
      reply({ type: 'eigenvector', eigenvector }, [eigenvector.buffer as ArrayBuffer]);
    } catch (error) {
      reply({ error: failureText(error) });
    }
    return;
  }
  if (part?.type === 'brandes') {
    const given = (part as { rows?: unknown }).rows;
    if (given !== undefined) {
      if (!validRows(given)) {
        reply({ error: 'Invalid graph data' });
        return;
      }
      memory.rows = given;
    }
    const rows = memory.rows;
    if (!rows) {
      reply({ error: 'Invalid graph data' });
      return;
    }
    try {
      const k = rows.sources.length;
      const range = part as { from?: unknown; to?: unknown };
      const from = Math.max(0, Math.min(k, Math.floor(Number(range.from)) || 0));
      const to = Math.max(from, Math.min(k, Math.floor(Number(range.to)) || 0));
      const p = brandesPart(rows, from, to, memory.kernel);
      reply({ type: 'brandes', part: p }, [p.betweenness.buffer as ArrayBuffer, p.closeness.buffer as ArrayBuffer]);
    } catch (error) {
      reply({ error: failureText(error) });
    }
    return;
  }
  const req = request as Partial<GraphMetricsRequest> | null | undefined;
  const gd = req?.graphData as Partial<GraphMetricsInput> | undefined;
  if (!gd || typeof gd !== 'object' || !Array.isArray(gd.nodes) || !Array.isArray(gd.edges)) {
    reply({ error: 'Invalid graph data' });
    return;
  }
  try {
    const graph = gd as GraphMetricsInput;
    if (req!.type === 'communities' || req!.type === 'both') {
      reply({ type: 'communities', communities: detectCommunities(graph) });
    }
    if (req!.type === 'centrality' || req!.type === 'both') {
      reply({ type: 'centrality', metrics: computeCentrality(graph, memory.kernel) });
    }
  } catch (error) {
    reply({ error: failureText(error) });
  }
}
