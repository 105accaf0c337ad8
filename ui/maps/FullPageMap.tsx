// The full-page map: a layer over the whole window with the export scale,
// PNG / PDF / KML export, print and close. Escape closes it; the page behind
// does not scroll meanwhile.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type L from 'leaflet';
import { exportMapPdf, exportMapPng } from './mapExport';
import { MapView, type MapViewProps } from './MapView';
import type { MapExportScale } from './mapTypes';
import { downloadKml } from './writeKml';

export interface FullPageMapProps {
  title: string;
  onClose: () => void;
  /** The map, as the view draws it. */
  map: MapViewProps;
  /** File names without extension; a date or number is already part of them. */
  pngPdfName: string;
  kmlName: string;
  /** The KML text, built on demand. */
  kml: () => string;
  scale: MapExportScale;
  onScaleChange: (scale: MapExportScale) => void;
  /** Controls the view repeats in the bar (check boxes, animation). */
  extra?: ReactNode;
  /** False while nothing is mapped: the exports are off. */
  canExport?: boolean;
}

export const SCALE_LABELS: Record<MapExportScale, string> = { 2: '2x রেজ', 4: '4x হাই-রেজ' };

export function FullPageMap({ title, onClose, map, pngPdfName, kmlName, kml, scale, onScaleChange, extra, canExport = true }: FullPageMapProps) {
  const leaflet = useRef<L.Map | null>(null);
  const [busy, setBusy] = useState(false);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onCloseRef.current();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      document.body.style.overflow = previous;
      window.removeEventListener('keydown', onKey);
    };
  }, []);

  const source = () => ({ map: leaflet.current, paths: map.paths ?? [], markers: map.markers ?? [] });
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  // On the document body, so no transformed or clipped container of the view
  // can hold the layer inside it.
  return createPortal(
    <div className="kmap-fullpage" role="dialog" aria-modal="true" aria-label={`${title} - পুরো পেজ ভিউ`}>
      <div className="kmap-fullpage-bar">
        <span className="kmap-fullpage-title">{`${title} - পুরো পেজ ভিউ`}</span>
        {extra}
        <select
          aria-label="Export scale"
          value={scale}
          onChange={(e) => onScaleChange(Number(e.target.value) === 4 ? 4 : 2)}
        >
          <option value={2}>{SCALE_LABELS[2]}</option>
          <option value={4}>{SCALE_LABELS[4]}</option>
        </select>
        <button type="button" className="btn btn-small" disabled={busy || !canExport} onClick={() => run(() => exportMapPng(`${pngPdfName}.png`, scale, source()))}>
          PNG
        </button>
        <button type="button" className="btn btn-small" disabled={busy || !canExport} onClick={() => run(() => exportMapPdf(`${pngPdfName}.pdf`, scale, source()))}>
          PDF
        </button>
        <button type="button" className="btn btn-small" title="KML (Google Earth)" disabled={!canExport} onClick={() => downloadKml(`${kmlName}.kml`, kml())}>
          KML
        </button>
        <button type="button" className="btn btn-small" onClick={() => window.print()}>
          {' প্রিন্ট'}
        </button>
        <button type="button" className="btn btn-small btn-danger" onClick={onClose}>
          {' বন্ধ করুন'}
        </button>
      </div>
      <div className="kmap-fullpage-body">
        <MapView
          {...map}
          resizeAfterMs={50}
          onMap={(m) => {
            leaflet.current = m;
            map.onMap?.(m);
          }}
        />
      </div>
    </div>,
    document.body,
  );
}

/** The two buttons with which a view opens the full-page map. */
export function FullPageMapButtons({ onOpen, canExport }: { onOpen: () => void; canExport: boolean }) {
  return (
    <span className="kmap-open-buttons">
      <button type="button" className="btn btn-small" title="পুরো পেজে ম্যাপ দেখুন" onClick={onOpen}>
        {' পুরো পেজে দেখুন'}
      </button>
      <button type="button" className="btn btn-small" title="পুরো পেজে গিয়ে বড় ইমেজ এক্সপোর্ট করুন" disabled={!canExport} onClick={onOpen}>
        {' বড় ইমেজ এক্সপোর্ট'}
      </button>
    </span>
  );
}
