// The tower map panel: the props of a Google map (centre, zoom, markers with
// a title and an info text), drawn on our own map view, since the page loads
// no map service script. Only when the map cannot start does the panel say
// that the map service is unavailable.
import type { CSSProperties } from 'react';
import { MapView } from './MapView';
import type { MapMarker, MapPoint } from './mapTypes';

export interface GoogleMapMarker {
  id: string;
  position: MapPoint;
  title: string;
  /** Lines separated by line breaks. */
  infoContent: string;
}

export interface GoogleMapViewProps {
  center: MapPoint;
  zoom: number;
  markers: GoogleMapMarker[];
  containerStyle?: CSSProperties;
}

const DEFAULT_STYLE: CSSProperties = { width: '100%', height: '100%' };

export function MapServiceUnavailable({ style }: { style?: CSSProperties }) {
  return (
    <div className="kmap-unavailable" style={style ?? DEFAULT_STYLE} role="alert">
      <span aria-hidden="true" style={{ fontSize: 28 }}>
        ⚠
      </span>
      <h4>Map Service Unavailable</h4>
      <p>The map could not be loaded. This may be due to a network issue or an invalid API key configuration.</p>
      <p className="muted">Please contact support if this issue persists.</p>
    </div>
  );
}

export function GoogleMapView({ center, zoom, markers, containerStyle }: GoogleMapViewProps) {
  const style = containerStyle ?? DEFAULT_STYLE;
  const circles: MapMarker[] = markers.map((m) => ({
    id: m.id,
    lat: m.position.lat,
    lng: m.position.lng,
    radius: 9,
    color: '#dc2626',
    title: m.title,
    popup: m.infoContent.split('\n'),
  }));
  return (
    <div style={style}>
      <MapView center={center} zoom={zoom} markers={circles} label={markers[0]?.title ?? 'Map'} fallback={<MapServiceUnavailable style={style} />} />
    </div>
  );
}
