// Long paths (hundreds of thousands of points) drawn on one canvas of their
// own: each point is projected once (web Mercator, zoom 0) and every redraw
// only scales, shifts and skips points within a pixel of the one just drawn,
// so a pan or zoom costs one pass over the numbers instead of Leaflet's
// clipping and simplification of every polyline. The line is stroked in short
// pieces: the rasteriser's cost for one stroke grows much faster than its
// length, and a 4 px line looks the same either way. The canvas sits in the overlay pane,
// so screenshots of the map include it.
import L from 'leaflet';
import type { MapPath } from './mapTypes';

const MAX_LAT = 85.0511287798;
/** Segments per stroke. */
const PIECE = 256;

interface Projected {
  xy: Float64Array;
  color: string;
  weight: number;
  opacity: number;
}

/** World pixel coordinates at zoom 0 (a 256-pixel world), as Leaflet's EPSG:3857 gives them. */
export function projectPath(path: MapPath): Float64Array {
  const xy = new Float64Array(path.points.length * 2);
  for (let i = 0; i < path.points.length; i++) {
    const p = path.points[i];
    const lat = Math.max(-MAX_LAT, Math.min(MAX_LAT, p.lat));
    const s = Math.sin((lat * Math.PI) / 180);
    xy[2 * i] = ((p.lng + 180) / 360) * 256;
    xy[2 * i + 1] = (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * 256;
  }
  return xy;
}

export interface CanvasPathLayer extends L.Layer {
  /** Points drawn (after skipping repeats within a pixel) at the last redraw. */
  drawnPoints(): number;
}

export function canvasPathLayer(paths: readonly MapPath[]): CanvasPathLayer {
  const projected: Projected[] = paths
    .filter((p) => p.points.length >= 2)
    .map((p) => ({ xy: projectPath(p), color: p.color, weight: p.weight ?? 4, opacity: p.opacity ?? 0.8 }));
  let canvas: HTMLCanvasElement | null = null;
  let map: L.Map | null = null;
  let drawn = 0;

  const redraw = () => {
    if (!map || !canvas) return;
    const size = map.getSize();
    const ratio = window.devicePixelRatio || 1;
    const topLeft = map.containerPointToLayerPoint([0, 0]);
    L.DomUtil.setPosition(canvas, topLeft);
    canvas.width = Math.round(size.x * ratio);
    canvas.height = Math.round(size.y * ratio);
    canvas.style.width = `${size.x}px`;
    canvas.style.height = `${size.y}px`;
    canvas.style.visibility = '';
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    // The container's top left in world pixels at the current zoom.
    const scale = 2 ** map.getZoom();
    const origin = map.getPixelOrigin().add(topLeft);
    const ox = origin.x;
    const oy = origin.y;
    drawn = 0;
    for (const p of projected) {
      ctx.strokeStyle = p.color;
      ctx.lineWidth = p.weight;
      ctx.globalAlpha = p.opacity;
      ctx.beginPath();
      const xy = p.xy;
      let lx = xy[0] * scale - ox;
      let ly = xy[1] * scale - oy;
      ctx.moveTo(lx, ly);
      drawn++;
      let piece = 0;
      const n = xy.length;
      for (let i = 2; i < n; i += 2) {
        const x = xy[i] * scale - ox;
        const y = xy[i + 1] * scale - oy;
        const dx = x - lx;
        const dy = y - ly;
        if (dx * dx + dy * dy < 1 && i < n - 2) continue;
        ctx.lineTo(x, y);
        lx = x;
        ly = y;
        drawn++;
        if (++piece === PIECE) {
          ctx.stroke();
          ctx.beginPath();
          ctx.moveTo(x, y);
          piece = 0;
        }
      }
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
  };
  const hide = () => {
    if (canvas) canvas.style.visibility = 'hidden';
  };

  const Layer = L.Layer.extend({
    onAdd(this: L.Layer, m: L.Map) {
      map = m;
      canvas = L.DomUtil.create('canvas', 'kmap-path-canvas leaflet-layer') as HTMLCanvasElement;
      canvas.style.pointerEvents = 'none';
      // Under the markers' own canvas, whichever was added first.
      const pane = m.getPane('overlayPane')!;
      pane.insertBefore(canvas, pane.firstChild);
      m.on('moveend zoomend resize viewreset', redraw);
      m.on('zoomstart', hide);
      redraw();
      return this;
    },
    onRemove(this: L.Layer, m: L.Map) {
      m.off('moveend zoomend resize viewreset', redraw);
      m.off('zoomstart', hide);
      canvas?.remove();
      canvas = null;
      map = null;
      return this;
    },
  });
  const layer = new Layer() as CanvasPathLayer;
  layer.drawnPoints = () => drawn;
  return layer;
}
