// The force-directed layout of a large graph: ForceAtlas2 with the
// Barnes-Hut approximation (graphology's implementation), seeded with every
// community of the graph (Louvain) on a disc of its own, its best-linked
// numbers first, so the forces only have to settle a picture that is
// already roughly right. Single-link numbers sit out the forces until the
// rest has settled, then join for a few iterations of the whole graph. It
// runs in steps of a time budget, so a worker can post frames between them;
// it ends when the nodes stop moving or at a time bound. Pure: no DOM, so it
// runs on a worker and in a test as it is.
import Graph from 'graphology';
import louvain from 'graphology-communities-louvain';
import iterate from './forceAtlas2Iterate.js';

export { FORCE_LAYOUT, FORCE_LAYOUT_NODES } from './graphLimits';

// Entries of graphology's ForceAtlas2 node matrix, per node.
const PPN = 10;
const X = 0;
const Y = 1;
const MASS = 6;
const SIZE = 8;
const GOLDEN = Math.PI * (3 - Math.sqrt(5));

export interface ForceLayoutInput {
  /** Node ids (their positions are not read: the layout starts from its own seed). */
  nodes: ReadonlyArray<{ id: string; x: number; y: number }>;
  edges: ReadonlyArray<{ source: string; target: string }>;
}

export interface ForceLayoutOptions {
  /** Diameter of a drawn node in graph units: the result is spread so nodes keep about this much room each. */
  nodeSize?: number;
  /** Milliseconds after which the layout stops wherever it is (default by size, 3 s at 5,000 nodes). */
  timeBoundMs?: number;
  /** ForceAtlas2 settings over the defaults here. */
  forces?: Record<string, number | boolean>;
  /** Settled once the mean drift over ten iterations is under this share of the picture's diagonal. */
  settleDrift?: number;
}

export interface ForceLayout {
  /** Runs iterations for about `budgetMs`; true once the layout has settled or reached its bound. */
  step(budgetMs: number): boolean;
  /** Positions in graph units, x and y per node in input order. */
  positions(): Float64Array;
  /** Community index of every node in input order (the seed's grouping). */
  readonly communities: Int32Array;
  readonly iterations: number;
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
  return Math.min(10_000, 1000 + nodes * 0.45);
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
  const grid = new Map<string, number[]>();
  const key = (cx: number, cy: number) => `${cx},${cy}`;
  for (let i = 0; i < n; i++) {
    const k = key(Math.floor((xy[2 * i] - minX) / cell), Math.floor((xy[2 * i + 1] - minY) / cell));
    const l = grid.get(k);
    if (l) l.push(i);
    else grid.set(k, [i]);
  }
  const nearest: number[] = [];
  const step = Math.max(1, Math.floor(n / 2000));
  for (let i = 0; i < n; i += step) {
    const cx = Math.floor((xy[2 * i] - minX) / cell), cy = Math.floor((xy[2 * i + 1] - minY) / cell);
    let best = Infinity;
    for (let ring = 1; ring <= 4 && best === Infinity; ring++) {
      for (let dx = -ring; dx <= ring; dx++) {
        for (let dy = -ring; dy <= ring; dy++) {
          for (const j of grid.get(key(cx + dx, cy + dy)) ?? []) {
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

export function createForceLayout(input: ForceLayoutInput, options: ForceLayoutOptions = {}): ForceLayout {
  const n = input.nodes.length;
  const index = new Map<string, number>();
  input.nodes.forEach((node, i) => index.set(node.id, i));
  // One link per pair of nodes (a pair called by several usage types is several edges), weighted by their number.
  const weights = new Map<number, number>();
  for (const e of input.edges) {
    const a = index.get(e.source), b = index.get(e.target);
    if (a === undefined || b === undefined || a === b) continue;
    const key = a < b ? a * n + b : b * n + a;
    weights.set(key, (weights.get(key) ?? 0) + 1);
  }
  const pairs = new Int32Array(weights.size * 2);
  const weight = new Float32Array(weights.size);
  let w = 0;
  for (const [key, count] of weights) {
    pairs[2 * w] = Math.floor(key / n);
    pairs[2 * w + 1] = key % n;
    weight[w++] = count;
  }
  const degree = new Float64Array(n);
  for (const p of pairs) degree[p]++;
  const rng = seeded(n * 2654435761 + pairs.length);
  const seed = communitySeed(n, pairs, degree, rng);
  const settings = {
    linLogMode: false,
    outboundAttractionDistribution: false,
    adjustSizes: false,
    edgeWeightInfluence: 1,
    scalingRatio: 2,
    strongGravityMode: true,
    gravity: 0.05,
    slowDown: 1 + Math.log(Math.max(1, n)),
    barnesHutOptimize: n > 1000,
    // graphology's test (2 x region size / distance below this) is Gephi's 0.6.
    barnesHutTheta: 1.2,
    ...options.forces,
  };
  const start = seed.xy;
  // Under strong gravity the picture settles where gravity on the outermost
  // nodes meets the repulsion of all the mass inside: radius^2 = scaling x
  // mass / gravity. The seed starts at that size, so no iteration is spent
  // growing it (a node moves at most 10 units an iteration).
  let mass = n;
  for (const c of weight) mass += 2 * c;
  let radius = 0;
  for (let i = 0; i < n; i++) radius = Math.max(radius, Math.hypot(start[2 * i], start[2 * i + 1]));
  const wanted = Math.sqrt((Number(settings.scalingRatio) * mass) / Number(settings.gravity));
  const k = radius > 0 ? wanted / radius : 1;
  for (let i = 0; i < start.length; i++) start[i] *= k;

  // Numbers with a single link (most contacts of a case) are left out of the
  // forces at first: the rest settle alone (a fraction of the nodes, so each
  // iteration is that much cheaper), each keeping the mass of its own
  // contacts, so it still claims their room. Then the contacts are put beside
  // their number, on the side away from its other links, and a few
  // iterations of the whole graph let them find their places.
  const massOf = new Float32Array(n).fill(1);
  for (let k = 0; k < pairs.length; k += 2) {
    massOf[pairs[k]] += weight[k / 2];
    massOf[pairs[k + 1]] += weight[k / 2];
  }
  const anchor = new Int32Array(n).fill(-1);
  for (let k = 0; k < pairs.length; k += 2) {
    const a = pairs[k], b = pairs[k + 1];
    if (degree[a] === 1 && degree[b] > 1) anchor[a] = b;
    else if (degree[b] === 1 && degree[a] > 1) anchor[b] = a;
  }
  const core: number[] = [];
  for (let i = 0; i < n; i++) if (anchor[i] < 0) core.push(i);

  // The seed's unit is one node's room; ForceAtlas2 works in its own scale, read back at the end.
  const matrices = (members: readonly number[], xy: Float64Array) => {
    const slot = new Int32Array(n).fill(-1);
    members.forEach((i, s) => { slot[i] = s; });
    const nodes = new Float32Array(members.length * PPN);
    members.forEach((i, s) => {
      nodes[s * PPN + X] = xy[2 * i];
      nodes[s * PPN + Y] = xy[2 * i + 1];
      // A node's mass is one more than its weighted degree, as graphology gives it.
      nodes[s * PPN + MASS] = massOf[i];
      nodes[s * PPN + 7] = 1;
      nodes[s * PPN + SIZE] = 1;
    });
    const kept: number[] = [];
    for (let k = 0; k < pairs.length; k += 2) if (slot[pairs[k]] >= 0 && slot[pairs[k + 1]] >= 0) kept.push(k);
    const edges = new Float32Array(kept.length * 3);
    kept.forEach((k, e) => {
      edges[3 * e] = slot[pairs[k]] * PPN;
      edges[3 * e + 1] = slot[pairs[k + 1]] * PPN;
      edges[3 * e + 2] = weight[k / 2];
    });
    return { members, nodes, edges };
  };
  const whole = core.length === n;
  let active = matrices(core, start);
  // Iterations of the whole graph once the rest has settled.
  const POLISH = 30;
  let polishing = whole;
  let polished = 0;
  // Whether the nodes other than the single-link contacts settled before the time bound.
  let coreSettled = whole;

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
      const d0 = Math.sqrt(Number(settings.scalingRatio) * massOf[a] * 2);
      const j = placed[a]++;
      const r = 0.8 * d0 * Math.sqrt((j + 0.5) / leafCount[a]);
      xy[2 * i] = xy[2 * a] + ux * d0 + r * Math.cos(j * GOLDEN);
      xy[2 * i + 1] = xy[2 * a + 1] + uy * d0 + r * Math.sin(j * GOLDEN);
    }
  };
  /** Every node's position in ForceAtlas2's units. */
  const current = () => {
    const xy = new Float64Array(n * 2);
    active.members.forEach((i, s) => {
      xy[2 * i] = active.nodes[s * PPN + X];
      xy[2 * i + 1] = active.nodes[s * PPN + Y];
    });
    if (!polishing) placeLeaves(xy);
    return xy;
  };

  const bound = options.timeBoundMs ?? defaultTimeBound(n);
  const began = Date.now();
  let iterations = 0;
  let settled = n < 2;
  let converged = settled;
  let phaseIterations = 0;
  let previous = new Float32Array(active.members.length * 2);

  const extent = () => {
    const { nodes } = active;
    let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (let s = 0; s < active.members.length; s++) {
      const x = nodes[s * PPN + X], y = nodes[s * PPN + Y];
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
    return Math.max(1e-9, Math.hypot(maxX - minX, maxY - minY));
  };
  const toWhole = () => {
    active = matrices(Array.from({ length: n }, (_, i) => i), current());
    polishing = true;
    previous = new Float32Array(n * 2);
    phaseIterations = 0;
  };

  return {
    communities: seed.community,
    get iterations() {
      return iterations;
    },
    get converged() {
      return converged;
    },
    step(budgetMs) {
      if (settled) return true;
      const until = Date.now() + budgetMs;
      while (!settled && Date.now() < until) {
        const { nodes, edges, members } = active;
        const m = members.length;
        for (let s = 0; s < m; s++) {
          previous[2 * s] = nodes[s * PPN + X];
          previous[2 * s + 1] = nodes[s * PPN + Y];
        }
        // Ten iterations between checks of how far the nodes still move.
        for (let k = 0; k < 10; k++) iterate(settings, nodes, edges);
        iterations += 10;
        phaseIterations += 10;
        if (polishing) polished += 10;
        let moved = 0;
        for (let s = 0; s < m; s++) moved += Math.hypot(nodes[s * PPN + X] - previous[2 * s], nodes[s * PPN + Y] - previous[2 * s + 1]);
        // Settled once the mean drift over ten iterations is under half a
        // percent of the picture (a few pixels on screen): graphology's
        // ForceAtlas2 has no global cooling, so nodes never quite stand still.
        const still = moved / Math.max(1, m) < extent() * (options.settleDrift ?? 5e-3);
        const late = Date.now() - began >= bound;
        if (!polishing) {
          // The rest settled (or used most of the time): the contacts join.
          coreSettled = phaseIterations >= 50 && still;
          if (coreSettled || Date.now() - began >= bound * 0.7) toWhole();
        } else if (whole ? phaseIterations >= 50 && still : polished >= POLISH) {
          settled = true;
          converged = coreSettled || whole;
        }
        if (late && !settled) settled = true;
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
export type ForceLayoutMessage = { frame: Float64Array } | { positions: Array<[string, number, number]>; iterations: number };

/**
 * How often a running layout shows its progress: less often for a larger
 * graph, though the window draws a frame without its links (a few tens of
 * milliseconds at 5,000 nodes under a software renderer).
 */
export function frameInterval(nodes: number): number {
  return Math.min(1000, 250 + nodes * 0.03);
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
  const interval = options.frameMs ?? frameInterval(input.nodes.length);
  while (!layout.step(interval)) send();
  const xy = layout.positions();
  post({ positions: input.nodes.map((node, i) => [node.id, xy[2 * i], xy[2 * i + 1]]), iterations: layout.iterations });
}
