// PNG and PDF export of the full-page map: a screenshot of the live map,
// else the stand-alone drawing of its paths and markers.
import type L from 'leaflet';
import { downloadBlob } from '../base/exportUtils';
import { captureMap } from './mapScreenshot';
import type { MapExportScale, MapMarker, MapPath } from './mapTypes';
import { canvasSizeAt, renderMapCanvas } from './renderMapCanvas';

export interface MapExportSource {
  /** The full-page map; null when it is not open. */
  map: L.Map | null;
  paths: readonly MapPath[];
  markers: readonly MapMarker[];
}

let exporting = false;

const nothingMapped = (s: MapExportSource) => s.markers.length === 0 && s.paths.every((p) => p.points.length === 0);

function screenshot(source: MapExportSource, scale: MapExportScale): HTMLCanvasElement | null {
  if (!source.map) return null;
  try {
    return captureMap(source.map, scale);
  } catch (e) {
    console.warn('Map screenshot failed, using canvas fallback:', e);
    return null;
  }
}

function fallbackCanvas(source: MapExportSource, scale: MapExportScale): HTMLCanvasElement {
  const { width, height } = canvasSizeAt(scale);
  return renderMapCanvas(source.paths, source.markers, width, height);
}

function canvasBlob(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('canvas gave no image'))), 'image/png'),
  );
}

async function guarded(work: () => Promise<void>): Promise<boolean> {
  if (exporting) return false;
  exporting = true;
  try {
    await work();
    return true;
  } finally {
    exporting = false;
  }
}

/** Saves the map as PNG; false when nothing was done (another export running, nothing mapped). */
export async function exportMapPng(fileName: string, scale: MapExportScale, source: MapExportSource): Promise<boolean> {
  if (nothingMapped(source)) return false;
  return guarded(async () => {
    const shot = screenshot(source, scale);
    if (shot) {
      try {
        downloadBlob(await canvasBlob(shot), fileName);
        return;
      } catch (e) {
        console.warn('Map screenshot failed, using canvas fallback:', e);
      }
    }
    try {
      downloadBlob(await canvasBlob(fallbackCanvas(source, scale)), fileName);
    } catch (e) {
      console.error('PNG export failed:', e);
    }
  });
}

/** Where an image of w x h goes on a page of pw x ph: top left, full width when relatively wider, else full height. */
export function pdfImagePlacement(w: number, h: number, pw: number, ph: number): { width: number; height: number } {
  return w / h > pw / ph ? { width: pw, height: (pw * h) / w } : { width: (ph * w) / h, height: ph };
}

async function pdfOf(canvas: HTMLCanvasElement): Promise<Blob> {
  const { jsPDF } = await import('jspdf');
  const doc = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4' });
  const pw = doc.internal.pageSize.getWidth();
  const ph = doc.internal.pageSize.getHeight();
  const { width, height } = pdfImagePlacement(canvas.width, canvas.height, pw, ph);
  doc.addImage(canvas.toDataURL('image/png'), 'PNG', 0, 0, width, height);
  return doc.output('blob');
}

export async function exportMapPdf(fileName: string, scale: MapExportScale, source: MapExportSource): Promise<boolean> {
  if (nothingMapped(source)) return false;
  return guarded(async () => {
    const shot = screenshot(source, scale);
    if (shot) {
      try {
        downloadBlob(await pdfOf(shot), fileName);
        return;
      } catch (e) {
        console.warn('Map screenshot failed, using canvas fallback:', e);
      }
    }
    try {
      downloadBlob(await pdfOf(fallbackCanvas(source, scale)), fileName);
    } catch (e) {
      console.error('PDF export failed:', e);
    }
  });
}
