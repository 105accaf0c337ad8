// The camera of a point-cloud drawing: which graph point sits at the middle
// of the drawing and how many CSS pixels a graph unit takes. Panning and
// zooming change only the camera; the shaders take it as one 3 x 3 matrix.
// Graph y grows downwards, as on screen.

export interface Camera {
  /** The graph point at the middle of the drawing. */
  x: number;
  y: number;
  /** CSS pixels per graph unit. */
  zoom: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** Zoom is kept within these, so no gesture loses the graph. */
export const MIN_ZOOM = 1e-5;
export const MAX_ZOOM = 64;

const clampZoom = (z: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));

/** The column-major matrix taking (x, y, 1) in graph units to clip space. */
export function viewMatrix(cam: Camera, size: Size): Float32Array {
  const sx = (2 * cam.zoom) / Math.max(1, size.width);
  const sy = (-2 * cam.zoom) / Math.max(1, size.height);
  return new Float32Array([sx, 0, 0, 0, sy, 0, -cam.x * sx, -cam.y * sy, 1]);
}

export function graphToScreen(cam: Camera, size: Size, x: number, y: number): { x: number; y: number } {
  return { x: (x - cam.x) * cam.zoom + size.width / 2, y: (y - cam.y) * cam.zoom + size.height / 2 };
}

export function screenToGraph(cam: Camera, size: Size, sx: number, sy: number): { x: number; y: number } {
  return { x: (sx - size.width / 2) / cam.zoom + cam.x, y: (sy - size.height / 2) / cam.zoom + cam.y };
}

/** The camera zoomed by `factor` about a screen point, the graph point under it staying put. */
export function zoomAround(cam: Camera, size: Size, sx: number, sy: number, factor: number): Camera {
  const zoom = clampZoom(cam.zoom * factor);
  const at = screenToGraph(cam, size, sx, sy);
  return { x: at.x - (sx - size.width / 2) / zoom, y: at.y - (sy - size.height / 2) / zoom, zoom };
}

/** The camera moved by a drag of (dx, dy) screen pixels: the graph follows the pointer. */
export function panBy(cam: Camera, dx: number, dy: number): Camera {
  return { x: cam.x - dx / cam.zoom, y: cam.y - dy / cam.zoom, zoom: cam.zoom };
}

/** The camera showing the whole of `bounds` with `padding` pixels around it. */
export function fitCamera(bounds: Bounds, size: Size, padding = 30): Camera {
  const w = Math.max(bounds.maxX - bounds.minX, 1e-9);
  const h = Math.max(bounds.maxY - bounds.minY, 1e-9);
  const zoom = clampZoom(Math.min(Math.max(1, size.width - 2 * padding) / w, Math.max(1, size.height - 2 * padding) / h));
  return { x: (bounds.minX + bounds.maxX) / 2, y: (bounds.minY + bounds.maxY) / 2, zoom };
}

/** The bounds of the first `count` points of `xy` (x, y each), with `margin` around each point; null when there are none. */
export function boundsOf(xy: ArrayLike<number>, count: number, margin: ArrayLike<number> | null = null): Bounds | null {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (let i = 0; i < count; i++) {
    const r = margin ? margin[i] : 0;
    if (r < 0) continue;
    const x = xy[2 * i], y = xy[2 * i + 1];
    if (x - r < minX) minX = x - r;
    if (x + r > maxX) maxX = x + r;
    if (y - r < minY) minY = y - r;
    if (y + r > maxY) maxY = y + r;
  }
  return minX <= maxX ? { minX, minY, maxX, maxY } : null;
}

/**
 * Where a picture drawn for one camera and size shows for another: the clip
 * space corners (x, y of its bottom-left, then of its top-right) of the
 * quad that puts every graph point of the picture where the new camera
 * draws it (panning and zooming only move and scale a drawing).
 */
export function pictureCorners(from: { cam: Camera; size: Size }, to: { cam: Camera; size: Size }): Float32Array {
  const clip = (sx: number, sy: number) => {
    const g = screenToGraph(from.cam, from.size, sx, sy);
    const s = graphToScreen(to.cam, to.size, g.x, g.y);
    return [(2 * s.x) / Math.max(1, to.size.width) - 1, 1 - (2 * s.y) / Math.max(1, to.size.height)];
  };
  return new Float32Array([...clip(0, from.size.height), ...clip(from.size.width, 0)]);
}
