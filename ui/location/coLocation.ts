// Co-location: moments when several numbers were served by one cell within a
// short window, and the numbers seen often at one chosen cell.
import { parseDate } from '../base/dateUtils';
import { recordTime } from './lacTime';
import { endOfLocalDay, localDayText, startOfLocalDay } from '../base/dayBounds';
import type { LacRecord } from './lacRecord';
import { CHECK_MASK, createTimeSlicer, present, type TimeSlicer } from './timeSlicer';
import { seededWords } from '../base/seededRandom';

export interface CoLocationEvent {
  /** LAC text, hyphen, CELL_ID text, as stored. */
  towerId: string;
  address: string;
  /** Mean of the window's record times. */
  approximateTime: Date;
  /** Distinct numbers, sorted by character code. */
  involvedMsisdns: string[];
  msisdnCount: number;
  recordCount: number;
  /** Oldest first. */
  records: LacRecord[];
}

export interface CoLocationOptions {
  dateFrom?: string;
  dateTo?: string;
  windowSeconds: number;
  minCluster: number;
}

export const MIN_CLUSTER_MESSAGE = 'Minimum cluster size must be at least 2.';

/** The tower database's address of a LAC and cell, for records that carry none. */
export type TowerAddressLookup = (lac: unknown, cell: unknown) => string | undefined;

const isNa = (v: unknown) => typeof v === 'string' && v.trim().toLowerCase() === 'n/a';

/** The record's own address, else its tower's, else "N/A". */
export function eventAddress(r: LacRecord, towerAddress?: TowerAddressLookup): string {
  if (present(r.ADDRESS) && !isNa(r.ADDRESS)) return String(r.ADDRESS);
  const fromTower = towerAddress?.(r.LAC, r.CELL_ID)?.trim();
  return fromTower || 'N/A';
}

/** Local whole-day bounds of an optional from/to pair; NaN ends are open. */
export function dayRange(dateFrom?: string, dateTo?: string): { from: number; to: number; active: boolean } {
  const from = dateFrom ? startOfLocalDay(dateFrom) : NaN;
  const to = dateTo ? endOfLocalDay(dateTo) : NaN;
  return { from, to, active: Boolean(dateFrom) || Boolean(dateTo) };
}

/** Whether an instant lies inside the range's set ends. */
export function inDayRange(t: number, range: { from: number; to: number }): boolean {
  return !(t < range.from) && !(t > range.to);
}

// Two independent 32-bit values per number: the sum over a window's numbers
// names its set, so a window whose set was already reported is recognised
// without sorting it. Equal sums are still checked member by member.
function numberHasher() {
  const codes = new Map<string, [number, number]>();
  const next = seededWords(0x9e3779b9);
  return (msisdn: string): [number, number] => {
    let c = codes.get(msisdn);
    if (!c) {
      c = [next(), next()];
      codes.set(msisdn, c);
    }
    return c;
  };
}

interface Timed {
  t: number;
  record: LacRecord;
  msisdn: string;
}

/**
 * Every window start of every cell, in one forward pass per cell: the window
 * end only moves forward and a count per number tracks who is inside, so the
 * work grows with the records, not with records times window size.
 */
export async function findCoLocationEvents(
  records: readonly LacRecord[],
  options: CoLocationOptions,
  slicer: TimeSlicer = createTimeSlicer(),
  towerAddress?: TowerAddressLookup,
): Promise<CoLocationEvent[]> {
  if (!(options.minCluster >= 2)) throw new Error(MIN_CLUSTER_MESSAGE);
  const windowMs = Math.max(1, options.windowSeconds) * 1000;
  const range = dayRange(options.dateFrom, options.dateTo);
  const minCluster = options.minCluster;

  const groups = new Map<string, Timed[]>();
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const r = records[i];
    if (!r.LAC || !r.CELL_ID) continue;
    const t = range.active || present(r.MSISDN) ? recordTime(r.DATE_TIME) : NaN;
    if (range.active && (Number.isNaN(t) || !inDayRange(t, range))) continue;
    const towerId = `${r.LAC}-${r.CELL_ID}`;
    let list = groups.get(towerId);
    if (!list) {
      list = [];
      groups.set(towerId, list);
    }
    if (Number.isNaN(t) || !present(r.MSISDN)) continue;
    list.push({ t, record: r, msisdn: r.MSISDN as string });
  }

  const events: CoLocationEvent[] = [];
  const hashOf = numberHasher();
  for (const [towerId, list] of groups) {
    if (list.length < minCluster) continue;
    list.sort((a, b) => a.t - b.t); // stable: equal times keep file order
    const n = list.length;
    const base = list[0].t;
    const counts = new Map<string, number>();
    const seen = new Map<string, CoLocationEvent[]>();
    let h1 = 0;
    let h2 = 0;
    let membership = 0; // bumped whenever a number enters or leaves the window
    let lastMembership = -1;
    let lastBucket = NaN;
    let end = 0;
    let offsetSum = 0;
    for (let i = 0; i < n; i++) {
      if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
      if (i > 0) {
        const gone = list[i - 1];
        const left = (counts.get(gone.msisdn) ?? 1) - 1;
        if (left === 0) {
          counts.delete(gone.msisdn);
          const [a, b] = hashOf(gone.msisdn);
          h1 = (h1 - a) >>> 0;
          h2 = (h2 - b) >>> 0;
          membership++;
        } else counts.set(gone.msisdn, left);
        offsetSum -= gone.t - base;
      }
      const start = list[i].t;
      const limit = start + windowMs;
      while (end < n && list[end].t <= limit) {
        const item = list[end];
        const c = counts.get(item.msisdn);
        if (c === undefined) {
          counts.set(item.msisdn, 1);
          const [a, b] = hashOf(item.msisdn);
          h1 = (h1 + a) >>> 0;
          h2 = (h2 + b) >>> 0;
          membership++;
        } else counts.set(item.msisdn, c + 1);
        offsetSum += item.t - base;
        end++;
      }
      if (counts.size < minCluster) continue;
      const bucket = Math.floor(start / windowMs);
      // Same numbers as the previous qualifying window and the same bucket: same key.
      if (membership === lastMembership && bucket === lastBucket) continue;
      lastMembership = membership;
      lastBucket = bucket;
      const key = `${bucket}|${counts.size}|${h1}|${h2}`;
      const earlier = seen.get(key);
      if (earlier && earlier.some((e) => e.involvedMsisdns.every((m) => counts.has(m)))) continue;
      const count = end - i;
      const first = list[i].record;
      // The number list and the records are built when first read: a wide
      // window over a busy cell yields many events, and a page shows fifteen.
      const lo = i;
      const hi = end;
      let names: string[] | undefined;
      let windowRecords: LacRecord[] | undefined;
      const event: CoLocationEvent = {
        towerId,
        address: eventAddress(first, towerAddress),
        approximateTime: new Date(base + offsetSum / count),
        get involvedMsisdns() {
          if (!names) {
            const set = new Set<string>();
            for (let k = lo; k < hi; k++) set.add(list[k].msisdn);
            names = [...set].sort();
          }
          return names;
        },
        msisdnCount: counts.size,
        recordCount: count,
        get records() {
          return (windowRecords ??= list.slice(lo, hi).map((x) => x.record));
        },
      };
      if (earlier) earlier.push(event);
      else seen.set(key, [event]);
      events.push(event);
    }
  }
  slicer.finish();
  return events;
}

/** The Part's definition, window by window with a set and a sort each: the reference for tests. */
export function findCoLocationEventsNaive(records: readonly LacRecord[], options: CoLocationOptions, towerAddress?: TowerAddressLookup): CoLocationEvent[] {
  const windowMs = Math.max(1, options.windowSeconds) * 1000;
  const range = dayRange(options.dateFrom, options.dateTo);
  const groups = new Map<string, LacRecord[]>();
  for (const r of records) {
    if (!r.LAC || !r.CELL_ID) continue;
    if (range.active) {
      const d = parseDate(r.DATE_TIME);
      if (!d || !inDayRange(d.getTime(), range)) continue;
    }
    const id = `${r.LAC}-${r.CELL_ID}`;
    if (!groups.has(id)) groups.set(id, []);
    groups.get(id)!.push(r);
  }
  const events: CoLocationEvent[] = [];
  for (const [towerId, list] of groups) {
    const kept = list
      .filter((r) => parseDate(r.DATE_TIME) && present(r.MSISDN))
      .map((r) => ({ r, t: parseDate(r.DATE_TIME)!.getTime() }))
      .sort((a, b) => a.t - b.t);
    if (kept.length < options.minCluster) continue;
    const keys = new Set<string>();
    for (let i = 0; i < kept.length; i++) {
      const win = [kept[i]];
      for (let j = i + 1; j < kept.length && kept[j].t <= kept[i].t + windowMs; j++) win.push(kept[j]);
      const m = [...new Set(win.map((x) => x.r.MSISDN as string))].sort();
      if (m.length < options.minCluster) continue;
      const key = `${towerId}|${Math.floor(kept[i].t / windowMs)}|${m.join(',')}`;
      if (keys.has(key)) continue;
      keys.add(key);
      events.push({
        towerId,
        address: eventAddress(win[0].r, towerAddress),
        approximateTime: new Date(win.reduce((s, x) => s + x.t, 0) / win.length),
        involvedMsisdns: m,
        msisdnCount: m.length,
        recordCount: win.length,
        records: win.map((x) => x.r),
      });
    }
  }
  return events;
}

export interface FrequentVisitor {
  msisdn: string;
  presenceCount: number;
  firstSeenInTower: Date;
  lastSeenInTower: Date;
  uniqueDatesOfPresence: string[];
  associatedIMEIs: Set<string>;
}

export interface FrequentPresenceOptions {
  lac: string;
  cellId: string;
  dateFrom: string;
  dateTo: string;
  minCount: number;
}

/** The input check of the frequent-presence search: the message to show, or null. */
export function checkFrequentPresence(o: FrequentPresenceOptions): string | null {
  if (!o.lac || !o.cellId) return 'LAC and Cell ID are required.';
  if (!o.dateFrom || !o.dateTo) return 'Start Date and End Date are required.';
  if (!(o.minCount >= 1)) return 'Minimum Presence Count must be at least 1.';
  return null;
}

export async function findFrequentVisitors(
  records: readonly LacRecord[],
  o: FrequentPresenceOptions,
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<FrequentVisitor[]> {
  const from = startOfLocalDay(o.dateFrom);
  const to = endOfLocalDay(o.dateTo);
  const byNumber = new Map<string, { v: FrequentVisitor; days: Set<string> }>();
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const r = records[i];
    if (r.LAC !== o.lac || r.CELL_ID !== o.cellId) continue;
    const t = recordTime(r.DATE_TIME);
    if (!(t >= from && t <= to)) continue;
    const d = new Date(t);
    const msisdn = (r.MSISDN ?? '').trim();
    if (!msisdn) continue;
    let entry = byNumber.get(msisdn);
    if (!entry) {
      entry = {
        v: { msisdn, presenceCount: 0, firstSeenInTower: d, lastSeenInTower: d, uniqueDatesOfPresence: [], associatedIMEIs: new Set() },
        days: new Set(),
      };
      byNumber.set(msisdn, entry);
    }
    const v = entry.v;
    v.presenceCount++;
    if (t < v.firstSeenInTower.getTime()) v.firstSeenInTower = d;
    if (t > v.lastSeenInTower.getTime()) v.lastSeenInTower = d;
    entry.days.add(localDayText(t));
    const imei = (r.IMEI ?? '').trim();
    if (imei) v.associatedIMEIs.add(imei);
  }
  const out: FrequentVisitor[] = [];
  for (const { v, days } of byNumber.values()) {
    if (v.presenceCount < o.minCount) continue;
    v.uniqueDatesOfPresence = [...days].sort();
    out.push(v);
  }
  slicer.finish();
  return out;
}
