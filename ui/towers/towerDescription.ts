// The tower list: its fields and the spellings of their columns. The
// containment step takes the first spelling, in table order, found in a
// title (from 3 characters: "y" is no part of "Technology").
import type { FieldDescription, FieldKind, SourceDescription } from '../records/sourceDescription';

export type TowerField = 'lac' | 'ci' | 'latitude' | 'longitude' | 'address' | 'operator' | 'technology' | 'azimuth' | 'beamWidth' | 'radiusKm';

const field = (name: TowerField, kind: FieldKind, title: string, spellings: string[], search = false): FieldDescription<TowerField> => ({
  field: name, kind, spellings, title, grid: true, search, weight: 0,
});

export const TOWER_DESCRIPTION: SourceDescription<TowerField> = {
  fields: [
    field('lac', 'identifier', 'LAC', ['lac', 'locationareacode', 'location_area_code', 'locationarea'], true),
    field('ci', 'identifier', 'CI', ['ci', 'cellid', 'cell_id', 'celltowerid', 'cell'], true),
    field('latitude', 'number', 'Latitude', ['latitude', 'lat', 'lattitude', 'y']),
    field('longitude', 'number', 'Longitude', ['longitude', 'lon', 'lng', 'long', 'x']),
    field('address', 'text', 'Address', ['address', 'siteaddress', 'site_address', 'location'], true),
    field('operator', 'text', 'Operator', ['operator', 'operatorname', 'provider'], true),
    field('technology', 'text', 'Technology', ['technology', 'tech', 'radio', 'rat']),
    field('azimuth', 'number', 'Azimuth', ['azimuth', 'azi', 'bearing', 'direction', 'angle']),
    field('beamWidth', 'number', 'Beam Width', ['beamwidth', 'beam_width', 'beam', 'bw', 'sectorwidth']),
    field('radiusKm', 'number', 'Radius (km)', ['radiuskm', 'radius_km', 'radius', 'range', 'coverage', 'coveragekm', 'coverage_km']),
  ],
  requires: [['lac'], ['ci'], ['latitude'], ['longitude']],
};
