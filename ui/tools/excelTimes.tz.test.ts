// Every Excel export of records writes their time fields as date cells,
// whatever file type the records were read from: the batch export of each
// source (the CDR grid's own export: cdr/gridExcelTimes.tz.test.ts).
import { read } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { buildExcel } from '../base/exportUtils';
import { excelRecordRow, recordRow, unionKeys, type ExportSourceId } from './batchExport';

/** The first data row's cell of a column of the written workbook. */
async function writtenCell(rows: ReadonlyArray<readonly unknown[]>, headers: string[], column: string) {
  const book = read(new Uint8Array(await buildExcel(rows, headers)), { cellNF: true });
  const sheet = book.Sheets[book.SheetNames[0]];
  const at = headers.indexOf(column);
  return sheet[`${String.fromCharCode(65 + at)}2`] as { t: string; v: unknown; z?: string };
}

const local = (y: number, mo: number, d: number, h: number, mi: number, s: number) => (Date.UTC(y, mo - 1, d, h, mi, s) - Date.UTC(1899, 11, 30)) / 86_400_000;

describe('time fields in Excel exports', () => {
  it.each([
    ['cdr', { START_DTTIME: '2025-01-05 08:15:30', APARTY: '01711000001', USAGE_TYPE: 'MOC' }, 'START_DTTIME'],
    ['sms', { Timestamp: new Date(2025, 0, 5, 8, 15, 30).toISOString(), Content: 'hi' }, 'Timestamp'],
    ['ipdr', { startTime: new Date(2025, 0, 5, 8, 15, 30).toISOString(), msisdn: '8801711000001' }, 'startTime'],
    ['lac', { DATE_TIME: '05-Jan-2025 08:15:30', LAC: '1200', CELL_ID: '14845' }, 'DATE_TIME'],
  ] as const)('the batch export of %s records', async (source, record, field) => {
    const keys = unionKeys([record]);
    const cell = await writtenCell([excelRecordRow(source as ExportSourceId)(record, keys)], keys, field);
    expect(cell.t).toBe('n');
    expect(cell.v as number).toBeCloseTo(local(2025, 1, 5, 8, 15, 30), 8);
    expect(cell.z).toMatch(/yy/);
    // The other formats keep the text as the record holds it.
    expect(recordRow(record, keys)[keys.indexOf(field)]).toBe(record[field as keyof typeof record]);
  });
});
