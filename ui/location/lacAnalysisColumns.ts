// The LAC analyses over the record columns (lacColumns.ts), as the worker
// runs them: co-location windows, frequent presence at a cell, the records
// naming one number (call/SMS links), one number's travel records and data
// span, the number list of the choosers, and a stable order of a key column.
// Each answers compact typed tables whose positions index the record list;
// the page turns only the rows it shows into objects.
import type { Steps } from '../base/slicedWork';
import { localDayText } from '../base/dayBounds';
import { textReader as textTable, type TextReader as TextTable } from '../base/textTable';
import { normalizeBdNumber } from './sameNumber';
import { seededWords } from '../base/seededRandom';

interface Texts {
  /** The distinct-text table as code units and each text's start (`TextTable.copies` in `ui/base/textTable.ts`). */
  textCodes: Uint16Array;
  textStarts: Uint32Array;
}

export interface CoLocationRequest extends Texts {
  kind: 'coLocation';
  count: number;
  times: Float64Array;
  msisdn: Int32Array;
  tower: Int32Array;
  /** Whole local days; NaN ends are open. `byDate` when either date was given. */
  from: number;
  to: number;
  byDate: boolean;
  windowMs: number;
  minCluster: number;
}

export interface CoLocationTable {
  events: number;
  /** Per event: its tower text id, its window as positions `lo` to `hi` of `order`, its number count and mean time. */
  eventTower: Int32Array;
  eventLo: Uint32Array;
  eventHi: Uint32Array;
  eventNumbers: Uint32Array;
  eventTime: Float64Array;
  /** Record positions, grouped by tower and sorted by time in each. */
  order: Uint32Array;
  /** Events by time, latest first (equal times in event order): the view's first sort. */
  byTimeDesc: Uint32Array;
}

export interface FrequentRequest extends Texts {
  kind: 'frequent';
  count: number;
  times: Float64Array;
  msisdn: Int32Array;
  lac: Int32Array;
  cell: Int32Array;
  imei: Int32Array;
  /** Text ids of the chosen LAC and cell (-1 when no record holds the text). */
  lacId: number;
  cellId: number;
  from: number;
  to: number;
  minCount: number;
}

export interface FrequentTable {
  visitors: number;
  /** Per visitor (in order of first appearance): the id of a text whose trim is its number, count, first and last time. */
  msisdnId: Int32Array;
  presence: Uint32Array;
  first: Float64Array;
  last: Float64Array;
  /** Its distinct trimmed IMEIs, each as the id of its first raw text: `imeiIds[imeiStart[v]]` to `imeiStart[v + 1]`. */
  imeiStart: Uint32Array;
  imeiIds: Int32Array;
  /** Its distinct local days, ascending, joined by newlines. */
  days: string[];
}

export interface LinkRequest {
  kind: 'links';
  count: number;
  msisdn: Int32Array;
  other: Int32Array;
  targetId: number;
}

export interface TravelRequest extends Texts {
  kind: 'travel';
  count: number;
  times: Float64Array;
  msisdn: Int32Array;
  lac: Int32Array;
  cell: Int32Array;
  chosen: string;
  /** From and to as the tracking reads them (open ends -Infinity and Infinity). */
  from: number;
  to: number;
  /** Only the data span (the line under the inputs), no tracked records. */
  spanOnly: boolean;
}

export interface TravelTable {
  /** The records to track, sorted by time (equal times in record order). */
  positions: Uint32Array;
  /** Records of the number with LAC and cell; their earliest and latest readable times (NaN without one). */
  spanCount: number;
  spanFirst: number;
  spanLast: number;
  /** Whether any record names the number; whether any of those has LAC and cell. */
  anyMatch: boolean;
  anyCell: boolean;
}

export interface NumbersRequest extends Texts {
  kind: 'numbers';
  count: number;
  msisdn: Int32Array;
}

export interface OrderRequest {
  kind: 'order';
  keys: Float64Array;
  desc: boolean;
}

export type LacAnalysisRequest = CoLocationRequest | FrequentRequest | LinkRequest | TravelRequest | NumbersRequest | OrderRequest;
export type LacAnalysisAnswer = CoLocationTable | FrequentTable | { positions: Uint32Array } | TravelTable | { ids: Int32Array } | { order: Uint32Array };

/** Records per step between progress reports. */
const STEP = 16_384;

const blankChecker = (table: TextTable) => {
  const known = new Int8Array(table.count); // 0 unknown, 1 blank, 2 not blank
  return (id: number) => {
    if (id < 0) return true;
    let k = known[id];
    if (k === 0) known[id] = k = table.text(id).trim() === '' ? 1 : 2;
    return k === 1;
  };
};

/** Positions (ascending) sorted by a key, equal keys in position order (the stable sort the views use). */
function stableOrder(positions: ArrayLike<number>, key: ArrayLike<number>, desc: boolean): Uint32Array {
  const n = positions.length;
  let lo = Infinity;
  let hi = -Infinity;
  let whole = true;
  for (let k = 0; k < n; k++) {
    const v = key[positions[k]];
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    if (!Number.isInteger(v)) whole = false;
  }
  if (n > 1 && whole && (hi - lo + 1) * n < Number.MAX_SAFE_INTEGER) {
    // Whole keys (times in ms, counts, ranks): the key and the rank of the
    // position make one exact number, sorted natively.
    const packed = new Float64Array(n);
    for (let k = 0; k < n; k++) packed[k] = (desc ? hi - key[positions[k]] : key[positions[k]] - lo) * n + k;
    packed.sort();
    const out = new Uint32Array(n);
    for (let k = 0; k < n; k++) {
      const p = packed[k];
      out[k] = positions[p - Math.floor(p / n) * n];
    }
    return out;
  }
  const list = Array.from(positions);
  list.sort(desc ? (a, b) => key[b] - key[a] || a - b : (a, b) => key[a] - key[b] || a - b);
  return Uint32Array.from(list);
}

/**
 * Co-location windows of every cell. The records of each cell are sorted by
 * time once; every record starts a window whose end only moves forward, and
 * a count per number tracks who is inside, so the work grows with the
 * records. A window's set is named by two sums of per-number random values
 * (checked member by member on a match), so a set already reported in the
 * same bucket is recognised without sorting it.
 */
export function* coLocationSteps(q: CoLocationRequest): Steps<CoLocationTable> {
  const { count: n, times, msisdn, tower, from, to, byDate, windowMs, minCluster } = q;
  const table = textTable(q.textCodes, q.textStarts);
  const blank = blankChecker(table);
  // Groups in order of first appearance, counting a group's kept records.
  const groupOf = new Map<number, number>();
  const groupTower: number[] = [];
  const keptIn: number[] = [];
  const groupOfRecord = new Int32Array(n).fill(-1);
  for (let lo = 0; lo < n; lo += STEP) {
    const hi = Math.min(n, lo + STEP);
    for (let i = lo; i < hi; i++) {
      const tw = tower[i];
      if (tw < 0) continue;
      const t = times[i];
      if (byDate && (Number.isNaN(t) || t < from || t > to)) continue;
      let g = groupOf.get(tw);
      if (g === undefined) {
        g = groupTower.length;
        groupOf.set(tw, g);
        groupTower.push(tw);
        keptIn.push(0);
      }
      if (Number.isNaN(t) || blank(msisdn[i])) continue;
      groupOfRecord[i] = g;
      keptIn[g]++;
    }
    yield 0.1 * (hi / n);
  }
  const groups = groupTower.length;
  const groupStart = new Uint32Array(groups + 1);
  for (let g = 0; g < groups; g++) groupStart[g + 1] = groupStart[g] + keptIn[g];
  const order = new Uint32Array(groupStart[groups]);
  const fill = groupStart.slice(0, groups);
  for (let i = 0; i < n; i++) {
    const g = groupOfRecord[i];
    if (g >= 0) order[fill[g]++] = i;
  }
  for (let g = 0; g < groups; g++) {
    const lo = groupStart[g];
    const hi = groupStart[g + 1];
    if (hi - lo < minCluster) continue;
    order.set(stableOrder(order.subarray(lo, hi), times, false), lo);
  }
  yield 0.2;

  // Two random 32-bit values per number id, drawn when the number first enters a window.
  const h1s = new Uint32Array(table.count);
  const h2s = new Uint32Array(table.count);
  const drawn = new Uint8Array(table.count);
  const next = seededWords(0x9e3779b9);
  const counts = new Int32Array(table.count);
  // At most one event per kept record.
  const room = order.length;
  const evTower = new Int32Array(room);
  const evLo = new Uint32Array(room);
  const evHi = new Uint32Array(room);
  const evNumbers = new Uint32Array(room);
  const evTime = new Float64Array(room);
  const evBucket = new Float64Array(room);
  const evH1 = new Uint32Array(room);
  const evH2 = new Uint32Array(room);
  let events = 0;
  const total = order.length || 1;
  let done = 0;
  for (let g = 0; g < groups; g++) {
    const lo = groupStart[g];
    const hi = groupStart[g + 1];
    if (hi - lo < minCluster) continue;
    const base = times[order[lo]];
    // The cell's events by bucket, size and set sums: open addressing over a table twice the records' size.
    let slots = 1024;
    while (slots < 2 * (hi - lo)) slots *= 2;
    const seen = new Int32Array(slots).fill(-1);
    const mask = slots - 1;
    let size = 0;
    let h1 = 0;
    let h2 = 0;
    let membership = 0; // bumped whenever a number enters or leaves the window
    let lastMembership = -1;
    let lastBucket = NaN;
    let end = lo;
    let offsetSum = 0;
    for (let i = lo; i < hi; i++) {
      if (((i - lo) & 8191) === 0) yield 0.2 + 0.75 * ((done + i - lo) / total);
      if (i > lo) {
        const gone = order[i - 1];
        const m = msisdn[gone];
        if (--counts[m] === 0) {
          size--;
          h1 = (h1 - h1s[m]) >>> 0;
          h2 = (h2 - h2s[m]) >>> 0;
          membership++;
        }
        offsetSum -= times[gone] - base;
      }
      const start = times[order[i]];
      const limit = start + windowMs;
      while (end < hi && times[order[end]] <= limit) {
        const k = order[end];
        const m = msisdn[k];
        if (counts[m]++ === 0) {
          if (!drawn[m]) {
            drawn[m] = 1;
            h1s[m] = next();
            h2s[m] = next();
          }
          size++;
          h1 = (h1 + h1s[m]) >>> 0;
          h2 = (h2 + h2s[m]) >>> 0;
          membership++;
        }
        offsetSum += times[k] - base;
        end++;
      }
      if (size < minCluster) continue;
      const bucket = Math.floor(start / windowMs);
      // Same numbers as the previous qualifying window and the same bucket: same event.
      if (membership === lastMembership && bucket === lastBucket) continue;
      lastMembership = membership;
      lastBucket = bucket;
      let slot = (h1 ^ Math.imul(bucket | 0, 0x27d4eb2d) ^ Math.imul(size, 0x165667b1) ^ Math.imul(h2, 0x9e3779b1)) & mask;
      let same = false;
      for (let e = seen[slot]; e >= 0; slot = (slot + 1) & mask, e = seen[slot]) {
        if (evH1[e] !== h1 || evH2[e] !== h2 || evBucket[e] !== bucket || evNumbers[e] !== size) continue;
        let all = true;
        for (let k = evLo[e]; k < evHi[e] && all; k++) if (counts[msisdn[order[k]]] === 0) all = false;
        if (all) {
          same = true;
          break;
        }
      }
      if (same) continue;
      const e = events++;
      seen[slot] = e;
      evTower[e] = groupTower[g];
      evLo[e] = i;
      evHi[e] = end;
      evNumbers[e] = size;
      // The instant a Date of the mean names (whole ms, as new Date(mean).getTime()).
      evTime[e] = Math.trunc(base + offsetSum / (end - i)) + 0;
      evBucket[e] = bucket;
      evH1[e] = h1;
      evH2[e] = h2;
    }
    for (let k = lo; k < hi; k++) counts[msisdn[order[k]]] = 0;
    done += hi - lo;
  }
  const eventTime = evTime.slice(0, events);
  const positions = new Uint32Array(events);
  for (let e = 0; e < events; e++) positions[e] = e;
  const byTimeDesc = stableOrder(positions, eventTime, true);
  return {
    events, eventTower: evTower.slice(0, events), eventLo: evLo.slice(0, events), eventHi: evHi.slice(0, events),
    eventNumbers: evNumbers.slice(0, events), eventTime, order, byTimeDesc,
  };
}

/** Per trimmed number at one cell in whole local days: count, first and last time, days and IMEIs. */
export function* frequentSteps(q: FrequentRequest): Steps<FrequentTable> {
  const { count: n, times, msisdn, lac, cell, imei, lacId, cellId, from, to } = q;
  const table = textTable(q.textCodes, q.textStarts);
  // Each distinct raw text is trimmed once: numbers to their visitor, IMEIs to one id per trimmed form.
  const visitorOf = new Int32Array(table.count).fill(-2); // -2 unknown, -1 blank
  const imeiOf = new Int32Array(table.count).fill(-2);
  const imeiForms = new Map<string, number>();
  const byNumber = new Map<string, number>();
  // Dumps repeat their times: each distinct instant's local day is written once.
  const dayOf = new Map<number, string>();
  const firstId: number[] = [];
  const presence: number[] = [];
  const first: number[] = [];
  const last: number[] = [];
  const days: Set<string>[] = [];
  const imeis: Set<number>[] = [];
  if (lacId >= 0 && cellId >= 0) {
    for (let lo = 0; lo < n; lo += STEP) {
      const hi = Math.min(n, lo + STEP);
      for (let i = lo; i < hi; i++) {
        if (lac[i] !== lacId || cell[i] !== cellId) continue;
        const t = times[i];
        if (!(t >= from && t <= to)) continue;
        const raw = msisdn[i];
        if (raw < 0) continue;
        let v = visitorOf[raw];
        if (v === -2) {
          const number = table.text(raw).trim();
          if (!number) v = -1;
          else {
            const known = byNumber.get(number);
            if (known !== undefined) v = known;
            else {
              v = firstId.length;
              byNumber.set(number, v);
              firstId.push(raw);
              presence.push(0);
              first.push(t);
              last.push(t);
              days.push(new Set());
              imeis.push(new Set());
            }
          }
          visitorOf[raw] = v;
        }
        if (v < 0) continue;
        presence[v]++;
        if (t < first[v]) first[v] = t;
        if (t > last[v]) last[v] = t;
        let day = dayOf.get(t);
        if (day === undefined) dayOf.set(t, (day = localDayText(t)));
        days[v].add(day);
        const rawImei = imei[i];
        if (rawImei < 0) continue;
        let form = imeiOf[rawImei];
        if (form === -2) {
          const handset = table.text(rawImei).trim();
          if (!handset) form = -1;
          else {
            form = imeiForms.get(handset) ?? rawImei;
            imeiForms.set(handset, form);
          }
          imeiOf[rawImei] = form;
        }
        if (form >= 0) imeis[v].add(form);
      }
      yield 0.9 * (hi / n);
    }
  }
  const keep: number[] = [];
  for (let v = 0; v < firstId.length; v++) if (presence[v] >= q.minCount) keep.push(v);
  const imeiStart = new Uint32Array(keep.length + 1);
  const imeiIds: number[] = [];
  const dayTexts: string[] = [];
  keep.forEach((v, k) => {
    for (const id of imeis[v].values()) imeiIds.push(id);
    imeiStart[k + 1] = imeiIds.length;
    dayTexts.push([...days[v]].sort().join('\n'));
  });
  const pick = (xs: number[]) => keep.map((v) => xs[v]);
  return {
    visitors: keep.length, msisdnId: Int32Array.from(pick(firstId)), presence: Uint32Array.from(pick(presence)),
    first: Float64Array.from(pick(first)), last: Float64Array.from(pick(last)), imeiStart, imeiIds: Int32Array.from(imeiIds), days: dayTexts,
  };
}

/** Positions of the records whose MSISDN or other party is the target text. */
export function* linkSteps(q: LinkRequest): Steps<{ positions: Uint32Array }> {
  const { count: n, msisdn, other, targetId } = q;
  const out: number[] = [];
  if (targetId >= 0) {
    for (let lo = 0; lo < n; lo += STEP * 4) {
      const hi = Math.min(n, lo + STEP * 4);
      for (let i = lo; i < hi; i++) if (msisdn[i] === targetId || other[i] === targetId) out.push(i);
      yield hi / n;
    }
  }
  return { positions: Uint32Array.from(out) };
}

/**
 * One number's records for the travel path: its MSISDN compared by
 * `normalizeBdNumber`, or by the trimmed text when the chosen number is too
 * short to normalise (the rule of `numberMatcher`), each distinct text once.
 */
export function* travelSteps(q: TravelRequest): Steps<TravelTable> {
  const { count: n, times, msisdn, lac, cell, from, to } = q;
  const table = textTable(q.textCodes, q.textStarts);
  const blank = blankChecker(table);
  const key = normalizeBdNumber(q.chosen);
  const raw = q.chosen.trim();
  const matchOf = new Int8Array(table.count); // 0 unknown, 1 match, 2 not
  const absentMatches = key === '' && raw === '';
  const matches = (id: number) => {
    if (id < 0) return absentMatches;
    let m = matchOf[id];
    if (m === 0) {
      const text = table.text(id);
      m = (key !== '' ? normalizeBdNumber(text) === key : text.trim() === raw) ? 1 : 2;
      matchOf[id] = m;
    }
    return m === 1;
  };
  const kept: number[] = [];
  let spanCount = 0;
  let spanFirst = Infinity;
  let spanLast = -Infinity;
  let anyMatch = false;
  for (let lo = 0; lo < n; lo += STEP) {
    const hi = Math.min(n, lo + STEP);
    for (let i = lo; i < hi; i++) {
      if (!matches(msisdn[i])) continue;
      anyMatch = true;
      if (blank(lac[i]) || blank(cell[i])) continue;
      spanCount++;
      const t = times[i];
      if (Number.isNaN(t)) continue;
      if (t < spanFirst) spanFirst = t;
      if (t > spanLast) spanLast = t;
      if (!q.spanOnly && !(t < from || t > to)) kept.push(i);
    }
    yield 0.9 * (hi / n);
  }
  return {
    positions: stableOrder(kept, times, false), spanCount, anyMatch, anyCell: spanCount > 0,
    spanFirst: spanFirst === Infinity ? NaN : spanFirst, spanLast: spanLast === -Infinity ? NaN : spanLast,
  };
}

/** The distinct non-blank MSISDN texts, sorted by character code, as text ids. */
export function* numberSteps(q: NumbersRequest): Steps<{ ids: Int32Array }> {
  const table = textTable(q.textCodes, q.textStarts);
  const blank = blankChecker(table);
  const used = new Uint8Array(table.count);
  for (let lo = 0; lo < q.count; lo += STEP * 4) {
    const hi = Math.min(q.count, lo + STEP * 4);
    for (let i = lo; i < hi; i++) {
      const m = q.msisdn[i];
      if (m >= 0) used[m] = 1;
    }
    yield 0.4 * (hi / q.count);
  }
  const entries: Array<[string, number]> = [];
  for (let id = 0; id < table.count; id++) if (used[id] && !blank(id)) entries.push([table.text(id), id]);
  yield 0.5;
  entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  return { ids: Int32Array.from(entries, (e) => e[1]) };
}

/** Positions of a key column in the order of a stable sort. */
export function* orderSteps(q: OrderRequest): Steps<{ order: Uint32Array }> {
  const positions = new Uint32Array(q.keys.length);
  for (let i = 0; i < positions.length; i++) positions[i] = i;
  yield 0.1;
  return { order: stableOrder(positions, q.keys, q.desc) };
}

export function lacAnalysisSteps(q: LacAnalysisRequest): Steps<LacAnalysisAnswer> {
  switch (q.kind) {
    case 'coLocation': return coLocationSteps(q);
    case 'frequent': return frequentSteps(q);
    case 'links': return linkSteps(q);
    case 'travel': return travelSteps(q);
    case 'numbers': return numberSteps(q);
    case 'order': return orderSteps(q);
    default: throw new Error(`Unknown LAC analysis: ${(q as { kind?: unknown }).kind}`);
  }
}
