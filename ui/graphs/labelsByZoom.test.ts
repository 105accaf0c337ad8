import { describe, expect, it } from 'vitest';
import { labelFontSize, labelledNodes, LABEL_SCREEN_PX, type LabelCandidate } from './labelsByZoom';

/** A spread of `n` nodes on a square of `side` units, sizes 25-60 in a fixed mix. */
function spread(n: number, side: number): LabelCandidate[] {
  let s = 3;
  const rand = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  return Array.from({ length: n }, (_, i) => ({ id: `n${i}`, x: rand() * side, y: rand() * side, size: 25 + Math.floor(rand() * 36) }));
}

describe('labels by zoom', () => {
  it('shows the largest nodes first at a zoom that shows the whole graph, without overlapping labels, and more as it zooms in', () => {
    const nodes = spread(99, 3000);
    const view = (zoom: number) => ({ zoom, x1: 0, y1: 0, width: 1000, height: 800 });
    // The whole graph fitted into the view: about 0.27 pixels a unit.
    const fitted = labelledNodes(nodes, view(800 / 3000));
    expect(fitted.size).toBeGreaterThan(20);
    const z = 800 / 3000;
    const at = (n: LabelCandidate) => ({ x: n.x * z, y: (n.y + n.size / 2) * z });
    const shown = nodes.filter((n) => fitted.has(n.id));
    // No two shown labels share room on screen (a label is 96 x 18 pixels).
    for (const a of shown) for (const b of shown) if (a !== b) expect(Math.abs(at(a).x - at(b).x) >= 48 || Math.abs(at(a).y - at(b).y) >= 9).toBe(true);
    // A label left out gave way to a node at least as large, shown in its room.
    for (const hidden of nodes.filter((n) => !fitted.has(n.id))) {
      const rival = shown.find((n) => n.size >= hidden.size && Math.abs(at(n).x - at(hidden).x) < 144 && Math.abs(at(n).y - at(hidden).y) < 27);
      expect(rival).toBeDefined();
    }
    const zoomedIn = labelledNodes(nodes, { zoom: 4, x1: 0, y1: 0, width: 12_000, height: 12_000 });
    expect(zoomedIn.size).toBeGreaterThan(95);
    expect(zoomedIn.size).toBeGreaterThan(fitted.size);
  });

  it('prefers the larger of two nodes on one spot, and leaves out nodes outside the view', () => {
    const nodes = [
      { id: 'small', x: 100, y: 100, size: 25 },
      { id: 'large', x: 101, y: 101, size: 60 },
      { id: 'away', x: 5000, y: 5000, size: 60 },
    ];
    expect([...labelledNodes(nodes, { zoom: 1, x1: 0, y1: 0, width: 800, height: 600 })]).toEqual(['large']);
  });

  it('keeps one size on screen at every zoom', () => {
    for (const zoom of [0.05, 0.3, 1, 3]) expect(labelFontSize(zoom) * zoom).toBeCloseTo(LABEL_SCREEN_PX);
  });
});
