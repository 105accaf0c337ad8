// One time-ordered list of call, SMS, IPDR and LAC/cell events, then the filters and
// the grouping by day, by hour or event by event. The merge is a bottom-up
// merge sort in steps, so a million events never block the window for long
// (for a large store its order is found on the tools' worker and the events
// are made as the view shows them); groups are index ranges into the
// filtered positions, never copies of the events.
import { formatDateTime, parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { runToEnd, type LocationTimelineEntry, type Steps } from '../cdr';
import type { IpdrRecord } from '../ipdr';
import { lacFieldOf, type LacRecord } from '../location';
import type { SmsRecord } from '../sms';
import { sortSteps } from './sortSteps';

export type TimelineEventType = 'cdr' | 'sms' | 'ipdr' | 'lac';

export interface AdvancedTimelineEvent {
  id: string;
  /** Epoch ms. */
  timestamp: number;
  type: TimelineEventType;
  title: string;
  description: string;
  aparty: string;
  bparty?: string;
  location?: string;
}

export const TIMELINE_TYPES: ReadonlyArray<{ type: TimelineEventType; color: string; icon: string }> = [
  { type: 'cdr', color: '#3b82f6', icon: '📞' }, { type: 'sms', color: '#f97316', icon: '✉' },
  { type: 'ipdr', color: '#f59e0b', icon: '🌐' }, { type: 'lac', color: '#06b6d4', icon: '📡' },
];
export const typeColor = (t: TimelineEventType) => TIMELINE_TYPES.find((x) => x.type === t)!.color;
export const typeIcon = (t: TimelineEventType) => TIMELINE_TYPES.find((x) => x.type === t)!.icon;

export const TIMELINE_CHUNK = 5_000;
const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;

export interface TimelineSources {
  cdr: readonly LocationTimelineEntry[];
  sms: readonly SmsRecord[];
  ipdr: readonly IpdrRecord[];
  /** The LAC/cell records: each subscriber's presence (and call or SMS) on a cell. */
  lac?: readonly LacRecord[];
}

const NO_LAC: readonly LacRecord[] = [];
const lacOf = (src: TimelineSources) => src.lac ?? NO_LAC;
const sizeOf = (src: TimelineSources) => src.cdr.length + src.sms.length + src.ipdr.length + lacOf(src).length;

// Each source's rule: the time of an entry's event (NaN when it makes none) and the event.
const cdrTime = (e: LocationTimelineEntry) => (e.timestamp instanceof Date ? e.timestamp.getTime() : NaN);
const smsTime = (r: SmsRecord) => (r.Initiator ? parseDate(r.Timestamp)?.getTime() ?? NaN : NaN);
const ipdrTime = (r: IpdrRecord) => (r.msisdn ? parseDate(r.startTime)?.getTime() ?? NaN : NaN);
const lacTime = (r: LacRecord) => (r.MSISDN && r.MSISDN.trim() ? parseDate(r.DATE_TIME)?.getTime() ?? NaN : NaN);
// The LAC number and time by place, read from the store's columns (a tower dump's records are not made to be timed).
const lacNumbers = (list: readonly LacRecord[]) => lacFieldOf(list, 'MSISDN') as (i: number) => string | undefined;
function lacTimes(list: readonly LacRecord[]): (i: number) => number {
  const number = lacNumbers(list);
  const time = lacFieldOf(list, 'DATE_TIME');
  return (i) => {
    const m = number(i);
    return m && m.trim() ? parseDate(time(i))?.getTime() ?? NaN : NaN;
  };
}
const cdrEvent = (e: LocationTimelineEntry, t: number): AdvancedTimelineEvent => ({
  id: `cdr-${e.id}`, timestamp: t, type: 'cdr', title: `CDR: ${e.usageType || 'Call'}`, description: `${e.aparty} → ${e.bparty || 'N/A'}`,
  aparty: e.aparty, bparty: e.bparty, location: e.locationId,
});
const smsEvent = (r: SmsRecord, t: number): AdvancedTimelineEvent => ({
  id: `sms-${r.id}`, timestamp: t, type: 'sms', title: `SMS: ${r.OriginalDirection || 'SMS'}`, description: `${r.Initiator} → ${r.Recipient || 'N/A'}`,
  aparty: r.Initiator!, bparty: r.Recipient,
});
const ipdrEvent = (r: IpdrRecord, t: number): AdvancedTimelineEvent => ({
  id: `ipdr-${r.id}`, timestamp: t, type: 'ipdr', title: `IPDR: ${r.applicationType || 'Browsing'}`,
  description: `${r.msisdn} - ${r.url || r.serverIP || 'N/A'}`, aparty: String(r.msisdn),
});

const lacEvent = (r: LacRecord, t: number): AdvancedTimelineEvent => {
  const cell = r.LAC && r.CELL_ID ? `${r.LAC}-${r.CELL_ID}` : undefined;
  const other = r.OTHER_PARTY_NUMBER?.trim();
  return {
    id: `lac-${r.id}`, timestamp: t, type: 'lac', title: `LAC: ${r.USAGE_TYPE || 'Presence'}`,
    description: `${r.MSISDN!.trim()}${other ? ` → ${other}` : ''} at ${cell ?? 'N/A'}${r.ADDRESS ? ` (${r.ADDRESS})` : ''}`,
    aparty: r.MSISDN!.trim(), bparty: other || undefined, location: cell,
  };
};

/** The event of entry `at` of the sources taken one after another (CDR, SMS, IPDR, LAC) at its time `t`. */
function eventAt(src: TimelineSources, at: number, t: number): AdvancedTimelineEvent {
  if (at < src.cdr.length) return cdrEvent(src.cdr[at], t);
  at -= src.cdr.length;
  if (at < src.sms.length) return smsEvent(src.sms[at], t);
  at -= src.sms.length;
  return at < src.ipdr.length ? ipdrEvent(src.ipdr[at], t) : lacEvent(lacOf(src)[at - src.ipdr.length], t);
}

/** Every event of every source (each producer's own rules), oldest first; as steps. */
export function* timelineEventSteps(src: TimelineSources): Steps<AdvancedTimelineEvent[]> {
  const events: AdvancedTimelineEvent[] = [];
  const total = sizeOf(src) * 2 || 1;
  let done = 0;
  const tick = () => ++done % TIMELINE_CHUNK === 0;
  for (const e of src.cdr) {
    const t = cdrTime(e);
    if (!Number.isNaN(t)) events.push(cdrEvent(e, t));
    if (tick()) yield done / total;
  }
  for (const r of src.sms) {
    const t = smsTime(r);
    if (!Number.isNaN(t)) events.push(smsEvent(r, t));
    if (tick()) yield done / total;
  }
  for (const r of src.ipdr) {
    const t = ipdrTime(r);
    if (!Number.isNaN(t)) events.push(ipdrEvent(r, t));
    if (tick()) yield done / total;
  }
  for (const r of lacOf(src)) {
    const t = lacTime(r);
    if (!Number.isNaN(t)) events.push(lacEvent(r, t));
    if (tick()) yield done / total;
  }
  const half = events.length ? 0.5 : 1;
  return yield* sortStepsByTime(events, (f) => half + f * (1 - half));
}

/** The times of the entries that make events, and which entries (of the sources one after another), in steps. */
export interface TimelineTimes {
  times: Float64Array;
  at: Int32Array;
}

export function* timelineTimeSteps(src: TimelineSources): Steps<TimelineTimes> {
  const total = sizeOf(src);
  const times = new Float64Array(total);
  const at = new Int32Array(total);
  let n = 0;
  let k = 0;
  const keep = (t: number) => {
    if (!Number.isNaN(t)) {
      times[n] = t;
      at[n++] = k;
    }
    k++;
  };
  for (const e of src.cdr) {
    keep(cdrTime(e));
    if (k % (TIMELINE_CHUNK * 4) === 0) yield k / total;
  }
  for (const r of src.sms) {
    keep(smsTime(r));
    if (k % TIMELINE_CHUNK === 0) yield k / total;
  }
  for (const r of src.ipdr) {
    keep(ipdrTime(r));
    if (k % TIMELINE_CHUNK === 0) yield k / total;
  }
  const lac = lacOf(src);
  const lacTimeAt = lacTimes(lac);
  for (let i = 0; i < lac.length; i++) {
    keep(lacTimeAt(i));
    if (k % TIMELINE_CHUNK === 0) yield k / total;
  }
  return { times: times.slice(0, n), at: at.slice(0, n) };
}

/**
 * The merged events as the view reads them: their times oldest first, each
 * event's type and own party, and the event itself, made when asked (a
 * million events need not all be objects for the few groups in sight).
 */
export interface MergedTimeline {
  readonly length: number;
  readonly times: Float64Array;
  /** Positions in TIMELINE_TYPES. */
  readonly types: Uint8Array;
  party(k: number): string;
  event(k: number): AdvancedTimelineEvent;
}

const TYPE_AT: readonly TimelineEventType[] = TIMELINE_TYPES.map((x) => x.type);
const typeIndex = (t: TimelineEventType) => TYPE_AT.indexOf(t);

/** The merged timeline of events already made (oldest first). */
export function mergedOf(events: readonly AdvancedTimelineEvent[]): MergedTimeline {
  return {
    length: events.length,
    times: Float64Array.from(events, (e) => e.timestamp),
    types: Uint8Array.from(events, (e) => typeIndex(e.type)),
    party: (k) => events[k].aparty,
    event: (k) => events[k],
  };
}

/** The merged timeline of the events in `order` (positions into `times`): what `timelineEventSteps` gives, its events made when asked. */
export function* mergedInOrderSteps(src: TimelineSources, { times, at }: TimelineTimes, order: Int32Array): Steps<MergedTimeline> {
  const n = order.length;
  const sorted = new Float64Array(n);
  const from = new Int32Array(n);
  const types = new Uint8Array(n);
  const smsFrom = src.cdr.length;
  const ipdrFrom = smsFrom + src.sms.length;
  const lacFrom = ipdrFrom + src.ipdr.length;
  const lacNumber = lacNumbers(lacOf(src));
  const [cdr, sms, ipdr, lac] = [typeIndex('cdr'), typeIndex('sms'), typeIndex('ipdr'), typeIndex('lac')];
  for (let k = 0; k < n; k++) {
    const j = order[k];
    sorted[k] = times[j];
    const a = (from[k] = at[j]);
    types[k] = a < smsFrom ? cdr : a < ipdrFrom ? sms : a < lacFrom ? ipdr : lac;
    if ((k + 1) % (TIMELINE_CHUNK * 4) === 0) yield (k + 1) / n;
  }
  return {
    length: n,
    times: sorted,
    types,
    party: (k) => {
      const a = from[k];
      if (a < smsFrom) return src.cdr[a].aparty;
      if (a < ipdrFrom) return src.sms[a - smsFrom].Initiator!;
      return a < lacFrom ? String(src.ipdr[a - ipdrFrom].msisdn) : lacNumber(a - lacFrom)!.trim();
    },
    event: (k) => eventAt(src, from[k], sorted[k]),
  };
}

/** Events (or anything timed) oldest first, stable, in steps. */
export function sortStepsByTime<T extends { timestamp: number }>(items: T[], fraction: (f: number) => number = (f) => f): Steps<T[]> {
  return sortSteps(items, (x, y) => x.timestamp - y.timestamp, fraction);
}

/** The distinct parties of the sources, in plain code-unit order. */
export function timelineParties(src: TimelineSources): string[] {
  return runToEnd(timelinePartySteps(src));
}

/** `timelineParties` as steps (a million entries are a long read for one turn). */
export function* timelinePartySteps(src: TimelineSources): Steps<string[]> {
  const seen = new Set<string>();
  const total = sizeOf(src) || 1;
  let k = 0;
  const tick = () => ++k % (TIMELINE_CHUNK * 4) === 0;
  for (const e of src.cdr) {
    if (e.aparty) seen.add(e.aparty);
    if (tick()) yield k / total;
  }
  for (const r of src.sms) {
    if (r.Initiator) seen.add(r.Initiator);
    if (r.Recipient) seen.add(r.Recipient);
    if (tick()) yield k / total;
  }
  for (const r of src.ipdr) {
    if (r.msisdn) seen.add(String(r.msisdn));
    if (tick()) yield k / total;
  }
  const lac = lacOf(src);
  const lacNumber = lacNumbers(lac);
  for (let i = 0; i < lac.length; i++) {
    const m = lacNumber(i)?.trim();
    if (m) seen.add(m);
    if (tick()) yield k / total;
  }
  return [...seen].sort((x, y) => (x < y ? -1 : x > y ? 1 : 0));
}

export interface TimelineFilter {
  types: ReadonlySet<TimelineEventType>;
  /** Empty: every party. */
  parties: ReadonlySet<string>;
  startDay: string;
  endDay: string;
}

/**
 * The events of the switched-on types whose own party is selected, within
 * the days: from 00:00 local of the start day to 23:59:59 local of the end
 * day (an event later within that last second is dropped).
 */
export function filterTimeline(events: readonly AdvancedTimelineEvent[], f: TimelineFilter): AdvancedTimelineEvent[] {
  return runToEnd(filterTimelineSteps(events, f));
}

export function* filterTimelineSteps(events: readonly AdvancedTimelineEvent[], f: TimelineFilter): Steps<AdvancedTimelineEvent[]> {
  const kept = yield* keptEventSteps(mergedOf(events), f);
  return Array.from(kept, (k) => events[k]);
}

/** What the view shows: the positions of the filtered events in the merged timeline, and their groups. */
export interface TimelineView {
  kept: Int32Array;
  starts: Int32Array;
  times: Float64Array;
}

/** The filter and the grouping of the filtered events, as steps (for large stores). */
export function* timelineViewSteps(merged: MergedTimeline, f: TimelineFilter, zoom: ZoomLevel): Steps<TimelineView> {
  const kept = yield* keptEventSteps(merged, f);
  yield 0.9;
  const times = new Float64Array(kept.length);
  for (let i = 0; i < kept.length; i++) times[i] = merged.times[kept[i]];
  return { kept, ...groupTimes(times, zoom) };
}

/** Positions of the events `filterTimeline` keeps. */
function* keptEventSteps(m: MergedTimeline, f: TimelineFilter): Steps<Int32Array> {
  const from = f.startDay ? startOfLocalDay(f.startDay) : -Infinity;
  const to = f.endDay ? endOfLocalDay(f.endDay) - 999 : Infinity;
  const lo = Number.isNaN(from) ? -Infinity : from;
  const hi = Number.isNaN(to) ? Infinity : to;
  const anyParty = f.parties.size === 0;
  const typeOn = Uint8Array.from(TYPE_AT, (t) => (f.types.has(t) ? 1 : 0));
  const out = new Int32Array(m.length);
  let n = 0;
  for (let i = 0; i < m.length; i++) {
    if ((i + 1) % (TIMELINE_CHUNK * 4) === 0) yield (0.9 * i) / m.length;
    const t = m.times[i];
    if (t < lo || t > hi) continue;
    if (!typeOn[m.types[i]]) continue;
    if (!anyParty && !f.parties.has(m.party(i))) continue;
    out[n++] = i;
  }
  return out.slice(0, n);
}

export type ZoomLevel = 1 | 2 | 3;

/**
 * Group starts (indexes into the sorted events) and group times. Level 1:
 * the UTC calendar date, at 00:00 UTC. Level 2: the local calendar hour, at
 * its start. Level 3: one group per event.
 */
export function groupTimeline(events: readonly AdvancedTimelineEvent[], zoom: ZoomLevel): { starts: Int32Array; times: Float64Array } {
  return groupTimes(Float64Array.from(events, (e) => e.timestamp), zoom);
}

/** `groupTimeline` of events at `eventTimes` (oldest first). */
export function groupTimes(eventTimes: Float64Array, zoom: ZoomLevel): { starts: Int32Array; times: Float64Array } {
  const n = eventTimes.length;
  if (zoom === 3) {
    const starts = new Int32Array(n);
    for (let i = 0; i < n; i++) starts[i] = i;
    return { starts, times: eventTimes.slice() };
  }
  const starts: number[] = [];
  const times: number[] = [];
  let end = -Infinity;
  for (let i = 0; i < n; i++) {
    const t = eventTimes[i];
    if (t < end) continue;
    let start: number;
    if (zoom === 1) {
      start = Math.floor(t / DAY_MS) * DAY_MS;
      end = start + DAY_MS;
    } else {
      const d = new Date(t);
      d.setMinutes(0, 0, 0);
      start = d.getTime();
      end = start + HOUR_MS;
    }
    starts.push(i);
    times.push(start);
  }
  return { starts: Int32Array.from(starts), times: Float64Array.from(times) };
}

export function timeSpanText(events: readonly AdvancedTimelineEvent[]): string {
  return events.length === 0 ? 'N/A' : spanText(events[0].timestamp, events[events.length - 1].timestamp);
}

/** The span from the first to the last of some events, in days. */
export const spanText = (first: number, last: number) => `${Math.ceil((last - first) / DAY_MS)} days`;

export const TIMELINE_CSV_HEADERS = ['Timestamp', 'Type', 'Title', 'Description', 'A-Party', 'B-Party', 'Location'];
export const timelineCsvRow = (e: AdvancedTimelineEvent) => [
  formatDateTime(new Date(e.timestamp)), e.type.toUpperCase(), e.title, e.description, e.aparty, e.bparty ?? '', e.location ?? '',
];

// Row heights of the drawn groups (the list is virtualised on them).
export const LINE_PX = 20;
const PAD_PX = 12;
export const SHOWN_PER_GROUP = 5;
export function groupHeight(size: number): number {
  if (size <= 1) return PAD_PX + LINE_PX * 4;
  return PAD_PX + LINE_PX + Math.min(SHOWN_PER_GROUP, size) * LINE_PX * 2 + (size > SHOWN_PER_GROUP ? LINE_PX : 0);
}

/** Offsets of every group (length groups + 1, the last is the total height). */
export function groupOffsets(starts: Int32Array, total: number): Float64Array {
  const g = starts.length;
  const out = new Float64Array(g + 1);
  for (let i = 0; i < g; i++) {
    const size = (i + 1 < g ? starts[i + 1] : total) - starts[i];
    out[i + 1] = out[i] + groupHeight(size);
  }
  return out;
}

/** The first group whose bottom lies below y. */
export function groupAt(offsets: Float64Array, y: number): number {
  let lo = 0;
  let hi = offsets.length - 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offsets[mid + 1] <= y) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(0, lo);
}
