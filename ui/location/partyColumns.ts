// What the same-number scan reads of each record of a LAC or SMS list, read
// once per list into typed columns: the two sides' number forms, the time,
// the trimmed activity and place texts, each as a small id of the list. The
// stores never change a list in place (a filter makes a new one), so a
// list's columns hold as long as the list does; they are built in slices the
// first time a view scans the list, and the scans of other places and dates
// over the same list read them again. The fields are read by place
// (`listFieldReader`): a store's list of a million records makes none.
import type { Steps } from '../base/slicedWork';
import { TextTable, trimmedText } from '../base/textTable';
import { recordTime } from './lacTime';
import { normalizeBdNumber } from './bdNumber';
import { listFieldReader } from './listFields';
import type { SameNumberOptions } from './sameNumber';

export interface PartyColumns {
  readonly count: number;
  /** The A side's number form as an id (in order of first appearance), -1 when it names no number. */
  readonly aNumber: Int32Array;
  /**
   * The B side's number form as an id of the A side's forms; -1 when it names
   * no number or one never on the A side of the list (it can never stand on
   * both sides of a part of the list either).
   */
  readonly bNumber: Int32Array;
  readonly numberCount: number;
  /**
   * The time field in epoch ms (`recordTime`), NaN when unreadable; read
   * when a scan first needs it (`partyTimeSteps`), Infinity until then.
   */
  readonly times: Float64Array;
  /** The trimmed activity field as a position in `activityTexts` (0 is the blank text). */
  readonly activity: Uint32Array;
  readonly activityTexts: readonly string[];
  /** The trimmed place fields as ids of `places` (0 is the blank text); empty for a use without a place. */
  readonly lac: Uint32Array;
  readonly cell: Uint32Array;
  readonly places: Pick<TextTable, 'idOf'>;
}

export type PartyFields = Pick<SameNumberOptions, 'aField' | 'bField' | 'timeField' | 'activityField' | 'placeFields'>;

/** A time not read yet: a record's time is an instant or NaN, never this. */
const UNREAD = Infinity;
// How many times of each list's columns are still unread.
const unreadTimes = new WeakMap<PartyColumns, number>();

const keyOf = (f: PartyFields) => [f.aField, f.bField, f.timeField, f.activityField, ...(f.placeFields ?? [])].join('\u0000');
const cache = new WeakMap<readonly unknown[], Map<string, PartyColumns>>();

/** The columns of a list already read for these fields, if any. */
export function keptPartyColumns(records: readonly unknown[], fields: PartyFields): PartyColumns | undefined {
  return cache.get(records)?.get(keyOf(fields));
}

/** Ids of the trimmed texts of a field's values (id 0 the blank text): each distinct value is trimmed and looked up once. */
class TrimmedIds {
  readonly table = new TextTable({ blankFirst: true, codes: false });
  private readonly ofValue = new Map<unknown, number>();
  id(v: unknown): number {
    let id = this.ofValue.get(v);
    if (id === undefined) this.ofValue.set(v, (id = this.table.id(trimmedText(v))));
    return id;
  }
}

/** Records read per step. */
const STEP = 4096;

/**
 * The columns of a list as steps of 4,096 records yielding the share done
 * (kept for the list once built): a pass for the A sides, activities and
 * places, then one for the B sides, which need every A form of the list.
 * The times are read apart (`partyTimeSteps`): a scan may need few of them.
 */
export function* partyColumnSteps(records: readonly unknown[], fields: PartyFields): Steps<PartyColumns> {
  const hit = keptPartyColumns(records, fields);
  if (hit) return hit;
  const n = records.length;
  const { aField, bField, activityField, placeFields } = fields;
  const aOf = listFieldReader(records, aField);
  const activityOf = listFieldReader(records, activityField);
  const lacOf = placeFields ? listFieldReader(records, placeFields[0]) : null;
  const cellOf = placeFields ? listFieldReader(records, placeFields[1]) : null;
  const aNumber = new Int32Array(n);
  const bNumber = new Int32Array(n);
  const times = new Float64Array(n).fill(UNREAD);
  const activity = new Uint32Array(n);
  const lac = new Uint32Array(placeFields ? n : 0);
  const cell = new Uint32Array(placeFields ? n : 0);
  const forms = new Map<string, number>();
  const activities = new TrimmedIds();
  const places = new TrimmedIds();
  // Neighbouring records often name the same subscriber, activity or cell (a
  // dump of one cell, of one subscriber): each is looked up once for the run.
  const none = Symbol('none');
  let lastA: unknown = none;
  let lastAId = -1;
  let lastActivity: unknown = none;
  let lastActivityId = 0;
  let lastLac: unknown = none;
  let lastLacId = 0;
  let lastCell: unknown = none;
  let lastCellId = 0;
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) {
      const a = aOf(i);
      if (a !== lastA) {
        lastA = a;
        const form = normalizeBdNumber(a);
        lastAId = -1;
        if (form) {
          lastAId = forms.get(form) ?? -1;
          if (lastAId < 0) forms.set(form, (lastAId = forms.size));
        }
      }
      aNumber[i] = lastAId;
      const u = activityOf(i);
      if (u !== lastActivity) lastActivityId = activities.id((lastActivity = u));
      activity[i] = lastActivityId;
      if (lacOf && cellOf) {
        const l = lacOf(i);
        const c = cellOf(i);
        if (l !== lastLac) lastLacId = places.id((lastLac = l));
        if (c !== lastCell) lastCellId = places.id((lastCell = c));
        lac[i] = lastLacId;
        cell[i] = lastCellId;
      }
    }
    yield (0.6 * to) / n;
  }
  const bOf = listFieldReader(records, bField);
  let lastB: unknown = none;
  let lastBId = -1;
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) {
      const b = bOf(i);
      if (b !== lastB) {
        lastB = b;
        const form = normalizeBdNumber(b);
        lastBId = form ? (forms.get(form) ?? -1) : -1;
      }
      bNumber[i] = lastBId;
    }
    if (to < n) yield 0.6 + (0.4 * to) / n;
  }
  const columns: PartyColumns = {
    count: n, aNumber, bNumber, numberCount: forms.size, times, activity, activityTexts: activities.table.texts, lac, cell, places: places.table,
  };
  unreadTimes.set(columns, n);
  let kept = cache.get(records);
  if (!kept) cache.set(records, (kept = new Map()));
  kept.set(keyOf(fields), columns);
  return columns;
}

/**
 * Reads the times a scan needs into the list's columns, as steps of 4,096
 * records yielding the share done: those of the records `needed` names, or
 * every one. A time read once is kept with the columns.
 */
export function* partyTimeSteps(
  records: readonly unknown[], fields: PartyFields, columns: PartyColumns, needed?: (i: number) => boolean,
): Steps<void> {
  let unread = unreadTimes.get(columns) ?? 0;
  if (unread === 0) return;
  const { times, count } = columns;
  const timeOf = listFieldReader(records, fields.timeField);
  for (let from = 0; from < count; from += STEP) {
    const to = Math.min(count, from + STEP);
    for (let i = from; i < to; i++) {
      if (times[i] !== UNREAD || (needed && !needed(i))) continue;
      times[i] = recordTime(timeOf(i));
      unread--;
    }
    if (to < count) yield to / count;
  }
  unreadTimes.set(columns, unread);
}
