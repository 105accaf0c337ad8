// Content search over the filtered SMS records: the keyword matched
// case-insensitively and literally, results sorted and exported.
import { smsLowerContent, smsSortTime, smsTimeText, sortByKey } from './smsKeys';
import type { SmsRecord } from './smsRecord';

export type ContentSearchSortKey = 'Timestamp' | 'calculatedSender' | 'calculatedRecipient' | 'Content' | 'fileName';
export interface ContentSearchSort {
  key: ContentSearchSortKey;
  dir: 'asc' | 'desc';
}
export const CONTENT_SEARCH_PAGE_SIZE = 15;

/** Records whose content contains the keyword, in store order; none without a keyword. */
export function searchSmsContent(records: readonly SmsRecord[], keyword: string): SmsRecord[] {
  if (!keyword) return [];
  const k = keyword.toLowerCase();
  const out: SmsRecord[] = [];
  for (const r of records) if (smsLowerContent(r).includes(k)) out.push(r);
  return out;
}

const lower = (v: string | undefined) => (v ?? '').toLowerCase();

export function sortContentResults(rows: readonly SmsRecord[], sort: ContentSearchSort): SmsRecord[] {
  switch (sort.key) {
    case 'Timestamp':
      return sortByKey(rows, smsSortTime, sort.dir);
    case 'calculatedSender':
      return sortByKey(rows, (r) => lower(r.Initiator), sort.dir);
    case 'calculatedRecipient':
      return sortByKey(rows, (r) => lower(r.Recipient), sort.dir);
    case 'Content':
      return sortByKey(rows, smsLowerContent, sort.dir);
    default:
      return sortByKey(rows, (r) => lower(r.fileName), sort.dir);
  }
}

export const CONTENT_SEARCH_CSV_HEADERS = ['Timestamp', 'Sender', 'Recipient', 'Direction', 'Content', 'Source File'];

export function contentSearchCsvRows(rows: readonly SmsRecord[]): unknown[][] {
  return rows.map((r) => [smsTimeText(r), r.Initiator, r.Recipient, r.OriginalDirection, r.Content, r.fileName]);
}

export const contentSearchCsvName = (keyword: string) => `sms_content_search_${keyword.replace(/\s+/g, '_')}.csv`;
