// Device linkage: handsets used with several numbers, and the moments a
// number moved to another handset.
import { dayRange, inDayRange } from './coLocation';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import { CHECK_MASK, createTimeSlicer, type TimeSlicer } from './timeSlicer';
import { lacFieldOf, lacFieldReader } from './lacRows';

export interface ImeiMsisdn {
  msisdn: string;
  recordCountWithImei: number;
  firstSeenWithImei?: Date;
  lastSeenWithImei?: Date;
}

export interface MultiSimEntry {
  imei: string;
  uniqueMsisdnCount: number;
  totalRecordsForImei: number;
  firstSeen?: Date;
  lastSeen?: Date;
  /** Most records first. */
  associatedMsisdns: ImeiMsisdn[];
}

export interface MultiSimOptions {
  dateFrom?: string;
  dateTo?: string;
  minMsisdns: number;
}

// Times stay epoch numbers inside the pass (NaN when unreadable); Dates are made once per result.
const widen = (x: { first: number; last: number }, t: number) => {
  if (Number.isNaN(t)) return;
  if (Number.isNaN(x.first) || t < x.first) x.first = t;
  if (Number.isNaN(x.last) || t > x.last) x.last = t;
};
const asDate = (t: number) => (Number.isNaN(t) ? undefined : new Date(t));

/**
 * The number, time and handset of the record at a place of the list: read
 * from the columns where the records are kept so (none made), else from the
 * records.
 */
function recordFields(records: readonly LacRecord[]) {
  const field = (name: string) => lacFieldOf(records, name);
  const columns = lacFieldReader(records, 'MSISDN') !== null;
  return {
    numberOf: columns ? field('MSISDN') : (i: number) => records[i].MSISDN,
    timeOf: columns ? field('DATE_TIME') : (i: number) => records[i].DATE_TIME,
    imeiOf: columns ? field('IMEI') : (i: number) => records[i].IMEI,
  };
}

/**
 * One pass keyed by handset and number builds every handset's numbers with
 * their counts and times, so a handset shared by thousands of numbers (an
 * all-zero IMEI) costs no more than its records.
 */
export async function findMultiSimImeis(
  records: readonly LacRecord[],
  options: MultiSimOptions,
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<MultiSimEntry[]> {
  const range = dayRange(options.dateFrom, options.dateTo);
  type Acc = { total: number; first: number; last: number; numbers: Map<string, { count: number; first: number; last: number }> };
  const byImei = new Map<string, Acc>();
  const { numberOf, timeOf, imeiOf } = recordFields(records);
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const imei = ((imeiOf(i) as string | undefined) ?? '').trim();
    const msisdn = ((numberOf(i) as string | undefined) ?? '').trim();
    if (!imei || !msisdn) continue;
    const t = recordTime(timeOf(i));
    if (range.active && (Number.isNaN(t) || !inDayRange(t, range))) continue;
    let acc = byImei.get(imei);
    if (!acc) {
      acc = { total: 0, first: NaN, last: NaN, numbers: new Map() };
      byImei.set(imei, acc);
    }
    acc.total++;
    widen(acc, t);
    let num = acc.numbers.get(msisdn);
    if (!num) {
      num = { count: 0, first: NaN, last: NaN };
      acc.numbers.set(msisdn, num);
    }
    num.count++;
    widen(num, t);
  }
  const out: MultiSimEntry[] = [];
  for (const [imei, acc] of byImei) {
    if (acc.numbers.size < options.minMsisdns) continue;
    const associatedMsisdns = [...acc.numbers].map(([msisdn, n]) => ({
      msisdn, recordCountWithImei: n.count, firstSeenWithImei: asDate(n.first), lastSeenWithImei: asDate(n.last),
    }));
    associatedMsisdns.sort((a, b) => b.recordCountWithImei - a.recordCountWithImei);
    out.push({
      imei, uniqueMsisdnCount: acc.numbers.size, totalRecordsForImei: acc.total, firstSeen: asDate(acc.first), lastSeen: asDate(acc.last), associatedMsisdns,
    });
  }
  slicer.finish();
  return out;
}

/** The summary cards, over the entries before the IMEI search narrows them. */
export function multiSimSummary(entries: readonly MultiSimEntry[]) {
  const numbers = new Set<string>();
  let records = 0;
  let most = 0;
  for (const e of entries) {
    for (const m of e.associatedMsisdns) numbers.add(m.msisdn);
    records += e.totalRecordsForImei;
    if (e.uniqueMsisdnCount > most) most = e.uniqueMsisdnCount;
  }
  return { imeiCount: entries.length, linkedMsisdns: numbers.size, totalRecords: records, maxMsisdnsPerImei: most };
}

export interface ImeiChange {
  msisdn: string;
  previousImei: string;
  newImei: string;
  changeTimestamp: Date;
  firstSeenWithOldImei: Date;
  lastSeenWithOldImei: Date;
  lacCellIdAtChange: string;
  sourceFileName: string;
  originalRecordId: string;
}

const usableImei = (v: unknown) => {
  const t = v === undefined || v === null ? '' : String(v).trim();
  return t === '' || t.toLowerCase() === 'n/a' ? '' : t;
};

/** LAC-cell of the record that shows a change; "N/A" for a missing half. */
export const lacCellText = (r: LacRecord) => `${r.LAC || 'N/A'}-${r.CELL_ID || 'N/A'}`;

export async function detectImeiChanges(
  records: readonly LacRecord[],
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<ImeiChange[]> {
  const { numberOf, timeOf, imeiOf } = recordFields(records);
  const groups = new Map<string, Array<{ i: number; t: number }>>();
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const msisdn = numberOf(i) as string | undefined;
    if (!msisdn || msisdn.trim() === '') continue;
    const time = timeOf(i) as string | undefined;
    if (!time) continue;
    const t = recordTime(time);
    let list = groups.get(msisdn);
    if (!list) {
      list = [];
      groups.set(msisdn, list);
    }
    list.push({ i, t });
  }
  const changes: ImeiChange[] = [];
  let work = 0;
  for (const [msisdn, list] of groups) {
    work += list.length;
    if (work > 20_000) {
      work = 0;
      if (slicer.due()) await slicer.pause();
    }
    // Unreadable times sort as 0 but never take part in a run.
    list.sort((a, b) => (Number.isNaN(a.t) ? 0 : a.t) - (Number.isNaN(b.t) ? 0 : b.t));
    let current = '';
    let first = 0;
    let last = 0;
    for (const { i, t } of list) {
      const imei = usableImei(imeiOf(i));
      if (!imei || Number.isNaN(t)) continue;
      if (!current) {
        current = imei;
        first = t;
      } else if (imei !== current) {
        const r = records[i];
        changes.push({
          msisdn, previousImei: current, newImei: imei, changeTimestamp: new Date(t),
          firstSeenWithOldImei: new Date(first), lastSeenWithOldImei: new Date(last),
          lacCellIdAtChange: lacCellText(r), sourceFileName: r.fileName, originalRecordId: r.id,
        });
        current = imei;
        first = t;
      }
      last = t;
    }
  }
  slicer.finish();
  return changes;
}
