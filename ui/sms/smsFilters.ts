// The SMS store's record filter; pure, so the provider only memoises it.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { parseDate } from '../base/dateUtils';
import type { SmsFile, SmsFilterState, SmsRecord } from './smsRecord';

const has = (v: string | undefined, term: string) => v !== undefined && v.toLowerCase().includes(term);

export function filterSmsRecords(records: readonly SmsRecord[], f: SmsFilterState): SmsRecord[] {
  const term = f.searchTerm.toLowerCase();
  const number = f.filterByNumber.toLowerCase();
  const keyword = f.contentKeyword.toLowerCase();
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : NaN;
  const out: SmsRecord[] = [];
  for (const r of records) {
    if (term && !(has(r.Initiator, term) || has(r.Recipient, term) || has(r.Content, term))) continue;
    if (number && !(has(r.Initiator, number) || has(r.Recipient, number))) continue;
    if (keyword && !has(r.Content, keyword)) continue;
    if ((!Number.isNaN(from) || !Number.isNaN(to)) && r.Timestamp) {
      const d = parseDate(r.Timestamp);
      const t = d ? d.getTime() : NaN;
      if (!Number.isNaN(t) && ((!Number.isNaN(from) && t < from) || (!Number.isNaN(to) && t > to))) continue;
    }
    if (f.direction && r.OriginalDirection !== f.direction) continue;
    out.push(r);
  }
  return out;
}

export function globallyFilteredSms(files: readonly SmsFile[], f: SmsFilterState): SmsRecord[] {
  const selected = new Set(f.selectedFileIds);
  const out: SmsRecord[] = [];
  for (const file of files) {
    if (selected.size > 0 && !selected.has(file.id)) continue;
    for (const r of filterSmsRecords(file.records, f)) out.push(r);
  }
  return out;
}
