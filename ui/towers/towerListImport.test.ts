import { describe, expect, it } from 'vitest';
import { matchTowerHeader, parseTowerListFile } from './towerListImport';
import { sheetBytes, type BookType } from '../records/testing/workbooks';

const fileOf = (rows: unknown[][], type: BookType = 'xlsx') => new File([sheetBytes(rows, type)], `towers.${type}`);

describe('tower list headers', () => {
  it.each([
    ['LAC', 'lac', true],
    ['Cell ID', 'ci', true],
    ['Lattitude', 'latitude', true],
    ['Long', 'longitude', true],
    ['Technology', 'technology', true],
    // A contained spelling needs 3 characters: "y" is no part of "Technology".
    ['Technology Type', 'technology', false],
    ['Tower Lat', 'latitude', false],
    ['Site Address', 'address', true],
    ['Coverage KM', 'radiusKm', true],
    ['Remarks', null, false],
  ])('%s', (header, field, exact) => {
    const m = matchTowerHeader(header);
    expect(m?.field ?? null).toBe(field);
    if (m) expect(m.exact).toBe(exact);
  });
});

describe('parseTowerListFile', () => {
  it('reads towers, skips rows without coordinates or keys and keeps the first of each LAC-cell pair', async () => {
    const result = await parseTowerListFile(
      fileOf([
        ['LAC', 'CI', 'Latitude', 'Longitude', 'Technology Type', 'Azimuth', 'Address'],
        ['1200', '14845', '23.81', '90.41', '4G', '120 deg', ' Kumarpara '],
        ['1200', '14845', '24.00', '91.00', '4G', '', 'duplicate'],
        ['1201', '1', '', '90.4', 'LTE', '', ''],
        ['', '2', '23.1', '90.4', '2G', '', ''],
        ['1202', '3', '22.3', '91.8', '', 'x', ''],
      ], 'csv'),
    );
    expect(result.totalProcessed).toBe(3);
    expect(result.totalSkipped).toBe(2);
    expect(result.errors).toEqual([]);
    expect(result.towers).toHaveLength(2);
    expect(result.towers[0]).toMatchObject({ lac: '1200', ci: '14845', latitude: 23.81, longitude: 90.41, azimuth: 120, address: 'Kumarpara' });
    expect(Number.isNaN(result.towers[1].azimuth)).toBe(true);
  });

  it.each([
    [[['LAC', 'CI', 'Longitude'], ['1', '2', '90']], 'Missing essential headers (LAC, CI, Latitude, Longitude).'],
    [[['LAC', 'CI', 'Latitude', 'Longitude']], 'File is empty or has no headers.'],
  ])('fails clearly on %j', async (rows, message) => {
    await expect(parseTowerListFile(fileOf(rows))).rejects.toThrow(message);
  });
});
