// Sorting, paging and export rows of the LAC same-number view; no React, so
// the rules are tested without a page.
import { formatDateTime, parseDate } from '../base/dateUtils';
import type { LacRecord } from './lacRecord';
import { normalizeBdNumber, type SameNumberABPartyEntry } from './sameNumber';

export type LacEntry = SameNumberABPartyEntry<LacRecord>;
export type EntrySortKey = 'number' | 'recordCount' | 'firstSeen' | 'lastSeen';
export interface SortState<K extends string> {
  key: K;
  dir: 'asc' | 'desc';
}

export const ENTRIES_PER_PAGE = 15;
export const RECORDS_PER_PAGE = 10;

/** Clicking the current column while descending makes it ascending; anything else sorts descending. */
export function nextSort<K extends string>(current: SortState<K>, key: K): SortState<K> {
  return current.key === key && current.dir === 'desc' ? { key, dir: 'asc' } : { key, dir: 'desc' };
}

export function sortEntries(entries: readonly LacEntry[], sort: SortState<EntrySortKey>): LacEntry[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  const value = (e: LacEntry) =>
    sort.key === 'recordCount' ? e.recordCount : sort.key === 'firstSeen' ? (e.firstSeen?.getTime() ?? 0) : (e.lastSeen?.getTime() ?? 0);
  return [...entries].sort((a, b) => {
    if (sort.key === 'number') return sign * (a.number < b.number ? -1 : a.number > b.number ? 1 : 0);
    return sign * (value(a) - value(b));
  });
}

export type RecordSortKey = 'DATE_TIME' | 'MSISDN' | 'OTHER_PARTY_NUMBER' | 'USAGE_TYPE' | 'CALL_DURATION' | 'LAC' | 'CELL_ID' | 'IMEI' | 'fileName';

const timeOf = (r: LacRecord) => parseDate(r.DATE_TIME)?.getTime() ?? 0;

export function sortRecords(records: readonly LacRecord[], sort: SortState<RecordSortKey>): LacRecord[] {
  // Numbers are not reordered: the list keeps its order for that column.
  if (sort.key === 'CALL_DURATION') return [...records];
  const sign = sort.dir === 'asc' ? 1 : -1;
  if (sort.key === 'DATE_TIME') return [...records].sort((a, b) => sign * (timeOf(a) - timeOf(b)));
  const key = sort.key;
  return [...records].sort((a, b) => {
    const x = String(a[key] ?? '');
    const y = String(b[key] ?? '');
    return sign * (x < y ? -1 : x > y ? 1 : 0);
  });
}

export const pageCount = (n: number, size: number) => Math.max(1, Math.ceil(n / size));

export const typeLabel = (e: LacEntry) => (e.type === 'same_record' ? 'Same in Record' : 'Dual Role');
const seen = (d: Date | undefined) => (d ? formatDateTime(d) : 'N/A');
const activities = (e: LacEntry) => Object.entries(e.activityBreakdown).map(([k, n]) => `${k}: ${n}`).join('; ');

/** "A-Party" when the record's subscriber is the entry's number. */
export function roleOf(record: LacRecord, entry: LacEntry): 'A-Party' | 'B-Party' {
  return normalizeBdNumber(record.MSISDN) === normalizeBdNumber(entry.number) ? 'A-Party' : 'B-Party';
}

export const SUMMARY_CSV_NAME = 'same_number_ab_party_detection.csv';
export const SUMMARY_CSV_HEADERS = ['Number', 'Type', 'Record Count', 'A-Party Count', 'B-Party Count', 'Activities (USAGE_TYPE)', 'First Seen', 'Last Seen'];

export function summaryCsvRows(entries: readonly LacEntry[]): unknown[][] {
  return entries.map((e) => [
    e.number, e.type === 'same_record' ? 'Same in A/B (Single Record)' : 'Dual Role (A-Party & B-Party)', e.recordCount,
    e.countAsAParty, e.countAsBParty, activities(e), seen(e.firstSeen), seen(e.lastSeen),
  ]);
}

export function pdfFileName(lac: string, cell: string): string {
  return `lac_investigation_report_${lac.trim() || 'all'}_${cell.trim() || 'all'}.pdf`;
}

export function pdfTitle(lac: string, cell: string, from: string, to: string): string {
  return `LAC-Cell তদন্ত রিপোর্ট | LAC:${lac.trim() || '-'} Cell:${cell.trim() || '-'} | ${from || '-'} - ${to || '-'}`;
}

export const PDF_HEADERS = ['নম্বর', 'প্রকার', 'ফ্রিকোয়েন্সি', 'A-Party', 'B-Party', 'অ্যাক্টিভিটি', 'প্রথম দেখা', 'শেষ দেখা'];

export function pdfRows(entries: readonly LacEntry[]): unknown[][] {
  return entries.map((e) => [e.number, typeLabel(e), e.recordCount, e.countAsAParty, e.countAsBParty, activities(e), seen(e.firstSeen), seen(e.lastSeen)]);
}

export const recordsCsvName = (entry: LacEntry) => `same_number_records_${entry.number.replace(/\D/g, '')}.csv`;
export const RECORDS_CSV_HEADERS = ['DATE_TIME', 'Role', 'MSISDN', 'OTHER_PARTY_NUMBER', 'USAGE_TYPE', 'CALL_DURATION', 'LAC', 'CELL_ID', 'IMEI', 'Source File'];

export function recordsCsvRows(records: readonly LacRecord[], entry: LacEntry): unknown[][] {
  const na = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : v);
  return records.map((r) => [
    r.DATE_TIME ? formatDateTime(r.DATE_TIME) : 'N/A', roleOf(r, entry), na(r.MSISDN), na(r.OTHER_PARTY_NUMBER), na(r.USAGE_TYPE),
    na(r.CALL_DURATION), na(r.LAC), na(r.CELL_ID), na(r.IMEI), na(r.fileName),
  ]);
}

/** Axis label of a bar: long labels keep their last 8 characters. */
export const barLabel = (label: string) => (label.length > 12 ? label.slice(-8) : label);
