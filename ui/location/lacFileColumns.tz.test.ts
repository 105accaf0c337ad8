// The columns the import makes beside a dump's records, and a store list's
// columns gathered from its files' columns, must read exactly as the columns
// read from the list's records themselves, and the store's filter must keep
// exactly the records a plain record-by-record filter keeps: on generated dumps (awkward
// numbers, Bengali texts, empty and "n/a" cells, a field filled by two
// columns), several files, random filters, towers placing some records, a
// file removed. The data grid's rows of each file, sorted by time either way,
// must be those of a plain filter by source and a plain stable sort (times
// repeat on many rows), whether read through the list's origin or record by
// record.
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { parseLacRows } from './lacImport';
import { enrichLacRecord, filterLacRecords } from './lacFilter';
import { recordTime } from './lacTime';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { searchFields } from '../records/sourceDescription';
import { LAC_DESCRIPTION } from './lacDescription';
import type { TowerIndex } from '../towers/towerIndex';
import { keepLacFileColumns, lacColumnSteps, lacColumnsOf, lacFieldOf, lacFieldSteps, lacFileColumnsOf, type LacColumns } from './lacColumns';
import { lacGridSteps } from './lacGridRows';
import type { LacFile, LacFilterState, LacRecord } from './lacRecord';
import type { SheetRow } from '../records/readSpreadsheet';
import { buildTowerIndex } from '../towers/towerIndex';
import type { Steps } from '../base/slicedWork';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const run = <T,>(steps: Steps<T>): T => {
  for (;;) {
    const s = steps.next();
    if (s.done) return s.value;
  }
};

const NUMBERS = (r: () => number): SheetRow[number] => {
  const k = Math.floor(r() * 40);
  switch (Math.floor(r() * 8)) {
    case 0: return 8801700000000 + k;
    case 1: return `+8801700000${String(k).padStart(3, '0')}`;
    case 2: return ` 0170000${String(k).padStart(4, '0')} `;
    case 3: return `৮৮০১৭০০০০০${'০১২৩৪৫৬৭৮৯'[k % 10]}`;
    case 4: return '';
    case 5: return r() < 0.5 ? 'n/a' : 'N/A';
    case 6: return 8.8017e12 + k * 0.5;
    default: return `88017000000${String(k).padStart(2, '0')}`;
  }
};

function dumpRows(seed: number, n: number): SheetRow[] {
  const r = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const twice = r() < 0.3;
  const columns: [string, () => SheetRow[number]][] = [
    ['Date Time', () => (r() < 0.1 ? '' : r() < 0.5 ? new Date(Date.UTC(2026, 2, 6 + Math.floor(r() * 3), Math.floor(r() * 24), 5)) : pick(['2026-03-07 21:15:00', 'unknown', '07/03/2026 10:00']))],
    ['MSISDN', () => NUMBERS(r)],
    ['Other Party Number', () => NUMBERS(r)],
    ['Usage Type', () => pick(['MOC', 'MTC', 'SMSMO', '', 'কল'])],
    ['Duration', () => (r() < 0.5 ? Math.floor(r() * 600) : pick(['', '12 s', 'n/a']))],
    ['LAC', () => pick(['1201', 1202, '', ' 1203', '১২০১', 'n/a'])],
    ['Cell ID', () => pick(['10001', 10002, '', '১০০০৩', '10004 '])],
    ['IMEI', () => (r() < 0.2 ? '' : `35${Math.floor(r() * 30)}`)],
    ['Address', () => pick(['', 'ঢাকা, মিরপুর', 'Road 7'])],
  ];
  // A second column of one field: the overwrite rules fill the record.
  if (twice) columns.push(['MSISDN', () => NUMBERS(r)]);
  const rows: SheetRow[] = [columns.map(([h]) => h)];
  for (let i = 0; i < n; i++) rows.push(r() < 0.03 ? columns.map(() => '') : columns.map(([, cell]) => cell()));
  return rows;
}

/** Each row's texts and time, as a view of the columns that does not depend on the ids chosen. */
function rowsOf(c: LacColumns, extra: Record<string, Int32Array>) {
  const t = (ids: Int32Array) => Array.from(ids, (id) => (id < 0 ? null : c.table.texts[id]));
  return {
    count: c.count, times: Array.from(c.times), MSISDN: t(c.MSISDN), LAC: t(c.LAC), CELL_ID: t(c.CELL_ID), tower: t(c.tower),
    ...Object.fromEntries(Object.entries(extra).map(([k, v]) => [k, t(v)])),
  };
}

function gathered(list: readonly LacRecord[]) {
  const c = lacColumnsOf(list).get();
  return rowsOf(c, { OTHER_PARTY_NUMBER: lacFieldOf(list, 'OTHER_PARTY_NUMBER').get(), IMEI: lacFieldOf(list, 'IMEI').get() });
}

function readFromRecords(list: readonly LacRecord[]) {
  const c = run(lacColumnSteps(list));
  return rowsOf(c, { OTHER_PARTY_NUMBER: run(lacFieldSteps(list, c, 'OTHER_PARTY_NUMBER')), IMEI: run(lacFieldSteps(list, c, 'IMEI')) });
}

/** The store's filter written plainly, record by record. */
function plainFilter(files: readonly LacFile[], f: LacFilterState, index: TowerIndex): LacRecord[] {
  const chosen = f.selectedFileIds.length > 0 ? files.filter((x) => f.selectedFileIds.includes(x.id)) : files;
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : -Infinity;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : Infinity;
  const term = f.searchTerm.toLowerCase();
  const fields = searchFields(LAC_DESCRIPTION);
  return chosen.flatMap((x) => x.records.map((r) => enrichLacRecord(r, index))).filter((r) => {
    const t = r.DATE_TIME ? recordTime(r.DATE_TIME) : NaN;
    return (!term || fields.some((k) => r[k] !== undefined && String(r[k]).toLowerCase().includes(term)))
      && (Number.isNaN(t) || (t >= from && t <= to))
      && (!f.usageTypes?.length || r.USAGE_TYPE === undefined || f.usageTypes.includes(r.USAGE_TYPE))
      && (!f.lac || r.LAC === f.lac) && (!f.cellId || r.CELL_ID === f.cellId);
  });
}

describe('LAC columns made by the import and gathered for the store lists', () => {
  it.each(Array.from({ length: 12 }, (_, i) => i + 1))('seed %i', async (seed) => {
    const r = seededRandom(seed * 7919);
    const files: LacFile[] = [];
    for (let f = 0; f < 1 + Math.floor(r() * 3); f++) {
      const rows = dumpRows(seed * 31 + f, 50 + Math.floor(r() * 400));
      const { records, headers } = await parseLacRows(rows, { name: `dump-${f}.xlsx` }, `file-${f}`);
      files.push({ id: `file-${f}`, name: `dump-${f}.xlsx`, sourceName: `dump ${f}`, records, headers });
      // A file's own list: the import's columns.
      expect(lacFileColumnsOf(records)).toBeDefined();
      expect(gathered(records)).toEqual(readFromRecords([...records]));
    }
    const towers = buildTowerIndex(r() < 0.5 ? [] : [
      { id: 't1', lac: '1201', ci: '10001', latitude: 23.8, longitude: 90.4, address: 'মিরপুর' },
      // A tower without an address: the records it places read "N/A (from Tower DB)".
      { id: 't2', lac: '1201', ci: '10002', latitude: 23.7, longitude: 90.3 },
    ]);
    const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
    for (let k = 0; k < 6; k++) {
      // A file removed now and then: the store filters the files left.
      const removed = r() < 0.3 && files.length > 1 ? Math.floor(r() * files.length) : -1;
      const kept = files.filter((_, i) => i !== removed);
      const filter: LacFilterState = {
        searchTerm: r() < 0.5 ? '' : pick(['1201', '৮৮০', 'mo', 'ঢাকা', 'মিরপুর', 'tower db', 'n/a']),
        selectedFileIds: r() < 0.3 ? [pick(kept).id] : [],
        dateFrom: r() < 0.5 ? pick(['2026-03-01', '2026-03-07']) : undefined,
        dateTo: r() < 0.5 ? pick(['2026-03-31', '2026-03-07']) : undefined,
        usageTypes: r() < 0.15 ? ['MOC', 'কল'] : undefined,
        lac: r() < 0.15 ? '1201' : undefined,
        cellId: r() < 0.1 ? '10002' : undefined,
      };
      const list = filterLacRecords(kept, filter, towers);
      expect(list).toEqual(plainFilter(kept, filter, towers));
      expect(gathered(list)).toEqual(readFromRecords([...list]));
      // Lists of other origin, read record by record: a copy, and the list in time order
      // (long runs already in order, with ties) either way round.
      const inOrder = plainGrid(list, null, 'asc');
      const others = [[...list], inOrder, [...inOrder].reverse(), [...inOrder.slice(inOrder.length >> 1), ...inOrder.slice(0, inOrder.length >> 1)]];
      for (const file of kept) {
        for (const dir of ['asc', 'desc'] as const) {
          const sort = { key: 'DATE_TIME', dir };
          expect(run(lacGridSteps(list, file.id, sort)).map((x) => x.id)).toEqual(plainGrid(list, file.id, dir).map((x) => x.id));
          for (const other of others) expect(run(lacGridSteps(other, file.id, sort)).map((x) => x.id)).toEqual(plainGrid(other, file.id, dir).map((x) => x.id));
          // Any other column: by its values, missing ones last either way, ties in the list's order.
          const key = pick(['MSISDN', 'CALL_DURATION', 'LAC', 'USAGE_TYPE', 'ADDRESS', 'ADDRESS', 'latitude', 'derivedLocationSource']);
          expect(run(lacGridSteps(list, file.id, { key, dir })).map((x) => x.id)).toEqual(plainColumnSort(list, file.id, key, dir).map((x) => x.id));
        }
      }
    }
  });

  it.each(Array.from({ length: 6 }, (_, i) => i + 1))('grid rows where a file\'s records name another file too, seed %i', async (seed) => {
    const r = seededRandom(seed * 104_729);
    const files: LacFile[] = [];
    for (let f = 0; f < 2 + Math.floor(r() * 2); f++) {
      const { records, headers } = await parseLacRows(dumpRows(seed * 13 + f, 100 + Math.floor(r() * 300)), { name: `d-${f}.xlsx` }, `file-${f}`);
      files.push({ id: `file-${f}`, name: `d-${f}.xlsx`, sourceName: `d ${f}`, records, headers });
    }
    // Some records of the first file name the second as their source; the file keeps its columns.
    const mixed = files[0].records.map((x) => (r() < 0.2 ? { ...x, sourceFileId: files[1].id } : x));
    keepLacFileColumns(mixed, lacFileColumnsOf(files[0].records)!);
    files[0] = { ...files[0], records: mixed };
    const filter: LacFilterState = { searchTerm: '', selectedFileIds: [], dateFrom: r() < 0.5 ? '2026-03-07' : undefined };
    const list = filterLacRecords(files, filter, buildTowerIndex([]));
    for (const file of files) {
      for (const dir of ['asc', 'desc'] as const) {
        expect(run(lacGridSteps(list, file.id, { key: 'DATE_TIME', dir })).map((x) => x.id)).toEqual(plainGrid(list, file.id, dir).map((x) => x.id));
      }
    }
  });
});

/** The grid's rows of one file sorted by a column other than the time, written plainly. */
function plainColumnSort(list: readonly LacRecord[], fileId: string, key: string, dir: 'asc' | 'desc'): LacRecord[] {
  const sign = dir === 'asc' ? 1 : -1;
  const valueOf = (x: LacRecord) => {
    const v = x[key];
    return v === undefined || v === null || v === '' ? undefined : typeof v === 'number' ? v : String(v).toLowerCase();
  };
  return list.filter((x) => x.sourceFileId === fileId).sort((a, b) => {
    const x = valueOf(a);
    const y = valueOf(b);
    if (x === undefined || y === undefined) return x === y ? 0 : x === undefined ? 1 : -1;
    if (typeof x === 'number' && typeof y === 'number') return sign * (x - y);
    return sign * (String(x) < String(y) ? -1 : String(x) > String(y) ? 1 : 0);
  });
}

/** The grid's rows of one file (all with none) written plainly: a filter by source, then a stable sort by time (unreadable as 0). */
function plainGrid(list: readonly LacRecord[], fileId: string | null, dir: 'asc' | 'desc'): LacRecord[] {
  const timeOf = (x: LacRecord) => {
    const t = x.DATE_TIME ? recordTime(x.DATE_TIME) : NaN;
    return Number.isNaN(t) ? 0 : t;
  };
  return list.filter((x) => fileId === null || x.sourceFileId === fileId).sort((a, b) => (dir === 'asc' ? timeOf(a) - timeOf(b) : timeOf(b) - timeOf(a)));
}
