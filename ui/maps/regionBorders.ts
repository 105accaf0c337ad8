// The offline base layer: country land borders of the open data package
// @geo-maps/countries-land-10km (OpenStreetMap data, ODbL), cut down at build
// time to the region around Bangladesh and rounded, so the embedded asset
// stays small. The Vite plugin below serves the result as a virtual module.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

/** West, south, east, north in degrees: Bangladesh with the borders of its neighbours. */
export const REGION_BOUNDS: readonly [number, number, number, number] = [84.5, 18.5, 96.0, 29.0];

type Ring = Array<[number, number]>;
type Polygon = Ring[];

interface SourceFeature {
  properties?: { A3?: string };
  geometry?: { type: string; coordinates: unknown };
}

export interface RegionBorderFeature {
  type: 'Feature';
  properties: { a3: string };
  geometry: { type: 'MultiPolygon'; coordinates: Polygon[] };
}

export interface RegionBorders {
  type: 'FeatureCollection';
  features: RegionBorderFeature[];
}

/** One edge of the clip rectangle: inside test and the crossing point. */
type ClipEdge = {
  inside: (p: [number, number]) => boolean;
  cross: (a: [number, number], b: [number, number]) => [number, number];
};

function clipEdges([w, s, e, n]: readonly [number, number, number, number]): ClipEdge[] {
  const atX = (x: number) => (a: [number, number], b: [number, number]): [number, number] => [x, a[1] + ((b[1] - a[1]) * (x - a[0])) / (b[0] - a[0])];
  const atY = (y: number) => (a: [number, number], b: [number, number]): [number, number] => [a[0] + ((b[0] - a[0]) * (y - a[1])) / (b[1] - a[1]), y];
  return [
    { inside: (p) => p[0] >= w, cross: atX(w) },
    { inside: (p) => p[0] <= e, cross: atX(e) },
    { inside: (p) => p[1] >= s, cross: atY(s) },
    { inside: (p) => p[1] <= n, cross: atY(n) },
  ];
}

/** Sutherland-Hodgman clipping of one closed ring against the rectangle; open ring out. */
export function clipRing(ring: Ring, bounds: readonly [number, number, number, number]): Ring {
  let points = ring.length > 1 && ring[0][0] === ring[ring.length - 1][0] && ring[0][1] === ring[ring.length - 1][1] ? ring.slice(0, -1) : ring.slice();
  for (const edge of clipEdges(bounds)) {
    if (points.length === 0) break;
    const out: Ring = [];
    for (let i = 0; i < points.length; i++) {
      const cur = points[i];
      const prev = points[(i + points.length - 1) % points.length];
      const curIn = edge.inside(cur);
      if (curIn) {
        if (!edge.inside(prev)) out.push(edge.cross(prev, cur));
        out.push(cur);
      } else if (edge.inside(prev)) {
        out.push(edge.cross(prev, cur));
      }
    }
    points = out;
  }
  return points;
}

const round3 = (x: number) => Math.round(x * 1000) / 1000;

/** Rounded to about 100 m, repeated points dropped, closed again; null when less than a triangle remains. */
function tidyRing(ring: Ring): Ring | null {
  const out: Ring = [];
  for (const [x, y] of ring) {
    const p: [number, number] = [round3(x), round3(y)];
    const last = out[out.length - 1];
    if (!last || last[0] !== p[0] || last[1] !== p[1]) out.push(p);
  }
  if (out.length > 1 && out[0][0] === out[out.length - 1][0] && out[0][1] === out[out.length - 1][1]) out.pop();
  if (out.length < 3) return null;
  out.push([out[0][0], out[0][1]]);
  return out;
}

/** The features of the source collection cut to the bounds; countries left with nothing are dropped. */
export function cutToRegion(source: { features: SourceFeature[] }, bounds = REGION_BOUNDS): RegionBorders {
  const features: RegionBorderFeature[] = [];
  for (const f of source.features) {
    const g = f.geometry;
    if (!g) continue;
    const polygons = (g.type === 'Polygon' ? [g.coordinates] : g.type === 'MultiPolygon' ? g.coordinates : []) as Polygon[];
    const kept: Polygon[] = [];
    for (const polygon of polygons) {
      const rings: Ring[] = [];
      for (let r = 0; r < polygon.length; r++) {
        const ring = tidyRing(clipRing(polygon[r], bounds));
        if (ring) rings.push(ring);
        else if (r === 0) break; // the outer ring is gone, so are its holes
      }
      if (rings.length > 0) kept.push(rings);
    }
    if (kept.length > 0) {
      features.push({ type: 'Feature', properties: { a3: f.properties?.A3 ?? '' }, geometry: { type: 'MultiPolygon', coordinates: kept } });
    }
  }
  return { type: 'FeatureCollection', features };
}

const VIRTUAL_ID = 'virtual:region-borders';
const RESOLVED_ID = '\0' + VIRTUAL_ID;

/** Vite plugin: `import borders from 'virtual:region-borders'` gives the cut collection. */
export function regionBordersPlugin() {
  let cached: string | null = null;
  return {
    name: 'kestrium-region-borders',
    resolveId(id: string) {
      return id === VIRTUAL_ID ? RESOLVED_ID : null;
    },
    load(id: string) {
      if (id !== RESOLVED_ID) return null;
      if (cached === null) {
        const require = createRequire(import.meta.url);
        const file = require.resolve('@geo-maps/countries-land-10km/map.geo.json');
        const source = JSON.parse(readFileSync(file, 'utf8')) as { features: SourceFeature[] };
        cached = `export default ${JSON.stringify(cutToRegion(source))};`;
      }
      return cached;
    },
  };
}
