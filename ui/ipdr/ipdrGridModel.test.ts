import { describe, expect, it } from 'vitest';
import { gridCsv, ipdrGridColumns, nextGridSort, sortIpdrRows } from './ipdrGridModel';
import { userProfile, deviceProfile } from './ipdrProfiles';
import type { IpdrFile, IpdrRecord } from './ipdrRecord';
import { parseIpdrRows } from './ipdrImport';
import { IPDR_DESCRIPTION } from './ipdrDescription';
import { allSpellings, fieldTitle, gridOrder } from '../records/sourceDescription';

let n = 0;
const rec = (over: Partial<IpdrRecord>): IpdrRecord => ({ id: `r${n++}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: n, ...over });

describe('IPDR grid', () => {
  it('puts the preferred fields first and the rest in locale order', () => {
    const file = { id: 'f', name: 'f', sourceName: 'f', records: [], headers: ['URL', 'zone', 'session start', 'Public IP', 'Zebra', 'MSISDN'] } as IpdrFile;
    expect(ipdrGridColumns([file])).toEqual(['Public IP', 'Start Time', 'MSISDN', 'URL', 'Zebra', 'zone']);
  });

  it('shows each field once under its description title, in the description order, and reads what the import kept', async () => {
    const spelled = IPDR_DESCRIPTION.fields.map((f) => allSpellings(f).at(-1)!);
    const { records, headers } = await parseIpdrRows([[...spelled, 'Handset Model', 'id'], [...spelled.map((_, i) => `${i + 1}`), 'X1', 'own id']], { name: 'i.xlsx' });
    const other = { id: 'g', name: 'g', sourceName: 'g', records: [], headers: IPDR_DESCRIPTION.fields.map((f) => f.title) } as IpdrFile;
    const columns = ipdrGridColumns([{ id: 'f', name: 'f', sourceName: 'f', records, headers } as IpdrFile, other]);
    const order = gridOrder(IPDR_DESCRIPTION);
    const rest = IPDR_DESCRIPTION.fields.map((f) => f.field).filter((f) => !order.includes(f));
    expect(columns.slice(0, order.length)).toEqual(order.map((f) => fieldTitle(IPDR_DESCRIPTION, f)));
    expect(new Set(columns.slice(order.length))).toEqual(new Set([...rest.map((f) => fieldTitle(IPDR_DESCRIPTION, f)), 'Handset Model', 'id']));
    const { table } = gridCsv(records, columns);
    const row = Object.fromEntries(columns.map((c, i) => [c, table[0][i]]));
    expect(row).toMatchObject({ 'Handset Model': 'X1', id: 'own id', 'Public IP': '1', URL: String(spelled.length) });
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
