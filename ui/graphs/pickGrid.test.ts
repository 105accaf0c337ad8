import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { buildPickGrid, nodesInRect, pickNode, pickNodeByScan } from './pickGrid';

/** Clouds as a layout leaves them: a few dense hubs, a spread of points, duplicates, hidden nodes. */
function cloud(seed: number) {
  const rand = seededRandom(seed);
  const n = 1 + Math.floor(rand() * 3000);
  const xy = new Float32Array(2 * n);
  const radii = new Float32Array(n);
  const hubs = Array.from({ length: 1 + Math.floor(rand() * 5) }, () => [(rand() - 0.5) * 1e4, (rand() - 0.5) * 1e4]);
  for (let i = 0; i < n; i++) {
    const spread = rand() < 0.7;
    const [hx, hy] = hubs[i % hubs.length];
    xy[2 * i] = spread ? (rand() - 0.5) * 2e4 : hx + (rand() - 0.5) * 50;
    xy[2 * i + 1] = spread ? (rand() - 0.5) * 2e4 : hy + (rand() - 0.5) * 50;
    if (i > 0 && rand() < 0.02) {
      xy[2 * i] = xy[2 * i - 2];
      xy[2 * i + 1] = xy[2 * i - 1];
    }
    radii[i] = rand() < 0.03 ? -1 : 12.5 + rand() * 17.5;
  }
  return { n, xy, radii, rand };
}

describe('picking through the uniform grid', () => {
  it('finds the same node as looking at every node, at nodes, near them and in the gaps', () => {
    for (let seed = 1; seed <= 40; seed++) {
      const { n, xy, radii, rand } = cloud(seed);
      const grid = buildPickGrid(xy, radii, n);
      expect(grid.cols * grid.rows).toBeLessThanOrEqual(2 * n + 16);
      for (let k = 0; k < 200; k++) {
        const i = Math.floor(rand() * n);
        const near = rand() < 0.6;
        const x = near ? xy[2 * i] + (rand() - 0.5) * 60 : (rand() - 0.5) * 2.2e4;
        const y = near ? xy[2 * i + 1] + (rand() - 0.5) * 60 : (rand() - 0.5) * 2.2e4;
        const slack = rand() < 0.5 ? 0 : rand() * 40;
        const cap = rand() < 0.5 ? Infinity : rand() * 20;
        expect(pickNode(grid, xy, radii, x, y, slack, cap), `seed ${seed}`).toBe(pickNodeByScan(xy, radii, n, x, y, slack, cap));
      }
    }
  });

  it('never picks a hidden node, and picks nothing from an empty or all-hidden drawing', () => {
    const { n, xy, radii } = cloud(3);
    const grid = buildPickGrid(xy, radii, n);
    for (let i = 0; i < n; i++) if (radii[i] < 0) expect(pickNode(grid, xy, radii, xy[2 * i], xy[2 * i + 1])).not.toBe(i);
    expect(pickNode(buildPickGrid([], [], 0), [], [], 0, 0, 10)).toBe(-1);
    expect(pickNode(buildPickGrid([5, 5], [-1], 1), [5, 5], [-1], 5, 5, 10)).toBe(-1);
  });

  it('lists the nodes in a rectangle, or says there are more than asked', () => {
    for (let seed = 50; seed < 60; seed++) {
      const { n, xy, radii, rand } = cloud(seed);
      const grid = buildPickGrid(xy, radii, n);
      const x1 = (rand() - 0.5) * 2e4, y1 = (rand() - 0.5) * 2e4, x2 = x1 + rand() * 5e3, y2 = y1 + rand() * 5e3;
      const truth: number[] = [];
      for (let i = 0; i < n; i++) if (radii[i] >= 0 && xy[2 * i] >= x1 && xy[2 * i] <= x2 && xy[2 * i + 1] >= y1 && xy[2 * i + 1] <= y2) truth.push(i);
      expect(nodesInRect(grid, xy, x1, y1, x2, y2, n)?.sort((a, b) => a - b)).toEqual(truth);
      if (truth.length > 0) expect(nodesInRect(grid, xy, x1, y1, x2, y2, truth.length - 1)).toBeNull();
    }
  });
});
