// Where the street tiles come from: a build setting (VITE_MAP_TILE_URL), by
// default OpenStreetMap's standard tiles (one host), which the page's content policy
// allows through the host's tiles setting. Offline, tiles fail quietly and
// the local base layer under them stays visible.
export const DEFAULT_TILE_URL = 'https://tile.openstreetmap.org/{z}/{x}/{y}.png';
export const TILE_ATTRIBUTION = '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors';

export function mapTileUrl(): string {
  const configured = import.meta.env?.VITE_MAP_TILE_URL as string | undefined;
  return configured && configured.trim() ? configured.trim() : DEFAULT_TILE_URL;
}
