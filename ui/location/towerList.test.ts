import { describe, expect, it } from 'vitest';
import { TowerFileColumnsBuilder, TowerMerge } from './towerColumns';
import { ColumnTowerList, towerArray, towerField, type TowerField } from './towerList';
import { buildTowerTableIndex, searchTowers, sortedTowerPositions, towerCsvRows, type TowerColumn } from './towerTable';
import type { TowerRecord } from './towerDatabase';

type Row = [lac: string, ci: string, lat: number, lon: number, address: string, operator: string, technology: string];

/** Files read into columns and merged as the loading workers do, and the towers a load on this thread would make. */
function columnList(files: Row[][]): { list: ColumnTowerList; expected: TowerRecord[] } {
  const list = new ColumnTowerList();
  const expected: TowerRecord[] = [];
  const merge = new TowerMerge();
  files.forEach((rows, f) => {
    const builder = new TowerFileColumnsBuilder(1000 + f);
    rows.forEach((r, i) => builder.sink(...r, i));
    const { columns } = builder.build();
    const kept = merge.add(columns);
    list.append(columns, kept);
    rows.forEach(([lac, ci, latitude, longitude, address, operator, technology], i) => {
      if (!kept[i]) return;
      const t: TowerRecord = { id: columns.ids.text.slice(i === 0 ? 0 : columns.ids.ends[i - 1], columns.ids.ends[i]), lac, ci, latitude, longitude };
      if (address) t.address = address;
      if (operator) t.operator = operator;
      if (technology) t.technology = technology;
      expected.push(t);
    });
  });
  return { list, expected };
}

const FILES: Row[][] = [
  [['100', '1', 23.5, 90.25, 'Mirpur', 'GP', '4G'], ['100', '2', 23.6, 90.3, '', 'GP', ''], ['A12', '07', NaN, 90.1, 'Agrabad', '', '2G']],
  // Nothing kept of a file that only repeats keys.
  [['100', '1', 1, 1, 'later copy', 'BL', '3G']],
  [['100', '3', 22.3, 91.8, 'Mirpur', 'Robi', '4G'], ['12-3', '4-5', 24, 89.9, '', '', ''], ['100', '2', 0, 0, 'dup', '', '']],
];
const FIELDS: TowerField[] = ['lac', 'ci', 'latitude', 'longitude', 'address', 'operator', 'technology', 'azimuth', 'beamWidth', 'radiusKm'];

describe('tower list read from the load columns', () => {
  it('answers the towers a load on this thread makes, one object per position, and fields without making towers', () => {
    const { list, expected } = columnList(FILES);
    expect(list.length).toBe(5);
    // Fields read before any tower is made, then the towers, then the fields again from the made towers.
    for (let i = 0; i < list.length; i++) for (const k of FIELDS) expect(towerField(list, i, k), `${i} ${k}`).toEqual(expected[i][k]);
    expect(towerArray(list)).toEqual(expected);
    expect(list.at(3)).toBe(list.at(3));
    for (let i = 0; i < list.length; i++) for (const k of FIELDS) expect(list.field(i, k)).toEqual(expected[i][k]);
    for (const outside of [-1, 5, 1.5, NaN]) {
      expect(list.at(outside)).toBeUndefined();
      expect(list.field(outside, 'lac')).toBeUndefined();
    }
  });

  it('gives the tower table the search, sort and CSV rows of the same towers in an array', () => {
    const { list, expected } = columnList(FILES);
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
