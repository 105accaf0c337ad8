import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { buildLinkGrid, buildPickGrid, nodesInRect, pickLink, pickLinkByScan, pickNode, pickNodeByScan } from './pickGrid';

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
        // A floor growing with the radius, as a wide view draws the larger nodes.
        const gain = rand() * 3;
        const floorOf = rand() < 0.5 ? undefined : (r: number) => Math.min(60, gain * (r / 12.5) ** 2.5);
        expect(pickNode(grid, xy, radii, x, y, slack, cap, floorOf), `seed ${seed}`).toBe(pickNodeByScan(xy, radii, n, x, y, slack, cap, floorOf));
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

/** Links as a graph holds them: mostly to a nearby node, some across the drawing, duplicates, loops, some at hidden nodes. */
function linksOf(n: number, xy: Float32Array, rand: () => number, laidOut: boolean): Uint32Array {
  const m = Math.floor(rand() * 2 * n);
  const ends = new Uint32Array(2 * m);
  for (let k = 0; k < m; k++) {
    const a = Math.floor(rand() * n);
    let b = Math.floor(rand() * n);
    if (laidOut && rand() < 0.9) {
      // The nearest of a few tries: a laid-out graph's links are short.
      for (let t = 0; t < 8; t++) {
        const c = Math.floor(rand() * n);
        if (Math.hypot(xy[2 * c] - xy[2 * a], xy[2 * c + 1] - xy[2 * a + 1]) < Math.hypot(xy[2 * b] - xy[2 * a], xy[2 * b + 1] - xy[2 * a + 1])) b = c;
      }
    }
    if (rand() < 0.01) b = a;
    ends[2 * k] = a;
    ends[2 * k + 1] = b;
    if (k > 0 && rand() < 0.01) ends.copyWithin(2 * k, 2 * k - 2, 2 * k);
  }
  return ends;
}

describe('picking links through their grid', () => {
  it('finds the same link as looking at every link: on links, beside them, at their ends and in the gaps', () => {
    for (let seed = 100; seed < 140; seed++) {
      const { n, xy, radii, rand } = cloud(seed);
      const ends = linksOf(n, xy, rand, seed % 2 === 0);
      const grid = buildLinkGrid(xy, radii, ends);
      // The lists stay a few entries a link however long the links are.
      expect(grid.items.length, `seed ${seed}`).toBeLessThanOrEqual(16 * (ends.length / 2) + 16);
      for (let q = 0; q < 200; q++) {
        let x: number, y: number;
        const k = Math.floor(rand() * Math.max(1, ends.length / 2));
        if (ends.length > 0 && rand() < 0.7) {
          // On or near a point of a link (its ends too).
          const t = rand() < 0.2 ? Math.round(rand()) : rand();
          const a = ends[2 * k], b = ends[2 * k + 1];
          x = xy[2 * a] + t * (xy[2 * b] - xy[2 * a]) + (rand() - 0.5) * 30;
          y = xy[2 * a + 1] + t * (xy[2 * b + 1] - xy[2 * a + 1]) + (rand() - 0.5) * 30;
        } else {
          x = (rand() - 0.5) * 2.2e4;
          y = (rand() - 0.5) * 2.2e4;
        }
        const reach = rand() < 0.1 ? 0 : rand() * 40;
        expect(pickLink(grid, xy, ends, x, y, reach), `seed ${seed}`).toBe(pickLinkByScan(xy, radii, ends, x, y, reach));
      }
    }
  });

  it('never picks a link at a hidden node, and picks nothing where there are no links', () => {
    const { n, xy, radii, rand } = cloud(7);
    const ends = linksOf(n, xy, rand, false);
    const grid = buildLinkGrid(xy, radii, ends);
    for (let k = 0; k < ends.length / 2; k++) {
      const a = ends[2 * k], b = ends[2 * k + 1];
      if (radii[a] >= 0 && radii[b] >= 0) continue;
      const picked = pickLink(grid, xy, ends, (xy[2 * a] + xy[2 * b]) / 2, (xy[2 * a + 1] + xy[2 * b + 1]) / 2, 1);
      if (picked >= 0) expect(radii[ends[2 * picked]] >= 0 && radii[ends[2 * picked + 1]] >= 0).toBe(true);
    }
    expect(pickLink(buildLinkGrid(xy, radii, new Uint32Array(0)), xy, new Uint32Array(0), 0, 0, 1e5)).toBe(-1);
    // One link, both ends in one place: picked at that place only.
    const one = buildLinkGrid([3, 4, 3, 4], [1, 1], [0, 1]);
    expect(pickLink(one, [3, 4, 3, 4], [0, 1], 3, 4.5, 1)).toBe(0);
    expect(pickLink(one, [3, 4, 3, 4], [0, 1], 3, 6, 1)).toBe(-1);
  });
});
