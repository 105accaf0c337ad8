// Same-number detection, the activity ranking, the pattern pass, the data
// quality check and the timeline merge's order over the store's list columns
// (ids of its text table, times, durations) instead of the records: what the
// CDR tools' worker runs. Each answers with compact tables (list positions,
// counts, ids) that the thread turns into the rows it shows; the definitions
// are those of `sameNumberSteps`, `computeActivityStats`,
// `communicationPatternSteps`, `dataQualitySteps` and `timelineEventSteps`,
// whose answers the tests compare with these. Nothing here reads a record,
// so the module runs on a worker as well as on the thread.

import { sameNumberColumnSteps as columnSameNumberSteps, type SameNumberColumnTable } from '../base/sameNumberColumns';
import { answerSteps } from '../base/workerAnswer';
import { laterCopies } from '../records/caseModel';
import {
  DUPLICATE, INCONSISTENT, INVALID_APARTY, INVALID_BPARTY, INVALID_DATE, INVALID_DURATION, LONG_CALL_SECONDS, MISSING_APARTY, MISSING_BPARTY,
  MISSING_DURATION, MISSING_PROVIDER, MISSING_START, MISSING_USAGE, OUTLIER, QualityTally, type QualityCounts,
} from './qualityTally';

/** How many list positions a scan reads between two progress reports (a power of two). */
const STEP = 16384;

/** What the same-number scan is sent: list columns and the text table's derived ids. */
export interface SameNumberColumnsRequest {
  kind: 'sameNumber';
  count: number;
  aParty: Uint32Array;
  bParty: Uint32Array;
  times: Float64Array;
  usageTexts: Uint32Array;
  lac: Uint32Array;
  cell: Uint32Array;
  /** Per text id: the id of its Bangladeshi number form, -1 when it names no number. */
  numberOf: Int32Array;
  /** Count of distinct number forms (the ids of `numberOf` are below it). */
  numberCount: number;
  /** Text id of the trimmed LAC / cell to keep; -1 keeps any; -2 for a text no record holds. */
  placeLac: number;
  placeCell: number;
  byDate: boolean;
  /** Epoch ms bounds, NaN for none. */
  from: number;
  to: number;
}

/** The scan's tables (usage text ids as its activity texts). */
export type SameNumberTable = { kind: 'sameNumber' } & SameNumberColumnTable;

/** The detection as steps yielding the share done: the one column scan, over the number forms of the text ids. */
export function* sameNumberColumnSteps(q: SameNumberColumnsRequest): Generator<number, SameNumberTable, void> {
  const aNumber = new Int32Array(q.count);
  const bNumber = new Int32Array(q.count);
  for (let r = 0; r < q.count; r++) {
    aNumber[r] = q.numberOf[q.aParty[r]];
    bNumber[r] = q.numberOf[q.bParty[r]];
  }
  const table = yield* columnSameNumberSteps({
    count: q.count, aNumber, bNumber, numberCount: q.numberCount, times: q.times, activity: q.usageTexts,
    lac: q.lac, cell: q.cell, placeLac: q.placeLac, placeCell: q.placeCell, byDate: q.byDate, from: q.from, to: q.to,
  });
  return { kind: 'sameNumber', ...table };
}

/** Usage bits of a usage text for the ranking: the flags `usageFlags` of activityRanking reads. */
export const FLAG_CALL = 1;
export const FLAG_SMS = 2;
export const FLAG_OUT_CALL = 4;
export const FLAG_IN_CALL = 8;
export const FLAG_OUT_SMS = 16;
export const FLAG_IN_SMS = 32;

/** The list columns that tell one call or SMS from another (both requests below carry them). */
interface EventColumns {
  count: number;
  aParty: Uint32Array;
  bParty: Uint32Array;
  times: Float64Array;
  durations: Float64Array;
  usageTexts: Uint32Array;
  /** Per text id: the id of the number's case form (`caseNumber`; 0 for a blank one). */
  trimmedOf: Uint32Array;
  /** Per text id: FLAG_* bits of it as a usage type (only the usage texts of the list need be set). */
  flagsOf: Uint8Array;
}

/**
 * The later copies of the list's calls and SMS over its columns: the rule of
 * the case model's `eventCopies` (the other party's record of the same kind, caller and
 * receiver within a minute, or a row repeated), so the worker and the thread drop the same rows.
 */
export function columnCopies(q: EventColumns, sheet?: SheetSmsColumns): Uint8Array {
  const flags = (r: number) => q.flagsOf[q.usageTexts[r]];
  const kind = (r: number) => ((flags(r) & FLAG_CALL) !== 0 ? 1 : (flags(r) & FLAG_SMS) !== 0 ? 2 : 0);
  const dir = (r: number) => {
    const f = flags(r);
    const call = (f & FLAG_CALL) !== 0;
    if (call ? f & FLAG_OUT_CALL : f & FLAG_OUT_SMS) return 1;
    return (call ? f & FLAG_IN_CALL : f & FLAG_IN_SMS) ? -1 : 0;
  };
  const party = (id: number) => (id === 0 ? -1 : id);
  const a = (r: number) => party(q.trimmedOf[q.aParty[r]]);
  const b = (r: number) => party(q.trimmedOf[q.bParty[r]]);
  const from = (r: number) => (dir(r) > 0 ? a(r) : dir(r) < 0 ? b(r) : -1);
  const to = (r: number) => (dir(r) > 0 ? b(r) : dir(r) < 0 ? a(r) : -1);
  const duration = (r: number) => (kind(r) === 1 && q.durations[r] > 0 ? Math.trunc(q.durations[r]) : 0);
  if (!sheet || sheet.smsCount === 0) return laterCopies(q.count, { kind, from, to, subscriber: a, time: (r) => q.times[r], duration });
  // The SMS sheet's rows follow the list's: an SMS in both is the list's record.
  const n = q.count;
  const s = (r: number, id: Uint32Array) => party(q.trimmedOf[id[r - n]]);
  return laterCopies(n + sheet.smsCount, {
    kind: (r) => (r < n ? kind(r) : sheet.smsFrom[r - n] ? 2 : 0),
    from: (r) => (r < n ? from(r) : s(r, sheet.smsFrom)),
    to: (r) => (r < n ? to(r) : s(r, sheet.smsTo)),
    subscriber: (r) => (r < n ? a(r) : s(r, sheet.smsOwner)),
    time: (r) => (r < n ? q.times[r] : sheet.smsTimes[r - n]),
    duration: (r) => (r < n ? duration(r) : 0),
  });
}

/** The SMS sheet's columns that tell one SMS from another: times (NaN when unreadable); sender, recipient and sheet user in case form as text ids (0 where the row names no direction). */
interface SheetSmsColumns {
  smsCount: number;
  smsTimes: Float64Array;
  smsFrom: Uint32Array;
  smsTo: Uint32Array;
  smsOwner: Uint32Array;
}

/** The ranking: the list's event columns. */
export interface ActivityColumnsRequest extends EventColumns {
  kind: 'activity';
}

export interface ActivityTable {
  kind: 'activity';
  /** Numbers with a call or SMS, in order of first appearance, as trimmed text ids. */
  numbers: Uint32Array;
  outgoingCalls: Int32Array;
  incomingCalls: Int32Array;
  totalCalls: Int32Array;
  totalCallDuration: Float64Array;
  outgoingSMS: Int32Array;
  incomingSMS: Int32Array;
  totalSMS: Int32Array;
  uniqueCallContacts: Int32Array;
  uniqueSmsContacts: Int32Array;
  /** NaN when never seen at a readable time. */
  firstSeen: Float64Array;
  lastSeen: Float64Array;
  /** Row positions of the four ranking tables, in the order `rankingTables` sorts them. */
  mostCalls: Int32Array;
  leastCalls: Int32Array;
  mostSms: Int32Array;
  leastSms: Int32Array;
}

/** The ranking pass as steps; see `computeActivityStats` for the rule. */
export function* activityColumnSteps(q: ActivityColumnsRequest): Generator<number, ActivityTable, void> {
  const { trimmedOf, flagsOf } = q;
  const width = trimmedOf.length + 1;
  // Row of each number (by trimmed text id), -1 while unseen.
  const slotOf = new Int32Array(width).fill(-1);
  const num: number[] = [];
  const outC: number[] = [];
  const inC: number[] = [];
  const totC: number[] = [];
  const dur: number[] = [];
  const outS: number[] = [];
  const inS: number[] = [];
  const totS: number[] = [];
  const firstT: number[] = [];
  const lastT: number[] = [];
  // Contacts as keys row x width + contact, counted distinct once sorted (far cheaper than a set per number).
  let callKeys: Float64Array = new Float64Array(Math.max(16, q.count));
  let smsKeys: Float64Array = new Float64Array(16);
  let callN = 0;
  let smsN = 0;
  const copy = columnCopies(q);
  const entry = (n: number): number => {
    let s = slotOf[n];
    if (s < 0) {
      s = num.length;
      slotOf[n] = s;
      num.push(n);
      outC.push(0), inC.push(0), totC.push(0), dur.push(0), outS.push(0), inS.push(0), totS.push(0);
      firstT.push(NaN), lastT.push(NaN);
    }
    return s;
  };
  const widen = (s: number, t: number) => {
    if (Number.isNaN(t)) return;
    if (!(t >= firstT[s])) firstT[s] = t;
    if (!(t <= lastT[s])) lastT[s] = t;
  };
  for (let r = 0; r < q.count; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (0.8 * r) / q.count;
    if (copy[r]) continue;
    const a = trimmedOf[q.aParty[r]];
    const b = trimmedOf[q.bParty[r]];
    if (a === 0 && b === 0) continue;
    const f = flagsOf[q.usageTexts[r]];
    const call = (f & FLAG_CALL) !== 0;
    const sms = (f & FLAG_SMS) !== 0;
    const t = q.times[r];
    if (!call && !sms) {
      if (a) widen(entry(a), t);
      if (b) widen(entry(b), t);
      continue;
    }
    const d = q.durations[r];
    const duration = call && !Number.isNaN(d) ? d : 0;
    const out = call ? (f & FLAG_OUT_CALL) !== 0 : (f & FLAG_OUT_SMS) !== 0;
    const inc = !out && (call ? (f & FLAG_IN_CALL) !== 0 : (f & FLAG_IN_SMS) !== 0);
    for (let side = 0; side < 2; side++) {
      const n = side === 0 ? a : b;
      if (!n) continue;
      const other = side === 0 ? b : a;
      const s = entry(n);
      widen(s, t);
      // The usage type speaks for the A side; on the B side it turns round.
      const isOut = side === 0 ? out : inc;
      const isIn = side === 0 ? inc : out;
      if (call) {
        totC[s]++;
        dur[s] += duration;
        if (other) {
          if (callN === callKeys.length) callKeys = grownKeys(callKeys);
          callKeys[callN++] = s * width + other;
        }
        if (isOut) outC[s]++;
        else if (isIn) inC[s]++;
      } else {
        totS[s]++;
        if (other) {
          if (smsN === smsKeys.length) smsKeys = grownKeys(smsKeys);
          smsKeys[smsN++] = s * width + other;
        }
        if (isOut) outS[s]++;
        else if (isIn) inS[s]++;
      }
    }
  }
  yield 0.85;
  const callContacts = distinctPerRow(callKeys.subarray(0, callN), width, num.length);
  yield 0.92;
  const smsContacts = distinctPerRow(smsKeys.subarray(0, smsN), width, num.length);
  const keep: number[] = [];
  for (let s = 0; s < num.length; s++) if (totC[s] !== 0 || totS[s] !== 0) keep.push(s);
  const take = <A extends Int32Array | Float64Array | Uint32Array>(make: new (n: number) => A, from: (s: number) => number): A => {
    const out = new make(keep.length);
    for (let j = 0; j < keep.length; j++) out[j] = from(keep[j]);
    return out;
  };
  // The ranking tables' orders (stable sorts of the rows in order of first appearance, as rankingTables sorts them).
  const rows = keep.length;
  const tc = (j: number) => totC[keep[j]];
  const td = (j: number) => dur[keep[j]];
  const ts = (j: number) => totS[keep[j]];
  const all = () => Array.from({ length: rows }, (_, j) => j);
  yield 0.99;
  const mostCalls = Int32Array.from(all().sort((x, y) => tc(y) - tc(x) || td(y) - td(x)));
  const leastCalls = Int32Array.from(all().filter((j) => tc(j) > 0).sort((x, y) => tc(x) - tc(y) || td(x) - td(y)));
  const mostSms = Int32Array.from(all().sort((x, y) => ts(y) - ts(x)));
  const leastSms = Int32Array.from(all().filter((j) => ts(j) > 0).sort((x, y) => ts(x) - ts(y)));
  return {
    kind: 'activity', mostCalls, leastCalls, mostSms, leastSms,
    numbers: take(Uint32Array, (s) => num[s]),
    outgoingCalls: take(Int32Array, (s) => outC[s]),
    incomingCalls: take(Int32Array, (s) => inC[s]),
    totalCalls: take(Int32Array, (s) => totC[s]),
    totalCallDuration: take(Float64Array, (s) => dur[s]),
    outgoingSMS: take(Int32Array, (s) => outS[s]),
    incomingSMS: take(Int32Array, (s) => inS[s]),
    totalSMS: take(Int32Array, (s) => totS[s]),
    uniqueCallContacts: take(Int32Array, (s) => callContacts[s]),
    uniqueSmsContacts: take(Int32Array, (s) => smsContacts[s]),
    firstSeen: take(Float64Array, (s) => firstT[s]),
    lastSeen: take(Float64Array, (s) => lastT[s]),
  };
}

/** The pattern pass: the CDR list's columns and the SMS as party ids and times. */
export interface PatternColumnsRequest extends EventColumns, SheetSmsColumns {
  kind: 'patterns';
  /** The SMS's initiator and recipient as text ids. */
  smsA: Uint32Array;
  smsB: Uint32Array;
}

export interface PatternTable {
  kind: 'patterns';
  /** The two numbers of each pair as trimmed text ids (the lower id first; the thread orders them as texts). */
  ends: Uint32Array;
  callCount: Int32Array;
  smsCount: Int32Array;
  totalCallDuration: Float64Array;
  /** NaN when no record of the pair had a readable time. */
  firstContact: Float64Array;
  lastContact: Float64Array;
  /** Pair positions by total interactions descending; equal totals keep the order the pairs were first met. */
  order: Int32Array;
}

/** The pattern pass as steps; see `communicationPatternSteps` for the rule. */
export function* patternColumnSteps(q: PatternColumnsRequest): Generator<number, PatternTable, void> {
  // Pairs in order of first meeting, found through open addressing on their two ids (a Map keyed by
  // lo x width + hi holds heap numbers: several times slower at a million records).
  let cap = 1024;
  let ends = new Uint32Array(cap * 2);
  let calls = new Int32Array(cap);
  let smsCounts = new Int32Array(cap);
  let dur = new Float64Array(cap);
  let firstT = new Float64Array(cap).fill(NaN);
  let lastT = new Float64Array(cap).fill(NaN);
  let slots = new Int32Array(cap * 2).fill(-1);
  let n = 0;
  const hashOf = (lo: number, hi: number) => {
    const h = (Math.imul(lo, 0x9e3779b1) ^ Math.imul(hi + 0x7f4a7c15, 0x85ebca77)) >>> 0;
    return h ^ (h >>> 15);
  };
  const grow = () => {
    const size = cap * 2;
    const widen = <A extends Int32Array | Float64Array | Uint32Array>(a: A, make: new (k: number) => A, to: number, fill?: number): A => {
      const out = new make(to);
      if (fill !== undefined) out.fill(fill);
      out.set(a);
      return out;
    };
    ends = widen(ends, Uint32Array, size * 2);
    calls = widen(calls, Int32Array, size);
    smsCounts = widen(smsCounts, Int32Array, size);
    dur = widen(dur, Float64Array, size);
    firstT = widen(firstT, Float64Array, size, NaN);
    lastT = widen(lastT, Float64Array, size, NaN);
    cap = size;
    slots = new Int32Array(cap * 2).fill(-1);
    const mask = slots.length - 1;
    for (let p = 0; p < n; p++) {
      let h = hashOf(ends[2 * p], ends[2 * p + 1]) & mask;
      while (slots[h] >= 0) h = (h + 1) & mask;
      slots[h] = p;
    }
  };
  const pairOf = (x: number, y: number) => {
    const lo = x < y ? x : y;
    const hi = x < y ? y : x;
    const mask = slots.length - 1;
    let h = hashOf(lo, hi) & mask;
    for (;;) {
      const p = slots[h];
      if (p < 0) break;
      if (ends[2 * p] === lo && ends[2 * p + 1] === hi) return p;
      h = (h + 1) & mask;
    }
    if (n === cap) {
      grow();
      return pairOf(x, y);
    }
    slots[h] = n;
    ends[2 * n] = lo;
    ends[2 * n + 1] = hi;
    return n++;
  };
  const touch = (p: number, t: number) => {
    if (Number.isNaN(t)) return;
    if (!(t >= firstT[p])) firstT[p] = t;
    if (!(t <= lastT[p])) lastT[p] = t;
  };
  const total = q.count + q.smsCount || 1;
  // Copies across the CDR list and the SMS sheet: an SMS in both counts once.
  const copy = columnCopies(q, q);
  for (let r = 0; r < q.count; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (0.8 * r) / total;
    if (copy[r]) continue;
    // Calls and SMS by their usage type; other records are no interaction.
    const f = q.flagsOf[q.usageTexts[r]];
    if ((f & (FLAG_CALL | FLAG_SMS)) === 0) continue;
    const a = q.trimmedOf[q.aParty[r]];
    const b = q.trimmedOf[q.bParty[r]];
    if (!a || !b) continue;
    const p = pairOf(a, b);
    if (f & FLAG_CALL) {
      calls[p]++;
      const d = q.durations[r];
      dur[p] += Number.isNaN(d) || d < 0 ? 0 : d;
    } else smsCounts[p]++;
    touch(p, q.times[r]);
  }
  for (let r = 0; r < q.smsCount; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (0.8 * (q.count + r)) / total;
    if (copy[q.count + r]) continue;
    const a = q.trimmedOf[q.smsA[r]];
    const b = q.trimmedOf[q.smsB[r]];
    if (!a || !b) continue;
    const p = pairOf(a, b);
    smsCounts[p]++;
    touch(p, q.smsTimes[r]);
  }
  yield 0.85;
  // Total interactions descending, equal totals in the order first met: a counting sort (stable).
  let most = 0;
  for (let p = 0; p < n; p++) most = Math.max(most, calls[p] + smsCounts[p]);
  const at = new Int32Array(most + 2);
  for (let p = 0; p < n; p++) at[most - (calls[p] + smsCounts[p]) + 1]++;
  for (let v = 1; v < at.length; v++) at[v] += at[v - 1];
  const order = new Int32Array(n);
  for (let p = 0; p < n; p++) order[at[most - (calls[p] + smsCounts[p])]++] = p;
  return {
    kind: 'patterns', ends: ends.slice(0, 2 * n), callCount: calls.slice(0, n), smsCount: smsCounts.slice(0, n),
    totalCallDuration: dur.slice(0, n), firstContact: firstT.slice(0, n), lastContact: lastT.slice(0, n), order,
  };
}

/** Bits of `QualityColumnsRequest.textFlags`. */
export const TEXT_BLANK = 1;
/** The trimmed text is a Bangladeshi phone number (`BD_PHONE_PATTERN`). */
export const TEXT_PHONE = 2;
/** USAGE_CALL of the list's usage classes. */
const CALL_CLASS = 16;

/** The data quality check: the list's columns and the texts it reads as ids of tables made for it. */
export interface QualityColumnsRequest {
  kind: 'quality';
  count: number;
  keptPerKind: number;
  /** APARTY / BPARTY / USAGE_TYPE as they stand, as ids of the store's text table. */
  aParty: Uint32Array;
  bParty: Uint32Array;
  usageTexts: Uint32Array;
  /** Per id of the store's text table: TEXT_* bits (only the ids of the list need be set). */
  textFlags: Uint8Array;
  usageClasses: Uint8Array;
  /** START_DTTIME read (NaN when unreadable) and CALL_DURATION's leading integer (NaN when none). */
  times: Float64Array;
  durations: Float64Array;
  /** START_DTTIME / CALL_DURATION as they stand, as ids of texts of this request; 1 per id of a blank text. */
  dateText: Uint32Array;
  dateBlank: Uint8Array;
  durationText: Uint32Array;
  durationBlank: Uint8Array;
  /** 1 where PROVIDER_NAME is blank. */
  providerBlank: Uint8Array;
}

export interface QualityTable extends QualityCounts {
  kind: 'quality';
}

/** The check as steps over columns; see `dataQualitySteps` for the rules (the same findings, in the same order). */
export function* qualityColumnSteps(q: QualityColumnsRequest): Generator<number, QualityTable, void> {
  const { aParty, bParty, usageTexts, textFlags, usageClasses, times, durations, dateText, dateBlank, durationText, durationBlank, providerBlank } = q;
  const tally = new QualityTally(q.keptPerKind);
  const n = q.count;
  // Duplicates: open addressing over the four texts of the key, each slot the first record holding it.
  let size = 16;
  while (size < n * 2) size *= 2;
  const slots = new Int32Array(size).fill(-1);
  const mask = size - 1;
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield i / n;
    const a = aParty[i];
    const b = bParty[i];
    const aF = textFlags[a];
    const bF = textFlags[b];
    const uBlank = (textFlags[usageTexts[i]] & TEXT_BLANK) !== 0;
    const d = dateText[i];
    const u = durationText[i];
    const noDate = dateBlank[d] === 1;
    const noDuration = durationBlank[u] === 1;
    if (aF & TEXT_BLANK) tally.add(i, MISSING_APARTY);
    if (noDate) tally.add(i, MISSING_START);
    if (uBlank) tally.add(i, MISSING_USAGE);
    if (bF & TEXT_BLANK) tally.add(i, MISSING_BPARTY);
    if (noDuration) tally.add(i, MISSING_DURATION);
    if (providerBlank[i]) tally.add(i, MISSING_PROVIDER);
    if (!(aF & TEXT_BLANK) && !(aF & TEXT_PHONE)) tally.add(i, INVALID_APARTY);
    if (!(bF & TEXT_BLANK) && !(bF & TEXT_PHONE)) tally.add(i, INVALID_BPARTY);
    if (!noDate && Number.isNaN(times[i])) tally.add(i, INVALID_DATE);
    const duration = durations[i];
    if (!noDuration && (Number.isNaN(duration) || duration < 0)) tally.add(i, INVALID_DURATION);
    let h = (Math.imul(a, 0x9e3779b1) ^ Math.imul(b + 0x7f4a7c15, 0x85ebca77) ^ Math.imul(d + 0x165667b1, 0xc2b2ae3d) ^ Math.imul(u + 0x27d4eb2f, 0x27d4eb2f)) >>> 0;
    h = (h ^ (h >>> 15)) & mask;
    for (;;) {
      const j = slots[h];
      if (j < 0) {
        slots[h] = i;
        break;
      }
      if (aParty[j] === a && bParty[j] === b && dateText[j] === d && durationText[j] === u) {
        tally.add(i, DUPLICATE, j);
        break;
      }
      h = (h + 1) & mask;
    }
    if (duration > LONG_CALL_SECONDS) tally.add(i, OUTLIER);
    if (!uBlank && !(usageClasses[i] & CALL_CLASS) && duration > 0) tally.add(i, INCONSISTENT);
  }
  return { kind: 'quality', ...tally.done(n) };
}

/** The timeline merge's order: the times of every event, oldest first; equal times keep their positions' order. */
export interface TimelineOrderRequest {
  kind: 'timelineOrder';
  times: Float64Array;
}

export interface TimelineOrderTable {
  kind: 'timelineOrder';
  /** Positions into the request's times, oldest first. */
  order: Int32Array;
}

/** The stable order of the times, as steps (a bottom-up merge of runs, so progress can be told). */
export function* timelineOrderSteps(q: TimelineOrderRequest): Generator<number, TimelineOrderTable, void> {
  const t = q.times;
  const n = t.length;
  let from = new Int32Array(n);
  let to = new Int32Array(n);
  // Runs of 32 sorted by insertion, then merged pairwise.
  const RUN = 32;
  for (let i = 0; i < n; i++) from[i] = i;
  for (let lo = 0; lo < n; lo += RUN) {
    const hi = Math.min(n, lo + RUN);
    for (let i = lo + 1; i < hi; i++) {
      const x = from[i];
      const tx = t[x];
      let j = i - 1;
      while (j >= lo && t[from[j]] > tx) {
        from[j + 1] = from[j];
        j--;
      }
      from[j + 1] = x;
    }
  }
  let passes = 0;
  for (let w = RUN; w < n; w *= 2) passes++;
  let pass = 0;
  for (let width = RUN; width < n; width *= 2) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(n, lo + width);
      const hi = Math.min(n, lo + 2 * width);
      let i = lo;
      let j = mid;
      let k = lo;
      while (i < mid && j < hi) to[k++] = t[from[j]] < t[from[i]] ? from[j++] : from[i++];
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    [from, to] = [to, from];
    yield ++pass / (passes + 1);
  }
  return { kind: 'timelineOrder', order: from };
}

function grownKeys(a: Float64Array): Float64Array {
  const out = new Float64Array(a.length * 2);
  out.set(a);
  return out;
}

/** Distinct keys (row x width + contact) per row. */
function distinctPerRow(keys: Float64Array, width: number, rows: number): Int32Array {
  const out = new Int32Array(rows);
  keys.sort();
  for (let i = 0; i < keys.length; i++) {
    if (i > 0 && keys[i] === keys[i - 1]) continue;
    out[Math.floor(keys[i] / width)]++;
  }
  return out;
}

export type ColumnScanRequest = SameNumberColumnsRequest | ActivityColumnsRequest | PatternColumnsRequest | QualityColumnsRequest | TimelineOrderRequest;
export type ColumnScanAnswer = SameNumberTable | ActivityTable | PatternTable | QualityTable | TimelineOrderTable;

/** Messages of the worker: progress now and then, then the answer or the error. */
export type ColumnScanMessage = { progress: number } | { answer: ColumnScanAnswer } | { error: string };

/** Runs a request to its answer, reporting progress through `report` (the worker's loop). */
export function answerColumnScan(q: ColumnScanRequest, report: (m: ColumnScanMessage, transfer?: ArrayBuffer[]) => void, progressEvery = 50): void {
  answerSteps((): Generator<number, ColumnScanAnswer, void> => (q.kind === 'sameNumber' ? sameNumberColumnSteps(q)
    : q.kind === 'activity' ? activityColumnSteps(q)
      : q.kind === 'patterns' ? patternColumnSteps(q)
        : q.kind === 'quality' ? qualityColumnSteps(q) : timelineOrderSteps(q)), report, progressEvery);
}
