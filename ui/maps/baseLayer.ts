// The local base layer drawn under the street tiles: country land borders
// of the region and the names of the district towns of the tower plans. It
// needs no network, so an offline map is never a blank square; where tiles
// load they cover it.
import L from 'leaflet';
import towns from './districtTowns.json';

/** Panes under Leaflet's tile pane (z-index 200). */
export const BASE_PANE = 'kestriumBase';
export const LABEL_PANE = 'kestriumLabels';

export const SEA_COLOR = '#cfe2f0';
const HOME_LAND = '#f6f2e3';
const OTHER_LAND = '#e6e4da';
const BORDER = '#7c8594';

/** Towns with at least this many demo sites keep their name at low zoom. */
const MAJOR_TOWN_SITES = 3;
const ALL_TOWNS_FROM_ZOOM = 9;

export interface DistrictTown {
  name: string;
  lat: number;
  lng: number;
  sites: number;
}

export const districtTowns: readonly DistrictTown[] = towns;

function townLabel(town: DistrictTown): HTMLElement {
  const el = document.createElement('div');
  el.className = 'kmap-town';
  if (town.sites >= MAJOR_TOWN_SITES) el.dataset.major = 'true';
  const dot = document.createElement('span');
  dot.className = 'kmap-town-dot';
  const name = document.createElement('span');
  name.className = 'kmap-town-name';
  name.textContent = town.name;
  el.append(dot, name);
  return el;
}

/**
 * Adds the base layer to a map; the borders arrive from their own chunk a
 * moment later. The container carries data-base-layer="drawn" once they are
 * on the map. Returns a function that removes both layers.
 */
export function addBaseLayer(map: L.Map): () => void {
  const container = map.getContainer();
  if (!map.getPane(BASE_PANE)) map.createPane(BASE_PANE).style.zIndex = '150';
  if (!map.getPane(LABEL_PANE)) {
    const pane = map.createPane(LABEL_PANE);
    pane.style.zIndex = '160';
    pane.style.pointerEvents = 'none';
  }
  container.style.background = SEA_COLOR;

  const labels = L.layerGroup(
    districtTowns.map((t) =>
      L.marker([t.lat, t.lng], {
        pane: LABEL_PANE,
        interactive: false,
        keyboard: false,
        icon: L.divIcon({ html: townLabel(t), className: 'kmap-town-icon', iconSize: [0, 0] }),
      }),
    ),
  ).addTo(map);
  const showAll = () => container.classList.toggle('kmap-all-towns', map.getZoom() >= ALL_TOWNS_FROM_ZOOM);
  map.on('zoomend', showAll);
  showAll();

  let borders: L.GeoJSON | null = null;
  let removed = false;
  void import('virtual:region-borders')
    .then(({ default: data }) => {
      if (removed) return;
      const options: L.GeoJSONOptions & { renderer: L.Renderer } = {
        pane: BASE_PANE,
        interactive: false,
        // Canvas, so screenshots and exports can copy what was drawn.
        renderer: L.canvas({ pane: BASE_PANE, padding: 0.5 }),
        style: (f) => ({
          color: BORDER,
          weight: 1.2,
          fillColor: f?.properties?.a3 === 'BGD' ? HOME_LAND : OTHER_LAND,
          fillOpacity: 1,
        }),
      };
      // Leaflet hands these options to every polygon it makes, renderer included.
      borders = L.geoJSON(data as GeoJSON.FeatureCollection, options).addTo(map);
      container.dataset.baseLayer = 'drawn';
    })
    .catch((e) => console.error('Base map layer failed to load:', e));

  return () => {
    removed = true;
    map.off('zoomend', showAll);
    labels.remove();
    borders?.remove();
    delete container.dataset.baseLayer;
  };
}
