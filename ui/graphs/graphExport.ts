// Exports of a drawn graph: PNG, SVG, PDF, animation frames and the graph
// library's JSON document, each a browser download of the whole graph (not
// just the part on screen).
import type { Core } from 'cytoscape';
import { downloadBlob, downloadJSON } from '../base/exportUtils';

// The whole graph at scale 2 can exceed what a canvas may hold; the library
// scales the picture down to fit these bounds.
const MAX_IMAGE_SIDE = 6000;

/** The current UTC date as yyyy-mm-dd, as export names carry it. */
export function exportDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

export function graphPngBlob(cy: Core, scale: number, bg: string): Blob {
  return cy.png({ full: true, scale, bg, output: 'blob', maxWidth: MAX_IMAGE_SIDE, maxHeight: MAX_IMAGE_SIDE }) as unknown as Blob;
}

export function exportGraphPng(cy: Core, fileName: string, bg = '#f8fafc', scale = 2): void {
  downloadBlob(graphPngBlob(cy, scale, bg), fileName);
}

type SvgCore = Core & { svg?: (options: { full?: boolean; scale?: number; bg?: string }) => string };

let svgRegistered: Promise<void> | null = null;

/** Loads the SVG extension on first use, so it stays out of the view's first chunk. */
export function ensureSvgExport(): Promise<void> {
  svgRegistered ??= Promise.all([import('cytoscape'), import('cytoscape-svg')]).then(([cytoscape, svg]) => {
    cytoscape.default.use(svg.default);
  });
  return svgRegistered;
}

export async function exportGraphSvg(cy: Core, fileName = 'graph_export.svg'): Promise<void> {
  await ensureSvgExport();
  const svg = (cy as SvgCore).svg;
  if (typeof svg !== 'function') throw new Error('SVG export is not available');
  const text = svg.call(cy, { full: true, scale: 2 });
  downloadBlob(new Blob([text], { type: 'image/svg+xml;charset=utf-8' }), fileName);
}

function dataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('Could not read the image'));
    reader.readAsDataURL(blob);
  });
}

function imageSize(url: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => reject(new Error('Could not read the image'));
    img.src = url;
  });
}

/** One page the size of the picture, so the whole graph is on it at full detail. */
export async function exportGraphPdf(cy: Core, fileName = 'graph_export.pdf', options: { scale?: number } = {}): Promise<void> {
  await exportPicturePdf(graphPngBlob(cy, options.scale ?? 2, '#ffffff'), fileName);
}

/** A PDF of one page the size of `png`. */
export async function exportPicturePdf(png: Blob, fileName: string): Promise<void> {
  const url = await dataUrl(png);
  const { width, height } = await imageSize(url);
  const { jsPDF } = await import('jspdf');
  const doc = new jsPDF({ orientation: width >= height ? 'landscape' : 'portrait', unit: 'px', format: [width, height], hotfixes: ['px_scaling'] });
  doc.addImage(url, 'PNG', 0, 0, width, height);
  downloadBlob(doc.output('blob'), fileName);
}

export interface AnimationOptions {
  fps?: number;
  /** Seconds. */
  duration?: number;
  zoomLevels?: number[];
  panPositions?: Array<{ x: number; y: number }>;
}

const lerp = (a: number, b: number, t: number) => a + (b - a) * t;

/** The value at progress p (0..1) of a list, interpolated linearly between neighbouring entries. */
export function interpolateAt<T>(list: readonly T[], p: number, mix: (a: T, b: T, t: number) => T): T {
  if (list.length === 1) return list[0];
  const at = p * (list.length - 1);
  const i = Math.min(list.length - 2, Math.floor(at));
  return mix(list[i], list[i + 1], at - i);
}

/** Frames of a zoom and pan sweep, each a whole-graph picture; zoom and pan are put back afterwards. */
export async function exportGraphAnimation(cy: Core, baseName = 'graph_animation', options: AnimationOptions = {}): Promise<Blob[]> {
  const fps = options.fps ?? 30;
  const duration = options.duration ?? 5;
  const zooms = options.zoomLevels?.length ? options.zoomLevels : [1];
  const pans = options.panPositions?.length ? options.panPositions : [{ x: 0, y: 0 }];
  const count = Math.max(1, Math.round(fps * duration));
  const zoom = cy.zoom();
  const pan = { ...cy.pan() };
  const frames: Blob[] = [];
  try {
    for (let frame = 0; frame < count; frame++) {
      const p = frame / count;
      cy.zoom(interpolateAt(zooms, p, lerp));
      cy.pan(interpolateAt(pans, p, (a, b, t) => ({ x: lerp(a.x, b.x, t), y: lerp(a.y, b.y, t) })));
      frames.push(graphPngBlob(cy, 1, '#ffffff'));
      await new Promise((resolve) => setTimeout(resolve, 1000 / fps));
    }
  } finally {
    cy.zoom(zoom);
    cy.pan(pan);
  }
  console.log(`Generated ${frames.length} frames for video export`);
  if (frames.length > 0) downloadBlob(frames[0], `${baseName}_frame_0.png`);
  return frames;
}

/** The graph library's document of the whole graph: element data, positions, viewport and style. */
export function exportGraphJson(cy: Core, fileName: string): void {
  downloadJSON(fileName, cy.json());
}
