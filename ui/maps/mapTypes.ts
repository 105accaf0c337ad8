// Shapes shared by every map view: points, coloured paths, circle markers.

/** A place in WGS84 degrees. */
export interface MapPoint {
  lat: number;
  lng: number;
}

export const defaultMapCenter: MapPoint = { lat: 23.8103, lng: 90.4125 };

export interface MapPath {
  points: MapPoint[];
  color: string;
  /** Line width in px; 4 unless a view says otherwise. */
  weight?: number;
  opacity?: number;
}

/** One line of a popup or tool tip; always set as text, never as HTML. */
export type MapPopupLine = string | { text: string; bold?: boolean };

export interface MapMarker extends MapPoint {
  id?: string;
  radius: number;
  color: string;
  borderColor?: string;
  borderWidth?: number;
  /** Hover text. */
  title?: string;
  popup?: MapPopupLine[];
}

/** Export scale of the full-page map: 2 ("2x") or 4 ("4x"). */
export type MapExportScale = 2 | 4;

export const mapPointKey = (p: MapPoint) => `${p.lat},${p.lng}`;
