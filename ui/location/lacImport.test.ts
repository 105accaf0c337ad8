// The LAC/cell import over workbooks built here.
import { describe, expect, it, vi } from 'vitest';
import { parseLACExcelFile, resolveLacHeader } from './lacImport';
import { workbookFile } from '../records/testing/workbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

describe('LAC header resolver', () => {
  it.each([
    ['LAC Start', 'DATE_TIME'], ['Date Time', 'DATE_TIME'], ['Other Party Number', 'OTHER_PARTY_NUMBER'],
    ['B-Party', 'OTHER_PARTY_NUMBER'], ['Usage Type', 'USAGE_TYPE'], ['Duration', 'CALL_DURATION'],
    ['LAC', 'LAC'], ['Location Area Code', 'LAC'], ['eNodeB', 'LAC'], ['Cell ID', 'CELL_ID'], ['CI', 'CELL_ID'],
    ['IMEI Number', 'IMEI'], ['Subscriber Address', 'ADDRESS'], ['Data KB', 'DATA_KB'], ['Colour', null], ['', null],
    ['constructor', null],
  ])('LAC %j -> %s', (header, field) => expect(resolveLacHeader(header)).toBe(field));

});

describe('parseLACExcelFile', () => {
  it('reads operator headers, keeps row positions over blank lines and drops rows without a place', async () => {
    const file = workbookFile([
      ['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'Colour'],
      ['2026-03-07 21:05:00', '8801711223344', '8801713667788', 'MOC', '1,200', '1200', '14845', 'red'],
      [],
      ['2026-03-07 21:10:00', '8801711223344', '', 'MTC', 'n/a', '', '', ''],
      ['2026-03-07 21:15:00', '8801713667788', '8801711223344', 'MTC', 40, '', '14845', ''],
    ], 'lac.xlsx');
    const { records, headers } = await parseLACExcelFile(file);
    expect(headers).toEqual(['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'Colour']);
    expect(records.map((r) => r.rowIndex)).toEqual([2, 5]);
    expect(records[0]).toMatchObject({ MSISDN: '8801711223344', OTHER_PARTY_NUMBER: '8801713667788', CALL_DURATION: 1200, LAC: '1200', CELL_ID: '14845', Colour: 'red' });
    expect(records[0].DATE_TIME).toBe(new Date(2026, 2, 7, 21, 5).toISOString());
    expect('LAC' in records[1]).toBe(false);
  });

  it('rejects a file that is not a workbook, logging it', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bad = new File([new Uint8Array([0x50, 0x4b, 3, 4, 1, 2, 3])], 'bad.xlsx');
    await expect(parseLACExcelFile(bad)).rejects.toBeTruthy();
    expect(err.mock.calls[0][0]).toBe('Error in parseLACExcelFile:');
    err.mockRestore();
  });

  it('gives the fallback headers for an empty sheet', async () => {
    const { records, headers } = await parseLACExcelFile(workbookFile([]));
    expect(records).toEqual([]);
    expect(headers).toEqual(['DATE_TIME', 'MSISDN', 'LAC', 'CELL_ID']);
  });
});
