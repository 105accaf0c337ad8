// The LAC/cell import that makes records as the reader's batches arrive must
// give exactly the records of the import of the whole sheet: on generated
// dumps (title lines, operator spellings in any column order, a split day and
// time, blank lines, "n/a" cells, rows without a place, any batch size), and
// when later rows undo what the opening decided (the panel's own checks:
// ui/import/lacUpload.test.ts).
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { importLacStream, parseLacRows } from './lacImport';
import type { LacRecord } from './lacRecord';
import { computeLacFilesDateRange, lacTimesOf } from './lacFilter';
import { recordTime } from './lacTime';
import type { SheetBatchStream, SheetStreamItem } from '../records/largeFileReader';
import type { SheetRow } from '../records/readSpreadsheet';
import { batchesOf, itemStream } from '../records/testing/sheetStreams';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const rng = seededRandom;

interface World {
  /** The sheet's rows from its first, blank lines as [] (as the whole reading gives them, padded). */
  rows: SheetRow[];
  seed: number;
}

/** A dump of one busy area: `n` data rows below `titles` title lines, columns in a random order. */
function dump(seed: number, n: number): World {
  const r = rng(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const split = r() < 0.3;
  const columns: [string, (i: number) => SheetRow[number]][] = [
    ['MSISDN', () => `88017${String(Math.floor(r() * 300)).padStart(8, '0')}`],
    [pick(['Other Party Number', 'B Party', 'CALLED']), () => (r() < 0.1 ? 'n/a' : `88018${String(Math.floor(r() * 500)).padStart(8, '0')}`)],
    [pick(['Usage Type', 'CALL TYPE']), () => pick(['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS', ''])],
    [pick(['Duration', 'Call Duration']), () => (r() < 0.5 ? Math.floor(r() * 600) : r() < 0.5 ? `${Math.floor(r() * 60)} s` : '')],
    [pick(['LAC', 'Location Area Code']), () => (r() < 0.05 ? '' : r() < 0.5 ? 1201 : pick(['1201', '1202', ' 1203']))],
    [pick(['Cell ID', 'CI']), () => (r() < 0.05 ? '' : pick(['10001', '10002', 10003]))],
    ['IMEI', () => `35${String(Math.floor(r() * 1e6)).padStart(13, '0')}`],
    ['Colour', () => (r() < 0.7 ? '' : pick(['red', 'N/A']))],
  ];
  const base = Date.UTC(2026, 2, 7, 20, 0, 0);
  const when = () => base + Math.floor(r() * 7200) * 1000;
  if (split) {
    columns.push(['Date', () => new Date(Date.UTC(2026, 2, 7 + Math.floor(r() * 2)))]);
    columns.push(['Time', () => `${String(20 + Math.floor(r() * 3)).padStart(2, '0')}:${String(Math.floor(r() * 60)).padStart(2, '0')}:05`]);
  } else {
    columns.push([pick(['Date Time', 'EVENT DATE', 'Timestamp']), () => (r() < 0.5 ? new Date(when()) : r() < 0.9 ? new Date(when()).toISOString().slice(0, 19).replace('T', ' ') : 'unknown')]);
  }
  for (let i = columns.length - 1; i > 0; i--) {
    const j = Math.floor(r() * (i + 1));
    [columns[i], columns[j]] = [columns[j], columns[i]];
  }
  const rows: SheetRow[] = [];
  const titles = Math.floor(r() * 3);
  for (let t = 0; t < titles; t++) rows.push(t === 0 ? ['Tower dump', '', 'LAC 1201'] : []);
  rows.push(columns.map(([h]) => h));
  for (let i = 0; i < n; i++) {
    if (r() < 0.03) rows.push([]);
    rows.push(columns.map(([, cell]) => cell(i)));
  }
  return { rows, seed };
}

/** The rows as wide as the sheet, blank lines as empty cells: what the whole reading of the first sheet gives. */
function wholeRows(rows: readonly SheetRow[]): SheetRow[] {
  const width = Math.max(...rows.map((row) => row.length));
  return rows.map((row) => [...row, ...new Array<string>(width - row.length).fill('')]);
}

/** The non-blank rows with their sheet row numbers, as the reader sends them. */
function sent(rows: readonly SheetRow[]): { rows: SheetRow[]; rowNumbers: number[] } {
  const out: SheetRow[] = [];
  const numbers: number[] = [];
  rows.forEach((row, i) => {
    if (row.some((c) => c !== '')) {
      out.push(row);
      numbers.push(i + 1);
    }
  });
  return { rows: out, rowNumbers: numbers };
}

function itemsOf(rows: readonly SheetRow[], batchRows: number): SheetStreamItem[] {
  const s = sent(rows);
  return batchesOf(s.rows, s.rowNumbers, batchRows).items;
}

async function streamedImport(stream: SheetBatchStream, rows: readonly SheetRow[], extra: { checkRows?: (rows: readonly SheetRow[]) => void } = {}) {
  let again = 0;
  let shares = 0;
  const out = await importLacStream(new File([], 'dump.xlsx'), stream, {
    readAgain: async () => {
      again++;
      return wholeRows(rows);
    },
    onShare: () => shares++,
    ...extra,
  });
  return { ...out, again, streamed: shares > 0 && again === 0 };
}

describe('the streamed LAC import', () => {
  it.each(Array.from({ length: 24 }, (_, k) => [k + 1]))('gives the records of the whole-sheet import on generated dump %i', async (seed) => {
    const world = dump(seed, 300 + Math.floor(rng(seed * 7)() * 1200));
    const batchRows = 17 + Math.floor(rng(seed * 13)() * 700);
    const got = await streamedImport(itemStream(itemsOf(world.rows, batchRows)), world.rows);
    const want = await parseLacRows(wholeRows(world.rows), { name: 'dump.xlsx' });
    expect(got.streamed, `seed ${seed}`).toBe(true);
    expect(got.headers).toEqual(want.headers);
    expect(got.records).toEqual(want.records);
    // The time column kept with the records is the one the store would read from them.
    const times = lacTimesOf(got.records);
    got.records.forEach((rec, i) => expect(times[i]).toEqual(rec.DATE_TIME ? recordTime(rec.DATE_TIME) : NaN));
    expect(computeLacFilesDateRange([{ id: 'f', name: 'dump.xlsx', sourceName: 'LAC 1', records: got.records, headers: got.headers }]))
      .toEqual(computeLacFilesDateRange([{ id: 'g', name: 'dump.xlsx', sourceName: 'LAC 1', records: want.records.map((r) => ({ ...r })), headers: want.headers }]));
  });

  it('names records with fresh ids and the file id when the panel gives one', async () => {
    const world = dump(99, 600);
    const out = await importLacStream(new File([], 'dump.xlsx'), itemStream(itemsOf(world.rows, 100)), {
      fileId: 'file-1', readAgain: async () => wholeRows(world.rows),
    });
    expect(out.records.length).toBeGreaterThan(0);
    expect(new Set(out.records.map((r) => r.id)).size).toBe(out.records.length);
    expect(out.records.every((r) => r.sourceFileId === 'file-1' && /^[0-9a-f-]{36}$/.test(r.id))).toBe(true);
  });

  it.each([
    ['a later row reaching past the columns of the opening', (rows: SheetRow[]) => [...rows, [...rows[rows.length - 1], '', '', 'late column']]],
    ['a short sheet, decided on its end', (rows: SheetRow[]) => rows.slice(0, 120)],
  ])('is still the whole-sheet import for %s', async (_, change) => {
    const rows = change(dump(5, 700).rows);
    const got = await streamedImport(itemStream(itemsOf(rows, 64)), rows);
    const want = await parseLacRows(wholeRows(rows), { name: 'dump.xlsx' });
    expect(got.records).toEqual(want.records);
    expect(got.headers).toEqual(want.headers);
  });

  it('decides again on the general reader\'s rows when the reading is withdrawn after records were made; reads the sheet again when rows come out of order', async () => {
    const rows = dump(8, 900).rows;
    const items = itemsOf(rows, 128);
    const end = items.pop()!;
    const withdrawn = [...items.slice(0, 5), { withdraw: true } as SheetStreamItem, ...items, end];
    const want = await parseLacRows(wholeRows(rows), { name: 'dump.xlsx' });
    const a = await streamedImport(itemStream(withdrawn), rows);
    expect(a.again).toBe(0);
    expect(a.streamed).toBe(true);
    expect(a.records).toEqual(want.records);
    const disordered = [...items.slice(3), ...items.slice(0, 3), end];
    const b = await streamedImport(itemStream(disordered), rows);
    expect(b.again).toBe(1);
    expect(b.records).toEqual(want.records);
  });

  it('fails with the reader\'s text when the reading fails midway, and stops the reading', async () => {
    const rows = dump(3, 900).rows;
    const stream = itemStream(itemsOf(rows, 100), 6);
    await expect(streamedImport(stream, rows)).rejects.toThrow('The workbook is damaged');
    expect(stream.stopped()).toBe(true);
  });

  it('refuses on the opening, before a record is made, when the check says so', async () => {
    const rows = dump(4, 900).rows;
    const seen: number[] = [];
    await expect(streamedImport(itemStream(itemsOf(rows, 100)), rows, {
      checkRows: (opening) => {
        seen.push(opening.length);
        throw new Error('This looks like a CDR workbook; drop it on the CDR panel.');
      },
    })).rejects.toThrow('CDR panel');
    expect(seen).toHaveLength(1);
    expect(seen[0]).toBeLessThan(rows.length);
  });
});
