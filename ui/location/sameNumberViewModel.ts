// Sorting, paging and export rows shared by the same-number views (LAC, CDR,
// SMS); no React, so the rules are tested without a page. Each view names its
// own fields and wording; the rules are the same for all of them.
import { formatDateTime, parseDate } from '../base/dateUtils';
import { normalizeBdNumber, type SameNumberABPartyEntry } from './sameNumber';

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

export function sortEntries<E extends SameNumberABPartyEntry<unknown>>(entries: readonly E[], sort: SortState<EntrySortKey>): E[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  const value = (e: E) =>
    sort.key === 'recordCount' ? e.recordCount : sort.key === 'firstSeen' ? (e.firstSeen?.getTime() ?? 0) : (e.lastSeen?.getTime() ?? 0);
  return [...entries].sort((a, b) => {
    if (sort.key === 'number') return sign * (a.number < b.number ? -1 : a.number > b.number ? 1 : 0);
    return sign * (value(a) - value(b));
  });
}

/** How a detail column orders its records: times by value, texts by text; 'fixed' leaves them in place (numbers). */
export type RecordSortKind = 'time' | 'text' | 'fixed';

const field = (r: unknown, key: string) => (r as Record<string, unknown>)[key];

export function sortRecordsBy<R>(records: readonly R[], sort: SortState<string>, kind: RecordSortKind): R[] {
  if (kind === 'fixed') return [...records];
  const sign = sort.dir === 'asc' ? 1 : -1;
  if (kind === 'time') {
    const timeOf = (r: R) => parseDate(field(r, sort.key))?.getTime() ?? 0;
    return [...records].sort((a, b) => sign * (timeOf(a) - timeOf(b)));
  }
  return [...records].sort((a, b) => {
    const x = String(field(a, sort.key) ?? '');
    const y = String(field(b, sort.key) ?? '');
    return sign * (x < y ? -1 : x > y ? 1 : 0);
  });
}

export const pageCount = (n: number, size: number) => Math.max(1, Math.ceil(n / size));

export const typeLabel = (e: SameNumberABPartyEntry<unknown>) => (e.type === 'same_record' ? 'Same in Record' : 'Dual Role');
export const seenText = (d: Date | undefined) => (d ? formatDateTime(d) : 'N/A');
export const activitiesText = (e: SameNumberABPartyEntry<unknown>) =>
  Object.entries(e.activityBreakdown).map(([k, n]) => `${k}: ${n}`).join('; ');

/** Side of a detail record: 0 when its A-side field is the entry's number, else 1. */
export function sideOf(record: unknown, entry: SameNumberABPartyEntry<unknown>, aField: string): 0 | 1 {
  return normalizeBdNumber(field(record, aField)) === normalizeBdNumber(entry.number) ? 0 : 1;
}

/** Wording of the two entry types in the summary CSV (it differs per use). */
export interface CsvTypeWording {
  same_record: string;
  dual_role: string;
}

export function summaryRows(entries: readonly SameNumberABPartyEntry<unknown>[], wording: CsvTypeWording): unknown[][] {
  return entries.map((e) => [
    e.number, wording[e.type], e.recordCount, e.countAsAParty, e.countAsBParty, activitiesText(e), seenText(e.firstSeen), seenText(e.lastSeen),
  ]);
}

export function pdfTableRows(entries: readonly SameNumberABPartyEntry<unknown>[]): unknown[][] {
  return entries.map((e) => [
    e.number, typeLabel(e), e.recordCount, e.countAsAParty, e.countAsBParty, activitiesText(e), seenText(e.firstSeen), seenText(e.lastSeen),
  ]);
}

/** Missing values of a detail record read "N/A". */
export const naValue = (v: unknown) => (v === undefined || v === null || v === '' ? 'N/A' : v);

/** Axis label of a bar: the whole number (a cut-off tail names no one). */
export const barLabel = (label: string) => label;

/** Width of the chart's label axis: room for the longest label in the monospace-ish digits of the axis. */
export const barLabelWidth = (labels: readonly string[]) =>
  Math.min(220, Math.max(80, 12 + 8 * labels.reduce((m, l) => Math.max(m, l.length), 0)));

/** The uses that filter by place (LAC, CDR): their export names and rows differ only in these words. */
export interface PlaceExportWords {
  /** The report's name in the PDF title ("LAC-Cell", "CDR"). */
  report: string;
  /** The PDF name's start ("lac", "cdr"). */
  reportFile: string;
  /** The CSV names' start ("" or "cdr_"). */
  csvPrefix: string;
  fields: { aField: string; bField: string; timeField: string; activityField: string; placeFields: readonly [string, string] };
}

/** The CSV and PDF names, headers and rows of a use that filters by place. */
export function placeExports<R>({ report, reportFile, csvPrefix, fields }: PlaceExportWords) {
  const { aField, bField, timeField, activityField, placeFields } = fields;
  return {
    pdfFileName: (lac: string, cell: string) => `${reportFile}_investigation_report_${lac.trim() || 'all'}_${cell.trim() || 'all'}.pdf`,
    pdfTitle: (lac: string, cell: string, from: string, to: string) =>
      `${report} তদন্ত রিপোর্ট | LAC:${lac.trim() || '-'} Cell:${cell.trim() || '-'} | ${from || '-'} - ${to || '-'}`,
    pdfHeaders: ['নম্বর', 'প্রকার', 'ফ্রিকোয়েন্সি', 'A-Party', 'B-Party', 'অ্যাক্টিভিটি', 'প্রথম দেখা', 'শেষ দেখা'],
    summaryCsvName: `${csvPrefix}same_number_ab_party_detection.csv`,
    summaryCsvHeaders: ['Number', 'Type', 'Record Count', 'A-Party Count', 'B-Party Count', 'Activities (USAGE_TYPE)', 'First Seen', 'Last Seen'],
    csvTypeWording: { same_record: 'Same in A/B (Single Record)', dual_role: 'Dual Role (A-Party & B-Party)' },
    recordsCsvName: (entry: SameNumberABPartyEntry<R>) => `${csvPrefix}same_number_records_${entry.number.replace(/\D/g, '')}.csv`,
    recordsCsvHeaders: [timeField, 'Role', aField, bField, activityField, 'CALL_DURATION', placeFields[0], placeFields[1], 'IMEI', 'Source File'],
    recordsCsvRow: (r: R, role: string): unknown[] => {
      const time = field(r, timeField);
      return [
        time ? formatDateTime(time) : 'N/A', role,
        ...[aField, bField, activityField, 'CALL_DURATION', placeFields[0], placeFields[1], 'IMEI', 'fileName'].map((k) => naValue(field(r, k))),
      ];
    },
  };
}
