import { describe, expect, it } from 'vitest';
import { filterIpdrRecords } from './ipdrFilters';
import { initialIpdrFilterState, type IpdrRecord } from './ipdrRecord';

const rec = (i: number, over: Partial<IpdrRecord>): IpdrRecord => ({
  id: `3fa85f64-5717-4562-b3fc-2c963f66afa${i}`, sourceFileId: 'c0ffee12-aaaa-4bbb-8ccc-0123456789ab', fileName: 'IPDR_rahim.xlsx', rowIndex: 100 + i, ...over,
});
const search = (records: IpdrRecord[], searchTerm: string) => filterIpdrRecords(records, { ...initialIpdrFilterState(), searchTerm }).map((r) => r.rowIndex);

describe('IPDR store search', () => {
  const records = [
    rec(1, { msisdn: '8801711223344', url: 'www.facebook.com', uplinkTrafficByte: 2048 }),
    rec(2, { msisdn: '8801819556677', applicationType: 'WhatsApp', zone_name: 'Mirpur' }),
    rec(3, { serverIP: '142.250.183.14' }),
  ];
  it.each([
    // Digits and hex that only the record's own keys (id, file id, row number) hold find nothing.
    ['afa', []], ['c0ffee', []], ['101', []], ['5717', []],
    ['2048', [101]], ['FACEBOOK', [101]], ['mirpur', [102]], ['142.250', [103]],
    // The file name is searched.
    ['ipdr_rahim', [101, 102, 103]],
    // A term never spans two values.
    ['3344www', []],
  ])('%j -> rows %j', (term, rows) => expect(search(records, term)).toEqual(rows));
});
