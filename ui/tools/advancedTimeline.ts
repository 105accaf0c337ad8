// One time-ordered list of call, SMS and IPDR events, then the filters and
// the grouping by day, by hour or event by event. The merge is a bottom-up
// merge sort in steps, so a million events never block the window for long;
// groups are index ranges into the filtered list, never copies of it.
import { formatDateTime, parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { runToEnd, type LocationTimelineEntry, type Steps } from '../cdr';
import type { IpdrRecord } from '../ipdr';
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
}

// Each source's rule: the time of an entry's event (NaN when it makes none) and the event.
const cdrTime = (e: LocationTimelineEntry) => (e.timestamp instanceof Date ? e.timestamp.getTime() : NaN);
const smsTime = (r: SmsRecord) => (r.Initiator ? parseDate(r.Timestamp)?.getTime() ?? NaN : NaN);
const ipdrTime = (r: IpdrRecord) => (r.msisdn ? parseDate(r.startTime)?.getTime() ?? NaN : NaN);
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

/** The event of entry `at` of the sources taken one after another (CDR, SMS, IPDR) at its time `t`. */
function eventAt(src: TimelineSources, at: number, t: number): AdvancedTimelineEvent {
  if (at < src.cdr.length) return cdrEvent(src.cdr[at], t);
  at -= src.cdr.length;
  return at < src.sms.length ? smsEvent(src.sms[at], t) : ipdrEvent(src.ipdr[at - src.sms.length], t);
}

/** Every event of every source (each producer's own rules), oldest first; as steps. */
export function* timelineEventSteps(src: TimelineSources): Steps<AdvancedTimelineEvent[]> {
  const events: AdvancedTimelineEvent[] = [];
  const total = (src.cdr.length + src.sms.length + src.ipdr.length) * 2 || 1;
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
  const half = events.length ? 0.5 : 1;
  return yield* sortStepsByTime(events, (f) => half + f * (1 - half));
}

/** The times of the entries that make events, and which entries (of the sources one after another), in steps. */
export interface TimelineTimes {
  times: Float64Array;
  at: Int32Array;
}

export function* timelineTimeSteps(src: TimelineSources): Steps<TimelineTimes> {
  const total = src.cdr.length + src.sms.length + src.ipdr.length;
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
  return { times: times.slice(0, n), at: at.slice(0, n) };
}

/** The events in `order` (positions into `times`), as steps: what `timelineEventSteps` gives once the order is known. */
export function* timelineEventsInOrderSteps(src: TimelineSources, { times, at }: TimelineTimes, order: Int32Array): Steps<AdvancedTimelineEvent[]> {
  const n = order.length;
  const out: AdvancedTimelineEvent[] = new Array(n);
  for (let k = 0; k < n; k++) {
    const j = order[k];
    out[k] = eventAt(src, at[j], times[j]);
    if ((k + 1) % TIMELINE_CHUNK === 0) yield (k + 1) / n;
  }
  return out;
}

/** Events (or anything timed) oldest first, stable, in steps. */
export function sortStepsByTime<T extends { timestamp: number }>(items: T[], fraction: (f: number) => number = (f) => f): Steps<T[]> {
  return sortSteps(items, (x, y) => x.timestamp - y.timestamp, fraction);
}

/** The distinct parties of the sources, in plain code-unit order. */
export function timelineParties(src: TimelineSources): string[] {
  const seen = new Set<string>();
  for (const e of src.cdr) if (e.aparty) seen.add(e.aparty);
  for (const r of src.sms) {
    if (r.Initiator) seen.add(r.Initiator);
    if (r.Recipient) seen.add(r.Recipient);
  }
  for (const r of src.ipdr) if (r.msisdn) seen.add(String(r.msisdn));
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

/** The filter and the grouping of the filtered events, as steps (for large stores). */
export function* timelineViewSteps(events: readonly AdvancedTimelineEvent[], f: TimelineFilter, zoom: ZoomLevel): Steps<{ events: AdvancedTimelineEvent[]; starts: Int32Array; times: Float64Array }> {
  const kept = yield* filterTimelineSteps(events, f);
  yield 0.9;
  return { events: kept, ...groupTimeline(kept, zoom) };
}

export function* filterTimelineSteps(events: readonly AdvancedTimelineEvent[], f: TimelineFilter): Steps<AdvancedTimelineEvent[]> {
  const from = f.startDay ? startOfLocalDay(f.startDay) : -Infinity;
  const to = f.endDay ? endOfLocalDay(f.endDay) - 999 : Infinity;
  const lo = Number.isNaN(from) ? -Infinity : from;
  const hi = Number.isNaN(to) ? Infinity : to;
  const anyParty = f.parties.size === 0;
  const out: AdvancedTimelineEvent[] = [];
  for (let i = 0; i < events.length; i++) {
    if ((i + 1) % (TIMELINE_CHUNK * 4) === 0) yield (0.9 * i) / events.length;
    const e = events[i];
    if (e.timestamp < lo || e.timestamp > hi) continue;
    if (!f.types.has(e.type)) continue;
    if (!anyParty && !f.parties.has(e.aparty)) continue;
    out.push(e);
  }
  return out;
}

export type ZoomLevel = 1 | 2 | 3;

/**
 * Group starts (indexes into the sorted events) and group times. Level 1:
 * the UTC calendar date, at 00:00 UTC. Level 2: the local calendar hour, at
 * its start. Level 3: one group per event.
 */
export function groupTimeline(events: readonly AdvancedTimelineEvent[], zoom: ZoomLevel): { starts: Int32Array; times: Float64Array } {
  const n = events.length;
  if (zoom === 3) {
    const starts = new Int32Array(n);
    const times = new Float64Array(n);
    for (let i = 0; i < n; i++) {
      starts[i] = i;
      times[i] = events[i].timestamp;
    }
    return { starts, times };
  }
  const starts: number[] = [];
  const times: number[] = [];
  let end = -Infinity;
  for (let i = 0; i < n; i++) {
    const t = events[i].timestamp;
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
  if (events.length === 0) return 'N/A';
  return `${Math.ceil((events[events.length - 1].timestamp - events[0].timestamp) / DAY_MS)} days`;
}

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
