// @vitest-environment jsdom
import L from 'leaflet';
import { describe, expect, it } from 'vitest';
import { projectPath } from './canvasPathLayer';

describe('long paths on their own canvas', () => {
  it('projects points as Leaflet\'s web Mercator does at zoom 0', () => {
    const points = [{ lat: 23.8103, lng: 90.4125 }, { lat: -33.9, lng: -70.6 }, { lat: 89.9, lng: 179.9 }, { lat: 0, lng: 0 }];
    const xy = projectPath({ points, color: '#2563eb' });
    points.forEach((p, i) => {
      const q = L.CRS.EPSG3857.latLngToPoint(L.latLng(p.lat, p.lng), 0);
      expect(xy[2 * i]).toBeCloseTo(q.x, 6);
      expect(xy[2 * i + 1]).toBeCloseTo(q.y, 6);
    });
  });
});
