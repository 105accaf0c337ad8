// Numbers that stand on both sides of the records at one place and time:
// two people present at a scene who called or texted each other. Shared by
// the LAC, CDR and SMS same-number views. There is one detection, over id
// columns (base/sameNumberColumns): a list's party columns are read once
// (partyColumns), the scan answers with compact tables, and those become
// the entries a view shows. The same steps run here at once or in slices,
// and on the same-number worker (sameNumberOnWorker).
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { sameNumberColumnSteps, type SameNumberColumnRequest, type SameNumberColumnTable } from '../base/sameNumberColumns';
import { runToEnd, type Steps } from '../base/slicedWork';
import { trimmedText as text } from '../base/textTable';
import { listFieldReader } from './listFields';
import { partyColumnSteps, partyTimeSteps, type PartyColumns } from './partyColumns';
import type { TimeSlicer } from './timeSlicer';

export { normalizeBdNumber } from './bdNumber';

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

/** The place and date steps' count and the detected numbers, from one scan. */
export interface SameNumberScan<R> {
  /** Records left after the place and date steps (the view shows their count). */
  scopeCount: number;
  entries: SameNumberABPartyEntry<R>[];
}

type ColumnKey = 'aNumber' | 'bNumber' | 'times' | 'activity' | 'lac' | 'cell';
/** The column names a request carries, in the order a worker's copies are made. */
export const REQUEST_COLUMNS: readonly ColumnKey[] = ['aNumber', 'bNumber', 'times', 'activity', 'lac', 'cell'];
type ColumnArrays = Record<ColumnKey, Int32Array | Uint32Array | Float64Array>;

/** The request's parts other than the list columns. */
function requestParams(columns: PartyColumns, o: SameNumberOptions): Omit<SameNumberColumnRequest, ColumnKey | 'count'> {
  const place = o.placeFields ? o.placeValues : undefined;
  // -1 keeps any place (blank), -2 names a text no record of the list holds.
  const placeId = (value: string | undefined) => {
    const t = text(value);
    if (!t) return -1;
    const id = columns.places.idOf(t);
    return id < 0 ? -2 : id;
  };
  return {
    numberCount: columns.numberCount,
    placeLac: placeId(place?.[0]),
    placeCell: placeId(place?.[1]),
    byDate: Boolean(o.dateFrom || o.dateTo),
    from: o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN,
    to: o.dateTo ? endOfLocalDay(o.dateTo) : NaN,
  };
}

/** The request over a list's columns and the given arrays of them (the columns themselves, or copies a worker takes). */
export function requestWith(columns: PartyColumns, o: SameNumberOptions, arrays: ColumnArrays): SameNumberColumnRequest {
  return { ...requestParams(columns, o), ...arrays, count: columns.count } as SameNumberColumnRequest;
}

/** The request over a list's columns, at once (copies of them, for the worker to take); the columns' times must be read (`partyTimeSteps`). */
export function sameNumberColumnRequest(columns: PartyColumns, o: SameNumberOptions): SameNumberColumnRequest {
  const copies = {} as ColumnArrays;
  for (const k of REQUEST_COLUMNS) copies[k] = columns[k].slice();
  return requestWith(columns, o, copies);
}

/** Entries built per step of `sameNumberEntrySteps`. */
const ENTRY_STEP = 2000;

// The number readers of each list an entry is of (made once per list and field, not per entry).
const numberReaders = new WeakMap<readonly unknown[], Map<string, (i: number) => unknown>>();

function numberReader(records: readonly unknown[], field: string): (i: number) => unknown {
  let byField = numberReaders.get(records);
  if (!byField) numberReaders.set(records, (byField = new Map()));
  let read = byField.get(field);
  if (!read) byField.set(field, (read = listFieldReader(records, field)));
  return read;
}

/**
 * Entry e of a scan's table, its number read from `records` (the list the
 * table's positions are of) by place, its records taken from the list when
 * first read (its detail, an export), not for every entry at once.
 * `activityLabel` names an activity text id.
 */
export function sameNumberTableEntry<R>(
  records: readonly R[], t: SameNumberColumnTable, e: number, o: SameNumberOptions, activityLabel: (id: number) => string,
): SameNumberABPartyEntry<R> {
  const lo = t.start[e];
  const hi = t.start[e + 1];
  const activityBreakdown: Record<string, number> = {};
  for (let k = t.activityStart[e]; k < t.activityStart[e + 1]; k++) {
    const l = activityLabel(t.activityText[k]);
    activityBreakdown[l] = (activityBreakdown[l] ?? 0) + t.activityCount[k];
  }
  const entry = {
    number: text(numberReader(records, t.labelOnB[e] ? o.bField : o.aField)(t.labelAt[e])),
    type: t.sameRecord[e] ? 'same_record' : 'dual_role',
    recordCount: hi - lo,
    countAsAParty: t.countA[e],
    countAsBParty: t.countB[e],
    activityBreakdown,
    records: [] as R[],
    firstSeen: Number.isNaN(t.first[e]) ? undefined : new Date(t.first[e]),
    lastSeen: Number.isNaN(t.last[e]) ? undefined : new Date(t.last[e]),
  } satisfies SameNumberABPartyEntry<R>;
  let list: R[] | null = null;
  Object.defineProperty(entry, 'records', {
    enumerable: true,
    get: () => {
      if (!list) {
        list = new Array<R>(hi - lo);
        for (let k = lo; k < hi; k++) list[k - lo] = records[t.positions[k]];
      }
      return list;
    },
  });
  return entry;
}

/** The entries of a table as steps, their records taken from `records` (the list `columns` are of). */
export function* sameNumberEntrySteps<R>(
  records: readonly R[], columns: PartyColumns, t: SameNumberColumnTable, o: SameNumberOptions,
): Steps<SameNumberScan<R>> {
  const activityLabel = (id: number) => columns.activityTexts[id] || 'Unknown';
  const entries: SameNumberABPartyEntry<R>[] = new Array(t.entries);
  for (let e = 0; e < t.entries; e++) {
    if (e > 0 && e % ENTRY_STEP === 0) yield e / t.entries;
    entries[e] = sameNumberTableEntry(records, t, e, o, activityLabel);
  }
  return { scopeCount: t.scopeCount, entries };
}

/** Steps whose shares are mapped into `[base, base + share)` of a longer run. */
function* within<T>(steps: Steps<T>, base: number, share: number): Steps<T> {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    yield base + share * r.value;
  }
}

/**
 * The records whose times a scan without dates can show (as an entry's first
 * or last time): those at the place that hold a number standing on the B
 * side somewhere in the list. No other record can be in an entry, so their
 * times need not be read.
 */
function timesShown(columns: PartyColumns, o: SameNumberOptions): (i: number) => boolean {
  const { placeLac, placeCell } = requestParams(columns, o);
  const { aNumber, bNumber, lac, cell } = columns;
  const onB = new Uint8Array(columns.numberCount);
  for (let i = 0; i < columns.count; i++) if (bNumber[i] >= 0) onB[bNumber[i]] = 1;
  return (i) => (placeLac === -1 || lac[i] === placeLac) && (placeCell === -1 || cell[i] === placeCell)
    && (bNumber[i] >= 0 || (aNumber[i] >= 0 && onB[aNumber[i]] === 1));
}

/**
 * The whole detection on this thread as steps yielding the share done: the
 * list's columns (kept for the list, so a later place or date reads them
 * again), the times the scan needs (every one where a date is set), the one
 * column scan over them, then the entries.
 */
export function* sameNumberSteps<R>(records: readonly R[], o: SameNumberOptions): Steps<SameNumberScan<R>> {
  const columns = yield* within(partyColumnSteps(records, o), 0, 0.3);
  const byDate = Boolean(o.dateFrom || o.dateTo);
  yield* within(partyTimeSteps(records, o, columns, byDate ? undefined : timesShown(columns, o)), 0.3, 0.1);
  const table = yield* within(sameNumberColumnSteps(requestWith(columns, o, columns)), 0.4, 0.5);
  return yield* within(sameNumberEntrySteps(records, columns, table, o), 0.9, 0.1);
}

/** The detection in one go: the place and date count and the numbers. */
export function scanSameNumbers<R>(records: readonly R[], o: SameNumberOptions): SameNumberScan<R> {
  return runToEnd(sameNumberSteps(records, o));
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
