// The LAC records as columns for the analyses that run on a worker: the
// record times in epoch ms and each text field as an id into one table of
// distinct texts, so a worker gets a few typed arrays (transferred) and one
// string, never the record objects. The store makes a new record list on
// every change, so a list's columns hold as long as the list does; they are
// read in slices the first time an analysis needs them and shared by every
// view after that.
import { slicedValue, type SlicedValue, type Steps } from '../base/slicedWork';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';

/** The text fields kept, each as an Int32Array of text ids (-1: the field is absent). */
export const LAC_TEXT_COLUMNS = ['MSISDN', 'OTHER_PARTY_NUMBER', 'USAGE_TYPE', 'LAC', 'CELL_ID', 'IMEI'] as const;
export type LacTextColumn = (typeof LAC_TEXT_COLUMNS)[number];

export interface LacColumns {
  readonly count: number;
  /** `recordTime` of `DATE_TIME`; NaN when absent or unreadable. */
  readonly times: Float64Array;
  readonly MSISDN: Int32Array;
  readonly OTHER_PARTY_NUMBER: Int32Array;
  readonly USAGE_TYPE: Int32Array;
  readonly LAC: Int32Array;
  readonly CELL_ID: Int32Array;
  readonly IMEI: Int32Array;
  /** The text id of `LAC` + "-" + `CELL_ID` (as stored) when both are non-empty, else -1. */
  readonly tower: Int32Array;
  /** The distinct texts, by id. */
  readonly texts: readonly string[];
  /** The same texts as one string and the start of each (`textStarts[id]` to `textStarts[id + 1]`), for a worker. */
  readonly joinedTexts: string;
  readonly textStarts: Uint32Array;
  /** The id of a text, or -1 when no record holds it. */
  idOf(text: string): number;
}

/** Records read per step. */
const STEP = 4096;

const textOf = (v: unknown): string | undefined => (v === undefined || v === null ? undefined : typeof v === 'string' ? v : String(v));

/** The columns of a list as steps yielding the share done. */
export function* lacColumnSteps(records: readonly LacRecord[]): Steps<LacColumns> {
  const n = records.length;
  const texts: string[] = [];
  const ids = new Map<string, number>();
  const id = (t: string) => {
    let k = ids.get(t);
    if (k === undefined) {
      k = texts.length;
      ids.set(t, k);
      texts.push(t);
    }
    return k;
  };
  const times = new Float64Array(n);
  const tower = new Int32Array(n);
  // Neighbouring records often carry the very same value (one cell, one
  // subscriber, one usage type): each field remembers its last value and id.
  const none = Symbol('none');
  const reader = () => {
    let last: unknown = none;
    let lastId = -1;
    return (v: unknown) => {
      if (v !== last) {
        last = v;
        const t = textOf(v);
        lastId = t === undefined ? -1 : id(t);
      }
      return lastId;
    };
  };
  const msisdn = new Int32Array(n);
  const other = new Int32Array(n);
  const usage = new Int32Array(n);
  const lac = new Int32Array(n);
  const cell = new Int32Array(n);
  const imei = new Int32Array(n);
  const readMsisdn = reader();
  const readOther = reader();
  const readUsage = reader();
  const readLac = reader();
  const readCell = reader();
  const readImei = reader();
  const towers = new Map<number, number>();
  let lastPair = -1;
  let lastTower = -1;
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) {
      const r = records[i];
      times[i] = recordTime(r.DATE_TIME);
      msisdn[i] = readMsisdn(r.MSISDN);
      other[i] = readOther(r.OTHER_PARTY_NUMBER);
      usage[i] = readUsage(r.USAGE_TYPE);
      const l = (lac[i] = readLac(r.LAC));
      const ce = (cell[i] = readCell(r.CELL_ID));
      imei[i] = readImei(r.IMEI);
      // The group key of the co-location search: both parts present and non-empty, as stored.
      if (l < 0 || ce < 0 || texts[l] === '' || texts[ce] === '') tower[i] = -1;
      else {
        const pair = l * 67_108_864 + ce;
        if (pair !== lastPair) {
          lastPair = pair;
          let k = towers.get(pair);
          if (k === undefined) {
            k = id(`${texts[l]}-${texts[ce]}`);
            towers.set(pair, k);
          }
          lastTower = k;
        }
        tower[i] = lastTower;
      }
    }
    yield to / n;
  }
  const cols = { MSISDN: msisdn, OTHER_PARTY_NUMBER: other, USAGE_TYPE: usage, LAC: lac, CELL_ID: cell, IMEI: imei };
  const textStarts = new Uint32Array(texts.length + 1);
  let at = 0;
  for (let k = 0; k < texts.length; k++) {
    textStarts[k] = at;
    at += texts[k].length;
  }
  textStarts[texts.length] = at;
  return {
    count: n, times, ...cols, tower, texts, joinedTexts: texts.join(''), textStarts,
    idOf: (t: string) => ids.get(t) ?? -1,
  };
}

const kept = new WeakMap<readonly LacRecord[], SlicedValue<LacColumns>>();

/** The columns of a record list, made once per list (in slices by `prepare`, or at once by `get`). */
export function lacColumnsOf(records: readonly LacRecord[]): SlicedValue<LacColumns> {
  let v = kept.get(records);
  if (!v) {
    v = slicedValue(() => lacColumnSteps(records));
    kept.set(records, v);
  }
  return v;
}

/** The texts of a worker's copy: read one id at a time from the joined string. */
export interface TextTable {
  readonly count: number;
  text(id: number): string;
}

export function textTable(joined: string, starts: Uint32Array): TextTable {
  return { count: starts.length - 1, text: (id) => joined.slice(starts[id], starts[id + 1]) };
}
