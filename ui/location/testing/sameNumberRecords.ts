// The same-number detection over the records themselves, as the views ran it
// before the one scan over the list's party columns took its place: kept
// only as the reference the tests compare that scan's answers with.
import { bothSidesGroups } from '../../base/bothSidesGroups';
import { endOfLocalDay, startOfLocalDay } from '../../base/dayBounds';
import { runToEnd } from '../../base/slicedWork';
import { trimmedText as text } from '../../base/textTable';
import { recordTime } from '../lacTime';
import { normalizeBdNumber, type SameNumberABPartyEntry, type SameNumberOptions, type SameNumberScan } from '../sameNumber';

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

/** How many records a scan reads between two progress reports (a power of two). */
const STEP = 4096;

/**
 * The whole detection as steps yielding the share done: one pass over the
 * records does the place and date steps and the number rule; record times
 * are read only where a date is set, and otherwise only for the records of
 * detected numbers.
 */
export function* recordSameNumberSteps<R>(records: readonly R[], o: SameNumberOptions): Generator<number, SameNumberScan<R>, void> {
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
export function recordSameNumberScan<R>(records: readonly R[], o: SameNumberOptions): SameNumberScan<R> {
  return runToEnd(recordSameNumberSteps(records, o));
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

