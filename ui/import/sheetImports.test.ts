// The IPDR, LAC/cell and SMS imports over workbooks built here.
import { describe, expect, it, vi } from 'vitest';
import { utils, write } from '@e965/xlsx';
import { parseIpdrRows, parseIpdrFile, resolveIpdrHeader } from './ipdrImport';
import { parseLACExcelFile, resolveLacHeader } from './lacImport';
import { parseSMSExcelFile, resolveSmsHeader } from './smsImport';
import { chooseHeaderRow, readLeadingNumber } from './sheetHeaders';

vi.spyOn(console, 'warn').mockImplementation(() => {});

function workbookFile(rows: unknown[][], name = 'sheet.xlsx'): File {
  const wb = utils.book_new();
  utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), 'Sheet1');
  const bytes = write(wb, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer;
  return new File([bytes], name);
}

describe('header resolvers', () => {
  it.each([
    ['Public IP', 'publicIP'], ['nat ip', 'publicIP'], ['Uplink Traffic (Byte)', 'uplinkTrafficByte'],
    ['Downlink Traffic(Byte)', 'downlinkTrafficByte'], ['Session Start', 'startTime'], ['IMEI', 'imeisv'],
    ['Destination IP', 'serverIP'], ['WEBSITE', 'url'], ['Application Name', 'applicationType'],
    ['Handset Model', 'handset_model'], ['', 'UNKNOWN_EMPTY_IPDR_HEADER_COL_0'], ['@@', 'unknown_@@'],
  ])('IPDR %j -> %s', (header, field) => expect(resolveIpdrHeader(header)).toBe(field));

  it.each([
    ['LAC Start', 'DATE_TIME'], ['Date Time', 'DATE_TIME'], ['Other Party Number', 'OTHER_PARTY_NUMBER'],
    ['B-Party', 'OTHER_PARTY_NUMBER'], ['Usage Type', 'USAGE_TYPE'], ['Duration', 'CALL_DURATION'],
    ['LAC', 'LAC'], ['Location Area Code', 'LAC'], ['eNodeB', 'LAC'], ['Cell ID', 'CELL_ID'], ['CI', 'CELL_ID'],
    ['IMEI Number', 'IMEI'], ['Subscriber Address', 'ADDRESS'], ['Data KB', 'DATA_KB'], ['Colour', null], ['', null],
    ['constructor', null],
  ])('LAC %j -> %s', (header, field) => expect(resolveLacHeader(header)).toBe(field));

  it.each([
    ['StartTime', 'Timestamp'], ['A Party', 'PrimaryUserInRecord'], ['Sender', 'PrimaryUserInRecord'],
    ['B Party', 'OtherPartyOrServiceInRecord'], ['Operator', 'OtherPartyOrServiceInRecord'],
    ['SMS Type', 'OriginalDirection'], ['Message Content', 'Content'], ['Text Format', 'Content'],
    ['Initiator', 'Initiator'], ['Recipient', 'Recipient'], ['Zzz', null],
  ])('SMS %j -> %s', (header, field) => expect(resolveSmsHeader(header)).toBe(field));
});

describe('header row choice', () => {
  const ipdrKeys = { isKey: (t: string) => ['MSISDN', 'Start Time', 'Server IP', 'URL'].includes(t), prefixes: ['msisd', 'start', 'serve', 'url'] };
  it.each([
    ['two title lines above the header', [['IPDR Report'], ['Period: 01-03-2026 to 15-03-2026'], ['MSISDN', 'Start Time', 'Server IP', 'URL'], ['1', '2', '3', '4']], 2],
    ['no row with more than three cells', [['a', 'b'], ['c']], 0],
    ['a header in the sixth row is not looked at', [[], [], [], [], [], ['MSISDN', 'Start Time', 'Server IP', 'URL']], 0],
    ['ties keep the earlier row', [['x', 'y', 'z', 'w'], ['p', 'q', 'r', 's']], 0],
    ['numbers score less than titles', [['1', '2', '3', '4', '5'], ['MSISDN', 'Start Time', 'Server IP', 'URL']], 1],
  ])('%s', (_name, rows, expected) => expect(chooseHeaderRow(rows as string[][], ipdrKeys)).toBe(expected));
});

describe('cell conversions', () => {
  it.each([
    [1234, 1234], ['12,345', 12345], ['1,234,567.5', 1234567.5], ['12,34', 12], ['443/tcp', 443], ['-7', -7],
    ['abc', undefined], ['', undefined], [' 80 ', 80], ['1e3', 1000],
  ])('number %j -> %j', (cell, n) => expect(readLeadingNumber(cell)).toBe(n));
});

describe('parseIpdrFile', () => {
  it('reads the header under title lines, numbers, times, n/a and extra columns', async () => {
    const file = workbookFile([
      ['IPDR Report'], ['Period: 01-03-2026 to 15-03-2026'],
      ['MSISDN', 'Start Time', 'Server Port', 'Uplink Traffic (Byte)', 'Handset Model', 'Public Port', 'id'],
      ['8801711223344', '2026-03-07 21:05:00', 'N/A', '12,345', 'Nokia', '', 'x1'],
      ['', '', '', '', '', '', ''],
      ['8801711223344', 'not a time', '443', 9000, '', '1024', ''],
    ], 'ipdr.xlsx');
    const { records, headers } = await parseIpdrFile(file);
    expect(headers[0]).toBe('MSISDN');
    expect(records).toHaveLength(2);
    const [a, b] = records;
    expect(a.msisdn).toBe('8801711223344');
    expect(a.startTime).toBe(new Date(2026, 2, 7, 21, 5, 0).toISOString());
    expect('serverPort' in a).toBe(false);
    expect('publicPort' in a).toBe(false);
    expect(a.uplinkTrafficByte).toBe(12345);
    expect(a.handset_model).toBe('Nokia');
    // A column called "id" keeps its value without replacing the record's id.
    expect(a.id).toBe('ipdr.xlsx-4');
    expect(a.id_column).toBe('x1');
    expect(a.rowIndex).toBe(4);
    expect(b.startTime).toBe('not a time');
    expect(b.serverPort).toBe(443);
    expect(b.rowIndex).toBe(5);
  });

  it('gives every alias key as headers and no records for an empty sheet', async () => {
    const { records, headers } = await parseIpdrRows([], { name: 'e.xlsx' });
    expect(records).toEqual([]);
    expect(headers).toHaveLength(69);
  });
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
    expect(records[0]).toMatchObject({ MSISDN: '8801711223344', OTHER_PARTY_NUMBER: '8801713667788', CALL_DURATION: 1200, LAC: '1200', CELL_ID: '14845', EXTRA_7: 'red' });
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

describe('parseSMSExcelFile', () => {
  const head = ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Text Format', 'Initiator'];
  it('derives sender and receiver from the direction, case-blind, whatever the sheet names them', async () => {
    const file = workbookFile([
      head,
      ['2026-03-07 09:00:00', '8801711223344', 'NAGAD', 'SMSMT', 'Cash in', 'Unicode', 'X'],
      ['2026-03-07 09:01:00', '8801711223344', '8801819556677', 'smsmt', 'Hi', '', ''],
      ['2026-03-07 09:02:00', '8801711223344', '8801819556677', 'SMSMO', 'Ok', 'Text', ''],
      ['2026-03-07 09:03:00', '8801711223344', '8801819556677', 'Other', 'Yo', '', ''],
      ['2026-03-07 09:04:00', '8801711223344', '8801819556677', 'SMSMO', '', '', ''],
      ['', '', '', '', 'orphan', '', ''],
    ], 'sms.xlsx');
    const { records } = await parseSMSExcelFile(file);
    expect(records.map((r) => [r.Initiator, r.Recipient, r.Content])).toEqual([
      ['NAGAD', '8801711223344', 'Cash in'],
      ['8801819556677', '8801711223344', 'Hi'],
      ['8801711223344', '8801819556677', 'Ok'],
      ['8801711223344', '8801819556677', 'Yo'],
    ]);
    expect(records[0].Timestamp).toBe(new Date(2026, 2, 7, 9, 0).toISOString());
  });

  it('keeps the content of an exact column against a later fuzzy column, and never empties a field', async () => {
    const file = workbookFile([
      ['Sender', 'Receiver', 'Content', 'Message', 'Text Format'],
      ['017', '018', 'hello', '', 'GSM'],
    ]);
    const { records } = await parseSMSExcelFile(file);
    expect(records[0].Content).toBe('hello');
  });

  it('refuses nothing but yields no records for a sheet without SMS columns', async () => {
    const { records, headers } = await parseSMSExcelFile(workbookFile([['a', 'b', 'c', 'd'], ['1', '2', '3', '4']]));
    expect(records).toEqual([]);
    expect(headers).toEqual(['a', 'b', 'c', 'd']);
  });
});
