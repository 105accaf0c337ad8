import { beforeAll, describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { DEFAULT_FORCES, ForceSystem, type ForceGraph, type ForceIterations, type ForceSettings } from './forceAtlas2';
import { loadForceKernel, type ForceKernel } from './forceAtlas2Wasm';
import { createForceLayout } from './forceLayout';
import { layoutCase } from './testing/layoutCase';

// The WebAssembly iterations (scripts/gen-force-layout, run by scripts/build).
let kernel: ForceKernel;
beforeAll(async () => {
  const loaded = await loadForceKernel();
  expect(loaded, 'ui/graphs/generated/force_layout.wasm: run scripts/gen-force-layout').not.toBeNull();
  kernel = loaded!;
});

type Shape = 'random' | 'star' | 'chain' | 'coincident' | 'case';

/** A generated graph of each shape: positions in a box of `spread`, masses one more than the weighted degree. */
function shapeGraph(shape: Shape, n: number, seed: number, spread = 500): ForceGraph {
  const rand = seededRandom(seed);
  const links: Array<[number, number]> = [];
  if (shape === 'case') {
    const g = layoutCase(n, Math.max(3, Math.round(n / 40)));
    const index = new Map(g.nodes.map((v, i) => [v.id, i]));
    for (const e of g.edges) links.push([index.get(e.source)!, index.get(e.target)!]);
    n = g.nodes.length;
  } else if (shape === 'star') {
    for (let i = 1; i < n; i++) links.push([i % 3 === 0 ? Math.floor(rand() * i) : 0, i]);
  } else if (shape === 'chain') {
    for (let i = 1; i < n; i++) links.push([i - 1, i]);
  } else {
    for (let e = 0; e < n * 1.5; e++) {
      const a = Math.floor(rand() * n);
      links.push([a, (a + 1 + Math.floor(rand() * (n - 1))) % n]);
    }
  }
  const x = new Float64Array(n), y = new Float64Array(n), mass = new Float64Array(n).fill(1);
  // Coincident: a few spots, each holding many nodes (the deepest cells, the nudges apart).
  const spots = Array.from({ length: 4 }, () => [(rand() - 0.5) * spread, (rand() - 0.5) * spread]);
  for (let i = 0; i < n; i++) {
    const spot = spots[i % spots.length];
    x[i] = shape === 'coincident' ? spot[0] + (i % 7 === 0 ? 1e-12 * i : 0) : (rand() - 0.5) * spread;
    y[i] = shape === 'coincident' ? spot[1] : (rand() - 0.5) * spread;
  }
  const source = Int32Array.from(links, (l) => l[0]);
  const target = Int32Array.from(links, (l) => l[1]);
  const weight = Float64Array.from(links, () => 1 + Math.floor(rand() * 4) * 0.75);
  links.forEach(([a, b], e) => {
    mass[a] += weight[e];
    mass[b] += weight[e];
  });
  return { x, y, mass, source, target, weight };
}

const copy = (g: ForceGraph): ForceGraph => ({ ...g, x: g.x.slice(), y: g.y.slice() });

/** The first iteration and node where two runs part, or null when every position, speed and move is the same double. */
function firstDifference(a: ForceIterations, ga: ForceGraph, b: ForceIterations, gb: ForceGraph, iterations: number): string | null {
  for (let k = 0; k < iterations; k++) {
    const ma = a.iterate(), mb = b.iterate();
    if (!Object.is(ma, mb) || !Object.is(a.speed, b.speed)) return `iteration ${k}: moved ${ma} / ${mb}, speed ${a.speed} / ${b.speed}`;
    for (let i = 0; i < ga.x.length; i++) {
      if (!Object.is(ga.x[i], gb.x[i]) || !Object.is(ga.y[i], gb.y[i])) return `iteration ${k}, node ${i}: ${ga.x[i]},${ga.y[i]} / ${gb.x[i]},${gb.y[i]}`;
    }
  }
  return null;
}

describe('the WebAssembly iterations against the TypeScript', () => {
  const settings: Array<[string, Partial<ForceSettings>]> = [
    ['default forces', {}],
    ['weights to a power, LinLog, hubs dissuaded', { edgeWeightInfluence: 0.5, linLog: true, dissuadeHubs: true }],
    ['links alike, plain gravity, a finer tree', { edgeWeightInfluence: 0, strongGravity: false, theta: 0.3, tolerance: 0.2 }],
    ['exact repulsion', { barnesHut: false }],
  ];
  const shapes: Shape[] = ['random', 'star', 'chain', 'coincident', 'case'];
  it.each(settings)('moves every node to the same doubles on generated graphs: %s', (_, over) => {
    const forces = { ...DEFAULT_FORCES, ...over };
    for (const shape of shapes) {
      for (const seed of [1, 2, 3]) {
        const n = over.barnesHut === false ? 120 : [40, 300, 900][seed - 1];
        const ga = shapeGraph(shape, n, seed), gb = copy(ga);
        const diff = firstDifference(new ForceSystem(ga, forces), ga, kernel.system(gb, forces), gb, 30);
        expect(diff, `${shape}, seed ${seed}`).toBeNull();
      }
    }
  });

  it('moves one node, two nodes and nodes without links alike', () => {
    const empty = (n: number): ForceGraph => ({
      x: Float64Array.from({ length: n }, (_, i) => i * 3 - 1), y: Float64Array.from({ length: n }, (_, i) => 2 - i),
      mass: new Float64Array(n).fill(1), source: new Int32Array(0), target: new Int32Array(0), weight: new Float64Array(0),
    });
    for (const g of [empty(0), empty(1), empty(2), empty(50), shapeGraph('chain', 2, 4)]) {
      const copyOf = copy(g);
      expect(firstDifference(new ForceSystem(g, DEFAULT_FORCES), g, kernel.system(copyOf, DEFAULT_FORCES), copyOf, 20), `${g.x.length} nodes`).toBeNull();
    }
  });

  it('gives a system made earlier over to the TypeScript with its state, still to the same doubles', () => {
    const g1 = shapeGraph('random', 400, 7), g2 = shapeGraph('case', 400, 8);
    const r1 = copy(g1), r2 = copy(g2);
    const first = kernel.system(g1, DEFAULT_FORCES), ref1 = new ForceSystem(r1, DEFAULT_FORCES);
    expect(firstDifference(ref1, r1, first, g1, 15)).toBeNull();
    // The module holds one system: the second sends the first on in TypeScript.
    const second = kernel.system(g2, DEFAULT_FORCES), ref2 = new ForceSystem(r2, DEFAULT_FORCES);
    expect(firstDifference(ref1, r1, first, g1, 15)).toBeNull();
    expect(firstDifference(ref2, r2, second, g2, 15)).toBeNull();
  });

  it('lays a case out to the same positions from its seed to settled: multilevel, single-link contacts sitting out and joining', () => {
    const g = layoutCase(2500, 20);
    const input = { nodes: g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 })), edges: g.edges };
    // A bound far off, so both settle by their drift rather than by the clock.
    const options = { timeBoundMs: 600_000, multilevelAbove: 500 };
    const run = (k: ForceKernel | null) => {
      const layout = createForceLayout(input, { ...options, kernel: k });
      const levels = new Set<number>([layout.level]);
      while (!layout.step(20)) levels.add(layout.level);
      levels.add(layout.level);
      return { xy: layout.positions(), iterations: layout.iterations, converged: layout.converged, levels: [...levels].sort() };
    };
    const ts = run(null), wasm = run(kernel);
    expect(ts.converged).toBe(true);
    expect(ts.levels).toContain(-1);
    expect(ts.levels.some((l) => l > 0)).toBe(true);
    expect(wasm.iterations).toBe(ts.iterations);
    expect(wasm.xy.every((v, i) => Object.is(v, ts.xy[i]))).toBe(true);
  });
});

describe('loading the module', () => {
  it.each([
    ['bytes that are no module', new Uint8Array([1, 2, 3, 4])],
    ['a module without the iterations', new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00])],
    ['a module cut short', new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05])],
  ])('answers no kernel for %s, and the layout iterates in TypeScript', async (_, bytes) => {
    const none = await loadForceKernel(bytes);
    expect(none).toBeNull();
    const g = layoutCase(300, 6);
    const input = { nodes: g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 })), edges: g.edges };
    const layout = createForceLayout(input, { kernel: none, timeBoundMs: 600_000 });
    while (!layout.step(1_000));
    expect(layout.converged).toBe(true);
    expect(layout.positions().every(Number.isFinite)).toBe(true);
  });
});
