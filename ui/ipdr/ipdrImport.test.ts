// The IPDR import over workbooks built here.
import { describe, expect, it, vi } from 'vitest';
import { parseIpdrRows, parseIpdrFile, resolveIpdrHeader } from './ipdrImport';
import { workbookFile } from '../records/testing/workbooks';

vi.spyOn(console, 'warn').mockImplementation(() => {});

describe('IPDR header resolver', () => {
  it.each([
    ['Public IP', 'publicIP'], ['nat ip', 'publicIP'], ['Uplink Traffic (Byte)', 'uplinkTrafficByte'],
    ['Downlink Traffic(Byte)', 'downlinkTrafficByte'], ['Session Start', 'startTime'], ['IMEI', 'imeisv'],
    ['Destination IP', 'serverIP'], ['WEBSITE', 'url'], ['Application Name', 'applicationType'],
    ['Handset Model', 'handset_model'], ['', 'UNKNOWN_EMPTY_IPDR_HEADER_COL_0'], ['@@', 'unknown_@@'],
  ])('IPDR %j -> %s', (header, field) => expect(resolveIpdrHeader(header)).toBe(field));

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
    // Sheet row 6: the blank row between the two counts.
    expect(b.rowIndex).toBe(6);
  });

  it('gives every alias key as headers and no records for an empty sheet', async () => {
    const { records, headers } = await parseIpdrRows([], { name: 'e.xlsx' });
    expect(records).toEqual([]);
    expect(headers).toHaveLength(69);
  });
});
