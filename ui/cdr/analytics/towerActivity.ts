// Tower activity: records, parties, hours and first and last use per cell.
import type { CdrRecord } from '../cdrRecord';
import type { Steps } from '../../base/slicedWork';
import { text, isNa, HOUR_NAMES, toDate, groupBy, within, STEP, type Indexed, type HourBucket } from './shared';

export interface CellTowerActivity {
  id: string;
  lac: string;
  cid: string;
  address: string | null;
  recordCount: number;
  totalCallDuration: number;
  uniqueAParties: Set<string>;
  uniqueBParties: Set<string>;
  hourlyBreakdown: HourBucket[];
  associatedRecords: CdrRecord[];
  firstSeen: Date | null;
  lastSeen: Date | null;
  latitude?: number;
  longitude?: number;
}

const isBlank = (s: string) => s.trim() === '';

export function* towerActivitySteps(ix: Indexed): Steps<CellTowerActivity[]> {
  const { records, times, texts } = ix;
  const cells = yield* within(ix.cells(), 0, 0.3);
  const a = yield* within(ix.column('APARTY'), 0.3, 0.4);
  const b = yield* within(ix.column('BPARTY'), 0.4, 0.5);
  const durations = yield* within(ix.durations(), 0.5, 0.6);
  const { hours } = yield* within(ix.localTimes(), 0.6, 0.7);
  const { list: strings } = texts;
  // Cells with a blank LAC or cell text are left out.
  const cellCount = cells.ids.length;
  const kept = new Int32Array(cellCount);
  for (let c = 0; c < cellCount; c++) kept[c] = isBlank(strings[cells.lac[c]]) || isBlank(strings[cells.ci[c]]) ? -1 : c;
  const key = new Int32Array(ix.n);
  for (let i = 0; i < ix.n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.7;
    key[i] = kept[cells.cell[i]];
  }
  const { start, list } = yield* within(groupBy(key, cellCount), 0.7, 0.7);
  const seenA = new Int32Array(texts.size).fill(-1);
  const seenB = new Int32Array(texts.size).fill(-1);
  const hourCount = new Int32Array(24);
  const hourDuration = new Float64Array(24);
  const out: CellTowerActivity[] = [];
  let done = 0;
  for (let c = 0; c < cellCount; c++) {
    const from = start[c];
    const to = start[c + 1];
    if (from === to) continue;
    // Records read plus the objects of one answer entry.
    if ((done += to - from + 64) >= STEP) {
      done = 0;
      yield 0.7 + (0.3 * from) / list.length;
    }
    const r0 = records[list[from]];
    let address: string | null = text(r0.ADDRESS) || null;
    // Once the kept address is a real one only a tower-database record changes it.
    let settled = false;
    let latitude = r0.latitude;
    let longitude = r0.longitude;
    let total = 0;
    let first = NaN;
    let last = NaN;
    const uniqueA = new Set<string>();
    const uniqueB = new Set<string>();
    hourCount.fill(0);
    hourDuration.fill(0);
    for (let k = from; k < to; k++) {
      const i = list[k];
      const r = records[i];
      const d = durations[i];
      total += d;
      if (seenA[a[i]] !== c) {
        seenA[a[i]] = c;
        if (strings[a[i]] !== '') uniqueA.add(strings[a[i]]);
      }
      if (seenB[b[i]] !== c) {
        seenB[b[i]] = c;
        if (strings[b[i]] !== '') uniqueB.add(strings[b[i]]);
      }
      const h = hours[i];
      if (h >= 0) {
        hourCount[h]++;
        hourDuration[h] += d;
        const t = times[i];
        if (Number.isNaN(first) || t < first) first = t;
        if (Number.isNaN(last) || t > last) last = t;
      }
      if (r.derivedLocationSource === 'towerDB') {
        const here = text(r.ADDRESS);
        if (here !== 'N/A (from Tower DB)') {
          address = here;
          latitude = r.latitude;
          longitude = r.longitude;
          settled = false;
          continue;
        }
      }
      if (!settled) {
        const here = text(r.ADDRESS);
        if (!address || isBlank(address) || isNa(address.trim())) {
          if (!isBlank(here)) address = here;
        }
        settled = !!address && !isBlank(address) && !isNa(address.trim());
      }
    }
    const hourlyBreakdown: HourBucket[] = new Array(24);
    for (let h = 0; h < 24; h++) hourlyBreakdown[h] = { hour: h, name: HOUR_NAMES[h], callCount: hourCount[h], totalDuration: hourDuration[h] };
    const entry = {
      id: cells.ids[c], lac: strings[cells.lac[c]], cid: strings[cells.ci[c]], address, recordCount: to - from, totalCallDuration: total,
      uniqueAParties: uniqueA, uniqueBParties: uniqueB, hourlyBreakdown, associatedRecords: [] as CdrRecord[],
      firstSeen: toDate(first), lastSeen: toDate(last), latitude, longitude,
    };
    lazyRecords(entry, records, list, from, to);
    out.push(entry);
  }
  return out.sort((x, y) => y.recordCount - x.recordCount);
}

/** A cell's records are listed only when read: a million-record list kept per cell costs the collector dearly. */
function lazyRecords(entry: CellTowerActivity, records: readonly CdrRecord[], list: Int32Array, from: number, to: number) {
  let made: CdrRecord[] | null = null;
  Object.defineProperty(entry, 'associatedRecords', {
    enumerable: true,
    configurable: true,
    get() {
      if (!made) {
        made = new Array<CdrRecord>(to - from);
        for (let k = from; k < to; k++) made[k - from] = records[list[k]];
      }
      return made;
    },
    set(value: CdrRecord[]) {
      made = value;
    },
  });
}
