// Every Excel export of records writes their time fields as date cells,
// whatever file type the records were read from: the batch export of each
// source and the CDR grid's export of records read from a CSV file.
import { read } from '@e965/xlsx';
import { describe, expect, it, vi } from 'vitest';
import { buildExcel } from '../base/exportUtils';
import { exportCellValue, gridColumns } from '../cdr/cdrGridModel';
import { importCdrUpload } from '../import/CdrUploadPanel';
import { excelRecordRow, recordRow, unionKeys, type ExportSourceId } from './batchExport';

vi.spyOn(console, 'warn').mockImplementation(() => {});

/** The first data row's cell of a column of the written workbook. */
async function writtenCell(rows: unknown[][], headers: string[], column: string) {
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

  it('the CDR grid of records read from a CSV file', async () => {
    let added: Parameters<Parameters<typeof importCdrUpload>[3]>[0] | undefined;
    const csv = 'Start Time,A Party,B Party,Call Type,Duration\n2025-01-05 08:15:30,01711000001,01811000002,MOC,30\n';
    await importCdrUpload(new File([csv], 'calls.csv'), 'Case File 1', () => {}, (f) => { added = f; });
    const columns = gridColumns([added!], false);
    const headers = columns.map((c) => c.title);
    const cell = await writtenCell([columns.map((c) => exportCellValue(added!.records[0], c))], headers, 'START DTTIME');
    expect(cell.t).toBe('n');
    expect(cell.v as number).toBeCloseTo(local(2025, 1, 5, 8, 15, 30), 8);
  });
});
