// A screenshot of the live map: what each pane drew (base layer canvas,
// town names, loaded tiles, the view's paths and markers) copied in pane
// order onto one canvas at the export scale. Tiles that were not requested
// for cross-origin use would make the canvas unreadable, so they are left
// out; a failure here sends the caller to the stand-alone drawing.
import type L from 'leaflet';
import { BASE_PANE, LABEL_PANE } from './baseLayer';

const PANE_ORDER = [BASE_PANE, LABEL_PANE, 'tilePane', 'overlayPane', 'shadowPane', 'markerPane'];

function drawTownLabel(ctx: CanvasRenderingContext2D, el: HTMLElement, origin: DOMRect) {
  const name = el.querySelector<HTMLElement>('.kmap-town-name');
  const dot = el.querySelector<HTMLElement>('.kmap-town-dot');
  if (!name || name.offsetParent === null) return;
  if (dot) {
    const r = dot.getBoundingClientRect();
    ctx.beginPath();
    ctx.arc(r.left - origin.left + r.width / 2, r.top - origin.top + r.height / 2, r.width / 2, 0, Math.PI * 2);
    ctx.fillStyle = getComputedStyle(dot).backgroundColor || '#374151';
    ctx.fill();
  }
  const r = name.getBoundingClientRect();
  const style = getComputedStyle(name);
  ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  ctx.textBaseline = 'middle';
  ctx.lineWidth = 3;
  ctx.strokeStyle = 'rgba(255,255,255,0.9)';
  const x = r.left - origin.left;
  const y = r.top - origin.top + r.height / 2;
  ctx.strokeText(name.textContent ?? '', x, y);
  ctx.fillStyle = style.color || '#1f2937';
  ctx.fillText(name.textContent ?? '', x, y);
}

/** The map as drawn, `scale` canvas pixels per screen pixel. Throws when nothing can be drawn. */
export function captureMap(map: L.Map, scale: number): HTMLCanvasElement {
  const container = map.getContainer();
  const origin = container.getBoundingClientRect();
  if (origin.width === 0 || origin.height === 0) throw new Error('map has no size');
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(origin.width * scale);
  canvas.height = Math.round(origin.height * scale);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('canvas 2d context unavailable');
  ctx.scale(scale, scale);
  ctx.fillStyle = getComputedStyle(container).backgroundColor || '#f9fafb';
  ctx.fillRect(0, 0, origin.width, origin.height);
  for (const paneName of PANE_ORDER) {
    const pane = map.getPane(paneName);
    if (!pane) continue;
    for (const el of pane.querySelectorAll<HTMLElement>('canvas, img.leaflet-tile, .kmap-town')) {
      if (el instanceof HTMLCanvasElement) {
        const r = el.getBoundingClientRect();
        if (r.width > 0 && r.height > 0) ctx.drawImage(el, r.left - origin.left, r.top - origin.top, r.width, r.height);
      } else if (el instanceof HTMLImageElement) {
        if (!el.complete || el.naturalWidth === 0 || !el.crossOrigin) continue;
        const r = el.getBoundingClientRect();
        ctx.globalAlpha = Number(getComputedStyle(el).opacity || '1');
        ctx.drawImage(el, r.left - origin.left, r.top - origin.top, r.width, r.height);
        ctx.globalAlpha = 1;
      } else {
        drawTownLabel(ctx, el, origin);
      }
    }
  }
  // Reading it back fails now, not later in the export, when a tile tainted it.
  ctx.getImageData(0, 0, 1, 1);
  return canvas;
}
