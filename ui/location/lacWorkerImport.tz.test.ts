// The LAC/cell panel's reading of a dropped workbook, where the reader's
// worker maps every batch after the opening to columns and the page makes
// the records from them, must give the records of the plain reading of the
// whole sheet (one object per row from its cells) and the file's columns
// those records give: on generated workbooks with awkward numbers, Bengali
// texts, blank and "n/a" cells, a split day and time, one field from two
// columns, several sheets and columns the LAC fields do not know. A file
// refused or broken midway adds nothing.
import { describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { importLacStream, lacReaderOptions, resolveLacHeader } from './lacImport';
import { lacFileColumnsOf } from './lacColumns';
import { recordTime } from './lacTime';
import type { LacRecord } from './lacRecord';
import { referenceLacRecords } from './testing/lacRowReference';
import { importLacUpload } from '../import/lacUpload';
import { readRowsInWorker, type SheetBatchStream } from '../records/largeFileReader';
import { readSheetRowsKeepingBlanks, streamExcelFileWithProgress, type SheetRow } from '../records/readSpreadsheet';
import { withLaterSheets } from '../records/laterSheets';
import { makeWorkbook, workbookBytes } from '../records/testing/workbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

type Cell = SheetRow[number];

/** A workbook of one dump (over `sheets` sheets, each under the header row) and its rows. */
function dumpWorkbook(seed: number, n: number, sheets = 1) {
  const r = seededRandom(seed);
  const pick = <T,>(xs: readonly T[]) => xs[Math.floor(r() * xs.length)];
  const blankish = () => pick(['', 'n/a', 'N/A', ' n/a ']);
  const split = seed % 2 === 0;
  const twoColumns = seed % 3 !== 0;
  const columns: [string, () => Cell][] = [
    ['MSISDN', () => (r() < 0.3 ? 8801700000000 + Math.floor(r() * 300) : `88017${String(Math.floor(r() * 300)).padStart(8, '0')}`)],
    ['Other Party Number', () => (r() < 0.15 ? blankish() : r() < 0.1 ? 'অজানা নম্বর' : `০১৮${Math.floor(r() * 500)}`)],
    ['Call Duration', () => pick<Cell>([0.1 + 0.2, 1e21, -0, 2 ** 53 + 2, 12.5, '1,234 s', '7e2 sec', '', 'n/a', 1.5e-7, '٣٠'])],
    // One field from two columns: the exact title and another spelling of it.
    ['LAC', () => (r() < 0.2 ? blankish() : pick<Cell>([1201, '1202', ' 1203 ', 1.5e3]))],
    ...(twoColumns ? [['Location Area Code', () => (r() < 0.5 ? '' : pick<Cell>(['9001', 9002]))] as [string, () => Cell]] : []),
    ['Cell ID', () => (r() < 0.1 ? blankish() : pick<Cell>(['10001', 10002, '১০০০৩']))],
    ['IMEI', () => (r() < 0.05 ? '' : `35${String(Math.floor(r() * 1e6)).padStart(13, '0')}`)],
    ['Address', () => pick(['ঢাকা, মিরপুর ১০', 'চট্টগ্রাম', '', 'Road 7 "A"'])],
    ['মন্তব্য', () => (r() < 0.7 ? '' : pick(['সন্দেহজনক', 'N/A', 'x']))],
    ['id', () => (r() < 0.5 ? '' : `row-${Math.floor(r() * 9)}`)],
  ];
  const base = Date.UTC(2026, 2, 7, 18, 0, 0);
  if (split) {
    columns.push(['Date', () => (r() < 0.03 ? '' : new Date(Date.UTC(2026, 2, 7 + Math.floor(r() * 2))))]);
    columns.push(['Time', () => `${String(18 + Math.floor(r() * 5)).padStart(2, '0')}:${String(Math.floor(r() * 60)).padStart(2, '0')}:05`]);
  } else {
    const when = () => new Date(base + Math.floor(r() * 7200) * 1000);
    columns.push(['Date Time', () => (r() < 0.5 ? when() : r() < 0.9 ? when().toISOString().slice(0, 19).replace('T', ' ') : pick(['unknown', '']))]);
  }
  for (let i = columns.length - 1; i > 0; i--) {
    const j = Math.floor(r() * (i + 1));
    [columns[i], columns[j]] = [columns[j], columns[i]];
  }
  const header = columns.map(([h]) => h);
  const pages: Cell[][][] = Array.from({ length: sheets }, () => [header]);
  if (r() < 0.5) pages[0].unshift(['Tower dump of LAC 1201']);
  for (let i = 0; i < n; i++) {
    // The first sheet holds most rows, so its reading goes past the opening's batch.
    const share = i / n;
    const page = pages[share < 0.7 || sheets === 1 ? 0 : Math.min(sheets - 1, 1 + Math.floor(((share - 0.7) / 0.3) * (sheets - 1)))];
    if (r() < 0.02) page.push([]);
    page.push(columns.map(([, cell]) => cell()));
  }
  return { bytes: workbookBytes(makeWorkbook(...pages)), header };
}

/** The panel's streamed reading of a dropped file, counting the batches that came mapped by the worker. */
async function panelReading(file: File) {
  const stream = await streamExcelFileWithProgress(file, undefined, lacReaderOptions());
  let mapped = 0;
  let cells = 0;
  const counted: SheetBatchStream = {
    ...stream,
    next: async () => {
      const item = await stream.next();
      if ('mapped' in item) mapped++;
      if ('batch' in item) cells++;
      return item;
    },
  };
  const out = await importLacStream(file, counted, { readAgain: () => readSheetRowsKeepingBlanks(file) });
  return { ...out, mapped, cells };
}

/** The plain reading of the whole file: every row of the first sheet, the sheets continuing it after it. */
async function plainReading(file: File) {
  const first = await readRowsInWorker(await file.arrayBuffer());
  const { rows } = await withLaterSheets(file, first);
  return referenceLacRecords(rows, file.name);
}

const TEXT_FIELDS = ['MSISDN', 'LAC', 'CELL_ID', 'OTHER_PARTY_NUMBER', 'IMEI'] as const;

/** The file's columns kept with the records are what the records themselves give. */
function expectColumnsOfRecords(records: readonly LacRecord[]) {
  const c = lacFileColumnsOf(records);
  expect(c, 'the file keeps its columns').toBeDefined();
  const text = (id: number) => (id < 0 ? undefined : c!.table.texts[id]);
  expect(c!.count).toBe(records.length);
  records.forEach((rec, i) => {
    for (const f of TEXT_FIELDS) if (text(c![f][i]) !== rec[f]) expect({ row: i, field: f, column: text(c![f][i]) }).toEqual({ row: i, field: f, column: rec[f] });
    const tower = rec.LAC && rec.CELL_ID ? `${rec.LAC}-${rec.CELL_ID}` : undefined;
    if (text(c!.tower[i]) !== tower) expect({ row: i, tower: text(c!.tower[i]) }).toEqual({ row: i, tower });
    const t = rec.DATE_TIME ? recordTime(rec.DATE_TIME) : NaN;
    if (!Object.is(c!.times[i], t)) expect({ row: i, time: c!.times[i] }).toEqual({ row: i, time: t });
  });
}

describe('the LAC panel reading with rows mapped on the worker', () => {
  it.each([
    [1, 9000, 1],
    [2, 6000, 1],
    [3, 9000, 3],
    [4, 7000, 2],
    [5, 8500, 1],
    [6, 6500, 1],
    [9, 7000, 1],
  ])('gives the plain reading\'s records and their columns on generated workbook %i (%i rows, %i sheets)', async (seed, n, sheets) => {
    const { bytes, header } = dumpWorkbook(seed, n, sheets);
    expect(resolveLacHeader('Location Area Code')).toBe('LAC');
    const file = new File([bytes], `dump-${seed}.xlsx`);
    const got = await panelReading(file);
    const want = await plainReading(file);
    expect(got.how).toBe('streamed');
    expect(got.mapped, 'batches mapped on the worker').toBeGreaterThan(0);
    expect(got.headers).toEqual(header);
    expect(got.records.length).toBe(want.length);
    // Every sheet's rows are there, not the first sheet's alone.
    expect(got.records.length).toBeGreaterThan(0.8 * n);
    expect(got.records).toStrictEqual(want);
    expectColumnsOfRecords(got.records);
  });

  it('adds nothing for a file refused on its opening or broken midway', async () => {
    const added: unknown[] = [];
    const drop = (bytes: ArrayBuffer | Uint8Array, name: string) =>
      importLacUpload(new File([bytes as BlobPart], name), 'LAC 1', () => {}, (f) => added.push(f));
    const cdr = workbookBytes(makeWorkbook([
      ['Call Type', 'A Party', 'B Party', 'Start Time', 'Duration', 'IMEI', 'IMSI', 'Cell ID', 'LAC'],
      ...Array.from({ length: 400 }, (_, i) => ['MOC', '8801711000111', `88018${i}`, '2026-03-07 10:00:00', 30, '35', '47', '1', '2']),
    ]));
    await expect(drop(cdr, 'cdr.xlsx')).rejects.toThrow(/CDR/);
    const whole = new Uint8Array(dumpWorkbook(7, 9000).bytes);
    // Bytes damaged after the opening: the sheet's later part does not unpack.
    const broken = whole.slice();
    for (let i = Math.floor(broken.length * 0.6); i < Math.floor(broken.length * 0.6) + 64; i++) broken[i] ^= 0x5a;
    await expect(drop(broken, 'broken.xlsx')).rejects.toThrow();
    expect(added).toEqual([]);
    await expect(drop(whole, 'whole.xlsx')).resolves.toMatchObject({ added: true });
    expect(added).toHaveLength(1);
  });
});
