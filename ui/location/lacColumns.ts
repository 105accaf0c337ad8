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
  /**
   * The same texts as UTF-16 code units one after another, text id from
   * `textStarts[id]` to `textStarts[id + 1]`: what a worker gets (a string
   * would be copied on the page thread when posted, arrays are transferred).
   */
  readonly textCodes: Uint16Array;
  readonly textStarts: Uint32Array;
  /** The id of a text, or -1 when no record holds it. */
  idOf(text: string): number;
}

/** Records read per step. */
const STEP = 2048;

const textOf = (v: unknown): string | undefined => (v === undefined || v === null ? undefined : typeof v === 'string' ? v : String(v));

/** The columns of a list as steps yielding the share done. */
export function* lacColumnSteps(records: readonly LacRecord[]): Steps<LacColumns> {
  const n = records.length;
  const texts: string[] = [];
  // The ids by text, in maps sharded by the last two characters: a single
  // map of hundreds of thousands of texts rehashes them all at once as it
  // grows, a long stop of the page.
  const shards: Map<string, number>[] = Array.from({ length: 64 }, () => new Map());
  const shardOf = (t: string) => {
    const l = t.length;
    return shards[l === 0 ? 0 : ((t.charCodeAt(l - 1) * 7 + (l > 1 ? t.charCodeAt(l - 2) : 0) * 3 + l) & 63)];
  };
  let codes = new Uint16Array(1 << 16);
  let used = 0;
  const starts: number[] = [0];
  const id = (t: string) => {
    const shard = shardOf(t);
    let k = shard.get(t);
    if (k === undefined) {
      k = texts.length;
      shard.set(t, k);
      texts.push(t);
      if (used + t.length > codes.length) {
        let size = codes.length * 2;
        while (size < used + t.length) size *= 2;
        const grown = new Uint16Array(size);
        grown.set(codes.subarray(0, used));
        codes = grown;
      }
      for (let c = 0; c < t.length; c++) codes[used++] = t.charCodeAt(c);
      starts.push(used);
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
  return {
    count: n, times, ...cols, tower, texts, textCodes: codes.subarray(0, used), textStarts: Uint32Array.from(starts),
    idOf: (t: string) => shardOf(t).get(t) ?? -1,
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

/** The texts of a worker's copy: read one id at a time from the code units. */
export interface TextTable {
  readonly count: number;
  text(id: number): string;
}

export function textTable(codes: Uint16Array, starts: Uint32Array): TextTable {
  return {
    count: starts.length - 1,
    text(id) {
      let out = '';
      for (let at = starts[id], end = starts[id + 1]; at < end; at += 4096) {
        out += String.fromCharCode.apply(null, codes.subarray(at, Math.min(end, at + 4096)) as unknown as number[]);
      }
      return out;
    },
  };
}
