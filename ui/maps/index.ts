// The map foundations every map view builds on.
export { defaultMapCenter, mapPointKey } from './mapTypes';
export type { MapExportScale, MapMarker, MapPath, MapPoint, MapPopupLine } from './mapTypes';
export { MapView, popupElement, type MapViewProps } from './MapView';
export { FullPageMap, FullPageMapButtons, SCALE_LABELS, type FullPageMapProps } from './FullPageMap';
export { exportMapPdf, exportMapPng, pdfImagePlacement, type MapExportSource } from './mapExport';
export { canvasSizeAt, drawMapCanvas, mapCanvasFrame, renderMapCanvas } from './renderMapCanvas';
export { downloadKml, escapeXmlText, KML_MIME, kmlColor, writeKml, type KmlPath, type KmlPoint } from './writeKml';
export { TowerReloadBanner } from './TowerReloadBanner';
export { GoogleMapView, MapServiceUnavailable, type GoogleMapMarker, type GoogleMapViewProps } from './GoogleMapView';
export { districtTowns } from './baseLayer';
