// What the same-number scan reads of each record of a LAC or SMS list, read
// once per list into typed columns: the two sides as they stand, the time,
// the trimmed activity and place texts, all texts as ids of one table
// (`partyTexts`). The stores never change a list in place (a filter makes a
// new one), so a list's columns hold as long as the list does; they are
// built in slices the first time a view scans the list, and the scans of
// other places and dates over the same list read them again.
import type { Steps } from '../base/slicedWork';
import { fieldText, TextIds } from '../cdr';
import { recordTime } from './lacTime';
import { normalizeBdNumber, type SameNumberOptions } from './sameNumber';

/** The texts of the party columns (numbers, activities, places); it only grows, so ids hold for the session. */
export const partyTexts = new TextIds();

export interface PartyColumns {
  readonly count: number;
  /** The A / B side fields as they stand (untrimmed), as ids of `partyTexts`. */
  readonly aParty: Uint32Array;
  readonly bParty: Uint32Array;
  /** The time field in epoch ms (`recordTime`); NaN when unreadable. */
  readonly times: Float64Array;
  /** The trimmed activity field's id (0 when blank). */
  readonly activity: Uint32Array;
  /** The trimmed place fields' ids (0 when blank); empty for a use without a place. */
  readonly lac: Uint32Array;
  readonly cell: Uint32Array;
}

export type PartyFields = Pick<SameNumberOptions, 'aField' | 'bField' | 'timeField' | 'activityField' | 'placeFields'>;

const keyOf = (f: PartyFields) => [f.aField, f.bField, f.timeField, f.activityField, ...(f.placeFields ?? [])].join('\u0000');
const cache = new WeakMap<readonly unknown[], Map<string, PartyColumns>>();

/** The columns of a list already read for these fields, if any. */
export function keptPartyColumns(records: readonly unknown[], fields: PartyFields): PartyColumns | undefined {
  return cache.get(records)?.get(keyOf(fields));
}

const trimmed = (v: unknown) => (v == null ? '' : String(v).trim());

/** Records read per step. */
const STEP = 8192;

/** The columns of a list as steps of 8,192 records yielding the share done (kept for the list once built). */
export function* partyColumnSteps(records: readonly unknown[], fields: PartyFields): Steps<PartyColumns> {
  const hit = keptPartyColumns(records, fields);
  if (hit) return hit;
  const n = records.length;
  const { aField, bField, timeField, activityField, placeFields } = fields;
  const aParty = new Uint32Array(n);
  const bParty = new Uint32Array(n);
  const times = new Float64Array(n);
  const activity = new Uint32Array(n);
  const lac = new Uint32Array(placeFields ? n : 0);
  const cell = new Uint32Array(placeFields ? n : 0);
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) {
      const r = records[i] as Record<string, unknown>;
      aParty[i] = partyTexts.id(fieldText(r[aField]));
      bParty[i] = partyTexts.id(fieldText(r[bField]));
      times[i] = recordTime(r[timeField]);
      activity[i] = partyTexts.id(trimmed(r[activityField]));
      if (placeFields) {
        lac[i] = partyTexts.id(trimmed(r[placeFields[0]]));
        cell[i] = partyTexts.id(trimmed(r[placeFields[1]]));
      }
    }
    if (to < n) yield to / n;
  }
  const columns: PartyColumns = { count: n, aParty, bParty, times, activity, lac, cell };
  let kept = cache.get(records);
  if (!kept) cache.set(records, (kept = new Map()));
  kept.set(keyOf(fields), columns);
  return columns;
}

// Per text id, the id of its number form, grown as the text table grows.
let numberOf = new Int32Array(0);
let numberFilled = 0;
const numberIds = new Map<string, number>();

/**
 * Per text id of `partyTexts`, the id of its Bangladeshi number form (-1 for
 * none), and the count of forms; steps of 4,096 new texts (all of a case's
 * numbers the first time, only new ones later).
 */
export function* numberFormSteps(): Steps<{ numberOf: Int32Array; numberCount: number }> {
  const size = partyTexts.size;
  if (numberOf.length < size) {
    const grown = new Int32Array(Math.max(size, numberOf.length * 2, 1024));
    grown.set(numberOf);
    numberOf = grown;
  }
  for (; numberFilled < size; numberFilled++) {
    if ((numberFilled & 4095) === 0 && numberFilled > 0) yield numberFilled / size;
    const form = normalizeBdNumber(partyTexts.texts[numberFilled]);
    let id = -1;
    if (form) {
      id = numberIds.get(form) ?? -1;
      if (id < 0) numberIds.set(form, (id = numberIds.size));
    }
    numberOf[numberFilled] = id;
  }
  return { numberOf: numberOf.subarray(0, size), numberCount: numberIds.size };
}
