// The store's placed lists, whose records are made when read, against the
// placement that copies every record at once, on generated worlds: towers
// with and without fixes or addresses, records with and without their own
// coordinates and addresses, tower-list changes, filters, and removal.
import { describe, expect, it } from 'vitest';
import { buildTowerIndex, lookupTower, type TowerRecord } from '../location';
import { parseDate } from '../base/dateUtils';
import { seededRandom } from '../base/seededRandom';
import { allRows, exportRows } from '../base/exportUtils';
import { isValidCDRRecord, type CdrRecord } from './cdrRecord';
import { allEnrichedRecords, enrichedRecords, filterCdrRecords, freshCdrFilterState, placeFilesSliced, timesOfFiltered, type CdrFile, type CdrFilterState } from './cdrFilters';
import { duplicateScanSteps } from './duplicates';
import { runToEnd } from '../base/slicedWork';
import { exportCellValue, gridColumns } from './cdrGridModel';
import { removeRecordsFromFiles } from './removeRecords';
import { fieldReader, placedValue } from './towerEnrichment';
import { markWholeRecords, newWholeRecord } from './wholeRecord';
import { copyPlacedRecord, copyPlacedRecords } from './testing/copyPlacement';

type Random = () => number;
const pick = <T,>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)];

/** A tower list: fixes, zero or unreadable coordinates, addresses or none. */
function towersOf(random: Random, count: number, tag: string): TowerRecord[] {
  return Array.from({ length: count }, (_, t) => {
    const fix = pick(random, ['fix', 'fix', 'zero', 'nan', 'half']);
    return {
      id: `${tag}${t}`, lac: String(100 + t), ci: String(10 + ((t * 7) % 13)),
      latitude: fix === 'zero' ? 0 : fix === 'nan' ? NaN : 22 + random(),
      longitude: fix === 'zero' || fix === 'half' ? 0 : 90 + random(),
      ...(random() < 0.7 ? { address: pick(random, ['Mirpur Road', 'Shapla Bazar, Sadar', '']) + ` ${t}` } : {}),
    } as TowerRecord;
  });
}

const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT', ''];

/** A file of records on (mostly) those towers: whole records, or records of their own coordinates and addresses. */
function fileOf(random: Random, towers: readonly TowerRecord[], f: number, whole: boolean): CdrFile {
  const id = `f${f}`;
  const count = 20 + Math.floor(random() * 300);
  const records: CdrRecord[] = [];
  for (let i = 0; i < count; i++) {
    const t = pick(random, towers);
    const cell = random();
    const lac = cell < 0.1 ? '' : cell < 0.2 ? '999' : cell < 0.3 ? ` 0${t.lac} ` : t.lac;
    const ci = cell < 0.15 ? '' : cell < 0.35 ? `0${t.ci}` : t.ci;
    const r = whole ? newWholeRecord(id, `${id}.xlsx`) : ({ id: '', sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: 0 } as CdrRecord);
    Object.assign(r, {
      START_DTTIME: random() < 0.05 ? 'N/A' : `2026-03-${String(1 + Math.floor(random() * 28)).padStart(2, '0')} ${String(Math.floor(random() * 24)).padStart(2, '0')}:15:00`,
      PROVIDER_NAME: 'GP', APARTY: pick(random, ['8801711000001', '8801711000002', '']), BPARTY: `88018${Math.floor(random() * 1e6)}`,
      CALL_DURATION: String(Math.floor(random() * 600)), USAGE_TYPE: pick(random, USAGE), NETWORK_TYPE: pick(random, ['4G', '2G', '']),
      MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: lac, CISTARTA: ci, IMEI: '', IMSI: '',
      ADDRESS: pick(random, ['', '', 'n/a', ' N/A ', 'Own Lane']), id: `${id}-r${i}`, rowIndex: i + 2,
    });
    if (!whole) {
      // Own coordinates: none, zero, unreadable or a fix, each on its own.
      for (const k of ['latitude', 'longitude'] as const) {
        const c = random();
        if (c < 0.4) continue;
        r[k] = c < 0.55 ? 0 : c < 0.65 ? NaN : 20 + random();
      }
    }
    records.push(r);
    // Now and then the same call twice (a duplicate row of the export).
    if (random() < 0.08) records.push(Object.assign(whole ? newWholeRecord(id, `${id}.xlsx`) : ({} as CdrRecord), r, { id: `${id}-r${i}b`, rowIndex: i + 3 }));
  }
  if (whole) markWholeRecords(records);
  return { id, name: `${id}.xlsx`, sourceName: id, headers: [], records };
}

interface World {
  random: Random;
  towers: TowerRecord[];
  lookup: (lac: unknown, ci: unknown) => TowerRecord | undefined;
  files: CdrFile[];
}

function worldOf(seed: number): World {
  const random = seededRandom(seed);
  const towers = towersOf(random, 4 + Math.floor(random() * 8), 'a');
  const index = buildTowerIndex(towers);
  const files = Array.from({ length: 1 + Math.floor(random() * 3) }, (_, f) => fileOf(random, towers, f, random() < 0.5));
  return { random, towers, lookup: (lac, ci) => lookupTower(index, lac, ci), files };
}

/** A filter drawn from the world: dates, usage types, durations, a search (a tower's address among them). */
function filterOf(w: World): CdrFilterState {
  const f = freshCdrFilterState();
  const r = w.random;
  if (r() < 0.3) Object.assign(f, { dateFrom: '2026-03-05', dateTo: '2026-03-20' });
  if (r() < 0.3) f.usageTypes = ['MOC', 'SMSMT'];
  if (r() < 0.3) Object.assign(f, { minDuration: 30, maxDuration: 400 });
  if (r() < 0.4) f.searchTerm = pick(r, ['mirpur', 'SHAPLA', 'own lane', 'n/a (from', '8801711000002', ' 3']);
  if (r() < 0.3 && w.files.length > 1) f.selectedFileIds = [w.files[w.files.length - 1].id];
  return f;
}

/** The filter as a test of every reference copy. */
function referenceFilter(files: readonly CdrFile[], f: CdrFilterState, lookup: World['lookup'], towerCount: number): CdrRecord[] {
  const term = f.searchTerm.toLowerCase();
  const from = f.dateFrom ? new Date(`${f.dateFrom}T00:00:00`).getTime() : -Infinity;
  const to = f.dateTo ? new Date(`${f.dateTo}T23:59:59.999`).getTime() : Infinity;
  const picked = f.selectedFileIds.length ? files.filter((x) => f.selectedFileIds.includes(x.id)) : files;
  return picked.flatMap((x) => copyPlacedRecords(x.records, lookup, towerCount)).filter((r) => {
    if (!isValidCDRRecord(r)) return false;
    const t = parseDate(r.START_DTTIME)!.getTime();
    if (t < from || t > to) return false;
    if (f.usageTypes.length && !f.usageTypes.includes(r.USAGE_TYPE)) return false;
    const d = parseInt(r.CALL_DURATION, 10);
    if (f.minDuration !== null && d < f.minDuration) return false;
    if (f.maxDuration !== null && d > f.maxDuration) return false;
    return !term || (['PROVIDER_NAME', 'APARTY', 'BPARTY', 'IMEI', 'IMSI', 'ADDRESS'] as const).some((k) => r[k] && String(r[k]).toLowerCase().includes(term));
  });
}

/** Equal as a view and an export see them: values, keys and their order. */
function expectSame(got: readonly CdrRecord[], want: readonly CdrRecord[], what: string) {
  expect(got.length, what).toBe(want.length);
  expect([...got], what).toStrictEqual(want);
  expect(JSON.stringify(got), what).toBe(JSON.stringify(want));
  for (let i = 0; i < want.length; i++) expect(Object.keys(got[i]), `${what} ${i}`).toEqual(Object.keys(want[i]));
}

// Fixed seeds, then a new one each run (a failing one is added to the fixed ones).
const SEEDS = [1, 2, 3, 61, 914, Math.floor(Math.random() * 1e9)];

describe('placed lists made when read, against copying placement', () => {
  it.each(SEEDS)('seed %i: each file, every record, the filtered lists and the export', (seed) => {
    const w = worldOf(seed);
    const n = w.towers.length;
    const stored = JSON.stringify(w.files.map((f) => f.records));
    for (const f of w.files) {
      const placed = enrichedRecords(f.records, w.lookup, n);
      const want = copyPlacedRecords(f.records, w.lookup, n);
      expectSame(placed, want, `file ${f.id}`);
      for (let i = 0; i < placed.length; i++) {
        // The stored record itself where nothing is filled; a copy, the same while held, where something is.
        expect(placed[i] === f.records[i], `${f.id} ${i}`).toBe(want[i] === f.records[i]);
        expect(placed[i]).toBe(placed[i]);
        for (const k of ['ADDRESS', 'latitude', 'longitude', 'derivedLocationSource', 'APARTY']) {
          expect(placedValue(placed, i, k), `${f.id} ${i} ${k}`).toStrictEqual((want[i] as unknown as Record<string, unknown>)[k]);
        }
      }
    }
    // The world places some records: copies to compare.
    expect(w.files.some((f) => copyPlacedRecords(f.records, w.lookup, n).some((r, i) => r !== f.records[i]))).toBe(true);
    const all = allEnrichedRecords(w.files, w.lookup, n);
    expectSame(all, w.files.flatMap((f) => copyPlacedRecords(f.records, w.lookup, n)), 'all records');
    const addressOf = fieldReader(all, 'ADDRESS');
    expect(all.map((_, i) => addressOf(i))).toEqual(all.map((r) => r.ADDRESS));
    let listed = 0;
    let duplicated = 0;
    for (let round = 0; round < 6; round++) {
      const filter = filterOf(w);
      const list = filterCdrRecords(w.files, filter, w.lookup, n);
      const want = referenceFilter(w.files, filter, w.lookup, n);
      expectSame(list, want, `filter ${JSON.stringify(filter)}`);
      listed += list.length;
      // One record, one object, in every list that holds it.
      const byId = new Map(all.map((r) => [r.id, r]));
      for (const r of list) expect(r).toBe(byId.get(r.id));
      // Duplicates found over the list (their keys read from the stored records) as over the copies.
      const times = timesOfFiltered(list);
      const groups = runToEnd(duplicateScanSteps(list, times));
      expect(JSON.stringify(groups)).toBe(JSON.stringify(runToEnd(duplicateScanSteps(want, times))));
      duplicated += groups.length;
      const columns = gridColumns(w.files, w.files.length > 1);
      const rowsOf = (records: readonly CdrRecord[]) => allRows(exportRows(records, (r) => columns.map((c) => exportCellValue(r, c))));
      expect(rowsOf(list)).toEqual(rowsOf(want));
    }
    expect(listed).toBeGreaterThan(0);
    expect(duplicated).toBeGreaterThan(0);
    // Placement reads the stored records and changes none.
    expect(JSON.stringify(w.files.map((f) => f.records))).toBe(stored);
  });

  it.each(SEEDS.flatMap((seed) => [[seed, 'at once'], [seed, 'in slices']] as const))('seed %i: a new tower list, %s, keeps the copies held where a tower places alike', async (seed, how) => {
    const w = worldOf(seed);
    // The list read again (new objects), some towers moved, renamed, losing their fix, or gone.
    const next = w.towers.flatMap((t) => {
      const c = w.random();
      if (c < 0.15) return [];
      if (c < 0.3) return [{ ...t, latitude: t.latitude + 0.5 }];
      if (c < 0.4) return [{ ...t, address: 'Renamed' }];
      if (c < 0.5) return [{ ...t, latitude: 0 }];
      return [{ ...t }];
    });
    const nextIndex = buildTowerIndex(next);
    const nextLookup = (lac: unknown, ci: unknown) => lookupTower(nextIndex, lac, ci);
    const held = w.files.map((f) => [...enrichedRecords(f.records, w.lookup, w.towers.length)]);
    if (how === 'in slices') expect(await placeFilesSliced(w.files, nextLookup, next.length, undefined, undefined, 0)).toBe(true);
    let kept = 0;
    w.files.forEach((f, n) => {
      const placed = enrichedRecords(f.records, nextLookup, next.length);
      const want = copyPlacedRecords(f.records, nextLookup, next.length);
      expectSame(placed, want, `file ${f.id}`);
      placed.forEach((r, i) => {
        if (r === f.records[i] || held[n][i] === f.records[i]) return;
        const a = w.lookup(f.records[i].LACSTARTA, f.records[i].CISTARTA)!;
        const b = nextLookup(f.records[i].LACSTARTA, f.records[i].CISTARTA);
        const alike = b !== undefined && a.address === b.address && Object.is(a.latitude, b.latitude) && Object.is(a.longitude, b.longitude);
        if (alike) kept++;
        expect(r === held[n][i], `${f.id} ${i}`).toBe(alike);
      });
    });
    if (w.files.some((f) => f.records.length > 100)) expect(kept).toBeGreaterThan(0);
    // And back to no towers: the stored records themselves.
    for (const f of w.files) expect(enrichedRecords(f.records, () => undefined, 0)).toBe(f.records);
  });

  it.each(SEEDS)('seed %i: removal of records keeps the kept records\' copies and placement', (seed) => {
    const w = worldOf(seed);
    const n = w.towers.length;
    const held = w.files.map((f) => [...enrichedRecords(f.records, w.lookup, n)]);
    const drop = new Set(w.files.flatMap((f) => f.records.filter(() => w.random() < 0.3).map((r) => r.id)));
    const after = removeRecordsFromFiles(w.files, drop);
    for (const f of after) {
      const placed = enrichedRecords(f.records, w.lookup, n);
      expectSame(placed, copyPlacedRecords(f.records, w.lookup, n), `file ${f.id}`);
      const before = new Map(held[w.files.findIndex((x) => x.id === f.id)].map((r) => [r.id, r]));
      for (const r of placed) expect(r).toBe(before.get(r.id));
    }
    // Twice removed: the placement carried over again stays right.
    const again = removeRecordsFromFiles(after, new Set(after.flatMap((f) => f.records.filter((_, i) => i % 3 === 0).map((r) => r.id))));
    for (const f of again) expectSame(enrichedRecords(f.records, w.lookup, n), copyPlacedRecords(f.records, w.lookup, n), `again ${f.id}`);
  });

  it('places a single record as the store places it, for every kind of record and tower', () => {
    const w = worldOf(7);
    for (const f of w.files) {
      const placed = enrichedRecords(f.records, w.lookup, w.towers.length);
      f.records.forEach((r, i) => expect(JSON.stringify(placed[i])).toBe(JSON.stringify(copyPlacedRecord(r, w.lookup, w.towers.length))));
    }
  });
});
