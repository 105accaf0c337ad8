// The SMS store's record filter; pure, so the provider only memoises it.
// Files kept as columns are filtered on their columns, each distinct text
// tested once, and the list is a read-only list over the rows that pass.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { parseDate } from '../base/dateUtils';
import { fieldMeasure, fieldTest, passingFileRows, type FileRows } from '../records/rowColumns';
import type { SmsFile, SmsFilterState, SmsRecord } from './smsRecord';

const has = (v: string | undefined, term: string) => v !== undefined && v.toLowerCase().includes(term);

/** The time of a timestamp text, NaN when it reads as none. */
const timeOf = (v: string | undefined) => {
  const d = parseDate(v as string);
  return d ? d.getTime() : NaN;
};

/** What a filter asks, read once. */
function asked(f: SmsFilterState) {
  return {
    term: f.searchTerm.toLowerCase(),
    number: f.filterByNumber.toLowerCase(),
    keyword: f.contentKeyword.toLowerCase(),
    from: f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN,
    to: f.dateTo ? endOfLocalDay(f.dateTo) : NaN,
    direction: f.direction,
  };
}

export function filterSmsRecords(records: readonly SmsRecord[], f: SmsFilterState): SmsRecord[] {
  return passingFileRows([{ records }], (rows) => smsRowTest(rows, f)) ?? filterEachRecord(records, f);
}

function filterEachRecord(records: readonly SmsRecord[], f: SmsFilterState): SmsRecord[] {
  const { term, number, keyword, from, to } = asked(f);
  const out: SmsRecord[] = [];
  for (const r of records) {
    if (term && !(has(r.Initiator, term) || has(r.Recipient, term) || has(r.Content, term))) continue;
    if (number && !(has(r.Initiator, number) || has(r.Recipient, number))) continue;
    if (keyword && !has(r.Content, keyword)) continue;
    if ((!Number.isNaN(from) || !Number.isNaN(to)) && r.Timestamp) {
      const t = timeOf(r.Timestamp);
      if (!Number.isNaN(t) && ((!Number.isNaN(from) && t < from) || (!Number.isNaN(to) && t > to))) continue;
    }
    if (f.direction && r.OriginalDirection !== f.direction) continue;
    out.push(r);
  }
  return out;
}

/** `filterEachRecord`'s test of one row of a file kept as columns. */
function smsRowTest(rows: FileRows<SmsRecord>, f: SmsFilterState): (i: number) => boolean {
  const { term, number, keyword, from, to, direction } = asked(f);
  const holds = (field: string, needle: string) => fieldTest(rows, field, (v) => has(v as string | undefined, needle));
  const tests: ((i: number) => boolean)[] = [];
  const anyOf = (parts: ((i: number) => boolean)[]) => (i: number) => parts.some((p) => p(i));
  if (term) tests.push(anyOf([holds('Initiator', term), holds('Recipient', term), holds('Content', term)]));
  if (number) tests.push(anyOf([holds('Initiator', number), holds('Recipient', number)]));
  if (keyword) tests.push(holds('Content', keyword));
  if (!Number.isNaN(from) || !Number.isNaN(to)) {
    // A time kept as an instant is read as that instant, as its ISO text reads.
    const time = fieldMeasure(rows, 'Timestamp', (v) => (v ? timeOf(v as string) : NaN), (ms) => ms);
    tests.push((i) => {
      const t = time(i);
      return Number.isNaN(t) || !((!Number.isNaN(from) && t < from) || (!Number.isNaN(to) && t > to));
    });
  }
  if (direction) tests.push(fieldTest(rows, 'OriginalDirection', (v) => v === direction));
  return (i) => {
    for (let k = 0; k < tests.length; k++) if (!tests[k](i)) return false;
    return true;
  };
}

export function globallyFilteredSms(files: readonly SmsFile[], f: SmsFilterState): SmsRecord[] {
  const selected = new Set(f.selectedFileIds);
  const chosen = selected.size > 0 ? files.filter((file) => selected.has(file.id)) : files;
  const passing = passingFileRows(chosen, (rows) => smsRowTest(rows, f));
  if (passing) return passing;
  const out: SmsRecord[] = [];
  for (const file of chosen) for (const r of filterEachRecord(file.records, f)) out.push(r);
  return out;
}
