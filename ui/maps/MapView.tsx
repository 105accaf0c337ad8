// The map view every map of the workbench uses: street tiles over the local
// base layer, coloured paths and circle markers whose popups are text.
import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import L from 'leaflet';
import 'leaflet/dist/leaflet.css';
import { addBaseLayer } from './baseLayer';
import { canvasPathLayer } from './canvasPathLayer';
import { mapTileUrl, TILE_ATTRIBUTION } from './mapTiles';
import { defaultMapCenter, mapPointKey, type MapMarker, type MapPath, type MapPoint, type MapPopupLine } from './mapTypes';
import './maps.css';

export interface MapViewProps {
  paths?: readonly MapPath[];
  markers?: readonly MapMarker[];
  /** The view fits these points whenever their list changes. */
  fitPoints?: readonly MapPoint[];
  /** Start (and, when it changes, new) centre; without it the first point or the default centre. */
  center?: MapPoint;
  zoom?: number;
  /** Ask for tiles with CORS, so screenshots can include them. */
  tilesCrossOrigin?: boolean;
  /** Recompute the map size this long after mounting (a map shown in a layer that just opened). */
  resizeAfterMs?: number;
  className?: string;
  style?: CSSProperties;
  label?: string;
  /** Shown instead of the map when the map cannot start. */
  fallback?: ReactNode;
  onMap?: (map: L.Map | null) => void;
  /**
   * One marker drawn over everything else in a layer of its own (an animation's
   * current place): changing it never redraws the paths. The map pans to it
   * when it lies outside the visible area.
   */
  current?: MapMarker & { radiusAtZoom?: (zoom: number) => number };
}

/** A popup or tool tip body whose lines are set as text. */
export function popupElement(lines: readonly MapPopupLine[]): HTMLElement {
  const root = document.createElement('div');
  root.className = 'kmap-popup';
  for (const line of lines) {
    const div = document.createElement('div');
    if (typeof line === 'string') div.textContent = line;
    else {
      div.textContent = line.text;
      if (line.bold) div.style.fontWeight = '700';
    }
    root.appendChild(div);
  }
  return root;
}

/** Above this many path points in all, paths are drawn on a canvas layer of their own. */
export const LARGE_PATH_POINTS = 5000;

function startView(props: MapViewProps): [MapPoint, number] {
  if (props.center) return [props.center, props.zoom ?? 12];
  const first = props.fitPoints?.[0] ?? props.markers?.[0];
  if (first) return [first, props.zoom ?? 12];
  return [defaultMapCenter, props.zoom ?? 10];
}

export function MapView(props: MapViewProps) {
  const { paths, markers, fitPoints, center, zoom, tilesCrossOrigin, resizeAfterMs, className, style, label, fallback, onMap, current } = props;
  const holder = useRef<HTMLDivElement>(null);
  const mapRef = useRef<L.Map | null>(null);
  const overlay = useRef<L.LayerGroup | null>(null);
  const top = useRef<L.LayerGroup | null>(null);
  const [failed, setFailed] = useState(false);
  const [ready, setReady] = useState(false);
  const startRef = useRef(props);
  const onMapRef = useRef(onMap);
  onMapRef.current = onMap;

  useEffect(() => {
    if (!holder.current) return;
    let map: L.Map;
    let removeBase: () => void = () => {};
    try {
      const [c, z] = startView(startRef.current);
      map = L.map(holder.current, { center: [c.lat, c.lng], zoom: z, scrollWheelZoom: true, preferCanvas: true });
      L.tileLayer(mapTileUrl(), {
        attribution: TILE_ATTRIBUTION,
        maxZoom: 19,
        ...(startRef.current.tilesCrossOrigin ? { crossOrigin: 'anonymous' as const } : {}),
      }).addTo(map);
      removeBase = addBaseLayer(map);
      overlay.current = L.layerGroup().addTo(map);
      top.current = L.layerGroup().addTo(map);
    } catch (e) {
      console.error('Map could not start:', e);
      setFailed(true);
      return;
    }
    mapRef.current = map;
    setReady(true);
    onMapRef.current?.(map);
    const timer = startRef.current.resizeAfterMs !== undefined ? setTimeout(() => map.invalidateSize(), startRef.current.resizeAfterMs) : undefined;
    return () => {
      if (timer) clearTimeout(timer);
      onMapRef.current?.(null);
      removeBase();
      // A zoom still animating when the view closes ends on a timer after the map is gone, and
      // would read the panes it has let go: marked over first, that end does nothing.
      (map as unknown as { _animatingZoom?: boolean })._animatingZoom = false;
      map.remove();
      mapRef.current = null;
      overlay.current = null;
      top.current = null;
      setReady(false);
    };
  }, []);

  // Paths under markers; every popup and tool tip is a text-only element.
  useEffect(() => {
    const group = overlay.current;
    if (!ready || !group) return;
    group.clearLayers();
    const total = (paths ?? []).reduce((n, p) => n + p.points.length, 0);
    if (total > LARGE_PATH_POINTS) canvasPathLayer(paths ?? []).addTo(group);
    else for (const p of paths ?? []) {
      if (p.points.length < 2) continue;
      L.polyline(
        p.points.map((pt) => [pt.lat, pt.lng] as L.LatLngTuple),
        { color: p.color, weight: p.weight ?? 4, opacity: p.opacity ?? 0.8, interactive: false },
      ).addTo(group);
    }
    for (const m of markers ?? []) {
      const marker = L.circleMarker([m.lat, m.lng], {
        radius: m.radius,
        fillColor: m.color,
        fillOpacity: 1,
        color: m.borderColor ?? '#ffffff',
        weight: m.borderWidth ?? 2,
      });
      if (m.popup && m.popup.length > 0) {
        const lines = m.popup;
        marker.bindPopup(() => popupElement(lines));
      }
      if (m.title) marker.bindTooltip(popupElement([m.title]));
      marker.addTo(group);
    }
    holder.current?.setAttribute('data-marker-count', String(markers?.length ?? 0));
  }, [ready, paths, markers]);

  // The current marker: its own layer, sized by the zoom, kept in view.
  useEffect(() => {
    const map = mapRef.current;
    const group = top.current;
    if (!ready || !map || !group) return;
    group.clearLayers();
    holder.current?.toggleAttribute('data-current-marker', Boolean(current));
    if (!current) return;
    const radius = () => current.radiusAtZoom?.(map.getZoom()) ?? current.radius;
    const marker = L.circleMarker([current.lat, current.lng], {
      radius: radius(),
      fillColor: current.color,
      fillOpacity: 1,
      color: current.borderColor ?? '#ffffff',
      weight: current.borderWidth ?? 2,
    });
    if (current.popup && current.popup.length > 0) {
      const lines = current.popup;
      marker.bindPopup(() => popupElement(lines));
    }
    marker.addTo(group);
    const resize = () => marker.setRadius(radius());
    map.on('zoomend', resize);
    if (!map.getBounds().contains([current.lat, current.lng])) map.panTo([current.lat, current.lng], { animate: true, duration: 0.4 });
    return () => {
      map.off('zoomend', resize);
    };
  }, [ready, current]);

  // Fit whenever the set of points changes.
  const fitKey = (fitPoints ?? []).map(mapPointKey).join(';');
  useEffect(() => {
    const map = mapRef.current;
    if (!ready || !map || !fitPoints || fitPoints.length === 0) return;
    map.fitBounds(L.latLngBounds(fitPoints.map((p) => [p.lat, p.lng] as L.LatLngTuple)), { padding: [30, 30], maxZoom: 16 });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, fitKey]);

  // A new centre (a new search result) moves the map there.
  const centerKey = center ? `${mapPointKey(center)}@${zoom ?? ''}` : '';
  const firstCenter = useRef(centerKey);
  useEffect(() => {
    const map = mapRef.current;
    if (!ready || !map || !center || centerKey === firstCenter.current) return;
    firstCenter.current = centerKey;
    map.setView([center.lat, center.lng], zoom ?? map.getZoom());
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, centerKey]);

  if (failed && fallback) return <>{fallback}</>;
  return <div ref={holder} className={className ? `kmap ${className}` : 'kmap'} style={style} role="region" aria-label={label ?? 'Map'} data-map="" />;
}
