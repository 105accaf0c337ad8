// The generated demo towers and the sample case must work together: every
// sample CDR imports with its own header spelling and lands on a demo tower.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { importCdrFile, filterCdrRecords, freshCdrFilterState } from '../cdr';
import { parseExcelFromBuffer } from '../records/readSpreadsheet';
import { loadTowerDatabaseFromAssets, parseTowerJson, type TowerRecord } from '../towers/towerDatabase';
import { buildTowerIndex, lookupTower } from '../towers/towerIndex';

const top = resolve(__dirname, '..', '..');
const towerDir = join(top, 'tower-database');
const samples = join(top, 'samples');

let towers: TowerRecord[] = [];
const log = vi.spyOn(console, 'log').mockImplementation(() => {});

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md')) || !existsSync(join(towerDir, 'GP-4G-01.json'))) {
    execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  }
  const fetch = async (url: string) => {
    const name = decodeURIComponent(url.replace('./tower-database/', ''));
    const path = join(towerDir, name);
    return existsSync(path) ? new Response(readFileSync(path)) : new Response('', { status: 404 });
  };
  towers = await loadTowerDatabaseFromAssets({ fetch, pageUrl: 'about:blank', yieldToUi: async () => {} });
}, 60_000);

describe('demo tower database', () => {
  it('loads every listed file, each name once, and the repeated BL files add nothing', () => {
    const manifest = JSON.parse(readFileSync(join(towerDir, 'manifest.json'), 'utf8'));
    const names: string[] = Object.values(manifest.operators as Record<string, string[]>).flat();
    expect(names).toHaveLength(26);
    const loaded = log.mock.calls.map((c) => String(c[0])).filter((l) => l.startsWith('✅ Loaded ') && !l.includes(' unique towers '));
    expect(loaded).toHaveLength(26);
    // 103,000 rows; 4G shapes keyed by a short cell number share keys across sites.
    expect(towers.length).toBeGreaterThan(70_000);
    expect(new Set(towers.map((t) => `${t.lac}-${t.ci}`)).size).toBe(towers.length);
    const outside = towers.filter(
      (t) => !(t.latitude > 20.5 && t.latitude < 26.7 && t.longitude > 88 && t.longitude < 92.8) || /^["\s]|["\s]$/.test(t.address ?? ''),
    );
    expect(outside).toEqual([]);
    const copy = readFileSync(join(towerDir, 'excel2json-1772278634938.json'));
    expect(copy.equals(readFileSync(join(towerDir, 'GP-4G-01.json')))).toBe(true);
  });

  it('holds the row shapes the loader reads, with their derived keys', () => {
    const file = (name: string) => parseTowerJson(readFileSync(join(towerDir, name), 'utf8'), name);
    // 4G upper case with full id: two keys per row; Robi 4G numeric: the computed ECI as well.
    expect(file('GP-4G-01.json').length).toBe(2 * 5000);
    expect(file('Robi-4G-2025 (2).json').length).toBe(2 * 4000);
    // Lower-case 4G with full id and Robi 4G text: one key per row.
    expect(file('Gp-4G-02.json').length).toBe(4000);
    expect(file('Robi-4G-2025(1).json').length).toBe(3000);
    expect(file('Robi-Cell-plan-02G.json')[0].technology).toBe('2G');
    // The file with converter damage drops its rows without or with broken coordinates.
    expect(file('GP-3G-update.json').length).toBeLessThan(4000);
  });
});

describe('sample case', () => {
  async function importSample(name: string) {
    const bytes = readFileSync(join(samples, 'cdr', name));
    const sheet = parseExcelFromBuffer(bytes);
    return importCdrFile({ name }, sheet, 'Case File 1');
  }

  it.each([
    ['GP_CDR_01711223344.xlsx', '8801711223344'],
    ['GP_CDR_01713667788_noheader.xlsx', '8801713667788'],
    ['Robi_CDR_01819556677.xlsx', '8801819556677'],
  ])('%s imports every row and places it on a demo tower', async (name, subscriber) => {
    const file = await importSample(name);
    expect(file.records.length).toBeGreaterThan(400);
    expect(file.records.every((r) => r.APARTY === subscriber)).toBe(true);
    const index = buildTowerIndex(towers);
    const placed = filterCdrRecords([file], freshCdrFilterState(), (l, c) => lookupTower(index, l, c), towers.length);
    expect(placed).toHaveLength(file.records.length);
    expect(placed.every((r) => typeof r.latitude === 'number' && r.ADDRESS !== '')).toBe(true);
  });

  it('carries the planted SIM in two handsets and the co-location', async () => {
    const rahim = await importSample('GP_CDR_01711223344.xlsx');
    const jamal = await importSample('GP_CDR_01713667788_noheader.xlsx');
    expect(new Set(rahim.records.map((r) => r.IMEI))).toEqual(new Set(['356789101234560', '352468091357920']));
    expect(new Set(rahim.records.map((r) => r.IMSI)).size).toBe(1);
    const index = buildTowerIndex(towers);
    const cell = (r: { LACSTARTA: string; CISTARTA: string }) => lookupTower(index, r.LACSTARTA, r.CISTARTA)?.id;
    const night = (r: { START_DTTIME: string }) => /2026.?03.?07.?2[12]/.test(r.START_DTTIME);
    const rahimCells = new Set(rahim.records.filter(night).map(cell));
    expect(jamal.records.filter(night).some((r) => rahimCells.has(cell(r)))).toBe(true);
  });
});
