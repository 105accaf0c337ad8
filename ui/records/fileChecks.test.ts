import { describe, expect, it } from 'vitest';
import { formatFileSize, getFileExtension, validateFile, validateFileMagicBytes, SPREADSHEET_AND_CSV_EXTENSIONS } from './fileChecks';
import { sheetBytes } from './testing/workbooks';

const MB = 1_048_576;

describe('validateFile', () => {
  it.each([
    ['calls.xlsx', 60 * MB, 100, undefined],
    ['calls.XLS', 1000, 100, undefined],
    ['macros.xlsm', 1000, 100, undefined],
    ['macros.XLSM', 1000, 100, undefined],
    ['calls.xlsx', 100 * MB, 100, undefined],
    ['calls.xlsx', 100 * MB + 1, 100, 'File size exceeds 100MB limit. Please use a smaller file.'],
    ['calls.xlsx', 101 * MB, 100, 'File size exceeds 100MB limit. Please use a smaller file.'],
    ['calls.xlsx', 6 * MB, 5, 'File size exceeds 5MB limit. Please use a smaller file.'],
    ['calls.csv', 10, 100, 'Invalid file type. Please upload .xlsx or .xls files.'],
    ['calls.xlsx.txt', 10, 100, 'Invalid file type. Please upload .xlsx or .xls files.'],
    ['calls', 10, 100, 'Invalid file type. Please upload .xlsx or .xls files.'],
    // a name without a dot is its own extension; the content check still guards it
    ['xlsx', 10, 100, undefined],
  ])('%s of %i bytes, limit %i MB', (name, size, limit, error) => {
    expect(validateFile({ name, size }, limit)).toEqual(error ? { valid: false, error } : { valid: true });
  });

  it('admits .csv only where the panel allows it', () => {
    expect(validateFile({ name: 'sms.csv', size: 10 }, 100, SPREADSHEET_AND_CSV_EXTENSIONS).valid).toBe(true);
  });

  it('takes the text after the last dot, lower-cased', () => {
    expect(getFileExtension('Case.File.XLSX')).toBe('.xlsx');
    expect(getFileExtension('README')).toBe('.readme');
  });
});

describe('validateFileMagicBytes', () => {
  const xlsx = new Blob([sheetBytes([['a']], 'xlsx')]);
  const xls = new Blob([sheetBytes([['a']], 'xls')]);
  const ZIP = 'File content does not match .xlsx format (expected ZIP).';
  const OLE = 'File content does not match .xls format (expected OLE).';

  it.each([
    ['a real .xlsx', xlsx, '.xlsx', undefined],
    ['a real .xls', xls, '.xls', undefined],
    ['a legacy workbook named .xlsx', xls, '.xlsx', ZIP],
    ['a ZIP named .xls', xlsx, '.xls', OLE],
    ['a macro-enabled workbook (.xlsm)', xlsx, '.xlsm', undefined],
    ['a legacy workbook named .xlsm', xls, '.xlsm', 'File content does not match .xlsm format (expected ZIP).'],
    ['a one-byte .xlsx', new Blob([new Uint8Array([0x50])]), '.xlsx', ZIP],
    ['a three-byte .xls', new Blob([new Uint8Array([0xd0, 0xcf, 0x11])]), '.xls', OLE],
    ['an empty .xlsx', new Blob([]), '.xlsx', ZIP],
    ['text named .csv', new Blob(['a,b\n1,2\n']), '.csv', undefined],
  ])('%s', async (_label, blob, ext, error) => {
    expect(await validateFileMagicBytes(blob, ext)).toEqual(error ? { valid: false, error } : { valid: true });
  });

  it('reports a file that cannot be read', async () => {
    const broken = { slice: () => ({ arrayBuffer: () => Promise.reject(new Error('gone')) }) } as unknown as Blob;
    expect(await validateFileMagicBytes(broken, '.xlsx')).toEqual({ valid: false, error: 'Could not read file for validation.' });
  });
});

describe('formatFileSize', () => {
  it.each([
    [0, '0 Bytes'],
    [500, '500 Bytes'],
    [1536, '1.5 KB'],
    [5_242_880, '5 MB'],
    [1_288_490_189, '1.2 GB'],
  ])('%i', (bytes, text) => expect(formatFileSize(bytes)).toBe(text));
});
