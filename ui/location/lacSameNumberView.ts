// The LAC use of the same-number view: its fields, file names and wording.
// The rules themselves are shared (sameNumberViewModel).
import { formatDateTime } from '../base/dateUtils';
import type { LacRecord } from './lacRecord';
import type { SameNumberABPartyEntry } from './sameNumber';
import {
  naValue, pdfTableRows, sideOf, sortRecordsBy, summaryRows, type RecordSortKind, type SortState,
} from './sameNumberViewModel';

export {
  barLabel, ENTRIES_PER_PAGE, nextSort, pageCount, RECORDS_PER_PAGE, sortEntries, typeLabel, type EntrySortKey, type SortState,
} from './sameNumberViewModel';

export type LacEntry = SameNumberABPartyEntry<LacRecord>;
export type RecordSortKey = 'DATE_TIME' | 'MSISDN' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC' | 'CELL_ID' | 'IMEI' | 'fileName';

export const LAC_RECORD_SORT_KINDS: Record<RecordSortKey, RecordSortKind> = {
  DATE_TIME: 'time', MSISDN: 'text', OTHER_PARTY_NUMBER: 'text', USAGE_TYPE: 'text', CALL_DURATION: 'fixed', LAC: 'text',
  CELL_ID: 'text', IMEI: 'text', fileName: 'text',
};

export function sortRecords(records: readonly LacRecord[], sort: SortState<RecordSortKey>): LacRecord[] {
  return sortRecordsBy(records, sort, LAC_RECORD_SORT_KINDS[sort.key]);
}

/** "A-Party" when the record's subscriber is the entry's number. */
export function roleOf(record: LacRecord, entry: LacEntry): 'A-Party' | 'B-Party' {
  return sideOf(record, entry, 'MSISDN') === 0 ? 'A-Party' : 'B-Party';
}

export const SUMMARY_CSV_NAME = 'same_number_ab_party_detection.csv';
export const SUMMARY_CSV_HEADERS = ['Number', 'Type', 'Record Count', 'A-Party Count', 'B-Party Count', 'Activities (USAGE_TYPE)', 'First Seen', 'Last Seen'];
export const LAC_CSV_TYPE_WORDING = { same_record: 'Same in A/B (Single Record)', dual_role: 'Dual Role (A-Party & B-Party)' };

export function summaryCsvRows(entries: readonly LacEntry[]): unknown[][] {
  return summaryRows(entries, LAC_CSV_TYPE_WORDING);
}

export function pdfFileName(lac: string, cell: string): string {
  return `lac_investigation_report_${lac.trim() || 'all'}_${cell.trim() || 'all'}.pdf`;
}

export function pdfTitle(lac: string, cell: string, from: string, to: string): string {
  return `LAC-Cell তদন্ত রিপোর্ট | LAC:${lac.trim() || '-'} Cell:${cell.trim() || '-'} | ${from || '-'} - ${to || '-'}`;
}

export const PDF_HEADERS = ['নম্বর', 'প্রকার', 'ফ্রিকোয়েন্সি', 'A-Party', 'B-Party', 'অ্যাক্টিভিটি', 'প্রথম দেখা', 'শেষ দেখা'];

export const pdfRows = (entries: readonly LacEntry[]): unknown[][] => pdfTableRows(entries);

export const recordsCsvName = (entry: LacEntry) => `same_number_records_${entry.number.replace(/\D/g, '')}.csv`;
export const RECORDS_CSV_HEADERS = ['DATE_TIME', 'Role', 'MSISDN', 'OTHER_PARTY_NUMBER', 'USAGE_TYPE', 'CALL_DURATION', 'LAC', 'CELL_ID', 'IMEI', 'Source File'];

export function recordsCsvRow(r: LacRecord, role: string): unknown[] {
  return [
    r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A', role, naValue(r.MSISDN), naValue(r.OTHER_PARTY_NUMBER), naValue(r.USAGE_TYPE),
    naValue(r.CALL_DURATION), naValue(r.LAC), naValue(r.CELL_ID), naValue(r.IMEI), naValue(r.fileName),
  ];
}

export function recordsCsvRows(records: readonly LacRecord[], entry: LacEntry): unknown[][] {
  return records.map((r) => recordsCsvRow(r, roleOf(r, entry)));
}
