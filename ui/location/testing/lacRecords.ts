// Small LAC record builders for tests and benchmarks.
import type { LacRecord } from '../lacRecord';

let serial = 0;

/** Local wall-clock time as the ISO UTC text the import stores. */
export const localIso = (y: number, mo: number, d: number, h: number, mi: number, s = 0) =>
  new Date(y, mo - 1, d, h, mi, s).toISOString();

export function lacRecord(fields: Partial<LacRecord>): LacRecord {
  serial++;
  return { id: `r${serial}`, sourceFileId: 'f1', fileName: 'dump.xlsx', rowIndex: serial + 1, ...fields } as LacRecord;
}
