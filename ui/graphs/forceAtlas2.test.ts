import { describe, expect, it } from 'vitest';
import { DEFAULT_FORCES, ForceSystem, type ForceGraph } from './forceAtlas2';

function randomGraph(n: number, links: number, seed: number, spread = 1000): ForceGraph {
  let s = seed;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const x = new Float64Array(n), y = new Float64Array(n), mass = new Float64Array(n).fill(1);
  for (let i = 0; i < n; i++) {
    x[i] = (rand() - 0.5) * spread;
    y[i] = (rand() - 0.5) * spread;
  }
  const source = new Int32Array(links), target = new Int32Array(links), weight = new Float64Array(links);
  for (let e = 0; e < links; e++) {
    source[e] = Math.floor(rand() * n);
    target[e] = (source[e] + 1 + Math.floor(rand() * (n - 1))) % n;
    weight[e] = 1 + Math.floor(rand() * 3);
    mass[source[e]] += weight[e];
    mass[target[e]] += weight[e];
  }
  return { x, y, mass, source, target, weight };
}

const copy = (g: ForceGraph): ForceGraph => ({ ...g, x: g.x.slice(), y: g.y.slice() });

describe('ForceAtlas2 forces', () => {
  it('settles two linked nodes where the pull of their link meets their push (d^2 = k_r m1 m2 / w)', () => {
    for (const [w, scalingRatio] of [[1, 2], [3, 2], [1, 10]]) {
      const g: ForceGraph = {
        x: Float64Array.of(-40, 55), y: Float64Array.of(3, -7), mass: Float64Array.of(1 + w, 1 + w),
        source: Int32Array.of(0), target: Int32Array.of(1), weight: Float64Array.of(w),
      };
      const system = new ForceSystem(g, { ...DEFAULT_FORCES, gravity: 0, scalingRatio, barnesHut: false });
      for (let k = 0; k < 3000; k++) system.iterate();
      const d = Math.hypot(g.x[0] - g.x[1], g.y[0] - g.y[1]);
      expect(d).toBeCloseTo(Math.sqrt((scalingRatio * (1 + w) * (1 + w)) / w), 2);
    }
  });

  it.each([
    ['spread nodes', 1000],
    // Nodes a hair apart make the deepest trees, down to cells of several nodes on one spot.
    ['nodes packed into one tight clump', 1e-7],
  ])('moves nodes through the quadtree nearly as the exact repulsion does: %s', (_, spread) => {
    const g = randomGraph(1500, 2500, 11, spread);
    const exact = copy(g), tree = copy(g);
    const a = new ForceSystem(exact, { ...DEFAULT_FORCES, barnesHut: false });
    const b = new ForceSystem(tree, { ...DEFAULT_FORCES, barnesHut: true, theta: 0.5 });
    a.iterate();
    b.iterate();
    let off = 0, step = 0;
    for (let i = 0; i < 1500; i++) {
      off += Math.hypot(exact.x[i] - tree.x[i], exact.y[i] - tree.y[i]);
      step += Math.hypot(exact.x[i] - g.x[i], exact.y[i] - g.y[i]);
    }
    expect(step).toBeGreaterThan(0);
    expect(off / step).toBeLessThan(0.05);
    expect([...tree.x, ...tree.y].every(Number.isFinite)).toBe(true);
  });

  it('slows down as the graph settles, and keeps every node finite when all start on one spot', () => {
    const g = randomGraph(400, 600, 5);
    g.x.fill(0);
    g.y.fill(0);
    const system = new ForceSystem(g, DEFAULT_FORCES);
    const moves: number[] = [];
    for (let k = 0; k < 600; k++) moves.push(system.iterate());
    expect([...g.x, ...g.y].every(Number.isFinite)).toBe(true);
    const mean = (from: number) => moves.slice(from, from + 50).reduce((s, v) => s + v, 0) / 50;
    expect(mean(550)).toBeLessThan(mean(50) / 4);
  });
});
