// The exports of LAC records kept as columns (made when read) write exactly
// what they write for the records made one object per row: the CSV, the
// Excel rows and the JSON, placed on towers or not.
import { describe, expect, it, vi } from 'vitest';
import { buildTowerIndex, enrichLacRecord, filterLacRecords, parseLacRows, type LacFile, type LacRecord } from '../location';
import { referenceLacRecords } from '../location/testing/lacRowReference';
import { csvPartsSteps, excelRecordRow, jsonPartsSteps, unionKeys } from './batchExport';
import { runToEnd } from '../base/slicedWork';

type Row = Record<string, unknown>;

vi.spyOn(console, 'warn').mockImplementation(() => {});

const text = async (parts: BlobPart[]) => new Blob(parts).text();

describe('exports of LAC records kept as columns', () => {
  it('write what the records made one object per row write', async () => {
    const rows: unknown[][] = [['Date Time', 'MSISDN', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'Address', 'Note']];
    for (let i = 0; i < 300; i++) {
      rows.push([`2026-03-07 1${i % 10}:0${i % 6}:00`, i % 9 === 0 ? '' : `88017${i % 40}`, ['MOC', 'কল', ''][i % 3], i % 4 === 0 ? 'n/a' : i * 1.5,
        '1201', String(10001 + (i % 3)), i % 5 === 0 ? 'ঢাকা' : '', i % 7 === 0 ? 'x,"y"' : '']);
    }
    const { records, headers } = await parseLacRows(rows as never, { name: 'd.xlsx' }, 'f1');
    const file: LacFile = { id: 'f1', name: 'd.xlsx', sourceName: 'd', records, headers };
    const index = buildTowerIndex([{ id: 't', lac: '1201', ci: '10002', latitude: 23.8, longitude: 90.4, address: 'মিরপুর' }]);
    // The one-object-per-row records, with the ids the import gave.
    const reference: LacRecord[] = referenceLacRecords(rows as never, 'd.xlsx').map((r, i) => ({ ...r, id: records[i].id, sourceFileId: 'f1' }));
    const cases: [readonly LacRecord[], readonly LacRecord[]][] = [
      [records, reference],
      [filterLacRecords([file], { searchTerm: '', selectedFileIds: [] }, index), reference.map((r) => enrichLacRecord(r, index))],
    ];
    for (const [list, want] of cases) {
      const plain = want as unknown as Row[];
      const lazy = list as unknown as Row[];
      expect(unionKeys(lazy)).toEqual(unionKeys(plain));
      const [a, b]: BlobPart[][] = [[], []];
      runToEnd(csvPartsSteps(lazy, a));
      runToEnd(csvPartsSteps(plain, b));
      expect(await text(a)).toBe(await text(b));
      const [c, d]: BlobPart[][] = [[], []];
      runToEnd(jsonPartsSteps(lazy, c));
      runToEnd(jsonPartsSteps(plain, d));
      expect(await text(c)).toBe(await text(d));
      expect(JSON.stringify(lazy, null, 2)).toBe(JSON.stringify(plain, null, 2));
      const row = excelRecordRow('lac');
      const keys = unionKeys(plain);
      expect(lazy.map((r) => row(r, keys))).toEqual(plain.map((r) => row(r, keys)));
    }
  });
});
