// The tower table's search and sort over the whole tower database (about
// 700,000 towers): the lower-cased search text and each column's order are
// built once per tower list, so a keystroke or a header click only walks
// typed arrays. No React here.
import { codeUnitRanks, orderByNumbers } from '../base/numericOrder';
import type { TowerRecord } from '../towers/towerDatabase';
import { towerField, type TowerList } from '../towers/towerList';

export type TowerColumn =
  | 'lac' | 'ci' | 'latitude' | 'longitude' | 'address' | 'operator' | 'technology' | 'azimuth' | 'beamWidth' | 'radiusKm';
export type SortDirection = 'asc' | 'desc';
export interface TowerSort {
  key: TowerColumn;
  dir: SortDirection;
}

export const INITIAL_TOWER_SORT: TowerSort = { key: 'lac', dir: 'asc' };

const TEXT_COLUMNS = new Set<TowerColumn>(['lac', 'ci', 'address', 'operator', 'technology']);

/** A header click: the same column turns to descending when it sorts ascending; otherwise ascending. */
export const nextTowerSort = (s: TowerSort, key: TowerColumn): TowerSort =>
  s.key === key && s.dir === 'asc' ? { key, dir: 'desc' } : { key, dir: 'asc' };

interface ColumnOrder {
  /** Positions with a value, ascending (ties in list order). */
  present: Uint32Array;
  /** Positions without a value, in list order; they go last either way. */
  missing: Uint32Array;
}

export interface TowerTableIndex {
  towers: TowerList;
  /** Lower-cased LAC, CI, address, operator and technology of each tower, one line each. */
  searchText: () => readonly string[];
  order: (key: TowerColumn) => ColumnOrder;
  /** The last search, reused when the next text contains it (typing on). */
  lastSearch?: { text: string; matches: Uint32Array };
}

function columnOrder(towers: TowerList, key: TowerColumn): ColumnOrder {
  const present: number[] = [];
  const missing: number[] = [];
  const n = towers.length;
  let keys: ArrayLike<number>;
  if (TEXT_COLUMNS.has(key)) {
    const texts: string[] = [];
    for (let i = 0; i < n; i++) {
      const v = towerField(towers, i, key);
      if (typeof v === 'string' || typeof v === 'number') {
        present.push(i);
        texts.push(String(v));
      } else {
        missing.push(i);
      }
    }
    const ranks = codeUnitRanks(texts);
    const byPosition = new Float64Array(n);
    present.forEach((p, k) => (byPosition[p] = ranks[k]));
    keys = byPosition;
  } else {
    const numbers = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      const v = towerField(towers, i, key);
      if (typeof v === 'number' && !Number.isNaN(v)) {
        present.push(i);
        numbers[i] = v;
      } else {
        missing.push(i);
      }
    }
    keys = numbers;
  }
  return { present: orderByNumbers(keys, Uint32Array.from(present)), missing: Uint32Array.from(missing) };
}

/** Built once per tower list; the search text and each column's order on first use. */
export function buildTowerTableIndex(towers: TowerList): TowerTableIndex {
  let text: string[] | undefined;
  const orders = new Map<TowerColumn, ColumnOrder>();
  return {
    towers,
    searchText: () => {
      if (!text) {
        text = new Array<string>(towers.length);
        const f = (i: number, key: TowerColumn) => towerField(towers, i, key) ?? '';
        for (let i = 0; i < towers.length; i++) {
          text[i] = `${f(i, 'lac')}\n${f(i, 'ci')}\n${f(i, 'address')}\n${f(i, 'operator')}\n${f(i, 'technology')}`.toLowerCase();
        }
      }
      return text;
    },
    order: (key) => {
      let o = orders.get(key);
      if (!o) orders.set(key, (o = columnOrder(towers, key)));
      return o;
    },
  };
}

/** Positions of the towers whose LAC, CI, address, operator or technology contains the text, case-blind; null for all. */
export function searchTowers(index: TowerTableIndex, query: string): Uint32Array | null {
  const needle = query.toLowerCase();
  if (needle === '') return null;
  // Fields are joined by line breaks, which a search box never holds, so a
  // match never spans two fields.
  const hay = index.searchText();
  const last = index.lastSearch;
  const out: number[] = [];
  if (last && needle.includes(last.text)) {
    for (const i of last.matches) if (hay[i].includes(needle)) out.push(i);
  } else {
    for (let i = 0; i < hay.length; i++) if (hay[i].includes(needle)) out.push(i);
  }
  const matches = Uint32Array.from(out);
  index.lastSearch = { text: needle, matches };
  return matches;
}

/** The matching towers (all when `matches` is null) in the order of the sort. */
export function sortedTowerPositions(index: TowerTableIndex, matches: Uint32Array | null, sort: TowerSort): Uint32Array {
  const { present, missing } = index.order(sort.key);
  const n = index.towers.length;
  let keep: Uint8Array | null = null;
  if (matches) {
    keep = new Uint8Array(n);
    for (const i of matches) keep[i] = 1;
  }
  const out = new Uint32Array(matches ? matches.length : n);
  let k = 0;
  if (sort.dir === 'asc') {
    for (let j = 0; j < present.length; j++) if (!keep || keep[present[j]]) out[k++] = present[j];
  } else {
    for (let j = present.length - 1; j >= 0; j--) if (!keep || keep[present[j]]) out[k++] = present[j];
  }
  for (let j = 0; j < missing.length; j++) if (!keep || keep[missing[j]]) out[k++] = missing[j];
  return out;
}

export const TOWER_CSV_HEADERS = ['LAC', 'CI', 'Latitude', 'Longitude', 'Address', 'Operator', 'Technology', 'Azimuth', 'BeamWidth', 'RadiusKm'];

const plain = (v: unknown) => (v === undefined || v === null || (typeof v === 'number' && Number.isNaN(v)) ? '' : String(v));

/** Every loaded tower, in list order, as CSV rows; absent values empty, numbers as plain text. */
export function towerCsvRows(towers: TowerList): string[][] {
  const rows: string[][] = new Array(towers.length);
  for (let i = 0; i < towers.length; i++) {
    const f = (key: TowerColumn) => towerField(towers, i, key);
    rows[i] = [
      String(f('lac')), String(f('ci')), plain(f('latitude')), plain(f('longitude')), plain(f('address')), plain(f('operator')), plain(f('technology')),
      plain(f('azimuth')), plain(f('beamWidth')), plain(f('radiusKm')),
    ];
  }
  return rows;
}

const fixed = (v: unknown, digits: number) => (typeof v === 'number' && !Number.isNaN(v) ? v.toFixed(digits) : 'N/A');

/** A table row's cells as shown. */
export function towerCells(t: TowerRecord): string[] {
  return [
    t.lac, t.ci, fixed(t.latitude, 6), fixed(t.longitude, 6), t.address || 'N/A', t.operator || 'N/A', t.technology || 'N/A',
    fixed(t.azimuth, 1), fixed(t.beamWidth, 1), fixed(t.radiusKm, 2),
  ];
}
