// Who talked to whom: the links of one number with counts by direction, and
// the talk statistics (how often and how long) of every number.
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';
import { CHECK_MASK, createTimeSlicer, durationSeconds, type TimeSlicer } from './timeSlicer';
import { lacFieldOf, lacFieldReader } from './lacRows';

/** The records of one number (its MSISDN, trimmed), in list order: the numbers read by place, only its own records made. */
export function recordsOfNumber(records: readonly LacRecord[], msisdn: string): LacRecord[] {
  const numberOf = lacFieldOf(records, 'MSISDN') as (i: number) => string | undefined;
  const own: LacRecord[] = [];
  for (let i = 0; i < records.length; i++) if ((numberOf(i) ?? '').trim() === msisdn) own.push(records[i]);
  return own;
}

export type Direction = 'outgoingCall' | 'incomingCall' | 'outgoingSMS' | 'incomingSMS';

const REVERSED: Record<Direction, Direction> = {
  outgoingCall: 'incomingCall', incomingCall: 'outgoingCall', outgoingSMS: 'incomingSMS', incomingSMS: 'outgoingSMS',
};

/** Whether the usage is a call (MOC or MTC in its upper-cased text). */
export function isLacCall(usage: unknown): boolean {
  const u = usage == null ? '' : String(usage).toUpperCase();
  return u.includes('MOC') || u.includes('MTC');
}

/**
 * The usage type speaks for the record's MSISDN side: MOC is a call it made,
 * MTC one it received, SMSMO an SMS it sent, SMSMT one it received. A dump
 * of one cell holds a call between two subscribers on the cell twice, once
 * as each one's record, so each call is counted from its caller's record
 * alone: with the target as MSISDN only MOC and SMSMO count (outgoing);
 * with the target as the other party MOC and SMSMO count as incoming, and
 * MTC and SMSMT (the other one received from the target) as outgoing unless
 * the target's own record of that call is in the dump (`analyzeCallSmsLinks`
 * drops those).
 */
export function directionOf(usage: unknown, targetSide: 'msisdn' | 'other'): Direction | null {
  const u = usage == null ? '' : String(usage).toUpperCase();
  const d: Direction | null = u.includes('MOC') ? 'outgoingCall'
    : u.includes('MTC') ? 'incomingCall'
      : u.includes('SMSMO') ? 'outgoingSMS'
        : u.includes('SMSMT') ? 'incomingSMS'
          : null;
  if (!d) return null;
  if (targetSide === 'msisdn') return d === 'outgoingCall' || d === 'outgoingSMS' ? d : null;
  return REVERSED[d];
}

export interface CallSmsLink {
  linkedNumber: string;
  outgoingCalls: number;
  incomingCalls: number;
  outgoingSMS: number;
  incomingSMS: number;
  totalInteractions: number;
  totalCallDuration: number;
  firstInteraction?: Date;
  lastInteraction?: Date;
  records: LacRecord[];
}

export interface TargetSummary {
  msisdn: string;
  totalOutgoingCalls: number;
  totalIncomingCalls: number;
  totalOutgoingSMS: number;
  totalIncomingSMS: number;
  totalUniqueContacts: number;
  firstSeen?: Date;
  lastSeen?: Date;
}

export interface LinkAnalysis {
  summary: TargetSummary;
  links: CallSmsLink[];
}

const TOTAL_KEY: Record<Direction, keyof TargetSummary & `total${string}`> = {
  outgoingCall: 'totalOutgoingCalls', incomingCall: 'totalIncomingCalls', outgoingSMS: 'totalOutgoingSMS', incomingSMS: 'totalIncomingSMS',
};
const LINK_KEY: Record<Direction, 'outgoingCalls' | 'incomingCalls' | 'outgoingSMS' | 'incomingSMS'> = {
  outgoingCall: 'outgoingCalls', incomingCall: 'incomingCalls', outgoingSMS: 'outgoingSMS', incomingSMS: 'incomingSMS',
};

function widen(x: { first?: Date; last?: Date }, t: number) {
  if (Number.isNaN(t)) return;
  if (!x.first || t < x.first.getTime()) x.first = new Date(t);
  if (!x.last || t > x.last.getTime()) x.last = new Date(t);
}

/** The links of `target`; null when no record names it on either side. */
export async function analyzeCallSmsLinks(
  records: readonly LacRecord[],
  target: string,
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<LinkAnalysis | null> {
  const summary: TargetSummary = {
    msisdn: target, totalOutgoingCalls: 0, totalIncomingCalls: 0, totalOutgoingSMS: 0, totalIncomingSMS: 0, totalUniqueContacts: 0,
  };
  const span: { first?: Date; last?: Date } = {};
  const links = new Map<string, CallSmsLink & { first?: Date; last?: Date }>();
  // The target's own outgoing records (other number, time, call or SMS), and the
  // other side's records of calls it received from the target: counted at the end
  // unless the target's own record of the same call is in the dump.
  const ownOutgoing = new Set<string>();
  const received: Array<{ link: CallSmsLink; dir: Direction; key: string }> = [];
  const sameEvent = (other: string, t: number, dir: Direction) => `${other.trim()}|${t}|${dir === 'outgoingCall' || dir === 'incomingCall' ? 'call' : 'sms'}`;
  let found = false;
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const r = records[i];
    const asMsisdn = r.MSISDN === target;
    if (!asMsisdn && r.OTHER_PARTY_NUMBER !== target) continue;
    found = true;
    const t = recordTime(r.DATE_TIME);
    widen(span, t);
    const other = asMsisdn ? r.OTHER_PARTY_NUMBER : r.MSISDN;
    if (!other || other.trim() === '') continue;
    let link = links.get(other);
    if (!link) {
      link = {
        linkedNumber: other, outgoingCalls: 0, incomingCalls: 0, outgoingSMS: 0, incomingSMS: 0,
        totalInteractions: 0, totalCallDuration: 0, records: [],
      };
      links.set(other, link);
    }
    link.records.push(r);
    link.totalInteractions++;
    widen(link, t);
    if (isLacCall(r.USAGE_TYPE)) link.totalCallDuration += durationSeconds(r.CALL_DURATION);
    const dir = directionOf(r.USAGE_TYPE, asMsisdn ? 'msisdn' : 'other');
    if (!dir) continue;
    if (asMsisdn) ownOutgoing.add(sameEvent(other, t, dir));
    else if (dir === 'outgoingCall' || dir === 'outgoingSMS') {
      received.push({ link, dir, key: sameEvent(other, t, dir) });
      continue;
    }
    link[LINK_KEY[dir]]++;
    summary[TOTAL_KEY[dir]]++;
  }
  for (const { link, dir, key } of received) {
    if (ownOutgoing.has(key)) continue;
    link[LINK_KEY[dir]]++;
    summary[TOTAL_KEY[dir]]++;
  }
  slicer.finish();
  if (!found) return null;
  summary.firstSeen = span.first;
  summary.lastSeen = span.last;
  summary.totalUniqueContacts = links.size;
  const out: CallSmsLink[] = [];
  for (const l of links.values()) {
    const { first, last, ...rest } = l;
    out.push({ ...rest, firstInteraction: first, lastInteraction: last });
  }
  return { summary, links: out };
}

export interface NumberStatistic {
  msisdn: string;
  callCount: number;
  totalDurationSec: number;
}

export interface TalkFindings {
  mostCalls?: NumberStatistic;
  leastCalls?: NumberStatistic;
  mostDuration?: NumberStatistic;
  leastDuration?: NumberStatistic;
}

/** Per trimmed number: every record counts as a call, durations add up. First appearance order. */
export async function computeCallStatistics(
  records: readonly LacRecord[],
  slicer: TimeSlicer = createTimeSlicer(),
): Promise<NumberStatistic[]> {
  const byNumber = new Map<string, NumberStatistic>();
  // Records kept as columns are read there, none made.
  const numberOf = lacFieldReader(records, 'MSISDN');
  const durationOf = numberOf && (lacFieldReader(records, 'CALL_DURATION') ?? (() => undefined));
  for (let i = 0; i < records.length; i++) {
    if ((i & CHECK_MASK) === 0 && slicer.due()) await slicer.pause();
    const r = numberOf ? null : records[i];
    const number = numberOf ? (numberOf(i) as string | undefined) : r!.MSISDN;
    const msisdn = number ? number.trim() : '';
    if (!msisdn) continue;
    let s = byNumber.get(msisdn);
    if (!s) {
      s = { msisdn, callCount: 0, totalDurationSec: 0 };
      byNumber.set(msisdn, s);
    }
    s.callCount++;
    s.totalDurationSec += durationSeconds(durationOf ? durationOf(i) : r!.CALL_DURATION);
  }
  slicer.finish();
  return [...byNumber.values()];
}

export function talkFindings(stats: readonly NumberStatistic[]): TalkFindings {
  if (stats.length === 0) return {};
  let mostCalls = stats[0];
  let leastCalls = stats[0];
  let mostDuration: NumberStatistic | undefined;
  let leastPositive: NumberStatistic | undefined;
  let leastAny = stats[0];
  for (const s of stats) {
    if (s.callCount > mostCalls.callCount) mostCalls = s;
    // The last of the smallest after a stable descending sort.
    if (s.callCount <= leastCalls.callCount) leastCalls = s;
    if (s.totalDurationSec > 0) {
      if (!mostDuration || s.totalDurationSec > mostDuration.totalDurationSec) mostDuration = s;
      if (!leastPositive || s.totalDurationSec < leastPositive.totalDurationSec) leastPositive = s;
    }
    if (s.totalDurationSec < leastAny.totalDurationSec) leastAny = s;
  }
  return { mostCalls, leastCalls, mostDuration, leastDuration: leastPositive ?? leastAny };
}

/** "45 সেকেন্ড", "2 মিনিট", "2 মিনিট 5 সেকেন্ড"; rounded to whole seconds first so no "60 সেকেন্ড" appears. */
export function bengaliDuration(seconds: number): string {
  const total = Math.max(0, Math.round(Number.isFinite(seconds) ? seconds : 0));
  if (total < 60) return `${total} সেকেন্ড`;
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return `${minutes} মিনিট` + (rest !== 0 ? ` ${rest} সেকেন্ড` : '');
}
