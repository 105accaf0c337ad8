import { describe, expect, it } from 'vitest';
import { gridCsv, ipdrGridColumns, nextGridSort, sortIpdrRows } from './ipdrGridModel';
import { userProfile, deviceProfile } from './ipdrProfiles';
import type { IpdrFile, IpdrRecord } from './ipdrRecord';

let n = 0;
const rec = (over: Partial<IpdrRecord>): IpdrRecord => ({ id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: n, ...over });

describe('IPDR grid', () => {
  it('puts the preferred fields first and the rest in locale order', () => {
    const file = { id: 'f', name: 'f', sourceName: 'f', records: [], headers: ['URL', 'zone', 'session start', 'Public IP', 'Zebra', 'MSISDN'] } as IpdrFile;
    expect(ipdrGridColumns([file])).toEqual(['Public IP', 'session start', 'MSISDN', 'URL', 'Zebra', 'zone']);
  });

  it('sorts bytes as numbers, times by parsed value and texts lower-cased, keeping equal rows in order', () => {
    const rows = [
      rec({ uplinkTrafficByte: 100, startTime: '2024-01-15 10:00:00', url: 'b' }),
      rec({ uplinkTrafficByte: 9, startTime: 'garbled', url: 'A' }),
      rec({ uplinkTrafficByte: 10, url: 'a' }),
      rec({ startTime: '2024-01-14 10:00:00', url: 'C' }),
    ];
    const order = (field: string, dir: 'asc' | 'desc') => sortIpdrRows(rows, { field, dir }).map((r) => rows.indexOf(r));
    expect(order('uplinkTrafficByte', 'asc')).toEqual([3, 1, 2, 0]);
    expect(order('startTime', 'desc')).toEqual([0, 3, 1, 2]);
    expect(order('url', 'asc')).toEqual([1, 2, 0, 3]);
    expect(nextGridSort({ field: 'url', dir: 'asc' }, 'url')).toEqual({ field: 'url', dir: 'desc' });
    expect(nextGridSort({ field: 'url', dir: 'desc' }, 'url')).toEqual({ field: 'url', dir: 'asc' });
  });

  it('exports the visible columns, formatted, with the source file last', () => {
    const r = rec({ downlinkTrafficByte: 1536, msisdn: '017' });
    expect(gridCsv([r], ['Start Time', 'Downlink Traffic(Byte)', 'Uplink Traffic(Byte)', 'MSISDN'])).toEqual({
      headers: ['Start Time', 'Downlink Traffic(Byte)', 'Uplink Traffic(Byte)', 'MSISDN', 'Source File Name'],
      table: [['N/A', '1.5 KB', '0 Bytes', '017', 'f.xlsx']],
    });
  });
});

describe('IPDR profiles', () => {
  it('averages durations over every record of the profile', () => {
    const p = userProfile([
      rec({ startTime: '2024-01-15 10:00:00', endTime: '2024-01-15 10:01:00', applicationType: 'A' }),
      rec({ startTime: '2024-01-15 11:00:00', endTime: '2024-01-15 11:01:00', applicationType: 'B' }),
      rec({ startTime: '2024-01-15 12:00:00', applicationType: 'A' }),
    ]);
    expect(p.averageSeconds).toBe(40);
    expect(p.apps.map((a) => [a.name, a.count])).toEqual([['A', 2], ['B', 1]]);
  });

  it('keeps the first role of an IP seen as public and as server IP of one device', () => {
    const p = deviceProfile('35', [rec({ imeisv: '35', publicIP: '1.2.3.4', msisdn: '017', imsi: '470' }), rec({ imeisv: '35', serverIP: '1.2.3.4' })]);
    expect(p.ips).toEqual([expect.objectContaining({ id: '1.2.3.4', type: 'publicIP', records: 2 })]);
    expect([p.msisdns, p.imsis, p.publicIPs, p.serverIPs]).toEqual([1, 1, 1, 0]);
  });
});
