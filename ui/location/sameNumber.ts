// Numbers that stand on both sides of the records at one place and time:
// two people present at a scene who called or texted each other. Shared by
// the LAC, CDR and SMS same-number views.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { recordTime } from './lacTime';
import type { TimeSlicer } from './timeSlicer';

function allDigits(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 48 || c > 57) return false;
  }
  return true;
}

/** Digits of a Bangladeshi number with the 880 prefix; "" for no number. */
export function normalizeBdNumber(value: unknown): string {
  const raw = value == null ? '' : String(value);
  // Most cells are bare digits already: no new string for them.
  const digits = allDigits(raw) ? raw : raw.trim().replace(/\D/g, '');
  if (digits.length < 10) return '';
  if (digits.startsWith('880')) return digits;
  if (digits.startsWith('0')) return `88${digits}`;
  return digits;
}

export interface SameNumberABPartyEntry<R = Record<string, unknown>> {
  number: string;
  type: 'same_record' | 'dual_role';
  recordCount: number;
  countAsAParty: number;
  countAsBParty: number;
  activityBreakdown: Record<string, number>;
  records: R[];
  firstSeen?: Date;
  lastSeen?: Date;
}

export interface SameNumberOptions {
  aField: string;
  bField: string;
  timeField: string;
  activityField: string;
  /** Place fields and the values to keep; an empty value does not filter. */
  placeFields?: readonly [string, string];
  placeValues?: readonly [string, string];
  /** yyyy-mm-dd, local days, inclusive. */
  dateFrom?: string;
  dateTo?: string;
}

const text = (v: unknown) => (v == null ? '' : String(v).trim());

/** The place and date steps' count and the detected numbers, from one scan. */
export interface SameNumberScan<R> {
  /** Records left after the place and date steps (the view shows their count). */
  scopeCount: number;
  entries: SameNumberABPartyEntry<R>[];
}

/** How many records a scan reads between two progress reports (a power of two). */
const STEP = 4096;

/**
 * What the scan reads of each record, by position: the party, activity and
 * place values as they stand, and the record time. Records themselves are
 * one source; their fields in column form (on a worker) are another, so
 * both run one definition.
 */
export interface SameNumberSource {
  readonly count: number;
  a(i: number): unknown;
  b(i: number): unknown;
  activity(i: number): unknown;
  /** The place value `k` (0: first place field); read only where the options name place fields. */
  place(i: number, k: 0 | 1): unknown;
  /** `recordTime` of the record's time value. */
  time(i: number): number;
}

/** One detected number, its records as positions in the source. */
export interface SameNumberGroup {
  number: string;
  type: 'same_record' | 'dual_role';
  countAsAParty: number;
  countAsBParty: number;
  activityBreakdown: Record<string, number>;
  /** Epoch ms; NaN when no record of the number has a readable time. */
  firstSeen: number;
  lastSeen: number;
  /** Where the number's positions start and end in `SameNumberGroups.positions`. */
  from: number;
  to: number;
}

export interface SameNumberGroups {
  scopeCount: number;
  groups: SameNumberGroup[];
  /** Record positions of every group in turn, each group's in record order. */
  positions: Int32Array;
}

/** The records of an array as a source. */
export function recordSource<R>(records: readonly R[], o: SameNumberOptions): SameNumberSource {
  const get = (i: number, k: string) => (records[i] as Record<string, unknown>)[k];
  const [p0, p1] = o.placeFields ?? ['', ''];
  return {
    count: records.length,
    a: (i) => get(i, o.aField),
    b: (i) => get(i, o.bField),
    activity: (i) => get(i, o.activityField),
    place: (i, k) => get(i, k === 0 ? p0 : p1),
    time: (i) => recordTime(get(i, o.timeField)),
  };
}

/**
 * The whole detection as steps: yields the share done now and then, so the
 * same definition runs straight through or in slices (see
 * `scanSameNumbersSliced`). One pass over the records does the place and
 * date steps and the number rule; record times are read only where a date
 * is set, and otherwise only for the records of detected numbers.
 */
export function* sameNumberGroupSteps(src: SameNumberSource, o: SameNumberOptions): Generator<number, SameNumberGroups, void> {
  const lac = text(o.placeValues?.[0]);
  const cell = text(o.placeValues?.[1]);
  const from = o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN;
  const to = o.dateTo ? endOfLocalDay(o.dateTo) : NaN;
  const byDate = Boolean(o.dateFrom || o.dateTo);
  const total = src.count;
  // Positions of the kept records in the source; their times when read for the date step.
  const kept = new Int32Array(total);
  const keptTimes = byDate ? new Float64Array(total) : null;
  // Numbers become small ids: every number seen on the A side gets one, in
  // order of first appearance; a B side that never stood on the A side can
  // never be dual and keeps -1 (a map of every B number, most of a large
  // dump, would be the costly part).
  const ids = new Map<string, number>();
  const firstAPos: number[] = [];
  const aId = new Int32Array(total);
  const bNorm: string[] = [];
  let n = 0;
  // Shares of the progress: the scope pass, then the passes over the kept records.
  const scopeShare = 0.7;
  for (let r = 0; r < total; r++) {
    if ((r & (STEP - 1)) === 0 && r > 0) yield (scopeShare * r) / total;
    if (o.placeFields) {
      if (lac && text(src.place(r, 0)) !== lac) continue;
      if (cell && text(src.place(r, 1)) !== cell) continue;
    }
    if (keptTimes) {
      const t = src.time(r);
      if (Number.isNaN(t)) continue;
      if (!Number.isNaN(from) && t < from) continue;
      if (!Number.isNaN(to) && t > to) continue;
      keptTimes[n] = t;
    }
    const a = normalizeBdNumber(src.a(r));
    let id = -1;
    if (a) {
      id = ids.get(a) ?? -1;
      if (id < 0) {
        id = firstAPos.length;
        ids.set(a, id);
        firstAPos.push(n);
      }
    }
    aId[n] = id;
    bNorm.push(normalizeBdNumber(src.b(r)));
    kept[n++] = r;
  }
  const rest = (pass: number, i: number) => scopeShare + ((1 - scopeShare) * (pass + i / Math.max(1, n))) / 3;
  const numbers = firstAPos.length;
  // First B form of each number, as the position of its record; -1 while none.
  const firstBPos = new Int32Array(numbers).fill(-1);
  const bId = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield rest(0, i);
    const b = bNorm[i];
    const id = b ? (ids.get(b) ?? -1) : -1;
    bId[i] = id;
    if (id >= 0 && firstBPos[id] < 0) firstBPos[id] = i;
  }
  // Grouping: list sizes first, then one array of every list, each in record
  // order (a record naming the number on both sides is there twice).
  const size = new Int32Array(numbers);
  const order: number[] = [];
  // The side of the last record naming the number: it picks the label (B when both).
  const lastOnB = new Uint8Array(numbers);
  for (let i = 0; i < n; i++) {
    const a = aId[i];
    const b = bId[i];
    if (a >= 0 && firstBPos[a] >= 0) {
      if (size[a]++ === 0) order.push(a);
      lastOnB[a] = 0;
    }
    if (b >= 0 && firstBPos[b] >= 0) {
      if (size[b]++ === 0) order.push(b);
      lastOnB[b] = 1;
    }
  }
  const startOf = new Int32Array(numbers + 1);
  for (let id = 0; id < numbers; id++) startOf[id + 1] = startOf[id] + size[id];
  const fill = startOf.slice(0, numbers);
  const lists = new Int32Array(startOf[numbers]);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield rest(1, i);
    const a = aId[i];
    const b = bId[i];
    if (a >= 0 && firstBPos[a] >= 0) lists[fill[a]++] = i;
    if (b >= 0 && firstBPos[b] >= 0) lists[fill[b]++] = i;
  }
  const timeOf = (i: number) => (keptTimes ? keptTimes[i] : src.time(kept[i]));
  const groups: SameNumberGroup[] = [];
  // The groups' record positions, written where the lists stand (a group taken never outgrows its list).
  const positions = new Int32Array(lists.length);
  let written = 0;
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
    let countA = 0;
    let countB = 0;
    let sameRecord = false;
    for (let k = lo; k < hi; k++) {
      const i = lists[k];
      if (aId[i] === id) countA++;
      if (bId[i] === id) countB++;
      if (aId[i] === bId[i]) sameRecord = true;
    }
    if (countA === 0 || countB === 0) continue;
    const activityBreakdown: Record<string, number> = {};
    let first = Infinity;
    let last = -Infinity;
    const start = written;
    for (let k = lo; k < hi; k++) {
      const i = lists[k];
      positions[written++] = kept[i];
      const act = text(src.activity(kept[i])) || 'Unknown';
      activityBreakdown[act] = (activityBreakdown[act] ?? 0) + 1;
      const t = timeOf(i);
      if (Number.isNaN(t)) continue;
      if (t < first) first = t;
      if (t > last) last = t;
    }
    groups.push({
      number: lastOnB[id] ? text(src.b(kept[firstBPos[id]])) : text(src.a(kept[firstAPos[id]])),
      type: sameRecord ? 'same_record' : 'dual_role',
      countAsAParty: countA,
      countAsBParty: countB,
      activityBreakdown,
      firstSeen: first === Infinity ? NaN : first,
      lastSeen: last === -Infinity ? NaN : last,
      from: start,
      to: written,
    });
  }
  return { scopeCount: n, groups, positions: positions.slice(0, written) };
}

/** Positions turned into records per step of `entriesOfGroups`. */
const ENTRY_STEP = 16_384;

/** The entries of detected groups over the records they were found in, as steps. */
export function* entriesOfGroups<R>(records: readonly R[], found: SameNumberGroups): Generator<number, SameNumberScan<R>, void> {
  const entries: SameNumberABPartyEntry<R>[] = new Array(found.groups.length);
  const total = Math.max(1, found.positions.length);
  let sinceYield = 0;
  for (let g = 0; g < found.groups.length; g++) {
    const { from, to, firstSeen, lastSeen, ...counts } = found.groups[g];
    const list = new Array<R>(to - from);
    for (let k = from; k < to; k++) list[k - from] = records[found.positions[k]];
    sinceYield += to - from;
    if (sinceYield >= ENTRY_STEP) {
      sinceYield = 0;
      yield to / total;
    }
    entries[g] = {
      number: counts.number,
      type: counts.type,
      recordCount: list.length,
      countAsAParty: counts.countAsAParty,
      countAsBParty: counts.countAsBParty,
      activityBreakdown: counts.activityBreakdown,
      records: list,
      firstSeen: Number.isNaN(firstSeen) ? undefined : new Date(firstSeen),
      lastSeen: Number.isNaN(lastSeen) ? undefined : new Date(lastSeen),
    };
  }
  return { scopeCount: found.scopeCount, entries };
}

/** The detection over records as steps (the groups, then their entries). */
export function* sameNumberSteps<R>(records: readonly R[], o: SameNumberOptions): Generator<number, SameNumberScan<R>, void> {
  const steps = sameNumberGroupSteps(recordSource(records, o), o);
  let r = steps.next();
  for (; !r.done; r = steps.next()) yield 0.95 * r.value;
  const entries = entriesOfGroups(records, r.value);
  let e = entries.next();
  for (; !e.done; e = entries.next()) yield 0.95 + 0.05 * e.value;
  return e.value;
}

/** The detection in one go: the place and date count and the numbers. */
export function scanSameNumbers<R>(records: readonly R[], o: SameNumberOptions): SameNumberScan<R> {
  const steps = sameNumberSteps(records, o);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

/**
 * The detection in slices of the slicer's budget, the window painting and
 * taking input between them; `onProgress` gets the share done. A cancelled
 * slicer ends the run with `CancelledRun`.
 */
export async function scanSameNumbersSliced<R>(
  records: readonly R[],
  o: SameNumberOptions,
  slicer: TimeSlicer,
  onProgress?: (done: number) => void,
): Promise<SameNumberScan<R>> {
  const steps = sameNumberSteps(records, o);
  for (;;) {
    const r = steps.next();
    if (r.done) {
      slicer.finish();
      return r.value;
    }
    if (slicer.due()) {
      onProgress?.(r.value);
      await slicer.pause();
    }
  }
}

/** The records left after the place and date steps (the view shows their count). */
export function filterSameNumberScope<R>(records: readonly R[], o: SameNumberOptions): R[] {
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  const lac = text(o.placeValues?.[0]);
  const cell = text(o.placeValues?.[1]);
  const from = o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN;
  const to = o.dateTo ? endOfLocalDay(o.dateTo) : NaN;
  const byDate = Boolean(o.dateFrom || o.dateTo);
  return records.filter((r) => {
    if (o.placeFields) {
      if (lac && text(get(r, o.placeFields[0])) !== lac) return false;
      if (cell && text(get(r, o.placeFields[1])) !== cell) return false;
    }
    if (!byDate) return true;
    const t = recordTime(get(r, o.timeField));
    return !Number.isNaN(t) && !(!Number.isNaN(from) && t < from) && !(!Number.isNaN(to) && t > to);
  });
}

/** One entry per number found on both sides, in order of first appearance (unsorted). */
export function detectSameNumberABParty<R>(records: readonly R[], o: SameNumberOptions): SameNumberABPartyEntry<R>[] {
  return scanSameNumbers(records, o).entries;
}

/** The LAC use: subscriber and other party of the location dump. */
export const LAC_SAME_NUMBER_FIELDS = {
  aField: 'MSISDN',
  bField: 'OTHER_PARTY_NUMBER',
  timeField: 'DATE_TIME',
  activityField: 'USAGE_TYPE',
  placeFields: ['LAC', 'CELL_ID'] as const,
};
