// A workbook whose columns are the canonical fields alone is kept as columns
// and its records are made when read: they must be exactly the records the
// object import makes (keys, order, values, JSON), and placement, the
// filters, duplicates and removal over them must answer as over objects.
// Generated workbooks, each with its seed; the object import is the truth.
import { describe, expect, it, vi } from 'vitest';
import { importCdrFile, importCdrStream } from './cdrImport';
import { CANONICAL_CDR_FIELDS, type CdrRecord } from './cdrRecord';
import { filterCdrRecords, freshCdrFilterState, type CdrFile } from './cdrFilters';
import { fieldReader, placedValue, placeRecords, type TowerLookup } from './towerEnrichment';
import { recordColumns } from './recordColumns';
import { removeRecordsFromFiles } from './removeRecords';
import { duplicateScanSteps } from './duplicates';
import { holdsWholeRecords, wholeFieldReader } from './wholeRecord';
import { runToEnd } from '../base/slicedWork';
import { isRowList } from '../base/rowList';
import { countRowsMade } from '../base/testing/rowsMade';
import { seededRandom } from '../base/seededRandom';
import { assembled, batchesOf, itemStream, mappingStream } from '../records/testing/sheetStreams';
import { CDR_ROW_MAPPER, CDR_ROW_MAPPERS } from './cdrRowColumns';
import type { SheetRow } from '../records/readSpreadsheet';
import type { TowerRecord } from '../towers/towerDatabase';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const USAGES = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS', 'Voice Out', ''];
const NETWORKS = ['2G', '3G', '4G', ''];

/** A workbook of canonical columns (some left out, in a shuffled order), with blank, odd and invalid cells. */
function workbook(seed: number, rowsWanted?: number): { rows: SheetRow[]; rowNumbers: number[] } {
  const random = seededRandom(seed);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const fields = CANONICAL_CDR_FIELDS.filter((f) => f === 'START_DTTIME' || f === 'APARTY' || f === 'BPARTY' || random() < 0.8);
  for (let i = fields.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [fields[i], fields[j]] = [fields[j], fields[i]];
  }
  const subscribers = Array.from({ length: 1 + Math.floor(random() * 3) }, () => `88017${Math.floor(10_000_000 + random() * 89_999_999)}`);
  const cell = (field: string): SheetRow[number] => {
    const r = random();
    if (r < 0.05) return '';
    switch (field) {
      case 'START_DTTIME': {
        if (r < 0.1) return 'not a time';
        const day = 1 + Math.floor(random() * 28);
        const text = `2026-0${1 + Math.floor(random() * 9)}-${String(day).padStart(2, '0')} ${String(Math.floor(random() * 24)).padStart(2, '0')}:${String(Math.floor(random() * 60)).padStart(2, '0')}:0${Math.floor(random() * 10)}`;
        return random() < 0.2 ? ` ${text}` : text;
      }
      case 'APARTY':
        return pick(subscribers);
      case 'BPARTY':
        return random() < 0.3 ? Number(`88019${Math.floor(random() * 1000)}`) : `88019${Math.floor(random() * 1000)}`;
      case 'CALL_DURATION':
        return random() < 0.5 ? Math.floor(random() * 600) : `${Math.floor(random() * 600)}s`;
      case 'USAGE_TYPE':
        return pick(USAGES);
      case 'NETWORK_TYPE':
        return pick(NETWORKS);
      case 'LACSTARTA':
        return random() < 0.2 ? ` ${100 + Math.floor(random() * 5)} ` : 100 + Math.floor(random() * 5);
      case 'CISTARTA':
        return random() < 0.1 ? 'n/a' : String(10 + Math.floor(random() * 8));
      case 'ADDRESS':
        return random() < 0.5 ? 'N/A' : `Road ${Math.floor(random() * 9)}, <b>Dhaka</b>`;
      default:
        return `${field.slice(0, 3)}${Math.floor(random() * 50)}`;
    }
  };
  const count = rowsWanted ?? 150 + Math.floor(random() * 400);
  const rows: SheetRow[] = [[...fields]];
  // Some rows repeat the one above (one event twice in the file: duplicates to find), some
  // with another B party alone (another event, never a duplicate).
  const bAt = fields.indexOf('BPARTY');
  for (let i = 0; i < count; i++) {
    const r = random();
    if (i > 0 && r < 0.1) rows.push([...rows[rows.length - 1]]);
    else if (i > 0 && r < 0.15) rows.push(rows[rows.length - 1].map((v, c) => (c === bAt ? `88018${Math.floor(random() * 1000)}` : v)));
    else rows.push(fields.map(cell));
  }
  // Row numbers with gaps (blank rows of the sheet between records).
  const rowNumbers: number[] = [];
  let at = 1 + Math.floor(random() * 3);
  for (let i = 0; i < rows.length; i++, at += random() < 0.1 ? 2 : 1) rowNumbers.push(at);
  return { rows, rowNumbers };
}

/** Where the rows after the opening are read into columns: on the page, or on the reader's worker. */
type Way = 'page' | 'worker';

/**
 * The same workbook through the streamed import (kept as columns) and the
 * object import (the truth); read on the worker, every batch after the
 * plan comes read into columns by the worker's reading.
 */
async function bothImportsOn(seed: number, rowsWanted: number | undefined, way: Way) {
  const { rows, rowNumbers } = workbook(seed, rowsWanted);
  const { items } = batchesOf(rows, rowNumbers, 64);
  const sheet = await assembled(items);
  const stream = way === 'worker' ? mappingStream(items, CDR_ROW_MAPPERS, CDR_ROW_MAPPER) : itemStream(items);
  const uuids = vi.spyOn(crypto, 'randomUUID');
  const { result: { file }, made } = await countRowsMade(() => importCdrStream({ name: 'cdr.xlsx' }, stream, 'Case File 1', { readAgain: async () => sheet }));
  // No record made while importing: none by the row reading (only the file's id is a UUID made), none from the columns.
  expect(uuids).toHaveBeenCalledTimes(1);
  uuids.mockRestore();
  expect(made).toBe(0);
  if ('mapped' in stream) expect(stream.mapped(), 'batches read on the worker').toBeGreaterThan(0);
  const truth = await importCdrFile({ name: 'cdr.xlsx' }, sheet, 'Case File 1');
  return { file, truth };
}

/** Records with the truth's identities in place of those made afresh, for strict comparison. */
const namedAs = (records: readonly CdrRecord[], like: readonly CdrRecord[]) =>
  records.map((r, i) => ({ ...r, id: like[i].id, sourceFileId: like[i].sourceFileId }));

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const towersOf = (seed: number): TowerLookup => {
  const random = seededRandom(seed * 7 + 1);
  const towers = new Map<string, TowerRecord>();
  for (let lac = 100; lac < 105; lac++)
    for (let ci = 10; ci < 18; ci++) {
      if (random() < 0.3) continue;
      const fix = random() < 0.7;
      towers.set(`${lac}|${ci}`, { id: `${lac}-${ci}`, lac: String(lac), ci: String(ci), latitude: fix ? 23.7 + random() : 0, longitude: fix ? 90.4 + random() : 0, address: random() < 0.8 ? `Tower ${lac}/${ci}` : '' });
    }
  return (lac, ci) => towers.get(`${String(lac)}|${String(ci)}`);
};

const SEEDS = [1, 2, 3, 4, 5, 6, 8, 9, 11, 12];

describe.each<Way>(['page', 'worker'])('a canonical-column workbook kept as columns, rows read on the %s, gives the records of the object import', (way) => {
  const bothImports = (seed: number, rowsWanted?: number) => bothImportsOn(seed, rowsWanted, way);
  const sized: [number, number | undefined][] = [...SEEDS.map((seed): [number, undefined] => [seed, undefined]), [13, 9_000]];
  it.each(sized)('seed %i (%s rows): every record, its keys in order, JSON and stable ids', async (seed, rowsWanted) => {
    const { file, truth } = await bothImports(seed, rowsWanted);
    const records = file.records;
    expect(isRowList(records)).toBe(true);
    expect(holdsWholeRecords(records)).toBe(true);
    expect(records.length).toBe(truth.records.length);
    expect(records.length).toBeGreaterThan(0);
    expect(namedAs(records, truth.records)).toStrictEqual(truth.records);
    expect(records.map((r) => Object.keys(r).join())).toEqual(truth.records.map((r) => Object.keys(r).join()));
    expect(JSON.stringify(namedAs(records, truth.records))).toBe(JSON.stringify(truth.records));
    const ids = records.map((r) => r.id);
    expect(ids.every((id) => UUID_V4.test(id))).toBe(true);
    expect(new Set(ids).size).toBe(ids.length);
    expect(records.every((r) => r.sourceFileId === file.id)).toBe(true);
    // A record made again (none held) has the same id.
    expect(records.map((r) => r.id)).toEqual(ids);
    // Each field read over the columns is the record's own.
    for (const field of [...CANONICAL_CDR_FIELDS, 'id', 'sourceFileId', 'fileName', 'rowIndex', 'latitude']) {
      const read = wholeFieldReader(records, field)!;
      expect(records.map((_, i) => read(i)), field).toEqual(records.map((r) => (r as unknown as Record<string, unknown>)[field]));
    }
  });

  it.each(SEEDS)('seed %i: placed on towers, filtered, searched and scanned for duplicates alike', async (seed) => {
    const { file, truth } = await bothImports(seed);
    const lookup = towersOf(seed);
    const placed = placeRecords(file.records, recordColumns(file.records), lookup, 40);
    const placedTruth = placeRecords(truth.records, recordColumns(truth.records), lookup, 40);
    expect(namedAs(placed, truth.records)).toStrictEqual(namedAs(placedTruth, truth.records));
    for (const field of [...CANONICAL_CDR_FIELDS, 'id', 'rowIndex', 'latitude', 'longitude', 'derivedLocationSource']) {
      const read = fieldReader(placed, field);
      expect(placed.map((_, i) => read(i)), field).toEqual(placed.map((r) => (r as unknown as Record<string, unknown>)[field]));
      expect(placed.map((_, i) => placedValue(placed, i, field)), field).toEqual(placed.map((r) => (r as unknown as Record<string, unknown>)[field]));
    }
    const files = (f: CdrFile) => [f];
    // Without towers the store's list is made over the file's columns, never copied out record by record.
    for (const towerCount of [0, 40]) expect(isRowList(filterCdrRecords(files(file), freshCdrFilterState(), lookup, towerCount)), `towers ${towerCount}`).toBe(true);
    for (const searchTerm of ['', 'Tower 10', '88019', 'dhaka', 'SMS']) {
      const filter = { ...freshCdrFilterState(), searchTerm };
      const got = filterCdrRecords(files(file), filter, lookup, 40);
      const want = filterCdrRecords(files(truth), filter, lookup, 40);
      expect(got.map((r) => r.rowIndex), searchTerm).toEqual(want.map((r) => r.rowIndex));
      expect(namedAs(got, want)).toStrictEqual([...want]);
    }
    const times = (records: readonly CdrRecord[]) => recordColumns(records).time;
    const groups = runToEnd(duplicateScanSteps(file.records, times(file.records)));
    const groupsTruth = runToEnd(duplicateScanSteps(truth.records, times(truth.records)));
    expect(groups.map((g) => g.records.map((r) => r.rowIndex))).toEqual(groupsTruth.map((g) => g.records.map((r) => r.rowIndex)));
    // The groups the rule states, found here over the object records.
    const byKey = new Map<string, number[]>();
    const t = times(truth.records);
    truth.records.forEach((r, i) => {
      const key = [t[i], r.CALL_DURATION || '0', r.APARTY, r.BPARTY, r.USAGE_TYPE].join('|');
      byKey.set(key, [...(byKey.get(key) ?? []), r.rowIndex]);
    });
    const stated = [...byKey.values()].filter((g) => g.length > 1);
    expect(stated.length).toBeGreaterThan(0);
    expect(groups.map((g) => g.records.map((r) => r.rowIndex))).toEqual(stated);
  });

  it.each(SEEDS)('seed %i: records removed twice leave the records and rows of the object import, and a restored case the same', async (seed) => {
    const { file, truth } = await bothImports(seed);
    const random = seededRandom(seed + 100);
    let files: CdrFile[] = [file];
    let filesTruth: CdrFile[] = [truth];
    const removed: number[] = [];
    for (let round = 0; round < 2; round++) {
      const rows = new Set(files[0].records.filter(() => random() < 0.2).map((r) => r.rowIndex));
      const drop = (fs: CdrFile[]) => new Set(fs[0].records.filter((r) => rows.has(r.rowIndex)).map((r) => r.id));
      const ids = files[0].records.map((r) => r.id);
      files = removeRecordsFromFiles(files, drop(files));
      filesTruth = removeRecordsFromFiles(filesTruth, drop(filesTruth));
      // Both go through the same removal: the rows it notes are checked against the rows asked for.
      removed.push(...rows);
      expect(files[0].removedRows).toEqual([...removed].sort((a, b) => a - b));
      expect(filesTruth[0].removedRows).toEqual(files[0].removedRows);
      expect(namedAs(files[0].records, filesTruth[0].records)).toStrictEqual(filesTruth[0].records);
      // The kept records keep their ids.
      expect(files[0].records.every((r) => ids.includes(r.id))).toBe(true);
      expect(isRowList(files[0].records)).toBe(true);
      expect(holdsWholeRecords(files[0].records)).toBe(true);
      const lookup = towersOf(seed);
      const placed = placeRecords(files[0].records, recordColumns(files[0].records), lookup, 40);
      const placedTruth = placeRecords(filesTruth[0].records, recordColumns(filesTruth[0].records), lookup, 40);
      expect(namedAs(placed, filesTruth[0].records)).toStrictEqual(namedAs(placedTruth, filesTruth[0].records));
      const read = fieldReader(files[0].records, 'ADDRESS');
      expect(files[0].records.map((_, i) => read(i))).toEqual(filesTruth[0].records.map((r) => r.ADDRESS));
    }
    // The case restored: the kept workbook imported again and its removed rows removed again, by their row.
    const again = (await bothImports(seed)).file;
    const gone = new Set(files[0].removedRows);
    const restored = removeRecordsFromFiles([again], new Set(again.records.filter((r) => gone.has(r.rowIndex)).map((r) => r.id)));
    expect(restored[0].removedRows).toEqual(files[0].removedRows);
    expect(namedAs(restored[0].records, filesTruth[0].records)).toStrictEqual(filesTruth[0].records);
    expect(holdsWholeRecords(restored[0].records)).toBe(true);
  });

  it('a workbook broken part way refuses and leaves a file kept before as it was', async () => {
    const { file, truth } = await bothImports(1);
    const before = JSON.stringify(namedAs(file.records, truth.records));
    const { rows, rowNumbers } = workbook(10);
    const { items } = batchesOf(rows, rowNumbers, 16);
    await expect(
      importCdrStream({ name: 'broken.xlsx' }, itemStream(items, Math.floor(items.length / 2)), 'Case File 2', { readAgain: async () => assembled(items) }),
    ).rejects.toThrow(/damaged/);
    expect(JSON.stringify(namedAs(file.records, truth.records))).toBe(before);
  });
});
