// Small statement records for the view and analysis tests.
import type { UploadedDataFile } from '../../records/uploadedDataFile';
import type { BkashRecord, NagadRecord } from '../statementRecords';

let seq = 0;

export function nagadRow(extra: Partial<NagadRecord> = {}): NagadRecord {
  seq += 1;
  return { id: `n${seq}`, sourceFileId: 'nf', fileName: 'nagad.xlsx', rowIndex: seq, TXN_ID: `T${seq}`, ...extra };
}

export function bkashRow(extra: Partial<BkashRecord> = {}): BkashRecord {
  seq += 1;
  return { id: `b${seq}`, sourceFileId: 'bf', fileName: 'bkash.xlsx', rowIndex: seq, transactedAmount: 0, ...extra };
}

export function statementFile<R>(id: string, records: R[], extra: Partial<UploadedDataFile<R>> = {}): UploadedDataFile<R> {
  return { id, name: `${id}.xlsx`, sourceName: id, records, headers: [], ...extra };
}
