// The force-directed layout of a large graph: ForceAtlas2 (forceAtlas2.ts,
// Barnes-Hut repulsion), seeded with every community of the graph (Louvain)
// on a disc of its own, its best-linked numbers first, so the forces only
// have to settle a picture that is already roughly right. The largest graphs
// start multilevel: coarsened pair by pair down to about a thousand nodes,
// the coarsest seeded and laid out, then each finer level starts from its
// groups' places and settles briefly. Single-link numbers sit out the forces until the
// rest has settled, then join for a few iterations of the whole graph. It
// runs in steps of a time budget, so a worker can post frames between them;
// it ends when the nodes stop moving or at a time bound. Pure: no DOM, so it
// runs on a worker and in a test as it is.
import Graph from 'graphology';
import louvain from 'graphology-communities-louvain';
import { DEFAULT_FORCES, ForceSystem, type ForceGraph, type ForceIterations, type ForceSettings } from './forceAtlas2';
import type { ForceKernel } from './forceAtlas2Wasm';
import { HUGE_LAYOUT_NODES, MULTILEVEL_NODES } from './graphLimits';

export { FORCE_LAYOUT, FORCE_LAYOUT_NODES } from './graphLimits';

// A multilevel start coarsens until a level has about this many nodes.
const COARSEST_NODES = 1000;
const GOLDEN = Math.PI * (3 - Math.sqrt(5));

/**
 * The graph by node ids, or by node positions alone: `count` nodes, link k
 * joining nodes `ends[2k]` and `ends[2k + 1]` (no object per node or link,
 * so a worker laying out a packed graph holds only its arrays).
 */
export type ForceLayoutInput =
  | {
      /** Node ids (their positions are not read: the layout starts from its own seed). */
      nodes: ReadonlyArray<{ id: string; x: number; y: number }>;
      edges: ReadonlyArray<{ source: string; target: string }>;
    }
  | { count: number; ends: Uint32Array };

export interface ForceLayoutOptions {
  /** Diameter of a drawn node in graph units: the result is spread so nodes keep about this much room each. */
  nodeSize?: number;
  /** Milliseconds after which the layout stops wherever it is (default by size, 1.35 s at 5,000 nodes). */
  timeBoundMs?: number;
  /** ForceAtlas2 settings over the defaults (`DEFAULT_FORCES`). */
  forces?: Partial<ForceSettings>;
  /** Above this many nodes (single-link contacts aside) the layout starts multilevel. */
  multilevelAbove?: number;
  /** Settled once the mean drift over ten iterations is under this share of the picture's diagonal. */
  settleDrift?: number;
  /** The iterations in WebAssembly (loadForceKernel); without it they run in TypeScript, to the same bits. */
  kernel?: ForceKernel | null;
}

export interface ForceLayout {
  /** Runs iterations for about `budgetMs`; true once the layout has settled or reached its bound. */
  step(budgetMs: number): boolean;
  /** Positions in graph units, x and y per node in input order. */
  positions(): Float64Array;
  /** Community index of every node in input order (the seed's grouping). */
  readonly communities: Int32Array;
  readonly iterations: number;
  /** The level being laid out: 0 the graph without its single-link contacts, higher coarser, -1 the whole graph. */
  readonly level: number;
  /** Whether it settled (rather than stopping at its time bound). */
  readonly converged: boolean;
}

/** A small deterministic generator, so the same graph lays out the same way. */
function seeded(seed: number): () => number {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
}

export function defaultTimeBound(nodes: number): number {
  if (nodes > HUGE_LAYOUT_NODES) return 12_000;
  // The community seed is readable already (communities apart, contacts at
  // their numbers): the forces only refine it, so a case of 5,000 numbers is
  // given a second and a third, one of 20,000 two and a half.
  return nodes > MULTILEVEL_NODES ? Math.min(20_000, 10_000 + (nodes - MULTILEVEL_NODES) * 0.04) : Math.min(2500, 600 + nodes * 0.15);
}

/** Every node's community and the discs they sit on: the biggest community in the middle, the others around it on a spiral. */
export function communitySeed(n: number, pairs: Int32Array, degree: Float64Array, rng: () => number): { xy: Float64Array; community: Int32Array } {
  const community = new Int32Array(n);
  const g = new Graph({ type: 'undirected', multi: false, allowSelfLoops: false });
  for (let i = 0; i < n; i++) g.addNode(i);
  for (let k = 0; k < pairs.length; k += 2) {
    const a = pairs[k], b = pairs[k + 1];
    if (a !== b) g.updateEdge(a, b, (attr: { weight?: number }) => ({ weight: (attr.weight ?? 0) + 1 }));
  }
  if (g.size > 0) {
    const found = louvain(g, { rng, getEdgeWeight: 'weight' }) as Record<string, number>;
    for (let i = 0; i < n; i++) community[i] = found[i] ?? 0;
  }
  // Numbers with a single link (most contacts of a case) sit around the one
  // number they link to; the rest stand on their community's disc, each with
  // room for the single-link numbers around it, best-linked first.
  const only = new Int32Array(n).fill(-1);
  const leaves = new Int32Array(n);
  for (let k = 0; k < pairs.length; k += 2) {
    const a = pairs[k], b = pairs[k + 1];
    if (degree[a] === 1) only[a] = b;
    if (degree[b] === 1) only[b] = a;
  }
  for (let i = 0; i < n; i++) if (only[i] >= 0 && degree[only[i]] > 1) leaves[only[i]]++;
  // A pair linked only to each other: one of them stands on the disc.
  for (let i = 0; i < n; i++) if (only[i] >= 0 && degree[only[i]] === 1 && only[i] > i) only[i] = -1;
  const members = new Map<number, number[]>();
  for (let i = 0; i < n; i++) {
    if (only[i] >= 0) continue;
    let m = members.get(community[i]);
    if (!m) members.set(community[i], (m = []));
    m.push(i);
  }
  const groups = [...members.values()].map((group) => {
    group.sort((a, b) => degree[b] - degree[a]);
    let area = 0;
    for (const i of group) area += 1 + leaves[i];
    return { group, area };
  }).sort((a, b) => b.area - a.area);
  const xy = new Float64Array(n * 2);
  let taken = 0;
  groups.forEach(({ group, area: groupArea }, k) => {
    const radius = Math.sqrt(groupArea);
    // The spiral's radius grows with the area already taken, so discs do not overlap much.
    const r = k === 0 ? 0 : Math.sqrt(taken) * 1.3 + radius;
    const cx = r * Math.cos(k * GOLDEN), cy = r * Math.sin(k * GOLDEN);
    taken += (radius + 1) * (radius + 1);
    let area = 0;
    group.forEach((node, j) => {
      const own = 1 + leaves[node];
      const rr = Math.sqrt(area + own / 2);
      area += own;
      xy[node * 2] = cx + rr * Math.cos(j * GOLDEN) * 1.1;
      xy[node * 2 + 1] = cy + rr * Math.sin(j * GOLDEN) * 1.1;
    });
  });
  const around = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    const at = only[i];
    if (at < 0) continue;
    const j = around[at]++;
    const rr = 0.6 * Math.sqrt(j + 1);
    xy[i * 2] = xy[at * 2] + rr * Math.cos(j * GOLDEN);
    xy[i * 2 + 1] = xy[at * 2 + 1] + rr * Math.sin(j * GOLDEN);
  }
  return { xy, community };
}

/** The median distance from a node to its nearest neighbour (over a grid of cells, so it stays linear). */
function medianNearest(xy: Float64Array, n: number): number {
  if (n < 2) return 1;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (let i = 0; i < n; i++) {
    minX = Math.min(minX, xy[2 * i]); maxX = Math.max(maxX, xy[2 * i]);
    minY = Math.min(minY, xy[2 * i + 1]); maxY = Math.max(maxY, xy[2 * i + 1]);
  }
  const cell = Math.max(1e-9, Math.sqrt(((maxX - minX) * (maxY - minY)) / n) || 1);
  // Cells keyed by number (a text key per look-up made this the layout's costliest step after the forces).
  const rows = Math.floor((maxY - minY) / cell) + 11;
  const key = (cx: number, cy: number) => (cx + 5) * rows + cy + 5;
  const keys = (Math.floor((maxX - minX) / cell) + 11) * rows;
  // Each cell's nodes side by side in one array, by cell, with no array per
  // cell (a frame of a tower dump made hundreds of thousands). The cells are
  // the box's own where they are few enough, else only those with a node.
  const cellOf = new Int32Array(n);
  for (let i = 0; i < n; i++) cellOf[i] = key(Math.floor((xy[2 * i] - minX) / cell), Math.floor((xy[2 * i + 1] - minY) / cell));
  let slot = (k: number) => (k >= 0 && k < keys ? k : -1);
  let cells = keys;
  if (keys > 4 * n + 4096) {
    const taken = new Map<number, number>();
    for (let i = 0; i < n; i++) {
      let c = taken.get(cellOf[i]);
      if (c === undefined) taken.set(cellOf[i], (c = taken.size));
      cellOf[i] = c;
    }
    cells = taken.size;
    slot = (k) => taken.get(k) ?? -1;
  } else for (let i = 0; i < n; i++) cellOf[i] = slot(cellOf[i]);
  const start = new Int32Array(cells + 1);
  for (let i = 0; i < n; i++) start[cellOf[i] + 1]++;
  for (let c = 0; c < cells; c++) start[c + 1] += start[c];
  const fill = start.slice(0, cells);
  const members = new Int32Array(n);
  for (let i = 0; i < n; i++) members[fill[cellOf[i]]++] = i;
  const nearest: number[] = [];
  const step = Math.max(1, Math.floor(n / 2000));
  for (let i = 0; i < n; i += step) {
    const cx = Math.floor((xy[2 * i] - minX) / cell), cy = Math.floor((xy[2 * i + 1] - minY) / cell);
    let best = Infinity;
    for (let ring = 1; ring <= 4 && best === Infinity; ring++) {
      for (let dx = -ring; dx <= ring; dx++) {
        for (let dy = -ring; dy <= ring; dy++) {
          const c = slot(key(cx + dx, cy + dy));
          if (c < 0) continue;
          for (let t = start[c]; t < start[c + 1]; t++) {
            const j = members[t];
            if (j === i) continue;
            best = Math.min(best, Math.hypot(xy[2 * j] - xy[2 * i], xy[2 * j + 1] - xy[2 * i + 1]));
          }
        }
      }
    }
    if (best < Infinity) nearest.push(best);
  }
  nearest.sort((a, b) => a - b);
  return nearest[nearest.length >> 1] || cell;
}

/** A point of the unit disc for node `i`, the same every run (the spread of a group's members around it). */
function discPoint(i: number): [number, number] {
  const r = Math.sqrt((Math.imul(i + 1, 2654435761) >>> 0) / 4294967296);
  return [r * Math.cos(i * GOLDEN), r * Math.sin(i * GOLDEN)];
}

function forceGraph(m: number, source: Int32Array, target: Int32Array, weight: Float64Array, mass: Float64Array): ForceGraph {
  return { x: new Float64Array(m), y: new Float64Array(m), mass, source, target, weight };
}

/**
 * One coarsening step of the multilevel start: every node is matched with the
 * neighbour it is most strongly linked to for their masses (each node in one
 * pair at most), and a node left with a single link joins its neighbour's
 * group, so a star becomes one node. Masses and link weights add up, so the
 * coarse graph pushes and pulls as its members would from afar.
 */
export function coarsen(g: ForceGraph): { parent: Int32Array; coarse: ForceGraph } {
  const m = g.mass.length;
  const links = g.source.length;
  const degree = new Int32Array(m);
  for (let e = 0; e < links; e++) {
    degree[g.source[e]]++;
    degree[g.target[e]]++;
  }
  const start = new Int32Array(m + 1);
  for (let i = 0; i < m; i++) start[i + 1] = start[i] + degree[i];
  const fill = start.slice(0, m);
  const other = new Int32Array(2 * links);
  const along = new Float64Array(2 * links);
  for (let e = 0; e < links; e++) {
    const a = g.source[e], b = g.target[e];
    other[fill[a]] = b;
    along[fill[a]++] = g.weight[e];
    other[fill[b]] = a;
    along[fill[b]++] = g.weight[e];
  }
  const parent = new Int32Array(m).fill(-1);
  let groups = 0;
  // The least linked first, so they find a partner before the hubs take one each.
  const order = Array.from({ length: m }, (_, i) => i).sort((a, b) => degree[a] - degree[b] || a - b);
  for (const u of order) {
    if (parent[u] >= 0 || degree[u] === 1) continue;
    let best = -1, bestScore = 0;
    for (let k = start[u]; k < start[u + 1]; k++) {
      const v = other[k];
      if (v === u || parent[v] >= 0 || degree[v] === 1) continue;
      const score = along[k] / (g.mass[u] * g.mass[v]);
      if (score > bestScore) {
        best = v;
        bestScore = score;
      }
    }
    if (best >= 0) {
      parent[u] = parent[best] = groups++;
      continue;
    }
    // No partner left: it joins the group of the neighbour it is most strongly linked to,
    // so the many numbers around one tower or hub fold in at once.
    let join = -1, joinScore = 0;
    for (let k = start[u]; k < start[u + 1]; k++) {
      const v = other[k];
      if (v === u || parent[v] < 0) continue;
      const score = along[k] / g.mass[v];
      if (score > joinScore) {
        join = v;
        joinScore = score;
      }
    }
    parent[u] = join >= 0 ? parent[join] : groups++;
  }
  for (let u = 0; u < m; u++) {
    if (parent[u] >= 0) continue;
    const v = degree[u] === 1 ? other[start[u]] : -1;
    if (v >= 0 && parent[v] >= 0) parent[u] = parent[v];
    else {
      parent[u] = groups;
      if (v >= 0) parent[v] = groups;
      groups++;
    }
  }
  const mass = new Float64Array(groups);
  for (let u = 0; u < m; u++) mass[parent[u]] += g.mass[u];
  const joined = new Map<number, number>();
  for (let e = 0; e < links; e++) {
    const a = parent[g.source[e]], b = parent[g.target[e]];
    if (a === b) continue;
    const key = a < b ? a * groups + b : b * groups + a;
    joined.set(key, (joined.get(key) ?? 0) + g.weight[e]);
  }
  const source = new Int32Array(joined.size), target = new Int32Array(joined.size), weight = new Float64Array(joined.size);
  let e = 0;
  for (const [key, w] of joined) {
    source[e] = Math.floor(key / groups);
    target[e] = key % groups;
    weight[e++] = w;
  }
  return { parent, coarse: forceGraph(groups, source, target, weight, mass) };
}

export function createForceLayout(input: ForceLayoutInput, options: ForceLayoutOptions = {}): ForceLayout {
  const n = 'count' in input ? input.count : input.nodes.length;
  // One link per pair of nodes (a pair called by several usage types is several edges), weighted by their number.
  const weights = new Map<number, number>();
  const link = (a: number | undefined, b: number | undefined) => {
    if (a === undefined || b === undefined || a === b || a >= n || b >= n) return;
    const key = a < b ? a * n + b : b * n + a;
    weights.set(key, (weights.get(key) ?? 0) + 1);
  };
  if ('count' in input) {
    for (let k = 0; k + 1 < input.ends.length; k += 2) link(input.ends[k], input.ends[k + 1]);
  } else {
    const index = new Map<string, number>();
    input.nodes.forEach((node, i) => index.set(node.id, i));
    for (const e of input.edges) link(index.get(e.source), index.get(e.target));
  }
  const pairs = new Int32Array(weights.size * 2);
  const weight = new Float64Array(weights.size);
  let w = 0;
  for (const [key, count] of weights) {
    pairs[2 * w] = Math.floor(key / n);
    pairs[2 * w + 1] = key % n;
    weight[w++] = count;
  }
  const degree = new Float64Array(n);
  for (const p of pairs) degree[p]++;
  const rng = seeded(n * 2654435761 + pairs.length);
  // A looser Barnes-Hut test for the largest levels: each iteration costs about half, the picture the same at that scale.
  const settingsOf = (m: number): ForceSettings => ({ ...DEFAULT_FORCES, barnesHut: m > 1000, theta: m > 50_000 ? 1 : DEFAULT_FORCES.theta, ...options.forces });
  const scaling = settingsOf(n).scalingRatio, gravity = settingsOf(n).gravity;

  // A node's mass is one more than its weighted degree.
  const massOf = new Float64Array(n).fill(1);
  for (let k = 0; k < pairs.length; k += 2) {
    massOf[pairs[k]] += weight[k / 2];
    massOf[pairs[k + 1]] += weight[k / 2];
  }
  // Numbers with a single link (most contacts of a case) are left out of the
  // forces at first: the rest settle alone (a fraction of the nodes, so each
  // iteration is that much cheaper), each keeping the mass of its own
  // contacts, so it still claims their room. Then the contacts are put beside
  // their number, on the side away from its other links, and a few
  // iterations of the whole graph let them find their places.
  const anchor = new Int32Array(n).fill(-1);
  for (let k = 0; k < pairs.length; k += 2) {
    const a = pairs[k], b = pairs[k + 1];
    if (degree[a] === 1 && degree[b] > 1) anchor[a] = b;
    else if (degree[b] === 1 && degree[a] > 1) anchor[b] = a;
  }
  const core: number[] = [];
  for (let i = 0; i < n; i++) if (anchor[i] < 0) core.push(i);
  const whole = core.length === n;

  /** The graph of the given nodes (original indices) and the links among them. */
  const graphOf = (members: readonly number[]): ForceGraph => {
    const slot = new Int32Array(n).fill(-1);
    members.forEach((i, s) => { slot[i] = s; });
    const kept: number[] = [];
    for (let k = 0; k < pairs.length; k += 2) if (slot[pairs[k]] >= 0 && slot[pairs[k + 1]] >= 0) kept.push(k);
    const source = new Int32Array(kept.length), target = new Int32Array(kept.length), wt = new Float64Array(kept.length);
    kept.forEach((k, e) => {
      source[e] = slot[pairs[k]];
      target[e] = slot[pairs[k + 1]];
      wt[e] = weight[k / 2];
    });
    const mass = new Float64Array(members.length);
    members.forEach((i, s) => { mass[s] = massOf[i]; });
    return forceGraph(members.length, source, target, wt, mass);
  };

  // The levels: the nodes other than the contacts, then (for the largest
  // graphs) coarser and coarser graphs of their groups, down to a thousand
  // nodes or so; parents[l] maps a node of level l to its group in level l + 1.
  const levels: ForceGraph[] = [graphOf(core)];
  const parents: Int32Array[] = [];
  if (core.length > (options.multilevelAbove ?? MULTILEVEL_NODES)) {
    while (levels[levels.length - 1].mass.length > COARSEST_NODES && levels.length < 30) {
      const { parent, coarse } = coarsen(levels[levels.length - 1]);
      if (coarse.mass.length > 0.9 * levels[levels.length - 1].mass.length) break;
      parents.push(parent);
      levels.push(coarse);
    }
  }
  const top = levels.length - 1;
  // Each core node's group at every level (level 0 is the node itself).
  const groupAt = (level: number): Int32Array => {
    const g = Int32Array.from({ length: core.length }, (_, s) => s);
    for (let l = 0; l < level; l++) for (let s = 0; s < g.length; s++) g[s] = parents[l][g[s]];
    return g;
  };

  // The seed: communities (Louvain) on discs of their own, over the whole
  // graph, or over the coarsest level of a multilevel start.
  let communities: Int32Array;
  const first = levels[top];
  if (top === 0) {
    const seed = communitySeed(n, pairs, degree, rng);
    communities = seed.community;
    core.forEach((i, s) => {
      first.x[s] = seed.xy[2 * i];
      first.y[s] = seed.xy[2 * i + 1];
    });
  } else {
    const m = first.mass.length;
    const coarsePairs = new Int32Array(first.source.length * 2);
    const coarseDegree = new Float64Array(m);
    for (let e = 0; e < first.source.length; e++) {
      coarsePairs[2 * e] = first.source[e];
      coarsePairs[2 * e + 1] = first.target[e];
      coarseDegree[first.source[e]]++;
      coarseDegree[first.target[e]]++;
    }
    const seed = communitySeed(m, coarsePairs, coarseDegree, rng);
    first.x.set(seed.xy.filter((_, k) => k % 2 === 0));
    first.y.set(seed.xy.filter((_, k) => k % 2 === 1));
    communities = new Int32Array(n);
    const g = groupAt(top);
    core.forEach((i, s) => { communities[i] = seed.community[g[s]]; });
    for (let i = 0; i < n; i++) if (anchor[i] >= 0) communities[i] = communities[anchor[i]];
  }
  // Under strong gravity the picture settles where gravity on the outermost
  // nodes meets the repulsion of all the mass inside: radius^2 = scaling x
  // mass / gravity. The seed starts at that size, so no iteration is spent
  // growing it (a node moves at most 10 units an iteration).
  let mass = n;
  for (const c of weight) mass += 2 * c;
  let radius = 0;
  for (let s = 0; s < first.x.length; s++) radius = Math.max(radius, Math.hypot(first.x[s], first.y[s]));
  const wanted = Math.sqrt((scaling * mass) / gravity);
  const grow = radius > 0 ? wanted / radius : 1;
  for (let s = 0; s < first.x.length; s++) {
    first.x[s] *= grow;
    first.y[s] *= grow;
  }

  // Iterations of the whole graph once the rest has settled.
  const POLISH = 30;
  let level = top;
  let polishing = false;
  let active: ForceGraph = first;
  let system: ForceIterations;
  let polished = 0;
  // Whether the nodes other than the single-link contacts settled before the time bound.
  let coreSettled = false;
  let groups = level > 0 ? groupAt(level) : null;

  // Where each contact goes beside its number: on a disc at the distance
  // where the pull of its one link meets the push of its number, on the side
  // away from its number's other links (or from the middle of the picture).
  const leafCount = new Int32Array(n);
  for (let i = 0; i < n; i++) if (anchor[i] >= 0) leafCount[anchor[i]]++;
  const placeLeaves = (xy: Float64Array) => {
    const sx = new Float64Array(n), sy = new Float64Array(n), links = new Int32Array(n);
    for (let k = 0; k < pairs.length; k += 2) {
      const a = pairs[k], b = pairs[k + 1];
      if (anchor[a] >= 0 || anchor[b] >= 0) continue;
      sx[a] += xy[2 * b]; sy[a] += xy[2 * b + 1]; links[a]++;
      sx[b] += xy[2 * a]; sy[b] += xy[2 * a + 1]; links[b]++;
    }
    let cx = 0, cy = 0;
    for (const i of core) { cx += xy[2 * i]; cy += xy[2 * i + 1]; }
    cx /= Math.max(1, core.length); cy /= Math.max(1, core.length);
    const placed = new Int32Array(n);
    for (let i = 0; i < n; i++) {
      const a = anchor[i];
      if (a < 0) continue;
      let ux = links[a] > 0 ? xy[2 * a] - sx[a] / links[a] : xy[2 * a] - cx;
      let uy = links[a] > 0 ? xy[2 * a + 1] - sy[a] / links[a] : xy[2 * a + 1] - cy;
      const len = Math.hypot(ux, uy);
      if (len > 1e-9) { ux /= len; uy /= len; } else { ux = 1; uy = 0; }
      const d0 = Math.sqrt(scaling * massOf[a] * 2);
      const j = placed[a]++;
      const r = 0.8 * d0 * Math.sqrt((j + 0.5) / leafCount[a]);
      xy[2 * i] = xy[2 * a] + ux * d0 + r * Math.cos(j * GOLDEN);
      xy[2 * i + 1] = xy[2 * a + 1] + uy * d0 + r * Math.sin(j * GOLDEN);
    }
  };
  /** Every node's position in the forces' units; on a coarse level each node is spread on its group's disc. */
  const current = () => {
    const xy = new Float64Array(n * 2);
    if (polishing) {
      for (let i = 0; i < n; i++) {
        xy[2 * i] = active.x[i];
        xy[2 * i + 1] = active.y[i];
      }
      return xy;
    }
    core.forEach((i, s) => {
      if (groups) {
        const g = groups[s];
        const [ux, uy] = discPoint(s);
        const r = 0.5 * Math.sqrt(scaling * active.mass[g]);
        xy[2 * i] = active.x[g] + r * ux;
        xy[2 * i + 1] = active.y[g] + r * uy;
      } else {
        xy[2 * i] = active.x[s];
        xy[2 * i + 1] = active.y[s];
      }
    });
    placeLeaves(xy);
    return xy;
  };
  /** From a level to the next finer one: each node starts on its group's disc. */
  const refine = () => {
    const coarse = levels[level];
    const fine = levels[level - 1];
    const parent = parents[level - 1];
    for (let s = 0; s < fine.x.length; s++) {
      const g = parent[s];
      const [ux, uy] = discPoint(s);
      const r = 0.5 * Math.sqrt(scaling * coarse.mass[g]);
      fine.x[s] = coarse.x[g] + r * ux;
      fine.y[s] = coarse.y[g] + r * uy;
    }
    level--;
    // The coarser level and its map are not looked at again (groupAt reads only the finer maps).
    levels.length = level + 1;
    parents.length = level;
    groups = level > 0 ? groupAt(level) : null;
    start(fine);
  };
  const toWhole = () => {
    const xy = current();
    const all = graphOf(Array.from({ length: n }, (_, i) => i));
    for (let i = 0; i < n; i++) {
      all.x[i] = xy[2 * i];
      all.y[i] = xy[2 * i + 1];
    }
    polishing = true;
    // The levels are done with: the whole graph is laid out from here.
    levels.length = 0;
    parents.length = 0;
    groups = null;
    start(all);
  };

  const bound = options.timeBoundMs ?? defaultTimeBound(n);
  const began = Date.now();
  let iterations = 0;
  let settled = n < 2;
  let converged = settled;
  let phaseIterations = 0;
  let sinceCheck = 0;
  let previous = new Float64Array(0);
  function start(graph: ForceGraph) {
    sinceCheck = 0;
    active = graph;
    system = options.kernel ? options.kernel.system(graph, settingsOf(graph.mass.length)) : new ForceSystem(graph, settingsOf(graph.mass.length));
    previous = new Float64Array(graph.mass.length * 2);
    phaseIterations = 0;
  }
  start(first);

  const extent = () => {
    const { x, y } = active;
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let s = 0; s < x.length; s++) {
      if (x[s] < minX) minX = x[s];
      if (x[s] > maxX) maxX = x[s];
      if (y[s] < minY) minY = y[s];
      if (y[s] > maxY) maxY = y[s];
    }
    return Math.max(1e-9, Math.hypot(maxX - minX, maxY - minY));
  };

  return {
    communities,
    get iterations() {
      return iterations;
    },
    get converged() {
      return converged;
    },
    get level() {
      return polishing ? -1 : level;
    },
    step(budgetMs) {
      if (settled) return true;
      const until = Date.now() + budgetMs;
      while (!settled && Date.now() < until) {
        const { x, y } = active;
        const m = x.length;
        if (sinceCheck === 0) {
          for (let s = 0; s < m; s++) {
            previous[2 * s] = x[s];
            previous[2 * s + 1] = y[s];
          }
        }
        // Ten iterations between checks of how far the nodes still move; the
        // time is looked at after each one, so a step of a large graph keeps its budget.
        system.iterate();
        iterations++;
        if (Date.now() - began >= bound) {
          settled = true;
          break;
        }
        if (++sinceCheck < 10) continue;
        sinceCheck = 0;
        phaseIterations += 10;
        if (polishing) polished += 10;
        let moved = 0;
        for (let s = 0; s < m; s++) moved += Math.hypot(x[s] - previous[2 * s], y[s] - previous[2 * s + 1]);
        // Settled once the mean drift over ten iterations is under a percent
        // of the picture (a few pixels on screen at the first framing).
        const still = moved / Math.max(1, m) < extent() * (options.settleDrift ?? 1e-2);
        const elapsed = Date.now() - began;
        if (!polishing && level > 0) {
          // A coarse level is only a start: a few iterations, or its share of the time.
          if ((phaseIterations >= 20 && still) || phaseIterations >= (level === top ? 300 : 60) || elapsed >= bound * 0.3) refine();
        } else if (!polishing) {
          coreSettled = phaseIterations >= 50 && still;
          if (whole) {
            if (coreSettled) settled = converged = true;
          } else if (coreSettled || elapsed >= bound * 0.7) toWhole();
        } else if (polished >= POLISH) {
          settled = true;
          converged = coreSettled;
        }
        if (elapsed >= bound && !settled) settled = true;
      }
      return settled;
    },
    positions() {
      const xy = current();
      // Spread so the typical node has about twice its size to its nearest neighbour.
      const scale = (2 * (options.nodeSize ?? 32)) / Math.max(1e-9, medianNearest(xy, n));
      for (let i = 0; i < xy.length; i++) xy[i] *= scale;
      return xy;
    },
  };
}

/** What the layout worker posts: frames while it runs (x and y per node, in request order), then the settled positions. */
export type ForceLayoutMessage =
  | { frame: Float64Array }
  | { positions: Array<[string, number, number]>; iterations: number }
  /** The settled positions of a graph given by node positions (x, y each, in its order). */
  | { settled: Float64Array; iterations: number };

/**
 * How often a running layout shows its progress: less often for a larger
 * graph, though the window draws a frame without its links (a few tens of
 * milliseconds at 5,000 nodes under a software renderer).
 */
export function frameInterval(nodes: number): number {
  // Above 50,000 nodes each frame costs the page seconds of the renderer's processing: fewer of them,
  // and one alone, midway, for the largest.
  if (nodes > HUGE_LAYOUT_NODES) return defaultTimeBound(nodes) / 2;
  return nodes > 50_000 ? Math.min(5000, nodes * 0.015) : Math.min(1000, 250 + nodes * 0.03);
}

/**
 * The worker's side: seeds, runs in steps with a frame posted after each, and
 * posts the result. The seed itself is not posted: the view has just drawn
 * its own first picture, and every frame costs it a full redraw.
 */
export function runForceLayout(
  input: ForceLayoutInput,
  options: ForceLayoutOptions & { frameMs?: number },
  post: (message: ForceLayoutMessage, transfer?: Transferable[]) => void,
): void {
  const layout = createForceLayout(input, options);
  const send = () => {
    const frame = layout.positions();
    post({ frame }, [frame.buffer]);
  };
  const interval = options.frameMs ?? frameInterval('count' in input ? input.count : input.nodes.length);
  while (!layout.step(interval)) send();
  const xy = layout.positions();
  if ('count' in input) post({ settled: xy, iterations: layout.iterations }, [xy.buffer]);
  else post({ positions: input.nodes.map((node, i) => [node.id, xy[2 * i], xy[2 * i + 1]]), iterations: layout.iterations });
}
