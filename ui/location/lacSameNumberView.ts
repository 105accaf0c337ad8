// The LAC use of the same-number view: its fields, file names and wording.
// The rules themselves are shared (sameNumberViewModel).
import type { LacRecord } from './lacRecord';
import { LAC_SAME_NUMBER_FIELDS, type SameNumberABPartyEntry } from './sameNumber';
import { placeExports, sideOf, sortRecordsBy, summaryRows, type RecordSortKind, type SortState } from './sameNumberViewModel';

export {
  barLabel, barLabelWidth, ENTRIES_PER_PAGE, nextSort, pageCount, RECORDS_PER_PAGE, sortEntries, typeLabel, type EntrySortKey, type SortState,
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

/** The words the LAC use's exports differ by (the rest is shared with the CDR use). */
export const LAC_EXPORT_WORDS = { report: 'LAC-Cell', reportFile: 'lac', csvPrefix: '' };
const LAC_EXPORTS = placeExports<LacRecord>({ ...LAC_EXPORT_WORDS, fields: LAC_SAME_NUMBER_FIELDS });

export const LAC_CSV_TYPE_WORDING = LAC_EXPORTS.csvTypeWording;

export function summaryCsvRows(entries: readonly LacEntry[]): unknown[][] {
  return summaryRows(entries, LAC_CSV_TYPE_WORDING);
}

export const pdfFileName = LAC_EXPORTS.pdfFileName;
export const pdfTitle = LAC_EXPORTS.pdfTitle;

export const recordsCsvName = LAC_EXPORTS.recordsCsvName;
export const recordsCsvRow = LAC_EXPORTS.recordsCsvRow;

export function recordsCsvRows(records: readonly LacRecord[], entry: LacEntry): unknown[][] {
  return records.map((r) => recordsCsvRow(r, roleOf(r, entry)));
}
