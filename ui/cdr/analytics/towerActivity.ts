// Tower activity: records, parties, hours and first and last use per cell.
import type { CdrRecord } from '../cdrRecord';
import type { Steps } from '../../base/slicedWork';
import { fieldReader } from '../towerEnrichment';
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
  const table = yield* within(towerTableSteps(ix), 0, 0.7);
  return yield* within(towersOfTable(ix, table), 0.7, 1);
}

/**
 * The tower activity as typed columns, row t for the t-th cell of the answer
 * (what a worker sends): counts, hours, times, the cell's records as list
 * positions and its parties as positions in `names`.
 */
export interface TowerTable {
  names: string[];
  id: string[];
  lac: string[];
  cid: string[];
  totalDuration: Float64Array;
  /** 24 a row. */
  hourCount: Int32Array;
  hourDuration: Float64Array;
  first: Float64Array;
  last: Float64Array;
  /** Records of row t: `at[start[t]] .. at[start[t + 1] - 1]`, in list order. */
  start: Int32Array;
  at: Int32Array;
  /** A and B parties of row t: `aNames[aStart[t]] ..`, in order of first use. */
  aStart: Int32Array;
  aNames: Int32Array;
  bStart: Int32Array;
  bNames: Int32Array;
}

/** The tower activity over the columns alone (what a worker runs). */
export function* towerTableSteps(ix: Indexed): Steps<TowerTable> {
  const { times, texts } = ix;
  const cells = yield* within(ix.cells(), 0, 0.3);
  const a = yield* within(ix.column('APARTY'), 0.3, 0.4);
  const b = yield* within(ix.column('BPARTY'), 0.4, 0.5);
  const durations = yield* within(ix.durations(), 0.5, 0.6);
  const { hours } = yield* within(ix.localTimes(), 0.6, 0.7);
  const { texts: strings } = texts;
  // Cells with a blank LAC or cell text are left out.
  const cellCount = cells.ids.length;
  const kept = new Int32Array(cellCount);
  for (let c = 0; c < cellCount; c++) kept[c] = isBlank(strings[cells.lac[c]]) || isBlank(strings[cells.ci[c]]) ? -1 : c;
  const key = new Int32Array(ix.n);
  for (let i = 0; i < ix.n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.7;
    key[i] = kept[cells.cell[i]];
  }
  const { start, list } = yield* within(groupBy(key, cellCount), 0.7, 0.75);
  // Most records first; a stable sort keeps the order of first use among equals.
  const order: number[] = [];
  for (let c = 0; c < cellCount; c++) if (start[c + 1] > start[c]) order.push(c);
  order.sort((x, y) => start[y + 1] - start[y] - (start[x + 1] - start[x]));
  const rows = order.length;
  const names: string[] = [];
  const nameOf = new Int32Array(texts.count).fill(-1);
  const name = (id: number) => {
    if (nameOf[id] < 0) {
      nameOf[id] = names.length;
      names.push(strings[id]);
    }
    return nameOf[id];
  };
  const seenA = new Int32Array(texts.count).fill(-1);
  const seenB = new Int32Array(texts.count).fill(-1);
  const totalDuration = new Float64Array(rows);
  const hourCount = new Int32Array(rows * 24);
  const hourDuration = new Float64Array(rows * 24);
  const first = new Float64Array(rows).fill(NaN);
  const last = new Float64Array(rows).fill(NaN);
  const rowStart = new Int32Array(rows + 1);
  const at = new Int32Array(list.length);
  const aStart = new Int32Array(rows + 1);
  const bStart = new Int32Array(rows + 1);
  const aNames: number[] = [];
  const bNames: number[] = [];
  let done = 0;
  for (let t = 0; t < rows; t++) {
    const c = order[t];
    const from = start[c];
    const to = start[c + 1];
    if ((done += to - from + 64) >= STEP) {
      done = 0;
      yield 0.75 + (0.25 * t) / rows;
    }
    at.set(list.subarray(from, to), rowStart[t]);
    rowStart[t + 1] = rowStart[t] + to - from;
    let total = 0;
    let f = NaN;
    let l = NaN;
    for (let k = from; k < to; k++) {
      const i = list[k];
      const d = durations[i];
      total += d;
      if (seenA[a[i]] !== c) {
        seenA[a[i]] = c;
        if (strings[a[i]] !== '') aNames.push(name(a[i]));
      }
      if (seenB[b[i]] !== c) {
        seenB[b[i]] = c;
        if (strings[b[i]] !== '') bNames.push(name(b[i]));
      }
      const h = hours[i];
      if (h >= 0) {
        hourCount[t * 24 + h]++;
        hourDuration[t * 24 + h] += d;
        const when = times[i];
        if (Number.isNaN(f) || when < f) f = when;
        if (Number.isNaN(l) || when > l) l = when;
      }
    }
    totalDuration[t] = total;
    first[t] = f;
    last[t] = l;
    aStart[t + 1] = aNames.length;
    bStart[t + 1] = bNames.length;
  }
  return {
    names, id: order.map((c) => cells.ids[c]), lac: order.map((c) => strings[cells.lac[c]]), cid: order.map((c) => strings[cells.ci[c]]),
    totalDuration, hourCount, hourDuration, first, last, start: rowStart, at, aStart, aNames: Int32Array.from(aNames), bStart, bNames: Int32Array.from(bNames),
  };
}

/** The tower activity made of its table, each cell's address and position read from its records. */
export function* towersOfTable(ix: Indexed, t: TowerTable): Steps<CellTowerActivity[]> {
  const { records } = ix;
  // The placed fields of each record read through the placement: no placed record is made for them.
  const addressOf = fieldReader(records, 'ADDRESS');
  const latitudeOf = fieldReader(records, 'latitude') as (i: number) => number | undefined;
  const longitudeOf = fieldReader(records, 'longitude') as (i: number) => number | undefined;
  const sourceOf = fieldReader(records, 'derivedLocationSource');
  const rows = t.id.length;
  const out: CellTowerActivity[] = new Array(rows);
  let done = 0;
  for (let row = 0; row < rows; row++) {
    const from = t.start[row];
    const to = t.start[row + 1];
    // Records read plus the objects of one answer entry.
    if ((done += to - from + 64 + t.aStart[row + 1] - t.aStart[row] + t.bStart[row + 1] - t.bStart[row]) >= STEP) {
      done = 0;
      yield row / rows;
    }
    const i0 = t.at[from];
    let address: string | null = text(addressOf(i0)) || null;
    // Once the kept address is a real one only a tower-database record changes it.
    let settled = false;
    let latitude = latitudeOf(i0);
    let longitude = longitudeOf(i0);
    for (let k = from; k < to; k++) {
      const i = t.at[k];
      if (sourceOf(i) === 'towerDB') {
        const here = text(addressOf(i));
        if (here !== 'N/A (from Tower DB)') {
          address = here;
          latitude = latitudeOf(i);
          longitude = longitudeOf(i);
          settled = false;
          continue;
        }
      }
      if (!settled) {
        const here = text(addressOf(i));
        if (!address || isBlank(address) || isNa(address.trim())) {
          if (!isBlank(here)) address = here;
        }
        settled = !!address && !isBlank(address) && !isNa(address.trim());
      }
    }
    const uniqueA = new Set<string>();
    for (let k = t.aStart[row]; k < t.aStart[row + 1]; k++) uniqueA.add(t.names[t.aNames[k]]);
    const uniqueB = new Set<string>();
    for (let k = t.bStart[row]; k < t.bStart[row + 1]; k++) uniqueB.add(t.names[t.bNames[k]]);
    const hourlyBreakdown: HourBucket[] = new Array(24);
    for (let h = 0; h < 24; h++) {
      hourlyBreakdown[h] = { hour: h, name: HOUR_NAMES[h], callCount: t.hourCount[row * 24 + h], totalDuration: t.hourDuration[row * 24 + h] };
    }
    const entry = {
      id: t.id[row], lac: t.lac[row], cid: t.cid[row], address, recordCount: to - from, totalCallDuration: t.totalDuration[row],
      uniqueAParties: uniqueA, uniqueBParties: uniqueB, hourlyBreakdown, associatedRecords: [] as CdrRecord[],
      firstSeen: toDate(t.first[row]), lastSeen: toDate(t.last[row]), latitude, longitude,
    };
    lazyRecords(entry, records, t.at, from, to);
    out[row] = entry;
  }
  return out;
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
