// Same-number detection and the activity-ranking pass over the store's list
// columns (ids of its text table, times, durations) instead of the records:
// what the CDR tools' worker runs. Each answers with compact tables (list
// positions, counts, ids) that the thread turns into the rows it shows; the
// definitions are those of `sameNumberSteps` and `computeActivityStats`, whose
// answers the tests compare with these. Nothing here reads a record, so the
// module runs on a worker as well as on the thread.

import { bothSidesGroups } from '../base/bothSidesGroups';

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

export interface SameNumberTable {
  kind: 'sameNumber';
  scopeCount: number;
  /** Entries in order of first appearance. */
  entries: number;
  /** List positions of entry e's records: `positions[start[e]..start[e + 1])`, in list order. */
  start: Int32Array;
  positions: Int32Array;
  countA: Int32Array;
  countB: Int32Array;
  /** 1 when a record names the number on both sides. */
  sameRecord: Uint8Array;
  /** 1 when the label is the B side of the record at `labelAt` (else its A side). */
  labelOnB: Uint8Array;
  labelAt: Int32Array;
  /** Earliest / latest time; NaN when none. */
  first: Float64Array;
  last: Float64Array;
  /** Usage text ids and counts of entry e: `[activityStart[e]..activityStart[e + 1])`, in order of first appearance. */
  activityStart: Int32Array;
  activityText: Uint32Array;
  activityCount: Int32Array;
}

/** The detection as steps yielding the share done; see `sameNumberSteps` for the rule. */
export function* sameNumberColumnSteps(q: SameNumberColumnsRequest): Generator<number, SameNumberTable, void> {
  const total = q.count;
  const kept = new Int32Array(total);
  const keptTimes = new Float64Array(total);
  // Dense ids of the numbers seen on the A side, in order of first appearance.
  const denseOf = new Int32Array(q.numberCount).fill(-1);
  const firstAPos: number[] = [];
  const aId = new Int32Array(total);
  const bNum = new Int32Array(total);
  let n = 0;
  const scopeShare = 0.6;
  for (let r = 0; r < total; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (scopeShare * r) / total;
    if (q.placeLac !== -1 && q.lac[r] !== q.placeLac) continue;
    if (q.placeCell !== -1 && q.cell[r] !== q.placeCell) continue;
    const t = q.times[r];
    if (q.byDate) {
      if (Number.isNaN(t)) continue;
      if (!Number.isNaN(q.from) && t < q.from) continue;
      if (!Number.isNaN(q.to) && t > q.to) continue;
    }
    keptTimes[n] = t;
    const a = q.numberOf[q.aParty[r]];
    let id = -1;
    if (a >= 0) {
      id = denseOf[a];
      if (id < 0) {
        id = firstAPos.length;
        denseOf[a] = id;
        firstAPos.push(n);
      }
    }
    aId[n] = id;
    bNum[n] = q.numberOf[q.bParty[r]];
    kept[n++] = r;
  }
  const rest = (pass: number, i: number) => scopeShare + ((1 - scopeShare) * (pass + i / Math.max(1, n))) / 3;
  const { bId, firstBPos, order, lastOnB, startOf, lists } = yield* bothSidesGroups(
    aId, (i) => (bNum[i] >= 0 ? denseOf[bNum[i]] : -1), n, firstAPos.length, rest, STEP);
  // The answer's tables, sized for every candidate and cut to the entries kept.
  const candidates = order.length;
  const start = new Int32Array(candidates + 1);
  const positions = new Int32Array(lists.length);
  const countA = new Int32Array(candidates);
  const countB = new Int32Array(candidates);
  const sameRecord = new Uint8Array(candidates);
  const labelOnB = new Uint8Array(candidates);
  const labelAt = new Int32Array(candidates);
  const first = new Float64Array(candidates);
  const last = new Float64Array(candidates);
  const activityStart = new Int32Array(candidates + 1);
  const activityText: number[] = [];
  const activityCount: number[] = [];
  // Per usage text: its slot in the current entry's activity list, stamped with the entry.
  const slotOf = new Map<number, number>();
  let e = 0;
  let done = 0;
  let nextReport = STEP;
  for (const id of order) {
    const lo = startOf[id];
    const hi = startOf[id + 1];
    done += hi - lo;
    if (done >= nextReport) {
      nextReport = done + STEP;
      yield rest(2, Math.min(n, done / 2));
    }
    let cA = 0;
    let cB = 0;
    let same = false;
    for (let k = lo; k < hi; k++) {
      const i = lists[k];
      if (aId[i] === id) cA++;
      if (bId[i] === id) cB++;
      if (aId[i] === bId[i]) same = true;
    }
    if (cA === 0 || cB === 0) continue;
    let lo2 = Infinity;
    let hi2 = -Infinity;
    slotOf.clear();
    const at = start[e];
    for (let k = lo; k < hi; k++) {
      const i = lists[k];
      const r = kept[i];
      positions[at + k - lo] = r;
      const u = q.usageTexts[r];
      const slot = slotOf.get(u);
      if (slot === undefined) {
        slotOf.set(u, activityText.length);
        activityText.push(u);
        activityCount.push(1);
      } else activityCount[slot]++;
      const t = keptTimes[i];
      if (Number.isNaN(t)) continue;
      if (t < lo2) lo2 = t;
      if (t > hi2) hi2 = t;
    }
    start[e + 1] = at + hi - lo;
    countA[e] = cA;
    countB[e] = cB;
    sameRecord[e] = same ? 1 : 0;
    labelOnB[e] = lastOnB[id];
    labelAt[e] = kept[lastOnB[id] ? firstBPos[id] : firstAPos[id]];
    first[e] = lo2 === Infinity ? NaN : lo2;
    last[e] = hi2 === -Infinity ? NaN : hi2;
    activityStart[e + 1] = activityText.length;
    e++;
  }
  return {
    kind: 'sameNumber', scopeCount: n, entries: e,
    start: start.slice(0, e + 1), positions: positions.slice(0, start[e]), countA: countA.slice(0, e), countB: countB.slice(0, e),
    sameRecord: sameRecord.slice(0, e), labelOnB: labelOnB.slice(0, e), labelAt: labelAt.slice(0, e), first: first.slice(0, e), last: last.slice(0, e),
    activityStart: activityStart.slice(0, e + 1), activityText: Uint32Array.from(activityText), activityCount: Int32Array.from(activityCount),
  };
}

/** Usage bits of a usage text for the ranking: the flags `usageFlags` of activityRanking reads. */
export const FLAG_CALL = 1;
export const FLAG_SMS = 2;
export const FLAG_OUT_CALL = 4;
export const FLAG_IN_CALL = 8;
export const FLAG_OUT_SMS = 16;
export const FLAG_IN_SMS = 32;

export interface ActivityColumnsRequest {
  kind: 'activity';
  count: number;
  aParty: Uint32Array;
  bParty: Uint32Array;
  times: Float64Array;
  durations: Float64Array;
  usageTexts: Uint32Array;
  /** Per text id: the id of its trimmed text (0 for a blank one). */
  trimmedOf: Uint32Array;
  /** Per text id: FLAG_* bits of it as a usage type (only the usage texts of the list need be set). */
  flagsOf: Uint8Array;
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
export interface PatternColumnsRequest {
  kind: 'patterns';
  count: number;
  aParty: Uint32Array;
  bParty: Uint32Array;
  times: Float64Array;
  durations: Float64Array;
  /** Per text id: the id of its trimmed text (0 for a blank one). */
  trimmedOf: Uint32Array;
  /** The SMS: initiator and recipient as trimmed text ids, times (NaN when unreadable). */
  smsCount: number;
  smsA: Uint32Array;
  smsB: Uint32Array;
  smsTimes: Float64Array;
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
  const width = q.trimmedOf.length + 1;
  const slot = new Map<number, number>();
  const ends: number[] = [];
  const calls: number[] = [];
  const smsCounts: number[] = [];
  const dur: number[] = [];
  const firstT: number[] = [];
  const lastT: number[] = [];
  const total = q.count + q.smsCount || 1;
  const pairOf = (x: number, y: number) => {
    const lo = x < y ? x : y;
    const hi = x < y ? y : x;
    const key = lo * width + hi;
    let p = slot.get(key);
    if (p === undefined) {
      p = calls.length;
      slot.set(key, p);
      ends.push(lo, hi);
      calls.push(0), smsCounts.push(0), dur.push(0), firstT.push(NaN), lastT.push(NaN);
    }
    return p;
  };
  const touch = (p: number, t: number) => {
    if (Number.isNaN(t)) return;
    if (!(t >= firstT[p])) firstT[p] = t;
    if (!(t <= lastT[p])) lastT[p] = t;
  };
  for (let r = 0; r < q.count; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (0.8 * r) / total;
    const a = q.trimmedOf[q.aParty[r]];
    const b = q.trimmedOf[q.bParty[r]];
    if (!a || !b) continue;
    const p = pairOf(a, b);
    calls[p]++;
    const d = q.durations[r];
    dur[p] += Number.isNaN(d) ? 0 : d;
    touch(p, q.times[r]);
  }
  for (let r = 0; r < q.smsCount; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (0.8 * (q.count + r)) / total;
    const a = q.smsA[r];
    const b = q.smsB[r];
    if (!a || !b) continue;
    const p = pairOf(a, b);
    smsCounts[p]++;
    touch(p, q.smsTimes[r]);
  }
  yield 0.85;
  const n = calls.length;
  const totals = new Float64Array(n);
  for (let p = 0; p < n; p++) totals[p] = calls[p] + smsCounts[p];
  const order = Int32Array.from(Array.from({ length: n }, (_, p) => p).sort((x, y) => totals[y] - totals[x]));
  return {
    kind: 'patterns', ends: Uint32Array.from(ends), callCount: Int32Array.from(calls), smsCount: Int32Array.from(smsCounts),
    totalCallDuration: Float64Array.from(dur), firstContact: Float64Array.from(firstT), lastContact: Float64Array.from(lastT), order,
  };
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

export type ColumnScanRequest = SameNumberColumnsRequest | ActivityColumnsRequest | PatternColumnsRequest;
export type ColumnScanAnswer = SameNumberTable | ActivityTable | PatternTable;

/** Messages of the worker: progress now and then, then the answer or the error. */
export type ColumnScanMessage = { progress: number } | { answer: ColumnScanAnswer } | { error: string };

/** The typed arrays of an answer, to transfer rather than copy. */
export function transferablesOf(answer: ColumnScanAnswer): ArrayBuffer[] {
  const out: ArrayBuffer[] = [];
  for (const v of Object.values(answer)) if (ArrayBuffer.isView(v)) out.push(v.buffer as ArrayBuffer);
  return out;
}

/** Runs a request to its answer, reporting progress through `report` (the worker's loop). */
export function answerColumnScan(q: ColumnScanRequest, report: (m: ColumnScanMessage, transfer?: ArrayBuffer[]) => void, progressEvery = 50): void {
  try {
    const steps: Generator<number, ColumnScanAnswer, void> = q.kind === 'sameNumber'
      ? sameNumberColumnSteps(q)
      : q.kind === 'activity' ? activityColumnSteps(q) : patternColumnSteps(q);
    let last = 0;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        report({ answer: r.value }, transferablesOf(r.value));
        return;
      }
      const now = Date.now();
      if (now - last >= progressEvery) {
        last = now;
        report({ progress: r.value });
      }
    }
  } catch (e) {
    report({ error: e instanceof Error ? e.message : String(e) });
  }
}
