// Numbers that stand on both sides of the records at one place and time:
// two people present at a scene who called or texted each other. Shared by
// the LAC, CDR and SMS same-number views.
import { bothSidesGroups } from '../base/bothSidesGroups';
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

/** The place to keep (trimmed; empty keeps every place) and the span of times, NaN where a side is open. */
function scopeOf(o: SameNumberOptions) {
  return {
    lac: text(o.placeValues?.[0]),
    cell: text(o.placeValues?.[1]),
    from: o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN,
    to: o.dateTo ? endOfLocalDay(o.dateTo) : NaN,
    byDate: Boolean(o.dateFrom || o.dateTo),
  };
}

/** The place and date steps' count and the detected numbers, from one scan. */
export interface SameNumberScan<R> {
  /** Records left after the place and date steps (the view shows their count). */
  scopeCount: number;
  entries: SameNumberABPartyEntry<R>[];
}

/** How many records a scan reads between two progress reports (a power of two). */
const STEP = 4096;

/**
 * The whole detection as steps: yields the share done now and then, so the
 * same definition runs straight through or in slices (see
 * `scanSameNumbersSliced`). One pass over the records does the place and
 * date steps and the number rule; record times are read only where a date
 * is set, and otherwise only for the records of detected numbers.
 */
export function* sameNumberSteps<R>(records: readonly R[], o: SameNumberOptions): Generator<number, SameNumberScan<R>, void> {
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  const { lac, cell, from, to, byDate } = scopeOf(o);
  const total = records.length;
  // Positions of the kept records in `records`; their times when read for the date step.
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
    const rec = records[r];
    if (o.placeFields) {
      if (lac && text(get(rec, o.placeFields[0])) !== lac) continue;
      if (cell && text(get(rec, o.placeFields[1])) !== cell) continue;
    }
    if (keptTimes) {
      const t = recordTime(get(rec, o.timeField));
      if (Number.isNaN(t)) continue;
      if (!Number.isNaN(from) && t < from) continue;
      if (!Number.isNaN(to) && t > to) continue;
      keptTimes[n] = t;
    }
    const a = normalizeBdNumber(get(rec, o.aField));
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
    bNorm.push(normalizeBdNumber(get(rec, o.bField)));
    kept[n++] = r;
  }
  const rest = (pass: number, i: number) => scopeShare + ((1 - scopeShare) * (pass + i / Math.max(1, n))) / 3;
  const { bId, firstBPos, order, lastOnB, startOf, lists } = yield* bothSidesGroups(
    aId, (i) => (bNorm[i] ? (ids.get(bNorm[i]) ?? -1) : -1), n, firstAPos.length, rest, STEP);
  const keptRecord = (i: number) => records[kept[i]];
  const timeOf = (i: number) => (keptTimes ? keptTimes[i] : recordTime(get(keptRecord(i), o.timeField)));
  const entries: SameNumberABPartyEntry<R>[] = [];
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
    const list = new Array<R>(hi - lo);
    for (let k = lo; k < hi; k++) {
      const i = lists[k];
      const rec = keptRecord(i);
      list[k - lo] = rec;
      const act = text(get(rec, o.activityField)) || 'Unknown';
      activityBreakdown[act] = (activityBreakdown[act] ?? 0) + 1;
      const t = timeOf(i);
      if (Number.isNaN(t)) continue;
      if (t < first) first = t;
      if (t > last) last = t;
    }
    const label = lastOnB[id]
      ? text(get(keptRecord(firstBPos[id]), o.bField))
      : text(get(keptRecord(firstAPos[id]), o.aField));
    entries.push({
      number: label,
      type: sameRecord ? 'same_record' : 'dual_role',
      recordCount: list.length,
      countAsAParty: countA,
      countAsBParty: countB,
      activityBreakdown,
      records: list,
      firstSeen: first === Infinity ? undefined : new Date(first),
      lastSeen: last === -Infinity ? undefined : new Date(last),
    });
  }
  return { scopeCount: n, entries };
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
  const { lac, cell, from, to, byDate } = scopeOf(o);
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

/** The fields one use of the detection reads: the two sides, the time, the activity and (where it has one) the place. */
export function sameNumberFields<P extends readonly [string, string] | undefined = undefined>(
  aField: string, bField: string, timeField: string, activityField: string, placeFields?: P,
) {
  return { aField, bField, timeField, activityField, placeFields: placeFields as P };
}

/** The LAC use: subscriber and other party of the location dump. */
export const LAC_SAME_NUMBER_FIELDS = sameNumberFields('MSISDN', 'OTHER_PARTY_NUMBER', 'DATE_TIME', 'USAGE_TYPE', ['LAC', 'CELL_ID'] as const);
