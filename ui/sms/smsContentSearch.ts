// Content search over the filtered SMS records: the keyword matched
// case-insensitively and literally, results sorted and exported.
import { listLowerContents, listTimes, orderByNumbers, smsTimeText, sortByKey } from './smsKeys';
import type { SmsRecord } from './smsRecord';

export type ContentSearchSortKey = 'Timestamp' | 'calculatedSender' | 'calculatedRecipient' | 'Content' | 'fileName';
export interface ContentSearchSort {
  key: ContentSearchSortKey;
  dir: 'asc' | 'desc';
}
export const CONTENT_SEARCH_PAGE_SIZE = 15;

/** Positions in the list of the records whose content contains the keyword, in list order; none without a keyword. */
export function searchSmsContentPositions(records: readonly SmsRecord[], keyword: string): Uint32Array {
  if (!keyword) return new Uint32Array(0);
  const k = keyword.toLowerCase();
  const contents = listLowerContents(records);
  const hits: number[] = [];
  for (let i = 0; i < contents.length; i++) if (contents[i].includes(k)) hits.push(i);
  return Uint32Array.from(hits);
}

const lower = (v: string | undefined) => (v ?? '').toLowerCase();

/** The hits of a search sorted by the clicked column; times are read from the list's kept keys. */
export function sortContentResults(records: readonly SmsRecord[], positions: Uint32Array, sort: ContentSearchSort): SmsRecord[] {
  if (sort.key === 'Timestamp') {
    const times = listTimes(records);
    const keys = new Float64Array(records.length);
    // Descending sorts the negated times, so ties keep store order both ways.
    const sign = sort.dir === 'asc' ? 1 : -1;
    for (const p of positions) keys[p] = sign * (Number.isNaN(times[p]) ? 0 : times[p]);
    const order = orderByNumbers(keys, positions);
    const out = new Array<SmsRecord>(order.length);
    for (let i = 0; i < order.length; i++) out[i] = records[order[i]];
    return out;
  }
  const rows = Array.from(positions, (i) => records[i]);
  const contents = listLowerContents(records);
  switch (sort.key) {
    case 'calculatedSender':
      return sortByKey(rows, (r) => lower(r.Initiator), sort.dir);
    case 'calculatedRecipient':
      return sortByKey(rows, (r) => lower(r.Recipient), sort.dir);
    case 'Content': {
      const rowsPos = Array.from(positions);
      return sortByKey(rowsPos, (p) => contents[p], sort.dir).map((p) => records[p]);
    }
    default:
      return sortByKey(rows, (r) => lower(r.fileName), sort.dir);
  }
}

export const CONTENT_SEARCH_CSV_HEADERS = ['Timestamp', 'Sender', 'Recipient', 'Direction', 'Content', 'Source File'];

export function contentSearchCsvRows(rows: readonly SmsRecord[]): unknown[][] {
  return rows.map((r) => [smsTimeText(r), r.Initiator, r.Recipient, r.OriginalDirection, r.Content, r.fileName]);
}

export const contentSearchCsvName = (keyword: string) => `sms_content_search_${keyword.replace(/\s+/g, '_')}.csv`;
