// The IPDR store's record filter; pure, so the provider only memoises it.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { parseDate } from '../base/dateUtils';
import { fieldMeasure, fieldTest, fileRowsOf, instantTextHolds, passingFileRows, type FileRows } from '../records/rowColumns';
import type { IpdrFile, IpdrFilterState, IpdrRecord } from './ipdrRecord';

// The record's own keys are not data: a short digit or hex query must not hit
// every record through its id or row number.
const NOT_SEARCHED = new Set(['id', 'sourceFileId', 'rowIndex']);

/** The lower-cased values a search looks in: data fields, extra columns and the file name, kept apart. */
export function ipdrSearchText(r: IpdrRecord): string {
  const parts: string[] = [];
  for (const k in r) {
    if (NOT_SEARCHED.has(k)) continue;
    const v = r[k];
    if (v !== undefined) parts.push(String(v).toLowerCase());
  }
  // A separator no query holds, so a term never matches across two values.
  return parts.join('\u0000');
}

// A file's record list lives as long as the file: its search texts are made
// once (in the background after the file arrives, see warmSearchTexts), not
// at every keystroke.
const searchTexts = new WeakMap<readonly IpdrRecord[], Array<string | undefined>>();

export function searchTextsOf(records: readonly IpdrRecord[]): Array<string | undefined> {
  let t = searchTexts.get(records);
  if (!t) searchTexts.set(records, (t = new Array(records.length)));
  return t;
}

const textAt = (records: readonly IpdrRecord[], texts: Array<string | undefined>, i: number) => {
  let s = texts[i];
  if (s === undefined) texts[i] = s = ipdrSearchText(records[i]);
  return s;
};

/**
 * Makes the search texts of a file's records in slices between other work,
 * so the first search is quick; a file kept as columns is searched on its
 * columns and needs none.
 */
export function warmSearchTexts(records: readonly IpdrRecord[], slice = 20_000): void {
  if (fileRowsOf(records)) return;
  const texts = searchTextsOf(records);
  let i = 0;
  const step = () => {
    const end = Math.min(records.length, i + slice);
    for (; i < end; i++) textAt(records, texts, i);
    if (i < records.length) setTimeout(step, 0);
  };
  setTimeout(step, 0);
}

export function filterIpdrRecords(records: readonly IpdrRecord[], f: IpdrFilterState): IpdrRecord[] {
  return (byColumns(f) ? passingFileRows([{ records }], (rows) => ipdrRowTest(rows, f)) : null) ?? filterEachRecord(records, f);
}

// A term holding the search text's separator matches across values only: the records' search texts are read for it.
const byColumns = (f: IpdrFilterState) => !f.searchTerm.includes('\u0000');

const timeOf = (v: unknown) => {
  const d = parseDate(v as string);
  return d ? d.getTime() : NaN;
};

/**
 * `filterEachRecord`'s test of one row of a file kept as columns: the search
 * looks in each value the search text holds (`ipdrSearchText`: a term never
 * spans two of them), each distinct text tested once.
 */
function ipdrRowTest(rows: FileRows<IpdrRecord>, f: IpdrFilterState): (i: number) => boolean {
  const term = f.searchTerm.toLowerCase();
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : NaN;
  const servers = f.serverIPs && f.serverIPs.length > 0 ? new Set(f.serverIPs) : null;
  const apps = f.applicationTypes && f.applicationTypes.length > 0 ? new Set(f.applicationTypes) : null;
  const tests: ((i: number) => boolean)[] = [];
  if (term) {
    const contains = (v: unknown) => v !== undefined && String(v).toLowerCase().includes(term);
    const inName = contains(rows.fileName);
    const inTimes = instantTextHolds(term);
    const parts = rows.fields.filter((k) => !NOT_SEARCHED.has(k) && k !== 'fileName').map((k) => fieldTest(rows, k, contains, inTimes));
    tests.push((i) => inName || parts.some((p) => p(i)));
  }
  if (!Number.isNaN(from) || !Number.isNaN(to)) {
    // A time kept as an instant is read as that instant, as its ISO text reads.
    const time = fieldMeasure(rows, 'startTime', (v) => (v ? timeOf(v) : NaN), (ms) => ms);
    tests.push((i) => {
      const t = time(i);
      return Number.isNaN(t) || !((!Number.isNaN(from) && t < from) || (!Number.isNaN(to) && t > to));
    });
  }
  if (servers) tests.push(fieldTest(rows, 'serverIP', (v) => v === undefined || servers.has(v as string)));
  if (apps) tests.push(fieldTest(rows, 'applicationType', (v) => v === undefined || apps.has(v as string)));
  return (i) => {
    for (let k = 0; k < tests.length; k++) if (!tests[k](i)) return false;
    return true;
  };
}

function filterEachRecord(records: readonly IpdrRecord[], f: IpdrFilterState): IpdrRecord[] {
  const term = f.searchTerm.toLowerCase();
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : NaN;
  const servers = f.serverIPs && f.serverIPs.length > 0 ? new Set(f.serverIPs) : null;
  const apps = f.applicationTypes && f.applicationTypes.length > 0 ? new Set(f.applicationTypes) : null;
  const out: IpdrRecord[] = [];
  const texts = term ? searchTextsOf(records) : null;
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    if (texts && !textAt(records, texts, i).includes(term)) continue;
    if ((!Number.isNaN(from) || !Number.isNaN(to)) && r.startTime) {
      const d = parseDate(r.startTime);
      const t = d ? d.getTime() : NaN;
      if (!Number.isNaN(t) && ((!Number.isNaN(from) && t < from) || (!Number.isNaN(to) && t > to))) continue;
    }
    if (servers && r.serverIP !== undefined && !servers.has(r.serverIP)) continue;
    if (apps && r.applicationType !== undefined && !apps.has(r.applicationType)) continue;
    out.push(r);
  }
  return out;
}

/** Records of the selected files (all files when none is selected), filtered. */
export function globallyFilteredIpdr(files: readonly IpdrFile[], f: IpdrFilterState): IpdrRecord[] {
  const selected = new Set(f.selectedFileIds);
  const chosen = selected.size > 0 ? files.filter((file) => selected.has(file.id)) : files;
  const passing = byColumns(f) ? passingFileRows(chosen, (rows) => ipdrRowTest(rows, f)) : null;
  if (passing) return passing;
  const out: IpdrRecord[] = [];
  for (const file of chosen) for (const r of filterEachRecord(file.records, f)) out.push(r);
  return out;
}
