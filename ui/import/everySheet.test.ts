// Later sheets under the first sheet's header row are read after it, as its
// continuation, and the panel says so; any other sheet holding data is named
// as not read. Through the panels, on workbooks of several sheets.
import { utils } from '@e965/xlsx';
import { describe, expect, it, vi } from 'vitest';
import { workbookBytes, type BookType } from '../records/testing/workbooks';
import { continueFirstSheet, listSheetNames } from '../records/laterSheets';
import { importCdrUpload } from './CdrUploadPanel';
import { BKASH_UPLOAD, importSourceUpload } from './otherSourceUploads';
import { importSheetUpload, IPDR_SOURCE, LAC_SOURCE, SMS_SOURCE } from './SheetUploadPanel';

vi.spyOn(console, 'warn').mockImplementation(() => {});

type Sheet = [name: string, rows: unknown[][]];

function fileOf(name: string, sheets: Sheet[], type: BookType = 'xlsx'): File {
  const book = utils.book_new();
  for (const [sheetName, rows] of sheets) utils.book_append_sheet(book, utils.aoa_to_sheet(rows), sheetName);
  return new File([workbookBytes(book, type)], name);
}

const TOWERS: Sheet = ['Towers', [['LAC', 'CI', 'Latitude', 'Longitude'], ['1200', '14845', 23.8, 90.4]]];
const EMPTY: Sheet = ['Notes', []];

interface Case {
  panel: string;
  header: unknown[];
  row: (month: number, i: number) => unknown[];
  run: (file: File, add: (f: { records: Record<string, unknown>[] }) => void) => Promise<{ message: string }>;
  /** The record field that tells the rows apart, and its column. */
  key: string;
  at: number;
}

const CASES: Case[] = [
  {
    panel: 'CDR', key: 'BPARTY', at: 2,
    header: ['Start Time', 'A Party', 'B Party', 'Call Type', 'Duration', 'LAC', 'Cell ID'],
    row: (m, i) => [`2025-0${m}-0${i + 1} 10:00:00`, '01711000001', `0181100${m}00${i}`, 'MOC', '30', '1200', `1484${i}`],
    run: (file, add) => importCdrUpload(file, 'Case File 1', () => {}, add as never),
  },
  {
    panel: 'SMS', key: 'OtherPartyOrServiceInRecord', at: 2,
    header: ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content'],
    row: (m, i) => [`2025-0${m}-0${i + 1} 10:00:00`, '01711000001', `0181100${m}00${i}`, 'SMSMO', 'hello'],
    run: (file, add) => importSheetUpload(file, 'SMS Data 1', SMS_SOURCE as never, () => {}, add as never),
  },
  {
    panel: 'LAC/cell', key: 'MSISDN', at: 1,
    header: ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'LAC', 'Cell ID'],
    row: (m, i) => [`2025-0${m}-0${i + 1} 10:00:00`, `0181100${m}00${i}`, '01711000001', 'MOC', '1200', '14845'],
    run: (file, add) => importSheetUpload(file, 'LAC Source 1', LAC_SOURCE as never, () => {}, add as never),
  },
  {
    panel: 'IPDR', key: 'msisdn', at: 1,
    header: ['Start Time', 'MSISDN', 'MS IP', 'Server IP', 'Server Port', 'URL'],
    row: (m, i) => [`2025-0${m}-0${i + 1} 10:00:00`, `0181100${m}00${i}`, '10.0.0.1', '1.1.1.1', 443, 'example.org'],
    run: (file, add) => importSheetUpload(file, 'IPDR Source 1', IPDR_SOURCE as never, () => {}, add as never),
  },
  {
    panel: 'bKash', key: 'trxId', at: 0,
    header: ['Trx Id', 'Transaction Date', 'Trx Type', 'Sender', 'Receiver', 'Transacted Amount'],
    row: (m, i) => [`T${m}${i}`, `2025-0${m}-0${i + 1} 10:00:00`, 'Cash In', '01711000001', '01811000002', 100 + i],
    run: (file, add) => importSourceUpload(file, 'bKash Statement 1', BKASH_UPLOAD, () => {}, add as never),
  },
];

const months = (c: Case, title: unknown[][] = []): Sheet[] =>
  ['Jan', 'Feb', 'Mar'].map((name, k) => [name, [...title, c.header, ...[0, 1].map((i) => c.row(k + 1, i))]]);

describe('every sheet of a workbook', () => {
  it.each(CASES.map((c) => [c.panel, c] as const))('%s: continuation sheets are read after the first; others are named', async (_panel, c) => {
    let added: { records: Record<string, unknown>[] } | undefined;
    const outcome = await c.run(fileOf('calls.xlsx', [...months(c), TOWERS, EMPTY]), (f) => { added = f; });
    expect(added?.records.map((r) => r[c.key])).toEqual([1, 2, 3].flatMap((m) => [0, 1].map((i) => c.row(m, i)[c.at])));
    expect(outcome.message.split('\n')).toEqual([
      '6 records added.',
      'calls.xlsx: 3 sheets read: Jan, Feb, Mar',
      'calls.xlsx: the sheet "Towers" was not read: its columns are not this panel\'s',
    ]);
  });

  it('reads title lines above a repeated header and the sheets of a legacy workbook', async () => {
    const c = CASES[1];
    let added: { records: Record<string, unknown>[] } | undefined;
    const outcome = await c.run(fileOf('sms.xls', months(c, [['SMS log of 01711000001']]), 'xls'), (f) => { added = f; });
    expect(added?.records).toHaveLength(6);
    expect(outcome.message).toBe('6 records added.\nsms.xls: 3 sheets read: Jan, Feb, Mar');
  });

  it('says nothing of a workbook of one sheet, and lists names without reading sheets', () => {
    expect(listSheetNames(new TextEncoder().encode('a,b\n1,2\n'))).toEqual([]);
    const one = fileOf('one.xlsx', [['Only & "one"', [['a', 'b'], [1, 2]]]]);
    return one.arrayBuffer().then((b) => {
      expect(listSheetNames(new Uint8Array(b))).toEqual(['Only & "one"']);
      expect(continueFirstSheet('one.xlsx', [['a', 'b']], { names: ['Only'], later: [] })).toEqual({ rows: [], rowNumbers: [], notes: [] });
    });
  });
});

