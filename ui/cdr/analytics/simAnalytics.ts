// SIMs: per IMSI (or A party when there is none), the devices it sat in and its IMEI changes.
import type { Steps } from '../../base/slicedWork';
import { fieldReader } from '../towerEnrichment';
import { toDate, groupBy, within, STEP, type Indexed } from './shared';
import { deviceKeySteps } from './deviceAnalytics';

export interface ImeiChangeEvent {
  timestamp: Date;
  previousImei: string;
  newImei: string;
  recordId: string;
}

export interface SimCardAnalyticsEntry {
  simIdentifier: string;
  type: 'IMSI' | 'APARTY';
  recordCount: number;
  associatedImeis: Array<{ imei: string; count: number; firstSeen: Date | null; lastSeen: Date | null }>;
  imeiChangeHistory: ImeiChangeEvent[];
  firstSeenOverall: Date | null;
  lastSeenOverall: Date | null;
}

export function* simSteps(ix: Indexed): Steps<SimCardAnalyticsEntry[]> {
  // Each record's id read beneath the placement: no placed record is made for it.
  const idOf = fieldReader(ix.records, 'id') as (i: number) => string;
  return yield* simEntrySteps(ix, idOf);
}

/** The SIM entries, each IMEI change naming its record by `idOf` (a worker, which has no records, names it by position). */
export function* simEntrySteps(ix: Indexed, idOf: (i: number) => string): Steps<SimCardAnalyticsEntry[]> {
  const { times, texts } = ix;
  const imsiT = yield* within(ix.trimmedColumn('IMSI'), 0, 0.2);
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0.2, 0.4);
  const { key: device, imeis } = yield* within(deviceKeySteps(ix), 0.4, 0.6);
  const byTime = yield* within(ix.byTime(), 0.6, 0.7);
  const { texts: strings } = texts;
  const n = ix.n;
  // The SIM of a record: its IMSI, else its A party (trimmed); numbered in order of first use.
  const simOf = new Int32Array(texts.count).fill(-1);
  const sims: number[] = [];
  const types: Array<'IMSI' | 'APARTY'> = [];
  const key = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.7;
    const isImsi = strings[imsiT[i]] !== '';
    const t = isImsi ? imsiT[i] : aT[i];
    if (!isImsi && strings[t] === '') {
      key[i] = -1;
      continue;
    }
    let s = simOf[t];
    if (s < 0) {
      s = sims.length;
      simOf[t] = s;
      sims.push(t);
      types.push(isImsi ? 'IMSI' : 'APARTY');
    }
    key[i] = s;
  }
  const simCount = sims.length;

  const histories: ImeiChangeEvent[][] = Array.from({ length: simCount }, () => []);
  const lastImei = new Int32Array(simCount).fill(-1);
  for (let j = 0; j < byTime.length; j++) {
    if ((j & (STEP - 1)) === 0 && j > 0) yield 0.7 + (0.1 * j) / byTime.length;
    const i = byTime[j];
    const s = key[i];
    const dev = device[i];
    if (s < 0 || dev < 0 || Number.isNaN(times[i])) continue;
    if (lastImei[s] >= 0 && dev !== lastImei[s]) {
      histories[s].push({ timestamp: new Date(times[i]), previousImei: strings[imeis[lastImei[s]]], newImei: strings[imeis[dev]], recordId: idOf(i) });
    }
    lastImei[s] = dev;
  }

  const { start, list } = yield* within(groupBy(key, simCount), 0.8, 0.8);
  const deviceStamp = new Int32Array(imeis.length).fill(-1);
  const deviceSlot = new Int32Array(imeis.length);
  const out: SimCardAnalyticsEntry[] = [];
  let done = 0;
  for (let s = 0; s < simCount; s++) {
    const from = start[s];
    const to = start[s + 1];
    // Records read plus the objects of one answer entry.
    if ((done += to - from + 64) >= STEP) {
      done = 0;
      yield 0.8 + (0.2 * from) / list.length;
    }
    let first = NaN;
    let last = NaN;
    const found: Array<{ imei: string; count: number; first: number; last: number }> = [];
    for (let k = from; k < to; k++) {
      const i = list[k];
      const t = times[i];
      if (!Number.isNaN(t)) {
        if (Number.isNaN(first) || t < first) first = t;
        if (Number.isNaN(last) || t > last) last = t;
      }
      const dev = device[i];
      if (dev < 0) continue;
      let e;
      if (deviceStamp[dev] !== s) {
        deviceStamp[dev] = s;
        deviceSlot[dev] = found.length;
        e = { imei: strings[imeis[dev]], count: 0, first: NaN, last: NaN };
        found.push(e);
      } else {
        e = found[deviceSlot[dev]];
      }
      e.count++;
      if (!Number.isNaN(t)) {
        if (Number.isNaN(e.first) || t < e.first) e.first = t;
        if (Number.isNaN(e.last) || t > e.last) e.last = t;
      }
    }
    out.push({
      simIdentifier: strings[sims[s]],
      type: types[s],
      recordCount: to - from,
      associatedImeis: found
        .map((e) => ({ imei: e.imei, count: e.count, firstSeen: toDate(e.first), lastSeen: toDate(e.last) }))
        .sort((x, y) => y.count - x.count),
      imeiChangeHistory: histories[s],
      firstSeenOverall: toDate(first),
      lastSeenOverall: toDate(last),
    });
  }
  return out.sort(
    (x, y) =>
      y.imeiChangeHistory.length - x.imeiChangeHistory.length ||
      y.associatedImeis.length - x.associatedImeis.length ||
      y.recordCount - x.recordCount,
  );
}
