// Devices: per IMEI, the SIMs it carried, whom it contacted, when, and its SIM changes.
import type { Steps } from '../../base/slicedWork';
import { HOUR_NAMES, isNa, toDate, dayText, groupBy, within, STEP, type Indexed, type HourBucket } from './shared';

export interface SimChangeEvent {
  timestamp: Date;
  previousSim: string;
  newSim: string;
}

export interface DeviceAnalyticsEntry {
  imei: string;
  recordCount: number;
  associatedSims: Array<{ simIdentifier: string; type: 'IMSI' | 'APARTY'; count: number; firstSeen: Date | null; lastSeen: Date | null }>;
  contactedParties: Array<{ partyNumber: string; count: number; viaSims: string[] }>;
  hourlyBreakdown: HourBucket[];
  firstSeen: Date | null;
  lastSeen: Date | null;
  /** Local calendar days yyyy-mm-dd, ascending. */
  usageDates: string[];
  simChangeHistory: SimChangeEvent[];
}

/** The counters over the listed devices: a SIM or a contact seen in several handsets counts once. */
export interface DeviceTotals {
  records: number;
  devices: number;
  sims: number;
  contacts: number;
  /** The distinct SIMs over the handsets ("Total SIMs" / "Unique Devices"): a SIM moved between handsets counts once here as well. */
  simsPerDevice: number;
}

export function deviceTotals(devices: readonly DeviceAnalyticsEntry[]): DeviceTotals {
  const sims = new Set<string>();
  const contacts = new Set<string>();
  let records = 0;
  for (const d of devices) {
    records += d.recordCount;
    for (const s of d.associatedSims) sims.add(s.simIdentifier);
    for (const c of d.contactedParties) contacts.add(c.partyNumber);
  }
  return { records, devices: devices.length, sims: sims.size, contacts: contacts.size, simsPerDevice: devices.length ? sims.size / devices.length : 0 };
}

/** Per record, the number of its device (IMEI without white space, blank and "n/a" left out), -1 for none; devices numbered in order of first use. */
export function* deviceKeySteps(ix: Indexed): Steps<{ key: Int32Array; imeis: number[] }> {
  const imei = yield* within(ix.trimmedColumn('IMEI'), 0, 0.5);
  const { texts: strings } = ix.texts;
  const deviceOf = new Int32Array(ix.texts.count).fill(-2);
  const imeis: number[] = [];
  const key = new Int32Array(ix.n);
  for (let i = 0; i < ix.n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.5 + (0.5 * i) / ix.n;
    const t = imei[i];
    let dev = deviceOf[t];
    if (dev === -2) {
      const s = strings[t];
      if (s === '' || isNa(s)) dev = -1;
      else {
        dev = imeis.length;
        imeis.push(t);
      }
      deviceOf[t] = dev;
    }
    key[i] = dev;
  }
  return { key, imeis };
}

const stableByCount = <T extends { count: number }>(list: T[]) => list.sort((x, y) => y.count - x.count);

export function* deviceSteps(ix: Indexed): Steps<DeviceAnalyticsEntry[]> {
  const { times, texts } = ix;
  const rawImei = yield* within(ix.column('IMEI'), 0, 0.1);
  const { key, imeis } = yield* within(deviceKeySteps(ix), 0.1, 0.2);
  const imsi = yield* within(ix.column('IMSI'), 0.2, 0.3);
  const imsiT = yield* within(ix.trimmedColumn('IMSI'), 0.3, 0.35);
  const a = yield* within(ix.column('APARTY'), 0.35, 0.4);
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0.4, 0.45);
  const b = yield* within(ix.column('BPARTY'), 0.45, 0.5);
  const durations = yield* within(ix.durations(), 0.5, 0.55);
  const { hours, days } = yield* within(ix.localTimes(), 0.55, 0.6);
  const byTime = yield* within(ix.byTime(), 0.6, 0.7);
  const { texts: strings } = texts;
  const deviceCount = imeis.length;

  // SIM changes walk each device's records in time order.
  const histories: SimChangeEvent[][] = Array.from({ length: deviceCount }, () => []);
  const lastSim = new Int32Array(deviceCount).fill(-1);
  for (let j = 0; j < byTime.length; j++) {
    if ((j & (STEP - 1)) === 0 && j > 0) yield 0.7 + (0.1 * j) / byTime.length;
    const i = byTime[j];
    const dev = key[i];
    if (dev < 0 || Number.isNaN(times[i])) continue;
    const sim = strings[imsiT[i]] !== '' ? imsiT[i] : aT[i];
    if (strings[sim] === '') continue;
    if (lastSim[dev] >= 0 && sim !== lastSim[dev]) {
      histories[dev].push({ timestamp: new Date(times[i]), previousSim: strings[lastSim[dev]], newSim: strings[sim] });
    }
    lastSim[dev] = sim;
  }

  const { start, list } = yield* within(groupBy(key, deviceCount), 0.8, 0.8);
  const simStamp = new Int32Array(texts.count).fill(-1);
  const simSlot = new Int32Array(texts.count);
  const partyStamp = new Int32Array(texts.count).fill(-1);
  const partySlot = new Int32Array(texts.count);
  const hourCount = new Int32Array(24);
  const hourDuration = new Float64Array(24);
  let dayScratch = new Int32Array(64);
  const out: DeviceAnalyticsEntry[] = [];
  let done = 0;
  for (let dev = 0; dev < deviceCount; dev++) {
    const from = start[dev];
    const to = start[dev + 1];
    // Records read plus the objects of one answer entry.
    if ((done += to - from + 64) >= STEP) {
      done = 0;
      yield 0.8 + (0.2 * from) / list.length;
    }
    const imeiText = imeis[dev];
    hourCount.fill(0);
    hourDuration.fill(0);
    let first = NaN;
    let last = NaN;
    let dayCount = 0;
    if (dayScratch.length < to - from) dayScratch = new Int32Array(to - from);
    const sims: Array<{ simIdentifier: string; type: 'IMSI' | 'APARTY'; count: number; first: number; last: number }> = [];
    const parties: Array<{ partyNumber: string; count: number; viaSims: string[] }> = [];
    for (let k = from; k < to; k++) {
      const i = list[k];
      const t = times[i];
      if (hours[i] >= 0) {
        dayScratch[dayCount++] = days[i];
        hourCount[hours[i]]++;
        hourDuration[hours[i]] += durations[i];
        if (Number.isNaN(first) || t < first) first = t;
        if (Number.isNaN(last) || t > last) last = t;
      }
      const hasImsi = strings[imsiT[i]] !== '';
      const sim = hasImsi ? imsi[i] : a[i];
      let s;
      if (simStamp[sim] !== dev) {
        simStamp[sim] = dev;
        simSlot[sim] = sims.length;
        s = { simIdentifier: strings[sim], type: hasImsi ? ('IMSI' as const) : ('APARTY' as const), count: 0, first: NaN, last: NaN };
        sims.push(s);
      } else {
        s = sims[simSlot[sim]];
      }
      s.count++;
      if (!Number.isNaN(t)) {
        if (Number.isNaN(s.first) || t < s.first) s.first = t;
        if (Number.isNaN(s.last) || t > s.last) s.last = t;
      }
      // Only records whose IMEI is written exactly so count contacted parties.
      if (strings[a[i]] !== '' && strings[b[i]] !== '' && rawImei[i] === imeiText) {
        let party;
        if (partyStamp[b[i]] !== dev) {
          partyStamp[b[i]] = dev;
          partySlot[b[i]] = parties.length;
          party = { partyNumber: strings[b[i]], count: 0, viaSims: [] as string[] };
          parties.push(party);
        } else {
          party = parties[partySlot[b[i]]];
        }
        party.count++;
        const via = strings[sim];
        if (!party.viaSims.includes(via)) party.viaSims.push(via);
      }
    }
    const hourlyBreakdown: HourBucket[] = new Array(24);
    for (let h = 0; h < 24; h++) hourlyBreakdown[h] = { hour: h, name: HOUR_NAMES[h], callCount: hourCount[h], totalDuration: hourDuration[h] };
    const sortedDays = dayScratch.subarray(0, dayCount).sort();
    const usageDates: string[] = [];
    for (let k = 0; k < dayCount; k++) if (k === 0 || sortedDays[k] !== sortedDays[k - 1]) usageDates.push(dayText(sortedDays[k]));
    out.push({
      imei: strings[imeiText],
      recordCount: to - from,
      associatedSims: stableByCount(
        sims.map((s) => ({ simIdentifier: s.simIdentifier, type: s.type, count: s.count, firstSeen: toDate(s.first), lastSeen: toDate(s.last) })),
      ),
      contactedParties: stableByCount(parties),
      hourlyBreakdown,
      firstSeen: toDate(first),
      lastSeen: toDate(last),
      usageDates,
      simChangeHistory: histories[dev],
    });
  }
  return out.sort((x, y) => y.recordCount - x.recordCount);
}
