// One file through the IPDR, LAC/cell and SMS panels' steps: checks, parse,
// fresh ids, and refusal of files that bring nothing.
import { describe, expect, it, vi } from 'vitest';
import { utils, write } from '@e965/xlsx';
import { EMPTY_FILE_TEXT, importSheetUpload, IPDR_SOURCE, LAC_SOURCE, SMS_SOURCE } from './SheetUploadPanel';
import type { ImportedRow } from '../records/uploadedDataFile';

vi.spyOn(console, 'warn').mockImplementation(() => {});
vi.spyOn(console, 'error').mockImplementation(() => {});

const xlsx = (rows: unknown[][], name: string) => {
  const wb = utils.book_new();
  utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), 'S');
  return new File([write(wb, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer], name);
};

// Each source through the same generic steps; the row type does not matter here.
type AnySource = Parameters<typeof importSheetUpload<ImportedRow>>[2];
const sources: Record<'IPDR' | 'LAC' | 'SMS', AnySource> = {
  IPDR: IPDR_SOURCE as unknown as AnySource,
  LAC: LAC_SOURCE as unknown as AnySource,
  SMS: SMS_SOURCE as unknown as AnySource,
};

describe('sheet upload steps', () => {
  it.each([
    ['IPDR', xlsx([['MSISDN', 'Start Time', 'Server IP', 'URL'], ['8801711', '2026-03-07 10:00:00', '1.1.1.1', 'a.com']], 'i.xlsx')],
    ['LAC', xlsx([['MSISDN', 'LAC', 'Cell ID', 'Usage Type'], ['8801711', '1200', '14845', 'MOC']], 'l.xlsx')],
    ['SMS', new File(['A Party,B Party,Direction,Message Content\n8801711,8801819,SMSMO,hi\n'], 's.csv')],
  ] as const)('%s: adds a file whose records carry fresh ids and the file id', async (kind, file) => {
    const add = vi.fn();
    const out = await importSheetUpload(file, 'Source 1', sources[kind], () => {}, add);
    expect(out).toEqual({ status: 'success', message: '1 records added.', recordCount: 1 });
    const added = add.mock.calls[0][0];
    expect(added).toMatchObject({ name: file.name, sourceName: 'Source 1' });
    expect(added.records[0].sourceFileId).toBe(added.id);
    expect(added.records[0].id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each([
    ['IPDR', xlsx([], 'i.xlsx')],
    ['LAC', xlsx([['Date Time', 'MSISDN', 'Other', 'Usage Type'], ['2026-03-07', '8801711', 'x', 'MOC']], 'l.xlsx')],
    ['SMS', xlsx([['A Party', 'B Party', 'Direction', 'Message Content'], ['8801711', '8801819', 'SMSMO', '']], 's.xlsx')],
  ] as const)('%s: a file without records is refused and nothing is added', async (kind, file) => {
    const add = vi.fn();
    const out = await importSheetUpload(file, 'Source 1', sources[kind], () => {}, add);
    expect(out).toEqual({ status: 'warning', message: EMPTY_FILE_TEXT, recordCount: 0 });
    expect(add).not.toHaveBeenCalled();
  });

  it.each([
    ['LAC', new File([new Uint8Array(51 * 1_048_576)], 'big.xlsx'), 'File size exceeds 50MB limit. Please use a smaller file.'],
    ['IPDR', new File(['x'], 'a.csv'), 'Invalid file type. Please upload .xlsx or .xls files.'],
    ['SMS', new File(['not a zip'], 's.xlsx'), 'File content does not match .xlsx format (expected ZIP).'],
    ['LAC', new File([new Uint8Array([0x50, 0x4b, 3, 4, 9, 9])], 'broken.xlsx'), /./],
  ] as const)('%s: a bad file fails with its reason and adds nothing', async (kind, file, reason) => {
    const add = vi.fn();
    await expect(importSheetUpload(file, 'S', sources[kind], () => {}, add)).rejects.toThrow(reason);
    expect(add).not.toHaveBeenCalled();
  });
});
