// Activity ranking: one pass over the filtered CDRs builds every number's call
// and SMS statistics; the detail of one number adds its directions, top
// contacts and hourly pattern. A call or SMS held in both parties' files (or
// a row delivered twice) is one event: its later copy (`eventCopies` of the
// case model) counts nowhere here.
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from '../cdr';
import { type CdrFile, type CdrRecord } from '../cdr';
import { rowsForFields } from '../base/rowList';
import { parseDate } from '../base/dateUtils';
import { runSliced, runToEnd, type Steps } from '../base/slicedWork';
import { caseEventSteps, caseEventsOf, caseNumber, eventCopies, eventCopiesSteps, usageKind } from '../records/caseModel';
import { FLAG_CALL, FLAG_IN_CALL, FLAG_IN_SMS, FLAG_OUT_CALL, FLAG_OUT_SMS, FLAG_SMS } from './columnScans';

// The fields the ranking's passes read, each row read for them alone (from
// beneath a placed list, or over the columns of records kept so).
const RANKING_READS = ['APARTY', 'BPARTY', 'USAGE_TYPE', 'START_DTTIME', 'CALL_DURATION'];

export interface NumberActivityStats {
  number: string;
  outgoingCalls: number;
  incomingCalls: number;
  totalCalls: number;
  totalCallDuration: number;
  outgoingSMS: number;
  incomingSMS: number;
  totalSMS: number;
  uniqueCallContacts: number;
  uniqueSmsContacts: number;
  firstSeen: Date | null;
  lastSeen: Date | null;
}

export interface ContactCount {
  number: string;
  count: number;
}

export interface NumberActivityDetail {
  baseStats: NumberActivityStats;
  totalOutgoingCallDuration: number;
  totalIncomingCallDuration: number;
  avgOutgoingCallDuration: number;
  avgIncomingCallDuration: number;
  topOutgoingCallContacts: ContactCount[];
  topIncomingCallContacts: ContactCount[];
  topOutgoingSmsContacts: ContactCount[];
  topIncomingSmsContacts: ContactCount[];
  hourlyCallActivity: Array<{ name: string; count: number }>;
  hourlySmsActivity: Array<{ name: string; count: number }>;
}

/** Integer value of CALL_DURATION, 0 when it does not parse. */
export function durationOf(r: CdrRecord): number {
  const d = Number.parseInt(String(r.CALL_DURATION ?? ''), 10);
  return Number.isNaN(d) ? 0 : d;
}


export type Direction = 'out' | 'in' | null;

interface UsageFlags {
  call: boolean;
  sms: boolean;
  outCall: boolean;
  inCall: boolean;
  outSms: boolean;
  inSms: boolean;
}

// A dump holds a handful of usage spellings: read each one once.
const flagCache = new Map<string, UsageFlags>();
function usageFlags(r: CdrRecord): UsageFlags {
  const key = String(r.USAGE_TYPE ?? '');
  let f = flagCache.get(key);
  if (!f) {
    const call = isCallUsage(key);
    f = {
      call, sms: !call && isSMSUsage(key), outCall: isOutgoingCall(key), inCall: isIncomingCall(key),
      outSms: isOutgoingSMS(key), inSms: isIncomingSMS(key),
    };
    if (flagCache.size < 10_000) flagCache.set(key, f);
  }
  return f;
}

/** The usage flags of a USAGE_TYPE text as FLAG_* bits (what the column pass is sent). */
export function usageFlagBits(usageType: string): number {
  const f = usageFlags({ USAGE_TYPE: usageType } as unknown as CdrRecord);
  return (f.call ? FLAG_CALL : 0) | (f.sms ? FLAG_SMS : 0) | (f.outCall ? FLAG_OUT_CALL : 0) | (f.inCall ? FLAG_IN_CALL : 0)
    | (f.outSms ? FLAG_OUT_SMS : 0) | (f.inSms ? FLAG_IN_SMS : 0);
}

/**
 * The direction of a call or SMS for one side of the record: the usage type
 * speaks for the A side; on the B side it turns round. Outgoing is tested
 * first, as the usage predicates expect.
 */
export function sideDirection(r: CdrRecord, side: 'A' | 'B', kind: 'call' | 'sms'): Direction {
  const f = usageFlags(r);
  const out = kind === 'call' ? f.outCall : f.outSms;
  const inc = !out && (kind === 'call' ? f.inCall : f.inSms);
  if (!out && !inc) return null;
  if (side === 'A') return out ? 'out' : 'in';
  return out ? 'in' : 'out';
}

interface Acc extends NumberActivityStats {
  callContacts: Set<string>;
  smsContacts: Set<string>;
}

function widen(s: Acc, d: Date | null) {
  if (!d) return;
  if (!s.firstSeen || d < s.firstSeen) s.firstSeen = d;
  if (!s.lastSeen || d > s.lastSeen) s.lastSeen = d;
}

function statsAccumulator() {
  const by = new Map<string, Acc>();
  const entry = (n: string): Acc => {
    let s = by.get(n);
    if (!s) {
      s = {
        number: n, outgoingCalls: 0, incomingCalls: 0, totalCalls: 0, totalCallDuration: 0, outgoingSMS: 0, incomingSMS: 0, totalSMS: 0,
        uniqueCallContacts: 0, uniqueSmsContacts: 0, firstSeen: null, lastSeen: null, callContacts: new Set(), smsContacts: new Set(),
      };
      by.set(n, s);
    }
    return s;
  };
  const add = (r: CdrRecord) => {
    const a = caseNumber(r.APARTY);
    const b = caseNumber(r.BPARTY);
    if (!a && !b) return;
    const { call, sms } = usageFlags(r);
    if (!call && !sms) {
      // Still a sighting of both numbers, but one that ranks nothing.
      const time = parseDate(r.START_DTTIME);
      if (a) widen(entry(a), time);
      if (b) widen(entry(b), time);
      return;
    }
    const time = parseDate(r.START_DTTIME);
    const duration = call ? durationOf(r) : 0;
    for (const [n, side, other] of [[a, 'A', b], [b, 'B', a]] as const) {
      if (!n) continue;
      const s = entry(n);
      widen(s, time);
      if (call) {
        s.totalCalls++;
        s.totalCallDuration += duration;
        if (other) s.callContacts.add(other);
        const d = sideDirection(r, side, 'call');
        if (d === 'out') s.outgoingCalls++;
        else if (d === 'in') s.incomingCalls++;
      } else if (sms) {
        s.totalSMS++;
        if (other) s.smsContacts.add(other);
        const d = sideDirection(r, side, 'sms');
        if (d === 'out') s.outgoingSMS++;
        else if (d === 'in') s.incomingSMS++;
      }
    }
  };
  const result = () => {
    const out: NumberActivityStats[] = [];
    for (const s of by.values()) {
      if (s.totalCalls === 0 && s.totalSMS === 0) continue;
      const { callContacts, smsContacts, ...rest } = s;
      out.push({ ...rest, uniqueCallContacts: callContacts.size, uniqueSmsContacts: smsContacts.size });
    }
    return out;
  };
  return { add, result };
}

/** The later copies of the list's calls and SMS (the other party's rows of one event), per position. */
export function recordCopies(records: readonly CdrRecord[]): Uint8Array {
  return eventCopies(caseEventsOf('cdr', records));
}

export function computeActivityStats(records: readonly CdrRecord[]): NumberActivityStats[] {
  const acc = statsAccumulator();
  const copy = recordCopies(records);
  const row = rowsForFields(records, RANKING_READS);
  for (let i = 0; i < records.length; i++) if (!copy[i]) acc.add(row(i));
  return acc.result();
}

/** The same pass in slices of about 12 ms, so the window keeps painting; `cancelled` stops it early. */
export async function computeActivityStatsSliced(records: readonly CdrRecord[], cancelled: () => boolean = () => false): Promise<NumberActivityStats[] | null> {
  const acc = statsAccumulator();
  await runSliced(caseEventSteps('cdr', records), { budgetMs: 12 });
  if (cancelled()) return null;
  const copy = recordCopies(records);
  const row = rowsForFields(records, RANKING_READS);
  let sliceStart = performance.now();
  for (let i = 0; i < records.length; i++) {
    if ((i & 1023) === 0 && performance.now() - sliceStart > 12) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (cancelled()) return null;
      sliceStart = performance.now();
    }
    if (!copy[i]) acc.add(row(i));
  }
  return acc.result();
}

const HOURS = Array.from({ length: 24 }, (_, h) => `${String(h).padStart(2, '0')}:00`);

function top5(m: Map<string, number>): ContactCount[] {
  return [...m].map(([number, count]) => ({ number, count })).sort((x, y) => y.count - x.count).slice(0, 5);
}

const bump = (m: Map<string, number>, k: string) => k && m.set(k, (m.get(k) ?? 0) + 1);

/**
 * The detail of one number. Directions and their durations follow the same
 * side rule as the statistics pass, so the averages divide like by like.
 */
export function numberActivityDetail(records: readonly CdrRecord[], stats: NumberActivityStats): NumberActivityDetail {
  const n = stats.number;
  let outDuration = 0;
  let inDuration = 0;
  const outCall = new Map<string, number>();
  const inCall = new Map<string, number>();
  const outSms = new Map<string, number>();
  const inSms = new Map<string, number>();
  const callHours = new Array<number>(24).fill(0);
  const smsHours = new Array<number>(24).fill(0);
  const copy = recordCopies(records);
  const row = rowsForFields(records, RANKING_READS);
  for (let i = 0; i < records.length; i++) {
    if (copy[i]) continue;
    const r = row(i);
    const a = caseNumber(r.APARTY);
    const b = caseNumber(r.BPARTY);
    if (!a && !b) continue;
    const side = a === n ? 'A' : b === n ? 'B' : null;
    if (!side) continue;
    const other = side === 'A' ? b : a;
    const { call, sms } = usageFlags(r);
    if (!call && !sms) continue;
    const time = parseDate(r.START_DTTIME);
    if (time) (call ? callHours : smsHours)[time.getHours()]++;
    const d = sideDirection(r, side, call ? 'call' : 'sms');
    if (call) {
      if (d === 'out') {
        outDuration += durationOf(r);
        bump(outCall, other);
      } else if (d === 'in') {
        inDuration += durationOf(r);
        bump(inCall, other);
      }
    } else if (d === 'out') bump(outSms, other);
    else if (d === 'in') bump(inSms, other);
  }
  return {
    baseStats: stats,
    totalOutgoingCallDuration: outDuration,
    totalIncomingCallDuration: inDuration,
    avgOutgoingCallDuration: stats.outgoingCalls ? outDuration / stats.outgoingCalls : 0,
    avgIncomingCallDuration: stats.incomingCalls ? inDuration / stats.incomingCalls : 0,
    topOutgoingCallContacts: top5(outCall),
    topIncomingCallContacts: top5(inCall),
    topOutgoingSmsContacts: top5(outSms),
    topIncomingSmsContacts: top5(inSms),
    hourlyCallActivity: HOURS.map((name, h) => ({ name, count: callHours[h] })),
    hourlySmsActivity: HOURS.map((name, h) => ({ name, count: smsHours[h] })),
  };
}

const collator = new Intl.Collator();

/** One collator for every text comparison of the ranking tables. */
export const compareText = (a: string, b: string) => collator.compare(a, b);

export type RankingKey = 'number' | 'outgoingCalls' | 'incomingCalls' | 'totalCalls' | 'totalCallDuration' | 'uniqueCallContacts'
  | 'outgoingSMS' | 'incomingSMS' | 'totalSMS' | 'uniqueSmsContacts' | 'firstSeen' | 'lastSeen';

/** Stable sort of ranking rows: times with missing last either way, numbers numerically, texts by the collator. */
export function sortRanking(rows: readonly NumberActivityStats[], key: RankingKey, dir: 'asc' | 'desc'): NumberActivityStats[] {
  const sign = dir === 'asc' ? 1 : -1;
  return [...rows].sort((x, y) => {
    if (key === 'firstSeen' || key === 'lastSeen') {
      const a = x[key];
      const b = y[key];
      if (!a || !b) return !a && !b ? 0 : !a ? 1 : -1;
      return sign * (a.getTime() - b.getTime());
    }
    const a = x[key];
    const b = y[key];
    if (typeof a === 'number' && typeof b === 'number') return sign * (a - b);
    return sign * compareText(String(a), String(b));
  });
}

export interface RankingTables {
  mostCalls: NumberActivityStats[];
  leastCalls: NumberActivityStats[];
  mostSms: NumberActivityStats[];
  leastSms: NumberActivityStats[];
}

/** Row positions of the four tables, as a worker that ranked the rows answers them. */
export interface RankingOrders {
  mostCalls: ArrayLike<number>;
  leastCalls: ArrayLike<number>;
  mostSms: ArrayLike<number>;
  leastSms: ArrayLike<number>;
}
const rankingOrders = new WeakMap<readonly NumberActivityStats[], RankingOrders>();

/** Keeps the orders the worker sorted for its rows, so the tables are taken by position instead of sorted here. */
export function keepRankingOrders(stats: readonly NumberActivityStats[], orders: RankingOrders): void {
  rankingOrders.set(stats, orders);
}

export function rankingTables(stats: readonly NumberActivityStats[]): RankingTables {
  const orders = rankingOrders.get(stats);
  if (orders) {
    const at = (order: ArrayLike<number>) => Array.from(order, (j) => stats[j]);
    return { mostCalls: at(orders.mostCalls), leastCalls: at(orders.leastCalls), mostSms: at(orders.mostSms), leastSms: at(orders.leastSms) };
  }
  return {
    mostCalls: [...stats].sort((a, b) => b.totalCalls - a.totalCalls || b.totalCallDuration - a.totalCallDuration),
    leastCalls: stats.filter((s) => s.totalCalls > 0).sort((a, b) => a.totalCalls - b.totalCalls || a.totalCallDuration - b.totalCallDuration),
    mostSms: [...stats].sort((a, b) => b.totalSMS - a.totalSMS),
    leastSms: stats.filter((s) => s.totalSMS > 0).sort((a, b) => a.totalSMS - b.totalSMS),
  };
}

/** Characters other than letters and digits become "_" (numbers, SIMs and IMEIs in download names). */
export const fileSafe = (text: string) => text.replace(/[^\p{L}\p{N}]/gu, '_');

/**
 * The ranking's title: the files its figures count. With an active tab the
 * figures are that tab's file's records only; otherwise every selected file's.
 */
export function rankingTitle(uploadedFiles: readonly CdrFile[], activeFileTabId: string | null, filesToAnalyze: readonly CdrFile[]): string {
  const tab = activeFileTabId ? uploadedFiles.find((f) => f.id === activeFileTabId) : undefined;
  const one = tab ?? (activeFileTabId === null && filesToAnalyze.length === 1 ? filesToAnalyze[0] : undefined);
  if (one) return `Activity Ranking Explorer for: ${one.sourceName || one.name}`;
  return filesToAnalyze.length > 1 && activeFileTabId === null ? `Activity Ranking Explorer (Across ${filesToAnalyze.length} Files)` : 'Activity Ranking Explorer';
}

export interface RankingTotals {
  calls: number;
  sms: number;
  callSeconds: number;
}

/** Records read between two turns of the sliced totals. */
const TOTALS_STEP = 16_384;

/**
 * The summary's totals over the listed numbers: every call or SMS with a
 * listed number on either side counts once (its rows in both parties' files
 * as one). Summing the numbers'
 * own totals would count each record twice, once for each of its parties.
 */
export function rankingTotals(records: readonly CdrRecord[], listed: readonly NumberActivityStats[] | null): RankingTotals {
  return runToEnd(rankingTotalsSteps(records, listed));
}

/** `rankingTotals` as steps: the case events first (kept for the list), then the records some 16,000 at a time. */
export function* rankingTotalsSteps(records: readonly CdrRecord[], listed: readonly NumberActivityStats[] | null): Steps<RankingTotals> {
  // Read with the case model's rules (usage kind, number form), record by record: no event objects for a large store.
  const keep = listed ? new Set(listed.map((s) => s.number)) : null;
  const t: RankingTotals = { calls: 0, sms: 0, callSeconds: 0 };
  // The case events and their copies in steps as well (kept for the list; `recordCopies` at once).
  const copy = yield* eventCopiesSteps(yield* caseEventSteps('cdr', records));
  const row = rowsForFields(records, RANKING_READS);
  for (let i = 0; i < records.length; i++) {
    if ((i & (TOTALS_STEP - 1)) === 0 && i > 0) yield i / records.length;
    if (copy[i]) continue;
    const r = row(i);
    const { kind } = usageKind(r.USAGE_TYPE);
    if (kind !== 'call' && kind !== 'sms') continue;
    if (keep && !keep.has(caseNumber(r.APARTY)) && !keep.has(caseNumber(r.BPARTY))) continue;
    if (!caseNumber(r.APARTY) && !caseNumber(r.BPARTY)) continue;
    if (kind === 'call') {
      t.calls++;
      t.callSeconds += durationOf(r) > 0 ? durationOf(r) : 0;
    } else t.sms++;
  }
  return t;
}

/**
 * The spelling the records hold for a ranked number (the ranking lists
 * numbers in case form; the link chart and the profile comparison know the
 * numbers as the files write them). The first record's spelling wins.
 */
export function recordSpelling(records: readonly CdrRecord[], number: string): string {
  const row = rowsForFields(records, RANKING_READS);
  for (let i = 0; i < records.length; i++) {
    const r = row(i);
    for (const v of [r.APARTY, r.BPARTY]) {
      if (caseNumber(v) === number) return String(v).trim();
    }
  }
  return number;
}
