// The stand-alone map drawing used when a screenshot of the live map fails:
// paths and discs on a plain background, fitted to all points.
import type { MapMarker, MapPath, MapPoint } from './mapTypes';

export const CANVAS_BACKGROUND = '#f9fafb';

export interface CanvasFrame {
  west: number;
  south: number;
  east: number;
  north: number;
  /** Canvas position of a point. */
  project: (p: MapPoint) => [number, number];
}

/** The drawn area: the points' bounds widened by 10 % of each span (at least 0.001 degrees) on every side. */
export function mapCanvasFrame(points: readonly MapPoint[], width: number, height: number): CanvasFrame | null {
  if (points.length === 0) return null;
  let minLat = Infinity;
  let maxLat = -Infinity;
  let minLng = Infinity;
  let maxLng = -Infinity;
  for (const p of points) {
    if (p.lat < minLat) minLat = p.lat;
    if (p.lat > maxLat) maxLat = p.lat;
    if (p.lng < minLng) minLng = p.lng;
    if (p.lng > maxLng) maxLng = p.lng;
  }
  const latMargin = Math.max((maxLat - minLat) * 0.1, 0.001);
  const lngMargin = Math.max((maxLng - minLng) * 0.1, 0.001);
  const west = minLng - lngMargin;
  const east = maxLng + lngMargin;
  const south = minLat - latMargin;
  const north = maxLat + latMargin;
  const w = east - west;
  const h = north - south;
  return {
    west,
    south,
    east,
    north,
    project: (p) => [((p.lng - west) / w) * width, (1 - (p.lat - south) / h) * height],
  };
}

/** The 2D context calls the drawing needs (a canvas context, or a recorder in tests). */
export type MapCanvasContext = Pick<
  CanvasRenderingContext2D,
  'fillRect' | 'beginPath' | 'moveTo' | 'lineTo' | 'stroke' | 'arc' | 'fill'
> & {
  fillStyle: CanvasRenderingContext2D['fillStyle'];
  strokeStyle: CanvasRenderingContext2D['strokeStyle'];
  lineWidth: number;
  lineCap: CanvasLineCap;
  lineJoin: CanvasLineJoin;
};

export function drawMapCanvas(
  ctx: MapCanvasContext,
  paths: readonly MapPath[],
  markers: readonly MapMarker[],
  width: number,
  height: number,
): void {
  ctx.fillStyle = CANVAS_BACKGROUND;
  ctx.fillRect(0, 0, width, height);
  const all: MapPoint[] = [...paths.flatMap((p) => p.points), ...markers];
  const frame = mapCanvasFrame(all, width, height);
  if (!frame) return;
  for (const path of paths) {
    if (path.points.length < 2) continue;
    ctx.strokeStyle = path.color;
    ctx.lineWidth = 4;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    path.points.forEach((p, i) => {
      const [x, y] = frame.project(p);
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    });
    ctx.stroke();
  }
  for (const m of markers) {
    const [x, y] = frame.project(m);
    ctx.beginPath();
    ctx.arc(x, y, 6, 0, Math.PI * 2);
    ctx.fillStyle = m.color;
    ctx.fill();
    ctx.strokeStyle = '#ffffff';
    ctx.lineWidth = 2;
    ctx.stroke();
  }
}

/** Canvas size at an export scale: 1200 x 800 at 2, 2400 x 1600 at 4. */
export const canvasSizeAt = (scale: number) => ({ width: (1200 * scale) / 2, height: (800 * scale) / 2 });

export function renderMapCanvas(paths: readonly MapPath[], markers: readonly MapMarker[], width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('canvas 2d context unavailable');
  drawMapCanvas(ctx, paths, markers, width, height);
  return canvas;
}
