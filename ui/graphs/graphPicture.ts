// The whole drawn graph as a picture, from its elements and positions: the
// WebGL back end exports through this (its drawing buffer cannot be read
// back once a frame is shown).
import type { Position } from './graphLayouts';
import type { RenderEdge, RenderNode } from './graphRenderer';

const MAX_SIDE = 6000;
const MARGIN = 40;

export function pictureBounds(nodes: readonly RenderNode[], at: ReadonlyMap<string, Position>) {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (const n of nodes) {
    const p = at.get(n.id);
    if (!p) continue;
    const r = n.size / 2;
    minX = Math.min(minX, p.x - r); maxX = Math.max(maxX, p.x + r);
    minY = Math.min(minY, p.y - r); maxY = Math.max(maxY, p.y + r + 14);
  }
  if (!Number.isFinite(minX)) return { x: 0, y: 0, width: 1, height: 1 };
  return { x: minX, y: minY, width: Math.max(1, maxX - minX), height: Math.max(1, maxY - minY) };
}

/** The three corners of an arrowhead that touches the target node's rim, or null for a loop. */
export function arrowHead(s: Position, t: Position, targetRadius: number, width: number): [Position, Position, Position] | null {
  const dx = t.x - s.x;
  const dy = t.y - s.y;
  const len = Math.hypot(dx, dy);
  if (len <= targetRadius) return null;
  const ux = dx / len;
  const uy = dy / len;
  const tip = { x: t.x - ux * targetRadius, y: t.y - uy * targetRadius };
  const long = 6 + 2 * width;
  const half = 3 + width;
  const base = { x: tip.x - ux * long, y: tip.y - uy * long };
  return [tip, { x: base.x - uy * half, y: base.y + ux * half }, { x: base.x + uy * half, y: base.y - ux * half }];
}

const radiiOf = (nodes: readonly RenderNode[]) => new Map(nodes.map((n) => [n.id, n.size / 2]));

/** Draws the graph on a new canvas at `scale`, shrunk to fit the largest picture a canvas may hold. */
export function drawGraphPicture(
  nodes: readonly RenderNode[], edges: readonly RenderEdge[], at: ReadonlyMap<string, Position>, background: string, scale = 2,
): HTMLCanvasElement {
  const b = pictureBounds(nodes, at);
  const k = Math.min(scale, (MAX_SIDE - 2 * MARGIN) / b.width, (MAX_SIDE - 2 * MARGIN) / b.height);
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(b.width * k + 2 * MARGIN);
  canvas.height = Math.ceil(b.height * k + 2 * MARGIN);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('No 2D canvas for the picture');
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.translate(MARGIN - b.x * k, MARGIN - b.y * k);
  ctx.scale(k, k);
  const radii = radiiOf(nodes);
  for (const e of edges) {
    const s = at.get(e.source);
    const t = at.get(e.target);
    if (!s || !t) continue;
    ctx.strokeStyle = e.color;
    ctx.lineWidth = e.width;
    ctx.setLineDash(e.dashed ? [6, 4] : []);
    ctx.beginPath();
    ctx.moveTo(s.x, s.y);
    ctx.lineTo(t.x, t.y);
    ctx.stroke();
    const head = e.arrow ? arrowHead(s, t, radii.get(e.target) ?? 0, e.width) : null;
    if (head) {
      ctx.setLineDash([]);
      ctx.fillStyle = e.color;
      ctx.beginPath();
      ctx.moveTo(head[0].x, head[0].y);
      ctx.lineTo(head[1].x, head[1].y);
      ctx.lineTo(head[2].x, head[2].y);
      ctx.closePath();
      ctx.fill();
    }
  }
  ctx.setLineDash([]);
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.font = '8px sans-serif';
  for (const e of edges) {
    const s = at.get(e.source);
    const t = at.get(e.target);
    if (!s || !t || !e.label) continue;
    ctx.lineWidth = 3;
    ctx.strokeStyle = '#ffffff';
    ctx.strokeText(e.label, (s.x + t.x) / 2, (s.y + t.y) / 2);
    ctx.fillStyle = '#1f2937';
    ctx.fillText(e.label, (s.x + t.x) / 2, (s.y + t.y) / 2);
  }
  ctx.font = '9px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  for (const n of nodes) {
    const p = at.get(n.id);
    if (!p) continue;
    const r = n.size / 2;
    ctx.beginPath();
    if (n.shape === 'square') ctx.rect(p.x - r, p.y - r, 2 * r, 2 * r);
    else if (n.shape === 'triangle') {
      ctx.moveTo(p.x, p.y - r);
      ctx.lineTo(p.x + r, p.y + r);
      ctx.lineTo(p.x - r, p.y + r);
      ctx.closePath();
    } else ctx.arc(p.x, p.y, r, 0, 2 * Math.PI);
    ctx.fillStyle = n.color;
    ctx.fill();
    ctx.lineWidth = 2;
    ctx.strokeStyle = n.borderColor;
    ctx.stroke();
    if (n.label) {
      ctx.lineWidth = 2;
      ctx.strokeStyle = '#ffffff';
      ctx.strokeText(n.label, p.x, p.y + r + 4);
      ctx.fillStyle = '#1f2937';
      ctx.fillText(n.label, p.x, p.y + r + 4);
    }
  }
  return canvas;
}

export function canvasBlob(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('The picture could not be encoded'))), 'image/png'));
}

const xml = (t: string) => t.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** The same picture as SVG text; labels are escaped text, never markup. */
export function graphPictureSvg(nodes: readonly RenderNode[], edges: readonly RenderEdge[], at: ReadonlyMap<string, Position>, background: string): string {
  const b = pictureBounds(nodes, at);
  const out: string[] = [];
  const w = b.width + 2 * MARGIN;
  const h = b.height + 2 * MARGIN;
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${w.toFixed(0)}" height="${h.toFixed(0)}" viewBox="${(b.x - MARGIN).toFixed(1)} ${(b.y - MARGIN).toFixed(1)} ${w.toFixed(1)} ${h.toFixed(1)}">`);
  out.push(`<rect x="${(b.x - MARGIN).toFixed(1)}" y="${(b.y - MARGIN).toFixed(1)}" width="${w.toFixed(1)}" height="${h.toFixed(1)}" fill="${xml(background)}"/>`);
  const radii = radiiOf(nodes);
  for (const e of edges) {
    const s = at.get(e.source);
    const t = at.get(e.target);
    if (!s || !t) continue;
    out.push(`<line x1="${s.x.toFixed(1)}" y1="${s.y.toFixed(1)}" x2="${t.x.toFixed(1)}" y2="${t.y.toFixed(1)}" stroke="${xml(e.color)}" stroke-width="${e.width}"${e.dashed ? ' stroke-dasharray="6 4"' : ''}/>`);
    const head = e.arrow ? arrowHead(s, t, radii.get(e.target) ?? 0, e.width) : null;
    if (head) out.push(`<polygon points="${head.map((p) => `${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(' ')}" fill="${xml(e.color)}"/>`);
    if (e.label) out.push(`<text x="${((s.x + t.x) / 2).toFixed(1)}" y="${((s.y + t.y) / 2).toFixed(1)}" font-size="8" font-family="sans-serif" text-anchor="middle" dominant-baseline="middle" fill="#1f2937" stroke="#ffffff" stroke-width="3" paint-order="stroke">${xml(e.label)}</text>`);
  }
  for (const n of nodes) {
    const p = at.get(n.id);
    if (!p) continue;
    const r = n.size / 2;
    const paint = `fill="${xml(n.color)}" stroke="${xml(n.borderColor)}" stroke-width="2"`;
    if (n.shape === 'square') out.push(`<rect x="${(p.x - r).toFixed(1)}" y="${(p.y - r).toFixed(1)}" width="${(2 * r).toFixed(1)}" height="${(2 * r).toFixed(1)}" ${paint}/>`);
    else if (n.shape === 'triangle') out.push(`<polygon points="${p.x.toFixed(1)},${(p.y - r).toFixed(1)} ${(p.x + r).toFixed(1)},${(p.y + r).toFixed(1)} ${(p.x - r).toFixed(1)},${(p.y + r).toFixed(1)}" ${paint}/>`);
    else out.push(`<circle cx="${p.x.toFixed(1)}" cy="${p.y.toFixed(1)}" r="${r.toFixed(1)}" ${paint}/>`);
    if (n.label) out.push(`<text x="${p.x.toFixed(1)}" y="${(p.y + r + 12).toFixed(1)}" font-size="9" font-family="sans-serif" text-anchor="middle" fill="#1f2937" stroke="#ffffff" stroke-width="2" paint-order="stroke">${xml(n.label)}</text>`);
  }
  out.push('</svg>');
  return out.join('\n');
}
