// The CDR grid's Excel export writes the record time as a date cell, whatever
// file type the records were read from (a CSV file holds only texts).
import { read } from '@e965/xlsx';
import { describe, expect, it } from 'vitest';
import { buildExcel } from '../base/exportUtils';
import { parseExcelFromBuffer } from '../records/readSpreadsheet';
import { exportCellValue, gridColumns } from './cdrGridModel';
import { importCdrFile } from './cdrImport';

describe('the CDR grid export', () => {
  it.each([
    ['a CSV file', new TextEncoder().encode('Start Time,A Party,B Party,Call Type,Duration\n2025-01-05 08:15:30,01711000001,01811000002,MOC,30\n')],
    ['a semicolon-separated file', new TextEncoder().encode('START_DTTIME;APARTY;BPARTY;USAGE_TYPE\n2025-01-05 08:15:30;01711000001;01811000002;MOC\n')],
  ])('of records read from %s writes START DTTIME as a date cell', async (_name, bytes) => {
    const file = await importCdrFile({ name: 'calls.csv' }, parseExcelFromBuffer(bytes), 'Case File 1');
    expect(file.records).toHaveLength(1);
    const columns = gridColumns([file], false);
    const written = read(new Uint8Array(await buildExcel([columns.map((c) => exportCellValue(file.records[0], c))], columns.map((c) => c.title))), { cellNF: true });
    const sheet = written.Sheets[written.SheetNames[0]];
    const at = columns.findIndex((c) => c.name === 'START_DTTIME');
    const cell = sheet[`${String.fromCharCode(65 + at)}2`] as { t: string; v: number; z?: string };
    expect(cell.t).toBe('n');
    expect(cell.v).toBeCloseTo((Date.UTC(2025, 0, 5, 8, 15, 30) - Date.UTC(1899, 11, 30)) / 86_400_000, 8);
    expect(cell.z).toMatch(/yy/);
  });
});
