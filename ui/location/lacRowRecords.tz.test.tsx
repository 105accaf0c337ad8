// @vitest-environment jsdom
// A dump's records kept as columns must read exactly as the records made one
// object per row: the same keys in the same order and the same values, the
// placed copies the same as placing each record, through the store's filter
// with random filters and tower lists, through every list the store gives
// and its distinct values. A row read twice while held is the same object, a
// filtered list's row the file's own, ids stay those of the row and never
// repeat, and the lists refuse writes (and a worker's copy: workers get the
// columns).
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { isRowList } from '../base/rowList';
import type { SheetRow } from '../records/readSpreadsheet';
import { uniqueFieldValues } from '../records/fileStoreState';
import { buildTowerIndex } from '../towers/towerIndex';
import type { TowerRecord } from '../towers/towerDatabase';
import { LACProvider, useLACContext } from './LACContext';
import { parseLacRows, planLacSheet } from './lacImport';
import { lacPlanFields } from './lacRowColumns';
import { enrichLacRecord, filterLacRecords, lacCellsOf } from './lacFilter';
import { lacFileRowsOf, lacRowRecord } from './lacRows';
import type { LacFile, LacFilterState, LacRecord } from './lacRecord';
import { referenceLacRecords } from './testing/lacRowReference';
import { computeCallStatistics } from './callLinks';
import { detectImeiChanges, findMultiSimImeis } from './deviceLinkage';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

/** A generated dump: awkward cells, blank and "n/a" cells, rows without a place, a column the fields do not know, now and then a field in two columns. */
function dumpRows(seed: number, n: number): SheetRow[] {
  const r = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const columns: [string, () => SheetRow[number]][] = [
    ['Date Time', () => (r() < 0.1 ? '' : r() < 0.6 ? new Date(Date.UTC(2026, 2, 6 + Math.floor(r() * 3), Math.floor(r() * 24), Math.floor(r() * 60))) : pick(['2026-03-07 21:15:00', 'unknown', '07/03/2026 10:00']))],
    ['MSISDN', () => pick([8801700000001, '+8801700000002', ' 01700000003 ', '৮৮০১৭০০০০০৪', '', 'n/a'])],
    ['Other Party Number', () => pick(['8801800000001', 8801800000002, '', 'N/A'])],
    ['Usage Type', () => pick(['MOC', 'MTC', 'SMSMO', '', 'কল'])],
    ['Duration', () => (r() < 0.5 ? Math.floor(r() * 600) : pick(['', '12 s', 'n/a', -0, 7.25, '0.5 min']))],
    ['LAC', () => pick(['1201', 1202, '', ' 1203', '১২০১', 'n/a'])],
    ['Cell ID', () => pick(['10001', 10002, '', '১০০০৩', '10004 '])],
    ['IMEI', () => (r() < 0.2 ? '' : `35${Math.floor(r() * 30)}`)],
    ['Address', () => pick(['', 'n/a', 'ঢাকা, মিরপুর', 'Road 7'])],
    ['Operator Note', () => pick(['', 'checked', 'নোট'])],
  ];
  if (r() < 0.3) columns.push(['MSISDN', () => pick(['8801700000009', ''])]);
  const rows: SheetRow[] = [columns.map(([h]) => h)];
  for (let i = 0; i < n; i++) rows.push(r() < 0.03 ? columns.map(() => '') : columns.map(([, cell]) => cell()));
  return rows;
}

/** Towers on some of the dump's cells: with and without an address and coordinates. */
function towerList(r: () => number): TowerRecord[] {
  const all: TowerRecord[] = [
    { id: 'a', lac: '1201', ci: '10001', latitude: 23.8, longitude: 90.4, address: 'মিরপুর' },
    { id: 'b', lac: '1202', ci: '10002', latitude: 23.7, longitude: 0 },
    { id: 'c', lac: '১২০১', ci: '১০০০৩', latitude: 0, longitude: 90.1, address: 'Road 9' },
    { id: 'd', lac: '1201', ci: '10004 ', latitude: 22.1, longitude: 91.2 },
  ];
  return all.filter(() => r() < 0.6);
}

/**
 * A record of the one-object-per-row reading, named as the import names it,
 * its keys in the import's order: the plan's fields, then the row's keys.
 */
function named(ref: LacRecord, made: LacRecord, fileId: string, order: readonly string[]): LacRecord {
  const all: Record<string, unknown> = { ...ref, id: made.id, sourceFileId: fileId };
  const out: Record<string, unknown> = {};
  for (const k of order) if (k in all) out[k] = all[k];
  expect(Object.keys(out).length).toBe(Object.keys(all).length);
  return out as LacRecord;
}

async function generatedFiles(seed: number) {
  const r = seededRandom(seed * 104_729);
  const files: LacFile[] = [];
  const references: LacRecord[][] = [];
  for (let f = 0; f < 1 + Math.floor(r() * 3); f++) {
    const rows = dumpRows(seed * 53 + f, 40 + Math.floor(r() * 300));
    const name = `dump-${f}.xlsx`;
    const { records, headers } = await parseLacRows(rows, { name }, `file-${f}`);
    files.push({ id: `file-${f}`, name, sourceName: `dump ${f}`, records, headers });
    const order = [...lacPlanFields(planLacSheet(rows)), 'id', 'sourceFileId', 'fileName', 'rowIndex'];
    references.push(referenceLacRecords(rows, name).map((ref, i) => named(ref, records[i] ?? ref, `file-${f}`, order)));
  }
  return { r, files, references };
}

describe('LAC records kept as columns', () => {
  it.each(Array.from({ length: 10 }, (_, i) => i + 1))('read as the records made one object per row, filtered and placed as they are (seed %i)', async (seed) => {
    const { r, files, references } = await generatedFiles(seed);
    files.forEach((file, f) => {
      const records = file.records;
      expect(isRowList(records)).toBe(true);
      expect(records).toStrictEqual(references[f]);
      expect(JSON.stringify(records)).toBe(JSON.stringify(references[f]));
      // Key order included, record by record.
      records.forEach((rec, i) => expect(Object.keys(rec)).toEqual(Object.keys(references[f][i])));
      // Ids: random UUIDs, none twice, the same when the row's record is made anew.
      const ids = new Set(records.map((x) => x.id));
      expect(ids.size).toBe(records.length);
      const rows = lacFileRowsOf(records)!;
      records.forEach((rec, i) => {
        expect(rec.id).toMatch(UUID);
        expect(lacRowRecord(rows, i)).toStrictEqual(rec);
      });
    });
    const byId = new Map(files.flatMap((f) => f.records.map((x) => [x.id, x] as const)));
    // The old object path's files: the same records as plain objects.
    const plain = references.map((records, f) => ({ ...files[f], records }));
    const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
    for (let k = 0; k < 8; k++) {
      const index = buildTowerIndex(towerList(r));
      const filter: LacFilterState = {
        searchTerm: r() < 0.6 ? '' : pick(['1201', '৮৮০', 'mo', 'ঢাকা', 'road 9', 'n/a (from']),
        selectedFileIds: r() < 0.3 ? [pick(files).id] : [],
        dateFrom: r() < 0.5 ? pick(['2026-03-01', '2026-03-07']) : undefined,
        dateTo: r() < 0.5 ? pick(['2026-03-31', '2026-03-07']) : undefined,
        usageTypes: r() < 0.2 ? pick([['MOC', 'কল'], ['SMSMO'], ['none of them']]) : undefined,
        lac: r() < 0.15 ? pick(['1201', '১২০১', '9999']) : undefined,
        cellId: r() < 0.1 ? pick(['10002', '10004 ']) : undefined,
      };
      const list = filterLacRecords(files, filter, index);
      const want = filterLacRecords(plain, filter, index);
      expect(isRowList(list)).toBe(true);
      expect(list).toStrictEqual(want);
      expect(JSON.stringify(list)).toBe(JSON.stringify(want));
      // Each kept record as placing the file's record gives it, keys in the same order.
      for (const rec of list) {
        const own = byId.get(rec.id)!;
        const placed = enrichLacRecord(own, index);
        expect(rec).toStrictEqual(placed);
        expect(Object.keys(rec)).toEqual(Object.keys(placed));
      }
    }
  });

  it('hands out one object per row while it is held, the filtered list the file\'s own, and refuses writes', async () => {
    const { files } = await generatedFiles(3);
    const records = files[0].records;
    expect(records.length).toBeGreaterThan(2);
    expect(records[1]).toBe(records[1]);
    expect(records.at(-1)).toBe(records[records.length - 1]);
    const none = buildTowerIndex([]);
    const list = filterLacRecords(files, { searchTerm: '', selectedFileIds: [files[0].id] }, none);
    expect(list[0]).toBe(records[0]);
    expect(list[list.length - 1]).toBe(records[records.length - 1]);
    // Placed on towers: a placed row is one object while held, an unplaced one the file's own.
    const towers = buildTowerIndex([{ id: 'a', lac: '1201', ci: '10001', latitude: 23.8, longitude: 90.4 }]);
    const placed = filterLacRecords(files, { searchTerm: '', selectedFileIds: [files[0].id] }, towers);
    const other = filterLacRecords(files, { searchTerm: '', selectedFileIds: [files[0].id], usageTypes: ['MOC', 'MTC', 'SMSMO', 'কল'] }, towers);
    const at = placed.findIndex((x) => x.derivedLocationSource === 'towerDB');
    expect(at).toBeGreaterThanOrEqual(0);
    expect(placed[at]).toBe(placed[at]);
    expect(other.includes(placed[at]) || placed[at].USAGE_TYPE === undefined || placed[at].USAGE_TYPE === '').toBe(true);
    const unplaced = placed.findIndex((x) => x.derivedLocationSource === undefined);
    expect(placed[unplaced]).toBe(records[unplaced]);
    for (const target of [records, list, placed]) {
      expect(() => ((target as LacRecord[])[0] = {} as LacRecord)).toThrow(TypeError);
      expect(() => (target as LacRecord[]).push({} as LacRecord)).toThrow(TypeError);
      expect(() => ((target as LacRecord[]).length = 0)).toThrow(TypeError);
      expect(() => structuredClone(target)).toThrow();
    }
    expect(records.length).toBe(lacFileRowsOf(records)!.count);
  });
});

describe('page analyses over records kept as columns', () => {
  it.each([1, 4, 7])('read the columns to the same answers as the records (seed %i)', async (seed) => {
    const { r, files } = await generatedFiles(seed);
    const index = buildTowerIndex(towerList(r));
    const lists = [
      files[0].records,
      filterLacRecords(files, { searchTerm: '', selectedFileIds: [] }, index),
      filterLacRecords(files, { searchTerm: '', selectedFileIds: [], usageTypes: ['MOC', 'কল'], dateFrom: '2026-03-07' }, index),
    ];
    for (const list of lists) {
      const plain = [...list];
      expect(await computeCallStatistics(list)).toEqual(await computeCallStatistics(plain));
      expect(await detectImeiChanges(list)).toEqual(await detectImeiChanges(plain));
      for (const options of [{ minMsisdns: 1 }, { minMsisdns: 2, dateFrom: '2026-03-07', dateTo: '2026-03-07' }]) {
        expect(await findMultiSimImeis(list, options)).toEqual(await findMultiSimImeis(plain, options));
      }
    }
  });
});

describe('the LAC store over files kept as columns', () => {
  const wrapper = ({ children }: { children: ReactNode }) => <LACProvider towerLoader={async () => []}>{children}</LACProvider>;

  it('gives every record, the distinct values and a LAC\'s cells as the records read one by one', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { files } = await generatedFiles(5);
    const more = await generatedFiles(8);
    // A file whose LACs each name cells of their own.
    const pinned = [['LAC', 'Cell ID', 'MSISDN'], ['7777', '5', '1'], ['7778', '6', '2'], ['7777', '', '3'], ['7777', '8', '4']];
    const own = await parseLacRows(pinned, { name: 'pinned.xlsx' }, 'pinned');
    const all = [...files, ...more.files.map((f) => ({ ...f, id: `more-${f.id}` })), { id: 'pinned', name: 'pinned.xlsx', sourceName: 'p', ...own }];
    const { result } = renderHook(() => useLACContext(), { wrapper });
    act(() => all.forEach((f) => result.current.addLACFile(f)));
    await waitFor(() => expect(result.current.lacListProgress).toBeNull());
    const flat = all.flatMap((f) => [...f.records]);
    const every = result.current.allLACRecords;
    expect(isRowList(every)).toBe(true);
    expect(every).toStrictEqual(flat);
    expect(every[flat.length - 1]).toBe(all[all.length - 1].records[all[all.length - 1].records.length - 1]);
    for (const field of ['USAGE_TYPE', 'LAC', 'CELL_ID', 'CALL_DURATION', 'Operator Note', 'ADDRESS', 'fileName', 'rowIndex', 'nothing']) {
      expect(result.current.getUniqueLACValues(field)).toEqual(uniqueFieldValues(flat, field));
    }
    for (const lac of ['1201', '১২০১', ' 1203', 'none', '7777', '7778']) {
      expect(lacCellsOf(all, every, lac)).toEqual([...new Set(flat.filter((x) => x.LAC === lac && x.CELL_ID).map((x) => x.CELL_ID as string))].sort());
    }
    expect(result.current.filteredLACRecords).toStrictEqual(filterLacRecords(all.map((f) => ({ ...f, records: [...f.records] })), result.current.lacFilterState, result.current.towerIndex));
  });
});
