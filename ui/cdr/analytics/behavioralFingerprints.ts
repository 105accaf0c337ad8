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
  const { texts } = ix;
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0, 0.15);
  const bT = yield* within(ix.trimmedColumn('BPARTY'), 0.15, 0.3);
  const usage = yield* within(ix.usageClasses(), 0.3, 0.4);
  const address = yield* within(ix.column('ADDRESS'), 0.4, 0.5);
  const cells = yield* within(ix.cells(), 0.5, 0.6);
  const durations = yield* within(ix.durations(), 0.6, 0.65);
  const { hours, weekdays } = yield* within(ix.localTimes(), 0.65, 0.7);
  const { list: strings } = texts;
  const n = ix.n;
  // Each record counts for its A party, then for its B party: sides 2i and 2i + 1.
  const numberOf = new Int32Array(texts.size).fill(-1);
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
  const real = new Uint8Array(texts.size);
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
  const out: BehavioralFingerprint[] = [];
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
    out.push({
      number: strings[numbers[k]],
      totalInteractions: to - from,
      hourlyActivity: HOUR_NAMES.map((name, h) => ({ name, count: hourly[h] })),
      dailyActivity: WEEKDAY_NAMES.map((name, d) => ({ name, count: daily[d] })),
      avgCallDurationSeconds: durCount > 0 ? round2(durSum / durCount) : 0,
      callDirectionality: directionality(callOut, calls),
      smsDirectionality: directionality(smsOut, sms),
      topTowers: topThree(towerCells, towerCounts).map((slot) => ({
        towerId: cells.ids[towerCells[slot]], count: towerCounts[slot], address: strings[towerAddress[slot]],
      })),
      primaryActivityFocus: calls > 0 ? (sms > 0 ? 'mixed' : 'call') : sms > 0 ? 'sms' : 'n/a',
      dominantTimeSlot: dominantTimeSlot(hourly),
    });
  }
  return out.sort((x, y) => y.totalInteractions - x.totalInteractions);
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
