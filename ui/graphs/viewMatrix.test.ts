import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { boundsOf, fitCamera, graphToScreen, panBy, pictureCorners, screenToGraph, viewMatrix, zoomAround, type Camera } from './viewMatrix';

const size = { width: 800, height: 500 };

/** Where the matrix puts a graph point, in screen pixels (clip space mapped as WebGL maps it), in single precision. */
function throughMatrix(cam: Camera, x: number, y: number) {
  const m = viewMatrix(cam, size);
  const f = Math.fround;
  const cx = f(f(m[0] * f(x)) + f(m[3] * f(y)) + m[6]);
  const cy = f(f(m[1] * f(x)) + f(m[4] * f(y)) + m[7]);
  return { x: ((cx + 1) / 2) * size.width, y: ((1 - cy) / 2) * size.height };
}

describe('the view matrix of a point-cloud drawing', () => {
  const rand = seededRandom(7);
  const cams = Array.from({ length: 50 }, () => ({ x: (rand() - 0.5) * 1e5, y: (rand() - 0.5) * 1e5, zoom: 10 ** (rand() * 6 - 4) }));

  it('puts every point where the screen mapping says, and back', () => {
    for (const cam of cams) {
      const x = cam.x + (rand() - 0.5) * 400 / cam.zoom, y = cam.y + (rand() - 0.5) * 400 / cam.zoom;
      const s = graphToScreen(cam, size, x, y);
      const m = throughMatrix(cam, x, y);
      // Within a pixel: the shaders take the matrix in single precision.
      expect(Math.abs(m.x - s.x)).toBeLessThan(1);
      expect(Math.abs(m.y - s.y)).toBeLessThan(1);
      const g = screenToGraph(cam, size, s.x, s.y);
      expect(Math.abs(g.x - x) * cam.zoom).toBeLessThan(1e-6);
      expect(Math.abs(g.y - y) * cam.zoom).toBeLessThan(1e-6);
    }
  });

  it('keeps the graph point under the pointer while zooming, and follows a drag', () => {
    for (const cam of cams) {
      const sx = rand() * size.width, sy = rand() * size.height;
      const before = screenToGraph(cam, size, sx, sy);
      const zoomed = zoomAround(cam, size, sx, sy, 0.5 + rand() * 2);
      const after = screenToGraph(zoomed, size, sx, sy);
      expect(Math.abs(after.x - before.x) * zoomed.zoom).toBeLessThan(1e-6);
      expect(Math.abs(after.y - before.y) * zoomed.zoom).toBeLessThan(1e-6);
      const dragged = panBy(cam, 37, -12);
      const moved = graphToScreen(dragged, size, before.x, before.y);
      expect(moved.x).toBeCloseTo(sx + 37, 6);
      expect(moved.y).toBeCloseTo(sy - 12, 6);
    }
  });

  it('fits the whole graph inside the padding', () => {
    for (let k = 0; k < 30; k++) {
      const n = 1 + Math.floor(rand() * 50);
      const xy = Float32Array.from({ length: 2 * n }, () => (rand() - 0.5) * 10 ** (rand() * 5));
      const b = boundsOf(xy, n)!;
      const cam = fitCamera(b, size, 30);
      for (let i = 0; i < n; i++) {
        const s = graphToScreen(cam, size, xy[2 * i], xy[2 * i + 1]);
        expect(s.x).toBeGreaterThanOrEqual(30 - 1e-3);
        expect(s.x).toBeLessThanOrEqual(size.width - 30 + 1e-3);
        expect(s.y).toBeGreaterThanOrEqual(30 - 1e-3);
        expect(s.y).toBeLessThanOrEqual(size.height - 30 + 1e-3);
      }
    }
    // A hidden node (negative margin) does not count; none at all gives no bounds.
    expect(boundsOf([0, 0, 100, 100], 2, [1, -1])).toEqual({ minX: -1, minY: -1, maxX: 1, maxY: 1 });
    expect(boundsOf([0, 0], 1, [-1])).toBeNull();
  });

  it('shows a picture drawn for one camera with every point where another camera draws it', () => {
    for (let k = 0; k < 200; k++) {
      const from = { cam: cams[k % cams.length], size: { width: 200 + rand() * 1000, height: 200 + rand() * 700 } };
      const to = { cam: rand() < 0.3 ? from.cam : zoomAround(panBy(from.cam, (rand() - 0.5) * 600, (rand() - 0.5) * 600), size, rand() * 800, rand() * 500, 0.2 + rand() * 5), size: rand() < 0.5 ? from.size : size };
      const [x0, y0, x1, y1] = pictureCorners(from, to);
      // A point of the picture: where its camera put it, as a place in the picture (0 to 1 from its bottom-left).
      const g = screenToGraph(from.cam, from.size, rand() * from.size.width, rand() * from.size.height);
      const s0 = graphToScreen(from.cam, from.size, g.x, g.y);
      const u = s0.x / from.size.width, v = 1 - s0.y / from.size.height;
      const clipX = x0 + (x1 - x0) * u, clipY = y0 + (y1 - y0) * v;
      const shown = { x: ((clipX + 1) / 2) * to.size.width, y: ((1 - clipY) / 2) * to.size.height };
      const want = graphToScreen(to.cam, to.size, g.x, g.y);
      // Within a hundredth of a pixel of the new camera's drawing (the corners are single precision).
      const slack = 1e-2 + 1e-6 * Math.max(Math.abs(want.x), Math.abs(want.y));
      expect(Math.abs(shown.x - want.x)).toBeLessThan(slack);
      expect(Math.abs(shown.y - want.y)).toBeLessThan(slack);
    }
  });
});
