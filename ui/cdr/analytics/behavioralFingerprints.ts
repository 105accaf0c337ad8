// Behavioural fingerprints: per number, when and how it communicates.
import type { Steps } from '../../base/slicedWork';
import { isNa, round2, WEEKDAY_NAMES, HOUR_NAMES, groupBy, within, STEP, type Indexed } from './shared';
import { USAGE_CALL, USAGE_INCOMING_CALL, USAGE_INCOMING_SMS, USAGE_OUTGOING_CALL, USAGE_OUTGOING_SMS, USAGE_SMS } from '../recordColumns';

export type Directionality = 'outgoing' | 'incoming' | 'balanced' | 'n/a';

export interface BehavioralFingerprint {
  number: string;
  totalInteractions: number;
  hourlyActivity: Array<{ name: string; count: number }>;
  dailyActivity: Array<{ name: string; count: number }>;
  avgCallDurationSeconds: number;
  callDirectionality: Directionality;
  smsDirectionality: Directionality;
  topTowers: Array<{ towerId: string; count: number; address: string }>;
  primaryActivityFocus: 'call' | 'sms' | 'mixed' | 'n/a';
  dominantTimeSlot: 'morning' | 'afternoon' | 'evening' | 'night' | 'varied' | 'n/a';
}

export function directionality(outgoing: number, total: number): Directionality {
  if (total === 0) return 'n/a';
  const share = outgoing / total;
  return share > 0.7 ? 'outgoing' : share < 0.3 ? 'incoming' : 'balanced';
}

export function dominantTimeSlot(hourly: ArrayLike<number>): BehavioralFingerprint['dominantTimeSlot'] {
  const sums = { morning: 0, afternoon: 0, evening: 0, night: 0 };
  for (let h = 0; h < 24; h++) {
    const c = hourly[h];
    if (h >= 6 && h <= 11) sums.morning += c;
    else if (h >= 12 && h <= 17) sums.afternoon += c;
    else if (h >= 18 && h <= 21) sums.evening += c;
    else sums.night += c;
  }
  const entries = Object.entries(sums) as Array<[keyof typeof sums, number]>;
  const top = Math.max(...entries.map((e) => e[1]));
  if (top <= 0) return 'n/a';
  const leaders = entries.filter((e) => e[1] === top);
  return leaders.length === 1 ? leaders[0][0] : 'varied';
}

export function* fingerprintSteps(ix: Indexed): Steps<BehavioralFingerprint[]> {
  const table = yield* within(fingerprintTableSteps(ix), 0, 0.85);
  return yield* within(fingerprintsOfTable(table), 0.85, 1);
}

const DIRECTIONS: readonly Directionality[] = ['outgoing', 'incoming', 'balanced', 'n/a'];
const FOCUSES: ReadonlyArray<BehavioralFingerprint['primaryActivityFocus']> = ['call', 'sms', 'mixed', 'n/a'];
const SLOTS: ReadonlyArray<BehavioralFingerprint['dominantTimeSlot']> = ['morning', 'afternoon', 'evening', 'night', 'varied', 'n/a'];

/**
 * The fingerprints as typed columns, row r for the r-th fingerprint of the
 * answer (what a worker sends: a few arrays in place of some thirty objects
 * a number). Texts are positions in `names`, towers positions in `cellIds`.
 */
export interface FingerprintTable {
  names: string[];
  cellIds: string[];
  number: Int32Array;
  total: Int32Array;
  /** 24 a row. */
  hourly: Int32Array;
  /** 7 a row, Sunday first. */
  daily: Int32Array;
  avgDuration: Float64Array;
  /** Positions in DIRECTIONS, FOCUSES, SLOTS. */
  callDirection: Uint8Array;
  smsDirection: Uint8Array;
  focus: Uint8Array;
  slot: Uint8Array;
  /** Top towers of row r: `[topStart[r], topStart[r + 1])`. */
  topStart: Int32Array;
  topCell: Int32Array;
  topCount: Int32Array;
  topAddress: Int32Array;
}

/** The fingerprints made of a table, as steps. */
export function* fingerprintsOfTable(t: FingerprintTable): Steps<BehavioralFingerprint[]> {
  const rows = t.total.length;
  const out: BehavioralFingerprint[] = new Array(rows);
  for (let r = 0; r < rows; r++) {
    // Some thirty objects a row.
    if ((r & 511) === 511) yield r / rows;
    const hourlyActivity: BehavioralFingerprint['hourlyActivity'] = new Array(24);
    for (let h = 0; h < 24; h++) hourlyActivity[h] = { name: HOUR_NAMES[h], count: t.hourly[r * 24 + h] };
    const dailyActivity: BehavioralFingerprint['dailyActivity'] = new Array(7);
    for (let d = 0; d < 7; d++) dailyActivity[d] = { name: WEEKDAY_NAMES[d], count: t.daily[r * 7 + d] };
    const topTowers: BehavioralFingerprint['topTowers'] = [];
    for (let k = t.topStart[r]; k < t.topStart[r + 1]; k++) topTowers.push({ towerId: t.cellIds[t.topCell[k]], count: t.topCount[k], address: t.names[t.topAddress[k]] });
    out[r] = {
      number: t.names[t.number[r]],
      totalInteractions: t.total[r],
      hourlyActivity,
      dailyActivity,
      avgCallDurationSeconds: t.avgDuration[r],
      callDirectionality: DIRECTIONS[t.callDirection[r]],
      smsDirectionality: DIRECTIONS[t.smsDirection[r]],
      topTowers,
      primaryActivityFocus: FOCUSES[t.focus[r]],
      dominantTimeSlot: SLOTS[t.slot[r]],
    };
  }
  return out;
}

/** The fingerprints over the columns alone (what a worker runs). */
export function* fingerprintTableSteps(ix: Indexed): Steps<FingerprintTable> {
  const { texts } = ix;
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0, 0.15);
  const bT = yield* within(ix.trimmedColumn('BPARTY'), 0.15, 0.3);
  const usage = yield* within(ix.usageClasses(), 0.3, 0.4);
  const address = yield* within(ix.column('ADDRESS'), 0.4, 0.5);
  const cells = yield* within(ix.cells(), 0.5, 0.6);
  const durations = yield* within(ix.durations(), 0.6, 0.65);
  const { hours, weekdays } = yield* within(ix.localTimes(), 0.65, 0.7);
  const { texts: strings } = texts;
  const n = ix.n;
  // Each record counts for its A party, then for its B party: sides 2i and 2i + 1.
  const numberOf = new Int32Array(texts.count).fill(-1);
  const numbers: number[] = [];
  const side = new Int32Array(2 * n);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.7;
    for (let s = 0; s < 2; s++) {
      const t = s === 0 ? aT[i] : bT[i];
      if (strings[t] === '') {
        side[2 * i + s] = -1;
        continue;
      }
      let k = numberOf[t];
      if (k < 0) {
        k = numbers.length;
        numberOf[t] = k;
        numbers.push(t);
      }
      side[2 * i + s] = k;
    }
  }
  const { start, list } = yield* within(groupBy(side, numbers.length), 0.7, 0.7);
  // Whether an address text, trimmed, is neither blank nor "n/a": 1 yes, 2 no, 0 not known yet.
  const real = new Uint8Array(texts.count);
  const isReal = (id: number) => {
    if (real[id] === 0) {
      const t = strings[id].trim();
      real[id] = t !== '' && !isNa(t) ? 1 : 2;
    }
    return real[id] === 1;
  };
  // A cell counts for a tower only when its LAC and cell texts are not empty.
  const cellUsable = new Uint8Array(cells.ids.length);
  for (let c = 0; c < cells.ids.length; c++) cellUsable[c] = strings[cells.lac[c]] !== '' && strings[cells.ci[c]] !== '' ? 1 : 0;
  const cellStamp = new Int32Array(cells.ids.length).fill(-1);
  const cellSlot = new Int32Array(cells.ids.length);
  let towerCells: number[] = [];
  let towerCounts: number[] = [];
  let towerAddress: number[] = [];
  const hourly = new Int32Array(24);
  const daily = new Int32Array(7);
  const count = numbers.length;
  const names: string[] = [];
  const nameOf = new Map<number, number>();
  const name = (id: number) => {
    let at = nameOf.get(id);
    if (at === undefined) {
      nameOf.set(id, (at = names.length));
      names.push(strings[id]);
    }
    return at;
  };
  const total = new Int32Array(count);
  const hourlyAll = new Int32Array(count * 24);
  const dailyAll = new Int32Array(count * 7);
  const avgDuration = new Float64Array(count);
  const callDirection = new Uint8Array(count);
  const smsDirection = new Uint8Array(count);
  const focus = new Uint8Array(count);
  const slot = new Uint8Array(count);
  const numberName = new Int32Array(count);
  const topStart = new Int32Array(count + 1);
  const topCell: number[] = [];
  const topCount: number[] = [];
  const topAddress: number[] = [];
  let done = 0;
  for (let k = 0; k < numbers.length; k++) {
    const from = start[k];
    const to = start[k + 1];
    // Records read plus the objects of one answer entry.
    if ((done += to - from + 64) >= STEP) {
      done = 0;
      yield 0.7 + (0.3 * from) / list.length;
    }
    hourly.fill(0);
    daily.fill(0);
    let calls = 0;
    let callOut = 0;
    let durSum = 0;
    let durCount = 0;
    let sms = 0;
    let smsOut = 0;
    towerCells = [];
    towerCounts = [];
    towerAddress = [];
    for (let q = from; q < to; q++) {
      const i = list[q] >> 1;
      const isA = (list[q] & 1) === 0;
      const f = usage[i];
      if (hours[i] >= 0) {
        hourly[hours[i]]++;
        daily[weekdays[i]]++;
      }
      if (f & USAGE_CALL) {
        calls++;
        const d = durations[i];
        if (d >= 0) {
          durSum += d;
          durCount++;
        }
        // The B side of an outgoing record received it.
        if (isA ? f & USAGE_OUTGOING_CALL : !(f & USAGE_OUTGOING_CALL) && f & USAGE_INCOMING_CALL) callOut++;
      } else if (f & USAGE_SMS) {
        sms++;
        if (isA ? f & USAGE_OUTGOING_SMS : !(f & USAGE_OUTGOING_SMS) && f & USAGE_INCOMING_SMS) smsOut++;
      }
      const c = cells.cell[i];
      if (cellUsable[c]) {
        if (cellStamp[c] !== k) {
          cellStamp[c] = k;
          cellSlot[c] = towerCells.length;
          towerCells.push(c);
          towerCounts.push(1);
          towerAddress.push(address[i]);
        } else {
          const t = cellSlot[c];
          towerCounts[t]++;
          if (!isReal(towerAddress[t]) && isReal(address[i])) towerAddress[t] = address[i];
        }
      }
    }
    numberName[k] = name(numbers[k]);
    total[k] = to - from;
    hourlyAll.set(hourly, k * 24);
    dailyAll.set(daily, k * 7);
    avgDuration[k] = durCount > 0 ? round2(durSum / durCount) : 0;
    callDirection[k] = DIRECTIONS.indexOf(directionality(callOut, calls));
    smsDirection[k] = DIRECTIONS.indexOf(directionality(smsOut, sms));
    focus[k] = FOCUSES.indexOf(calls > 0 ? (sms > 0 ? 'mixed' : 'call') : sms > 0 ? 'sms' : 'n/a');
    slot[k] = SLOTS.indexOf(dominantTimeSlot(hourly));
    for (const at of topThree(towerCells, towerCounts)) {
      topCell.push(towerCells[at]);
      topCount.push(towerCounts[at]);
      topAddress.push(name(towerAddress[at]));
    }
    topStart[k + 1] = topCell.length;
  }
  // Most interactions first; a stable sort keeps the order of first appearance among equals.
  const order = Array.from({ length: count }, (_, k) => k).sort((x, y) => total[y] - total[x]);
  yield 0.99;
  const pick = <A extends Int32Array | Float64Array | Uint8Array>(a: A, width = 1): A => {
    const out = new (a.constructor as new (n: number) => A)(a.length);
    for (let r = 0; r < count; r++) out.set(a.subarray(order[r] * width, order[r] * width + width), r * width);
    return out;
  };
  const sortedStart = new Int32Array(count + 1);
  for (let r = 0; r < count; r++) sortedStart[r + 1] = sortedStart[r] + topStart[order[r] + 1] - topStart[order[r]];
  const tops = sortedStart[count];
  const sortedCell = new Int32Array(tops);
  const sortedCount = new Int32Array(tops);
  const sortedAddress = new Int32Array(tops);
  for (let r = 0; r < count; r++) {
    let o = sortedStart[r];
    for (let k = topStart[order[r]]; k < topStart[order[r] + 1]; k++, o++) {
      sortedCell[o] = topCell[k];
      sortedCount[o] = topCount[k];
      sortedAddress[o] = topAddress[k];
    }
  }
  return {
    names, cellIds: cells.ids, number: pick(numberName), total: pick(total), hourly: pick(hourlyAll, 24), daily: pick(dailyAll, 7),
    avgDuration: pick(avgDuration), callDirection: pick(callDirection), smsDirection: pick(smsDirection), focus: pick(focus), slot: pick(slot),
    topStart: sortedStart, topCell: sortedCell, topCount: sortedCount, topAddress: sortedAddress,
  };
}

/** Slots of the three highest counts, highest first, earlier first among equals (a stable sort's first three). */
function topThree(cellsSeen: number[], counts: number[]): number[] {
  const top: number[] = [];
  for (let s = 0; s < cellsSeen.length; s++) {
    let at = top.length;
    while (at > 0 && counts[top[at - 1]] < counts[s]) at--;
    if (at < 3) {
      top.splice(at, 0, s);
      if (top.length > 3) top.pop();
    }
  }
  return top;
}
