// Tower lists as the load workers leave them (files read into columns and
// merged), with the towers a load on the page thread makes of the same rows.
import { TowerFileColumnsBuilder, TowerMerge } from '../towerColumns';
import { ColumnTowerList } from '../towerList';
import { towerJsonIds, type TowerRecord } from '../towerDatabase';

export type TowerRow = [lac: string, ci: string, lat: number, lon: number, address: string, operator: string, technology: string];

/** Files read into columns and merged as the loading workers do, and the towers a load on this thread would make. */
export function columnList(files: TowerRow[][]): { list: ColumnTowerList; expected: TowerRecord[] } {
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
      const t: TowerRecord = { id: towerJsonIds(1000 + f)(i, ci), lac, ci, latitude, longitude };
      if (address) t.address = address;
      if (operator) t.operator = operator;
      if (technology) t.technology = technology;
      expected.push(t);
    });
  });
  return { list, expected };
}

/** Three files: awkward keys, absent fields, one file that only repeats keys, a duplicate inside a file. */
export const TOWER_FILES: TowerRow[][] = [
  [['100', '1', 23.5, 90.25, 'Mirpur', 'GP', '4G'], ['100', '2', 23.6, 90.3, '', 'GP', ''], ['A12', '07', NaN, 90.1, 'Agrabad', '', '2G']],
  // Nothing kept of a file that only repeats keys.
  [['100', '1', 1, 1, 'later copy', 'BL', '3G']],
  [['100', '3', 22.3, 91.8, 'Mirpur', 'Robi', '4G'], ['12-3', '4-5', 24, 89.9, '', '', ''], ['100', '2', 0, 0, 'dup', '', '']],
];
