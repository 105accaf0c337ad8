import { describe, expect, it } from 'vitest';
import { timesOfFiltered, type CdrFile } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import { deletableCount, duplicateScanSteps, idsToDelete } from './duplicates';
import { removeRecordsFromFiles } from './removeRecords';
import { runSliced, runToEnd } from '../base/slicedWork';

let seq = 0;
const rec = (over: Partial<CdrRecord>): CdrRecord =>
  ({
    id: `r${seq++}`, sourceFileId: 'f1', fileName: 'a.xlsx', rowIndex: 2,
    START_DTTIME: '2026-03-06 10:02:00', PROVIDER_NAME: '', APARTY: '8801711223344', BPARTY: '8801819556677',
    CALL_DURATION: '95', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '',
    IMEI: '', IMSI: '', ADDRESS: '', ...over,
  }) as CdrRecord;
const scan = (records: CdrRecord[]) => runToEnd(duplicateScanSteps(records, timesOfFiltered(records)));

describe('duplicate groups', () => {
  it("keeps the two sides of one call and an SMS at the same moment, and groups a real repeat", () => {
    const caller = rec({ fileName: 'rahim.xlsx', rowIndex: 5 });
    const callee = rec({ fileName: 'karim.xlsx', rowIndex: 9, APARTY: '8801819556677', BPARTY: '8801711223344', USAGE_TYPE: 'MTC' });
    const sms = rec({ fileName: 'rahim.xlsx', rowIndex: 6, USAGE_TYPE: 'SMSMO' });
    const repeat = rec({ fileName: 'second_copy.xlsx', rowIndex: 5, START_DTTIME: '20260306100200' });
    const groups = scan([caller, callee, sms, repeat]);
    expect(groups).toHaveLength(1);
    expect(groups[0].records.map((r) => r.fileName)).toEqual(['rahim.xlsx', 'second_copy.xlsx']);
    expect(groups[0].commonStartTime).toBe('2026-03-06 10:02:00');
    expect(idsToDelete(groups, new Map())).toEqual([repeat.id]);
    expect(idsToDelete(groups, new Map([[groups[0].key, repeat.id]]))).toEqual([caller.id]);
  });

  it('groups an empty duration with "0", keeps the first file by name by default, and reads unreadable times as text', () => {
    const b = rec({ fileName: 'b.xlsx', rowIndex: 3, CALL_DURATION: '' });
    const a = rec({ fileName: 'a.xlsx', rowIndex: 9, CALL_DURATION: '0' });
    const odd1 = rec({ START_DTTIME: 'sometime', rowIndex: 4 });
    const odd2 = rec({ START_DTTIME: 'sometime', rowIndex: 7 });
    const groups = scan([b, a, odd1, odd2]);
    expect(groups.map((g) => g.records.map((r) => r.id))).toEqual([[a.id, b.id], [odd1.id, odd2.id]]);
    expect(deletableCount(groups)).toBe(2);
  });

  it('gives the same groups in slices, and removal by id drops a file left empty', async () => {
    const records = Array.from({ length: 20_000 }, (_, i) => rec({ rowIndex: i + 2, START_DTTIME: `2026-03-06 10:${String(i % 60).padStart(2, '0')}:00` }));
    const sliced = await runSliced(duplicateScanSteps(records, timesOfFiltered(records)), { budgetMs: 1 });
    expect(sliced.map((g) => g.key)).toEqual(scan(records).map((g) => g.key));
    expect(sliced).toHaveLength(60);
    const files: CdrFile[] = [
      { id: 'f1', name: 'a.xlsx', sourceName: 'A', headers: [], records: records.slice(0, 3) },
      { id: 'f2', name: 'b.xlsx', sourceName: 'B', headers: [], records: records.slice(3, 5) },
    ];
    const left = removeRecordsFromFiles(files, new Set([records[3].id, records[4].id, records[0].id]));
    expect(left.map((f) => [f.id, f.records.length])).toEqual([['f1', 2]]);
    // The file notes what it lost, so a restore of the case removes the same rows.
    expect(left[0].removedRows).toEqual([records[0].rowIndex]);
    expect(removeRecordsFromFiles(left, new Set([records[2].id]))[0].removedRows).toEqual([records[0].rowIndex, records[2].rowIndex]);
    expect(removeRecordsFromFiles(files, new Set(['none']))).toBe(files);
  });
});
