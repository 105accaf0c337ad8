// Same-number detection over a list's id columns (number forms, times,
// activity and place texts as small ids of the list) instead of its records:
// what the same-number worker of the LAC and SMS views runs. It answers with
// compact tables (list positions, counts, ids) that the thread turns into
// the entries it shows; the rule is that of `sameNumberSteps`, whose answers
// the tests compare with these. Nothing here reads a record or a text, so the
// module runs on a worker as well as on the thread.
import { bothSidesGroups } from '../base/bothSidesGroups';

/** How many list positions a scan reads between two progress reports (a power of two). */
const STEP = 16384;

/** What the scan is sent: the list's columns, its number ids and the place and dates to keep. */
export interface SameNumberColumnRequest {
  count: number;
  /** The A side's number form as an id of the list (in order of first appearance), -1 when it names no number. */
  aNumber: Int32Array;
  /** The B side's number form as an id of the same forms, -1 when it names none or a number never on the A side. */
  bNumber: Int32Array;
  /** Count of the list's number ids (those of `aNumber` are below it). */
  numberCount: number;
  /** Epoch ms; NaN when unreadable. */
  times: Float64Array;
  /** The trimmed activity text as an id of the list's activity texts (0 when blank). */
  activity: Uint32Array;
  /** The trimmed place texts as ids of the list's place texts; empty arrays for a use without a place. */
  lac: Uint32Array;
  cell: Uint32Array;
  /** Id of the trimmed LAC / cell to keep; -1 keeps any; -2 for a text no record holds. */
  placeLac: number;
  placeCell: number;
  byDate: boolean;
  /** Epoch ms bounds, NaN for none. */
  from: number;
  to: number;
}

export interface SameNumberColumnTable {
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
  /** Activity text ids and counts of entry e: `[activityStart[e]..activityStart[e + 1])`, in order of first appearance. */
  activityStart: Int32Array;
  activityText: Uint32Array;
  activityCount: Int32Array;
}

/** The detection as steps yielding the share done; see `sameNumberSteps` for the rule. */
export function* sameNumberColumnSteps(q: SameNumberColumnRequest): Generator<number, SameNumberColumnTable, void> {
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
    const a = q.aNumber[r];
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
    bNum[n] = q.bNumber[r];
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
  // Per activity text: its slot in the current entry's activity list.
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
      const u = q.activity[r];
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
    scopeCount: n, entries: e,
    start: start.slice(0, e + 1), positions: positions.slice(0, start[e]), countA: countA.slice(0, e), countB: countB.slice(0, e),
    sameRecord: sameRecord.slice(0, e), labelOnB: labelOnB.slice(0, e), labelAt: labelAt.slice(0, e), first: first.slice(0, e), last: last.slice(0, e),
    activityStart: activityStart.slice(0, e + 1), activityText: Uint32Array.from(activityText), activityCount: Int32Array.from(activityCount),
  };
}

/** Messages of the worker: progress now and then, then the answer or the error. */
export type SameNumberColumnMessage = { progress: number } | { answer: SameNumberColumnTable } | { error: string };

/** The typed arrays of a request or an answer, to transfer rather than copy. */
export function buffersOf(value: SameNumberColumnRequest | SameNumberColumnTable): ArrayBuffer[] {
  const out = new Set<ArrayBuffer>();
  for (const v of Object.values(value)) if (ArrayBuffer.isView(v)) out.add(v.buffer as ArrayBuffer);
  return [...out];
}

/** Runs a request to its answer, reporting progress through `report` (the worker's loop). */
export function answerSameNumberColumns(
  q: SameNumberColumnRequest,
  report: (m: SameNumberColumnMessage, transfer?: ArrayBuffer[]) => void,
  progressEvery = 50,
): void {
  try {
    const steps = sameNumberColumnSteps(q);
    let last = 0;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        report({ answer: r.value }, buffersOf(r.value));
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
