import { describe, expect, it } from 'vitest';
import { towerArray, towerField, type TowerField } from './towerList';
import { columnList, TOWER_FILES as FILES } from './testing/columnTowers';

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
});
