import { describe, expect, it } from 'vitest';
import type { TowerRecord } from '../towers/towerDatabase';
import { columnList, TOWER_FILES } from '../towers/testing/columnTowers';
import {
  buildTowerTableIndex, nextTowerSort, searchTowers, sortedTowerPositions, towerCells, towerCsvRows, INITIAL_TOWER_SORT, type TowerColumn, type TowerSort,
} from './towerTable';

const t = (lac: string, ci: string, extra: Partial<TowerRecord> = {}): TowerRecord =>
  ({ id: `${lac}-${ci}`, lac, ci, latitude: 23.5, longitude: 90.25, ...extra });
const towers = [
  t('9', '200', { address: 'Mirpur, Dhaka', operator: 'GP', technology: '4G', azimuth: 120, radiusKm: 1.5 }),
  t('10', '300', { address: 'Agrabad', operator: 'Robi', latitude: 22.3 }),
  t('131', '20491', { operator: 'Banglalink', technology: '2G', azimuth: 30 }),
  t('10', '100', { address: 'GEC Circle', operator: 'robi' }),
];

const ids = (index: ReturnType<typeof buildTowerTableIndex>, query: string, sort: TowerSort = INITIAL_TOWER_SORT) =>
  [...sortedTowerPositions(index, searchTowers(index, query), sort)].map((i) => towers[i].id);

describe('tower table search and sort', () => {
  it('sorts LAC as text at start, numbers as numbers, towers without a value last either way', () => {
    const index = buildTowerTableIndex(towers);
    expect(ids(index, '')).toEqual(['10-300', '10-100', '131-20491', '9-200']);
    expect(ids(index, '', { key: 'latitude', dir: 'asc' })).toEqual(['10-300', '9-200', '131-20491', '10-100']);
    expect(ids(index, '', { key: 'azimuth', dir: 'asc' })).toEqual(['131-20491', '9-200', '10-300', '10-100']);
    expect(ids(index, '', { key: 'azimuth', dir: 'desc' })).toEqual(['9-200', '131-20491', '10-300', '10-100']);
    expect(ids(index, '', { key: 'address', dir: 'desc' })).toEqual(['9-200', '10-100', '10-300', '131-20491']);
    expect(nextTowerSort({ key: 'lac', dir: 'asc' }, 'lac')).toEqual({ key: 'lac', dir: 'desc' });
    expect(nextTowerSort({ key: 'lac', dir: 'desc' }, 'lac')).toEqual({ key: 'lac', dir: 'asc' });
    expect(nextTowerSort({ key: 'lac', dir: 'desc' }, 'ci')).toEqual({ key: 'ci', dir: 'asc' });
  });

  it('finds towers by LAC, CI, address, operator or technology, case-blind, also while typing on', () => {
    const index = buildTowerTableIndex(towers);
    expect(ids(index, 'ROBI')).toEqual(['10-300', '10-100']);
    expect(ids(index, 'r')).toEqual(['10-300', '10-100', '9-200']);
    expect(ids(index, 'ro')).toEqual(['10-300', '10-100']); // narrowed from the last search
    expect(ids(index, 'banglalink')).toEqual(['131-20491']);
    expect(ids(index, '2g')).toEqual(['131-20491']);
    expect(ids(index, '204')).toEqual(['131-20491']);
    expect(ids(index, 'dhaka')).toEqual(['9-200']);
    // Fields never run into each other.
    expect(ids(index, '13120491')).toEqual([]);
    expect(ids(index, 'nothing')).toEqual([]);
  });

  it('shows absent values as N/A and exports every tower in list order with empty cells for them', () => {
    expect(towerCells(towers[0])).toEqual(['9', '200', '23.500000', '90.250000', 'Mirpur, Dhaka', 'GP', '4G', '120.0', 'N/A', '1.50']);
    expect(towerCells(towers[2]).slice(4)).toEqual(['N/A', 'Banglalink', '2G', '30.0', 'N/A', 'N/A']);
    expect(towerCsvRows(towers)[1]).toEqual(['10', '300', '22.3', '90.25', 'Agrabad', 'Robi', '', '', '', '']);
  });
});

describe('tower table over the list the load workers leave', () => {
  it('searches, sorts and exports as over the same towers in an array', () => {
    const { list, expected } = columnList(TOWER_FILES);
    const fromColumns = buildTowerTableIndex(list);
    const fromArray = buildTowerTableIndex(expected);
    const keys: TowerColumn[] = ['lac', 'ci', 'latitude', 'address', 'operator', 'technology', 'azimuth'];
    for (const query of ['', 'mirpur', '4g', '12-', 'zzz']) {
      for (const key of keys) {
        for (const dir of ['asc', 'desc'] as const) {
          const sort = { key, dir };
          expect([...sortedTowerPositions(fromColumns, searchTowers(fromColumns, query), sort)], `${query} ${key} ${dir}`)
            .toEqual([...sortedTowerPositions(fromArray, searchTowers(fromArray, query), sort)]);
        }
      }
    }
    expect(towerCsvRows(list)).toEqual(towerCsvRows(expected));
  });
});
