// The LAC/cell panel on dropped dumps: a long dump is streamed and gives the
// records of the whole-sheet import; another source's sheet, a broken
// workbook and a sheet without a place are refused with nothing added.
import { describe, expect, it, vi } from 'vitest';
import { parseLacRows, type LacRecord } from '../location';
import { utils } from '@e965/xlsx';
import { workbookBytes, workbookFile } from '../records/testing/workbooks';
import { readSheetRowsKeepingBlanks } from '../records/readSpreadsheet';
import { withLaterSheets } from '../records/laterSheets';
import { LAC_SOURCE } from './SheetUploadPanel';
import type { UploadedDataFile } from '../records/uploadedDataFile';

vi.spyOn(console, 'warn').mockImplementation(() => {});

/** A dump of `n` events on four cells, a blank line now and then, some rows without a place. */
function dumpRows(n: number): unknown[][] {
  const rows: unknown[][] = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI', 'Address']];
  for (let i = 0; i < n; i++) {
    if (i % 97 === 50) rows.push([]);
    const place = i % 61 === 3 ? ['', ''] : ['1201', String(10001 + (i % 4))];
    rows.push([`2026-03-07 ${20 + (i % 2)}:${String(i % 60).padStart(2, '0')}:0${i % 10}`, `88017${String(i % 300).padStart(8, '0')}`,
      i % 5 === 0 ? 'n/a' : `88018${String(i % 500).padStart(8, '0')}`, ['MOC', 'MTC', 'SMSMO', 'GPRS'][i % 4], i % 7 === 0 ? '' : i % 600, ...place,
      `35${String(i % 300).padStart(13, '0')}`, i % 3 === 0 ? 'Road 5' : '']);
  }
  return rows;
}

/** The rows as the whole reading of the first sheet gives them: as wide as the sheet, blank lines as empty cells. */
const wholeRows = (rows: readonly unknown[][]) => {
  const width = Math.max(...rows.map((r) => r.length));
  return rows.map((r) => [...r.map((c) => (c === undefined ? '' : c)), ...new Array<string>(width - r.length).fill('')]) as never;
};

describe('the LAC panel on a dropped dump', () => {
  const drop = async (file: File) => {
    const added: UploadedDataFile<LacRecord>[] = [];
    const outcome = await LAC_SOURCE.importFile(file, 'LAC Source 1', () => {}, (f) => added.push(f));
    return { outcome, added };
  };

  it('adds a streamed dump with the records of the whole-sheet import', async () => {
    const rows = dumpRows(1500);
    const { outcome, added } = await drop(workbookFile(rows, 'dump.xlsx'));
    const want = await parseLacRows(wholeRows(rows), { name: 'dump.xlsx' });
    expect(outcome).toMatchObject({ status: 'success', message: `${want.records.length} records added.`, added: true });
    expect(added).toHaveLength(1);
    const strip = (rs: readonly LacRecord[]) => rs.map(({ id: _i, sourceFileId: _s, ...rest }) => rest);
    expect(strip(added[0].records)).toEqual(strip(want.records));
    expect(added[0].records.every((r) => r.sourceFileId === added[0].id)).toBe(true);
  });

  it.each([
    ['streamed', (rows: unknown[][]) => rows],
    ['imported at once when a late row of the first reaches past its columns', (rows: unknown[][]) => [...rows, [...rows[rows.length - 1], '', 'late']]],
  ])('reads a workbook of several sheets, %s: the sheets under the first\'s header after it, numbered on from its last, as the whole import', async (_, change) => {
    const rows = change(dumpRows(1500));
    const book = utils.book_new();
    utils.book_append_sheet(book, utils.aoa_to_sheet(rows), 'Jan');
    utils.book_append_sheet(book, utils.aoa_to_sheet([rows[0], ...dumpRows(240).slice(200)]), 'Feb');
    utils.book_append_sheet(book, utils.aoa_to_sheet([['LAC', 'CI', 'Latitude', 'Longitude'], ['1200', '14845', 23.8, 90.4]]), 'Towers');
    utils.book_append_sheet(book, utils.aoa_to_sheet([[], rows[0], ...dumpRows(330).slice(300)]), 'Mar');
    const file = new File([workbookBytes(book)], 'months.xlsx');
    const whole = await withLaterSheets(file, await readSheetRowsKeepingBlanks(file));
    const want = await parseLacRows(whole.rows, file);
    const { outcome, added } = await drop(file);
    expect(whole.notes).toEqual(['months.xlsx: 3 sheets read: Jan, Feb, Mar', 'months.xlsx: the sheet "Towers" was not read: its columns are not this panel\'s']);
    expect(outcome).toMatchObject({ status: 'success', message: [`${want.records.length} records added.`, ...whole.notes].join('\n'), added: true });
    const strip = (rs: readonly LacRecord[]) => rs.map(({ id: _i, sourceFileId: _s, ...rest }) => rest);
    expect(strip(added[0].records)).toEqual(strip(want.records));
    expect(added[0].headers).toEqual(want.headers);
  });

  it.each([
    ['a CDR of one subscriber', workbookFile([
      ['Start Time', 'A Party', 'B Party', 'Call Duration', 'Usage Type', 'LAC', 'Cell ID', 'IMEI', 'IMSI'],
      ...Array.from({ length: 400 }, (_, i) => [`2026-03-0${1 + (i % 9)} 10:${String(i % 60).padStart(2, '0')}:00`, '8801711223344', `88018${String(i).padStart(8, '0')}`, 30, 'MOC', '1201', String(10001 + (i % 7)), '356938035643809', '470010123456789']),
    ], 'cdr.xlsx'), /CDR panel/],
    ['a broken workbook', new File([new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8])], 'broken.xlsx'), /./],
  ])('refuses %s with its error and adds nothing', async (_, file, reason) => {
    const added: unknown[] = [];
    await expect(LAC_SOURCE.importFile(file, 'LAC Source 1', () => {}, (f) => added.push(f))).rejects.toThrow(reason);
    expect(added).toEqual([]);
  });

  it('says a sheet without a place is empty and adds nothing', async () => {
    const rows = [['Date Time', 'MSISDN', 'Usage Type', 'IMEI'], ...Array.from({ length: 300 }, (_, i) => ['2026-03-07 21:00:00', `8801711${String(i).padStart(6, '0')}`, 'MOC', '35'])];
    const { outcome, added } = await drop(workbookFile(rows, 'noplace.xlsx'));
    expect(outcome).toMatchObject({ status: 'warning', message: 'File appears empty or invalid format.', added: false });
    expect(added).toEqual([]);
  });
});
