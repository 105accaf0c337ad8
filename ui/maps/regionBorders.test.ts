import { describe, expect, it } from 'vitest';
import { clipRing, cutToRegion, regionBordersPlugin, REGION_BOUNDS, type RegionBorders } from './regionBorders';

function built(): { code: string; borders: RegionBorders } {
  const code = regionBordersPlugin().load('\0virtual:region-borders') as string;
  return { code, borders: JSON.parse(code.slice('export default '.length, -1)) as RegionBorders };
}

describe('region borders cut from the open data package', () => {
  it('keeps Bangladesh and its neighbours inside the region, small enough to embed', () => {
    const { code, borders } = built();
    const codes = borders.features.map((f) => f.properties.a3).sort();
    expect(codes).toEqual(expect.arrayContaining(['BGD', 'BTN', 'IND', 'MMR', 'NPL']));
    expect(codes).not.toContain('FRA');
    const [w, s, e, n] = REGION_BOUNDS;
    for (const f of borders.features) {
      for (const polygon of f.geometry.coordinates) {
        for (const ring of polygon) {
          expect(ring.length).toBeGreaterThanOrEqual(4);
          expect(ring[0]).toEqual(ring[ring.length - 1]);
          for (const [x, y] of ring) {
            expect(x >= w && x <= e && y >= s && y <= n).toBe(true);
          }
        }
      }
    }
    expect(code.length).toBeLessThan(300_000);
  });

  it('clips a ring that crosses the rectangle and drops one outside it', () => {
    const square: Array<[number, number]> = [[-1, -1], [1, -1], [1, 1], [-1, 1], [-1, -1]];
    expect(clipRing(square, [0, 0, 2, 2])).toEqual([[0, 0], [1, 0], [1, 1], [0, 1]]);
    const far = cutToRegion({ features: [{ properties: { A3: 'X' }, geometry: { type: 'Polygon', coordinates: [[[0, 0], [1, 0], [1, 1], [0, 0]]] } }] });
    expect(far.features).toEqual([]);
  });
});
