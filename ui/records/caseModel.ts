// The case model: every call, SMS and data record of the CDR, SMS and LAC/cell
// stores as one event, with both parties in one number form, and the counts
// that several views show (calls, SMS, durations, distinct numbers, per-pair
// counts, mobile-money transfers). Views that cross records count from here,
// so two views that show one figure cannot disagree. Pure code: it runs in a
// worker, a test or a benchmark as it is; `useCaseEvents` (useCaseEvents.ts)
// is its store hook.
import { parseDate } from '../base/dateUtils';
import { rowsForFields } from '../base/rowList';
import { runToEnd, type Steps } from '../base/slicedWork';
import { stableOrderSteps } from '../base/stableOrder';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from './usageTypes';

export type CaseEventSource = 'cdr' | 'sms' | 'lac';
export type CaseEventKind = 'call' | 'sms' | 'data' | 'other';
/** Seen from the subscriber: "out" the subscriber called or wrote, "in" was called or written to. */
export type CaseDirection = 'out' | 'in' | null;

export interface CaseEvent {
  source: CaseEventSource;
  kind: CaseEventKind;
  direction: CaseDirection;
  /** The number the record is about (CDR APARTY, SMS user, LAC MSISDN), in case form; "" when blank. */
  subscriber: string;
  /** The other party in case form; "" when blank. */
  other: string;
  /** Epoch milliseconds; NaN when the record's time does not read. */
  time: number;
  /** Whole seconds of a call; 0 for anything else. */
  duration: number;
  /** "<LAC>-<cell>" where the record names a cell, else "". */
  tower: string;
  usageType: string;
  fileName: string;
  rowIndex: number;
  recordId: string;
  /** Position of the record in the list the events were made from. */
  at: number;
}

/** The fields of a CDR the model reads (any CdrRecord has them). */
export interface CaseCdrFields {
  id?: string;
  fileName?: string;
  rowIndex?: number;
  APARTY?: unknown;
  BPARTY?: unknown;
  USAGE_TYPE?: unknown;
  CALL_DURATION?: unknown;
  START_DTTIME?: unknown;
  LACSTARTA?: unknown;
  CISTARTA?: unknown;
}

/** The fields of an SMS record the model reads. */
export interface CaseSmsFields {
  id?: string;
  fileName?: string;
  rowIndex?: number;
  Timestamp?: unknown;
  PrimaryUserInRecord?: unknown;
  OtherPartyOrServiceInRecord?: unknown;
  OriginalDirection?: unknown;
  Initiator?: unknown;
  Recipient?: unknown;
}

/** The fields of a LAC/cell record the model reads. */
export interface CaseLacFields {
  id?: string;
  fileName?: string;
  rowIndex?: number;
  DATE_TIME?: unknown;
  MSISDN?: unknown;
  OTHER_PARTY_NUMBER?: unknown;
  USAGE_TYPE?: unknown;
  CALL_DURATION?: unknown;
  LAC?: unknown;
  CELL_ID?: unknown;
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v).trim());

const formCache = new Map<string, string>();

/**
 * One spelling per number: a Bangladeshi mobile number in any of its forms
 * ("+8801711223344", "8801711223344", "01711223344", "1711223344") becomes
 * its 11-digit national form "01711223344"; any other text stays as trimmed.
 */
export function caseNumber(value: unknown): string {
  const raw = text(value);
  if (raw === '') return '';
  let form = formCache.get(raw);
  if (form !== undefined) return form;
  let d = raw.replace(/[\s\-().]/g, '');
  if (d.startsWith('+')) d = d.slice(1);
  form = raw;
  if (/^\d+$/.test(d)) {
    if (d.length === 13 && d.startsWith('8801')) form = `0${d.slice(3)}`;
    else if (d.length === 11 && d.startsWith('01')) form = d;
    else if (d.length === 10 && d.startsWith('1')) form = `0${d}`;
  }
  if (formCache.size < 200_000) formCache.set(raw, form);
  return form;
}

/** The spellings a record may hold for a number typed in any form (for text searches). */
export function caseNumberSpellings(value: unknown): string[] {
  const t = text(value);
  const form = caseNumber(t);
  if (!/^01\d{9}$/.test(form)) return t ? [t] : [];
  const national = form.slice(1);
  return [...new Set([t, form, `88${form}`, `+88${form}`, national])];
}

interface UsageKind {
  kind: CaseEventKind;
  direction: CaseDirection;
}
const usageCache = new Map<string, UsageKind>();

/** Kind and direction of a usage type, for the side the usage type speaks for. */
export function usageKind(usage: unknown): UsageKind {
  const key = text(usage);
  let k = usageCache.get(key);
  if (k) return k;
  const upper = key.toUpperCase();
  if (isCallUsage(key)) k = { kind: 'call', direction: isOutgoingCall(key) ? 'out' : isIncomingCall(key) ? 'in' : null };
  else if (isSMSUsage(key)) k = { kind: 'sms', direction: isOutgoingSMS(key) ? 'out' : isIncomingSMS(key) ? 'in' : null };
  else if (/GPRS|DATA|INTERNET|PDP/.test(upper)) k = { kind: 'data', direction: null };
  else k = { kind: 'other', direction: null };
  if (usageCache.size < 10_000) usageCache.set(key, k);
  return k;
}

function seconds(v: unknown): number {
  if (typeof v === 'number') return Number.isFinite(v) && v > 0 ? Math.trunc(v) : 0;
  const d = Number.parseInt(text(v), 10);
  return Number.isNaN(d) || d < 0 ? 0 : d;
}

const timeOf = (v: unknown) => {
  const d = parseDate(v);
  return d ? d.getTime() : NaN;
};

const towerOf = (lac: unknown, cell: unknown) => {
  const l = text(lac);
  const c = text(cell);
  return l && c ? `${l}-${c}` : '';
};

export function cdrCaseEvent(r: CaseCdrFields, at: number): CaseEvent {
  const { kind, direction } = usageKind(r.USAGE_TYPE);
  return {
    source: 'cdr', kind, direction, subscriber: caseNumber(r.APARTY), other: caseNumber(r.BPARTY), time: timeOf(r.START_DTTIME),
    duration: kind === 'call' ? seconds(r.CALL_DURATION) : 0, tower: towerOf(r.LACSTARTA, r.CISTARTA), usageType: text(r.USAGE_TYPE),
    fileName: r.fileName ?? '', rowIndex: r.rowIndex ?? 0, recordId: r.id ?? '', at,
  };
}

export function smsCaseEvent(r: CaseSmsFields, at: number): CaseEvent {
  const dir = text(r.OriginalDirection).toUpperCase();
  const direction: CaseDirection = dir.includes('SMSMO') ? 'out' : dir.includes('SMSMT') ? 'in' : null;
  const user = text(r.PrimaryUserInRecord) || (direction === 'in' ? text(r.Recipient) : text(r.Initiator));
  const other = text(r.OtherPartyOrServiceInRecord) || (direction === 'in' ? text(r.Initiator) : text(r.Recipient));
  return {
    source: 'sms', kind: 'sms', direction, subscriber: caseNumber(user), other: caseNumber(other), time: timeOf(r.Timestamp),
    duration: 0, tower: '', usageType: text(r.OriginalDirection), fileName: r.fileName ?? '', rowIndex: r.rowIndex ?? 0, recordId: r.id ?? '', at,
  };
}

export function lacCaseEvent(r: CaseLacFields, at: number): CaseEvent {
  const { kind, direction } = usageKind(r.USAGE_TYPE);
  return {
    source: 'lac', kind, direction, subscriber: caseNumber(r.MSISDN), other: caseNumber(r.OTHER_PARTY_NUMBER), time: timeOf(r.DATE_TIME),
    duration: kind === 'call' ? seconds(r.CALL_DURATION) : 0, tower: towerOf(r.LAC, r.CELL_ID), usageType: text(r.USAGE_TYPE),
    fileName: r.fileName ?? '', rowIndex: r.rowIndex ?? 0, recordId: r.id ?? '', at,
  };
}

const MAKERS = { cdr: cdrCaseEvent, sms: smsCaseEvent, lac: lacCaseEvent } as const;

// The fields each maker reads (every key of its fields type, so a new field
// read is a new key here): a list that fills other fields when a row is read
// is read beneath, without making its rows.
const fieldsRead = <F,>(keys: Record<keyof F, true>) => Object.keys(keys);
const READS = {
  cdr: fieldsRead<CaseCdrFields>({ id: true, fileName: true, rowIndex: true, APARTY: true, BPARTY: true, USAGE_TYPE: true, CALL_DURATION: true, START_DTTIME: true, LACSTARTA: true, CISTARTA: true }),
  sms: fieldsRead<CaseSmsFields>({ id: true, fileName: true, rowIndex: true, Timestamp: true, PrimaryUserInRecord: true, OtherPartyOrServiceInRecord: true, OriginalDirection: true, Initiator: true, Recipient: true }),
  lac: fieldsRead<CaseLacFields>({ id: true, fileName: true, rowIndex: true, DATE_TIME: true, MSISDN: true, OTHER_PARTY_NUMBER: true, USAGE_TYPE: true, CALL_DURATION: true, LAC: true, CELL_ID: true }),
};
type FieldsOf<S extends CaseEventSource> = S extends 'cdr' ? CaseCdrFields : S extends 'sms' ? CaseSmsFields : CaseLacFields;

// One event list per record list: a store makes a new list on every change,
// so each record becomes an event once per change, whichever view asks first.
const built = new WeakMap<readonly object[], readonly CaseEvent[]>();
const STEP = 4096;

/** The events of a store's record list as steps (a progress fraction now and then); kept for the list. */
export function* caseEventSteps<S extends CaseEventSource>(source: S, records: readonly FieldsOf<S>[]): Steps<readonly CaseEvent[]> {
  const kept = built.get(records);
  if (kept && (kept.length === 0 || kept[0].source === source)) return kept;
  const make = MAKERS[source] as (r: FieldsOf<S>, at: number) => CaseEvent;
  const row = rowsForFields(records, READS[source]);
  const out: CaseEvent[] = new Array(records.length);
  for (let i = 0; i < records.length; i++) {
    if (i > 0 && (i & (STEP - 1)) === 0) yield i / records.length;
    out[i] = make(row(i), i);
  }
  built.set(records, out);
  return out;
}

/** The events of a record list at once (kept for the list, like the steps). */
export function caseEventsOf<S extends CaseEventSource>(source: S, records: readonly FieldsOf<S>[]): readonly CaseEvent[] {
  return runToEnd(caseEventSteps(source, records));
}

/** The key of the pair of two numbers in case form, whichever way round. */
export function pairKey(a: string, b: string): string {
  return a <= b ? `${a}|${b}` : `${b}|${a}`;
}

/** The caller and the called of an event (the sender and the receiver of an SMS); null without a direction. */
export function fromTo(e: CaseEvent): { from: string; to: string } | null {
  if (e.direction === 'out') return { from: e.subscriber, to: e.other };
  if (e.direction === 'in') return { from: e.other, to: e.subscriber };
  return null;
}

export interface PairCount {
  a: string;
  b: string;
  calls: number;
  sms: number;
  callSeconds: number;
  first: number;
  last: number;
}

export interface CaseCounts {
  /** Events counted (every kind). */
  events: number;
  calls: number;
  sms: number;
  data: number;
  /** Sum of the calls' durations, seconds. */
  callSeconds: number;
  /** Distinct numbers in case form on either side of the counted calls and SMS. */
  numbers: number;
  /** Calls and SMS per pair of distinct numbers, keyed by `pairKey`. */
  pairs: Map<string, PairCount>;
}

/**
 * The shared counts over events: each event counts once, whichever of its
 * numbers a view lists (a view that sums per-number totals counts every
 * record twice, once for each side).
 */
export function caseCounts(events: Iterable<CaseEvent>, keep: (e: CaseEvent) => boolean = () => true): CaseCounts {
  const c: CaseCounts = { events: 0, calls: 0, sms: 0, data: 0, callSeconds: 0, numbers: 0, pairs: new Map() };
  const numbers = new Set<string>();
  for (const e of events) {
    if (!keep(e)) continue;
    c.events++;
    if (e.kind === 'data') c.data++;
    if (e.kind !== 'call' && e.kind !== 'sms') continue;
    if (e.kind === 'call') {
      c.calls++;
      c.callSeconds += e.duration;
    } else c.sms++;
    if (e.subscriber) numbers.add(e.subscriber);
    if (e.other) numbers.add(e.other);
    if (!e.subscriber || !e.other) continue;
    const key = pairKey(e.subscriber, e.other);
    let p = c.pairs.get(key);
    if (!p) {
      const [a, b] = e.subscriber <= e.other ? [e.subscriber, e.other] : [e.other, e.subscriber];
      p = { a, b, calls: 0, sms: 0, callSeconds: 0, first: NaN, last: NaN };
      c.pairs.set(key, p);
    }
    if (e.kind === 'call') {
      p.calls++;
      p.callSeconds += e.duration;
    } else p.sms++;
    if (!Number.isNaN(e.time)) {
      if (!(p.first <= e.time)) p.first = e.time;
      if (!(p.last >= e.time)) p.last = e.time;
    }
  }
  c.numbers = numbers.size;
  return c;
}

/** Distinct numbers in case form among the given texts (an absent value is not a number). */
export function distinctNumbers(values: Iterable<unknown>): number {
  const s = new Set<string>();
  for (const v of values) {
    const n = caseNumber(v);
    if (n) s.add(n);
  }
  return s.size;
}

/** The fields of a mobile-money row the transfer count reads (bKash, Nagad and Roket rows map onto them). */
export interface TransferSide {
  /** The operator's transaction id; both statements of one transfer carry it. */
  trxId?: unknown;
  from?: unknown;
  to?: unknown;
  amount?: unknown;
  time?: unknown;
}

/**
 * The key of one transfer: the transaction id where the row has one, else
 * the two accounts, the amount and the time. The two sides of one transfer
 * (the sender's and the receiver's statements) give one key.
 */
export function transferKey(t: TransferSide): string {
  const id = text(t.trxId);
  if (id) return `id:${id.toUpperCase()}`;
  const when = timeOf(t.time);
  return `row:${pairKey(caseNumber(t.from), caseNumber(t.to))}|${Number(t.amount) || 0}|${Number.isNaN(when) ? text(t.time) : when}`;
}

/** Distinct transfers among statement rows: a transfer present in both parties' statements counts once. */
export function distinctTransfers(rows: Iterable<TransferSide>): number {
  const keys = new Set<string>();
  for (const r of rows) keys.add(transferKey(r));
  return keys.size;
}

/** A bKash row as a transfer side. */
export const bkashTransfer = (r: { trxId?: unknown; sender?: unknown; receiver?: unknown; transactedAmount?: unknown; transactionDate?: unknown }): TransferSide => ({
  trxId: r.trxId, from: r.sender, to: r.receiver, amount: r.transactedAmount, time: r.transactionDate,
});

/** Whether an event involves a number (any spelling). */
export function involves(e: CaseEvent, number: string): boolean {
  return number !== '' && (e.subscriber === number || e.other === number);
}

/** One relay of calls: each called number calls the next within the allowed gap. */
export interface CallRelay {
  /** The numbers in call order, the first caller first. */
  numbers: string[];
  /** The calls, one per hop (a call held in both parties' files is one call). */
  calls: CaseEvent[];
  start: number;
  end: number;
}

export const RELAY_MAX_GAP_MINUTES = 60;
/** A call recorded in both parties' files may carry times a little apart. */
const SAME_CALL_MS = 60_000;

interface Call {
  e: CaseEvent;
  from: string;
  to: string;
}

/** What tells one call or SMS from another, per position of a list. */
export interface EventSides {
  /** 1 call, 2 SMS; 0 is never a copy. */
  kind: (i: number) => number;
  /** Caller and receiver (sender and recipient) in case form; "" or -1 when not known. */
  from: (i: number) => string | number;
  to: (i: number) => string | number;
  /** Whose record it is: the file owner's number (the A party), in the same terms as `from` and `to`. */
  subscriber: (i: number) => string | number;
  time: (i: number) => number;
  duration: (i: number) => number;
}

/**
 * The later copies of one call or SMS. The other party's file holds the same
 * event seen from its side: same kind, caller and receiver, the other party
 * as subscriber, its time up to a minute apart (two operators' clocks). A
 * row delivered twice is the same side at the same time with the same
 * duration. Two rows of one side a few seconds apart with other durations
 * are two events. Positions without a readable time or a direction stay.
 */
export function laterCopies(n: number, s: EventSides): Uint8Array {
  return runToEnd(laterCopiesSteps(n, s));
}

/** Positions read between two yields of the copies' steps. */
const COPY_STEP = 16_384;

/**
 * `laterCopies` as steps: the positions that may be copies, their order by
 * time (ties in position order) as a typed sort in steps, then the walk in
 * that order, so a million events never hold the window in one call.
 */
export function* laterCopiesSteps(n: number, s: EventSides): Steps<Uint8Array> {
  const copy = new Uint8Array(n);
  const at = new Uint32Array(n);
  let m = 0;
  for (let i = 0; i < n; i++) {
    if (i > 0 && (i & (COPY_STEP - 1)) === 0) yield 0.2 * (i / n);
    if (s.kind(i) === 0 || Number.isNaN(s.time(i))) continue;
    const f = s.from(i);
    const t = s.to(i);
    if (f === '' || t === '' || f === t || f === -1 || t === -1) continue;
    at[m++] = i;
  }
  const times = new Float64Array(m);
  for (let j = 0; j < m; j++) times[j] = s.time(at[j]);
  const order = yield* stableOrderSteps(times, 0.2, 0.3);
  // Per event and side ("o" the caller's record, "i" the receiver's): the last kept time and its duration.
  const kept = new Map<string, { time: number; duration: number }>();
  for (let j = 0; j < m; j++) {
    if (j > 0 && (j & (COPY_STEP - 1)) === 0) yield 0.5 + 0.5 * (j / m);
    const i = at[order[j]];
    const base = `${s.kind(i)}|${s.from(i)}|${s.to(i)}`;
    const side = s.subscriber(i) === s.to(i) ? 'i' : 'o';
    const time = s.time(i);
    const duration = s.duration(i);
    const other = kept.get(`${base}|${side === 'o' ? 'i' : 'o'}`);
    const same = kept.get(`${base}|${side}`);
    if ((other && time - other.time <= SAME_CALL_MS) || (same && same.time === time && same.duration === duration)) {
      copy[i] = 1;
      continue;
    }
    kept.set(`${base}|${side}`, { time, duration });
  }
  return copy;
}

function* laterCopiesOfEventsSteps(events: readonly CaseEvent[]): Steps<Uint8Array> {
  const from: string[] = new Array(events.length);
  const to: string[] = new Array(events.length);
  for (let i = 0; i < events.length; i++) {
    if (i > 0 && (i & (COPY_STEP - 1)) === 0) yield 0;
    const ends = fromTo(events[i]);
    from[i] = ends?.from ?? '';
    to[i] = ends?.to ?? '';
  }
  return yield* laterCopiesSteps(events.length, {
    kind: (i) => (events[i].kind === 'call' ? 1 : events[i].kind === 'sms' ? 2 : 0),
    from: (i) => from[i], to: (i) => to[i], subscriber: (i) => events[i].subscriber,
    time: (i) => events[i].time, duration: (i) => events[i].duration,
  });
}

function laterCopiesOfEvents(events: readonly CaseEvent[]): Uint8Array {
  return runToEnd(laterCopiesOfEventsSteps(events));
}

const copiesKept = new WeakMap<readonly CaseEvent[], Uint8Array>();

/** `laterCopies` of an event list (kept for the list): a call or SMS in both parties' files counts once. */
export function eventCopies(events: readonly CaseEvent[]): Uint8Array {
  return runToEnd(eventCopiesSteps(events));
}

/** `eventCopies` as steps (a view awaits them in slices). */
export function* eventCopiesSteps(events: readonly CaseEvent[]): Steps<Uint8Array> {
  let c = copiesKept.get(events);
  if (c) return c;
  c = yield* laterCopiesOfEventsSteps(events);
  copiesKept.set(events, c);
  return c;
}

/**
 * `eventCopies` over several lists read as one (the CDR and the SMS sheet: an
 * SMS in both is one SMS, the earlier list's record kept): per list, the
 * flags of its later copies.
 */
export function eventCopiesAcross(lists: readonly (readonly CaseEvent[])[]): Uint8Array[] {
  // One list with events among them reads the copies kept for it.
  const filled = lists.filter((l) => l.length > 0);
  const copy = filled.length === 1 ? eventCopies(filled[0]) : laterCopiesOfEvents(lists.flat());
  const out: Uint8Array[] = [];
  let from = 0;
  for (const l of lists) {
    if (filled.length === 1) out.push(l.length > 0 ? copy : new Uint8Array(0));
    else out.push(copy.subarray(from, from + l.length));
    from += l.length;
  }
  return out;
}

/** The calls among the events with caller and receiver, oldest first, a call held in both parties' files once. */
export function distinctCalls(events: Iterable<CaseEvent>): Call[] {
  const list = Array.isArray(events) ? (events as readonly CaseEvent[]) : [...events];
  const copy = laterCopiesOfEvents(list);
  const calls: Call[] = [];
  list.forEach((e, i) => {
    if (e.kind !== 'call' || Number.isNaN(e.time) || copy[i]) return;
    const ft = fromTo(e);
    if (!ft || !ft.from || !ft.to || ft.from === ft.to) return;
    calls.push({ e, ...ft });
  });
  calls.sort((x, y) => x.e.time - y.e.time);
  return calls;
}

/**
 * The relays of calls through one number (any spelling): for every call it
 * made or took, the calls before it that reached its caller (each the
 * latest within the gap before the next) and the calls after it that its
 * receiver made (each the earliest within the gap), no number visited twice.
 * This is how an order travels: A calls B, B then calls C, C calls D. Relays
 * of at least `minHops` calls, longest first, each once.
 */
export function callRelaysThrough(events: Iterable<CaseEvent>, number: unknown, maxGapMinutes = RELAY_MAX_GAP_MINUTES, minHops = 2): CallRelay[] {
  return relayFinder(events, maxGapMinutes)(number, minHops);
}

/** `callRelaysThrough` for several numbers over one event list: the calls are sorted and indexed once. */
export function relayFinder(events: Iterable<CaseEvent>, maxGapMinutes = RELAY_MAX_GAP_MINUTES): (number: unknown, minHops?: number) => CallRelay[] {
  const calls = distinctCalls(events);
  const gap = maxGapMinutes * 60_000;
  const byCaller = new Map<string, number[]>();
  const byReceiver = new Map<string, number[]>();
  calls.forEach((c, i) => {
    for (const [m, k] of [[byCaller, c.from], [byReceiver, c.to]] as const) {
      let list = m.get(k);
      if (!list) m.set(k, (list = []));
      list.push(i);
    }
  });
  // Positions are in time order, so the first position after time t is found by halving.
  const firstAfter = (list: number[], t: number) => {
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (calls[list[mid]].e.time <= t) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  return (number, minHops = 2) => {
    const n = caseNumber(number);
    if (!n) return [];
    const seen = new Set<string>();
    const out: CallRelay[] = [];
    calls.forEach((c, i) => {
      if (c.from !== n && c.to !== n) return;
      const chain = [i];
      const numbers = new Set([c.from, c.to]);
      for (;;) {
        const head = calls[chain[0]];
        const into = byReceiver.get(head.from) ?? [];
        let k = firstAfter(into, head.e.time - 1) - 1;
        while (k >= 0 && numbers.has(calls[into[k]].from) && head.e.time - calls[into[k]].e.time <= gap) k--;
        if (k < 0 || head.e.time - calls[into[k]].e.time > gap) break;
        chain.unshift(into[k]);
        numbers.add(calls[into[k]].from);
      }
      for (;;) {
        const tail = calls[chain[chain.length - 1]];
        const out2 = byCaller.get(tail.to) ?? [];
        let k = firstAfter(out2, tail.e.time);
        while (k < out2.length && numbers.has(calls[out2[k]].to) && calls[out2[k]].e.time - tail.e.time <= gap) k++;
        if (k >= out2.length || calls[out2[k]].e.time - tail.e.time > gap) break;
        chain.push(out2[k]);
        numbers.add(calls[out2[k]].to);
      }
      if (chain.length < minHops) return;
      const key = chain.join(',');
      if (seen.has(key)) return;
      seen.add(key);
      const hops = chain.map((j) => calls[j].e);
      out.push({ numbers: [calls[chain[0]].from, ...chain.map((j) => calls[j].to)], calls: hops, start: hops[0].time, end: hops[hops.length - 1].time });
    });
    return out.sort((x, y) => y.calls.length - x.calls.length || x.start - y.start);
  };
}

/** One party's calls and SMS seen from its side, each once (see `partyFigures`). */
export interface PartyFigures {
  /** Events of the party (records, a copy counted too). */
  events: number;
  callsOut: number;
  callsIn: number;
  callSeconds: number;
  smsOut: number;
  smsIn: number;
  /** Per counterpart in case form, in first-seen order: calls and their seconds. */
  callContacts: Map<string, { calls: number; seconds: number }>;
  /** Per counterpart in case form, in first-seen order: SMS. */
  smsContacts: Map<string, number>;
}

/**
 * What one party's events come to, seen from the party: a call or SMS held
 * in both parties' files (or a row delivered twice) counts once. `isParty`
 * tells the party's numbers (case form); an event whose subscriber is the
 * party reads as its usage type says (without a direction the subscriber is
 * taken as the caller), one where the party is the other number the other
 * way round. Events of neither are left out. Pass the party's events alone
 * or a whole list: the copies of a party's call are the party's too.
 */
export function partyFigures(events: readonly CaseEvent[], isParty: (number: string) => boolean): PartyFigures {
  const f: PartyFigures = { events: 0, callsOut: 0, callsIn: 0, callSeconds: 0, smsOut: 0, smsIn: 0, callContacts: new Map(), smsContacts: new Map() };
  const copy = laterCopiesOfEvents(events);
  for (let i = 0; i < events.length; i++) {
    const e = events[i];
    const own = isParty(e.subscriber);
    if (!own && !isParty(e.other)) continue;
    f.events++;
    if (copy[i] || (e.kind !== 'call' && e.kind !== 'sms')) continue;
    const out = own === (e.direction !== 'in');
    const counterpart = own ? e.other || e.subscriber : e.subscriber;
    if (e.kind === 'call') {
      if (out) f.callsOut++;
      else f.callsIn++;
      f.callSeconds += e.duration;
      if (counterpart) {
        const c = f.callContacts.get(counterpart) ?? { calls: 0, seconds: 0 };
        c.calls++;
        c.seconds += e.duration;
        f.callContacts.set(counterpart, c);
      }
    } else {
      if (out) f.smsOut++;
      else f.smsIn++;
      if (counterpart) f.smsContacts.set(counterpart, (f.smsContacts.get(counterpart) ?? 0) + 1);
    }
  }
  return f;
}
