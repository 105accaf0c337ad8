// The LAC records as columns for the analyses that run on a worker: the
// record times in epoch ms and each text field as an id into one table of
// distinct texts, so a worker gets a few typed arrays (transferred), never
// the record objects. The store makes a new record list on every change, so
// a list's columns hold as long as the list does; they are read in slices
// the first time an analysis needs them and shared by every view after that.
// The fields every analysis reads (time, MSISDN, LAC, cell) are read first;
// the other party and the IMEI only when an analysis asks for them.
import { slicedValue, type SlicedValue, type Steps } from '../base/slicedWork';
import type { LacRecord } from './lacRecord';
import { recordTime } from './lacTime';

/** The distinct texts of a list's columns, by id; grows as further fields are read. */
export class LacTextTable {
  readonly texts: string[] = [];
  // Ids by text in maps sharded by the last characters: one map of hundreds
  // of thousands of texts rehashes them all at once as it grows, a long stop.
  private readonly shards: Map<string, number>[] = Array.from({ length: 64 }, () => new Map());
  private codes = new Uint16Array(1 << 16);
  private used = 0;
  private readonly starts: number[] = [0];

  private shardOf(t: string) {
    const l = t.length;
    return this.shards[l === 0 ? 0 : (t.charCodeAt(l - 1) * 7 + (l > 1 ? t.charCodeAt(l - 2) : 0) * 3 + l) & 63];
  }

  /** The id of a text, added when new. */
  id(t: string): number {
    const shard = this.shardOf(t);
    let k = shard.get(t);
    if (k === undefined) {
      k = this.texts.length;
      shard.set(t, k);
      this.texts.push(t);
      if (this.used + t.length > this.codes.length) {
        let size = this.codes.length * 2;
        while (size < this.used + t.length) size *= 2;
        const grown = new Uint16Array(size);
        grown.set(this.codes.subarray(0, this.used));
        this.codes = grown;
      }
      for (let c = 0; c < t.length; c++) this.codes[this.used++] = t.charCodeAt(c);
      this.starts.push(this.used);
    }
    return k;
  }

  /** The id of a text, or -1 when no field read so far holds it. */
  idOf(t: string): number {
    return this.shardOf(t).get(t) ?? -1;
  }

  /**
   * Copies of the texts as UTF-16 code units one after another (text id from
   * `starts[id]` to `starts[id + 1]`), for a worker: a posted string would be
   * copied on the page thread, arrays are transferred.
   */
  copies(): { textCodes: Uint16Array; textStarts: Uint32Array } {
    return { textCodes: this.codes.slice(0, this.used), textStarts: Uint32Array.from(this.starts) };
  }
}

export interface LacColumns {
  readonly count: number;
  /** `recordTime` of `DATE_TIME`; NaN when absent or unreadable. */
  readonly times: Float64Array;
  /** Text ids of the fields as stored; -1 where the field is absent. */
  readonly MSISDN: Int32Array;
  readonly LAC: Int32Array;
  readonly CELL_ID: Int32Array;
  /** The text id of `LAC` + "-" + `CELL_ID` (as stored) when both are non-empty, else -1. */
  readonly tower: Int32Array;
  readonly table: LacTextTable;
}

/** The fields read only when an analysis asks. */
export type LacExtraField = 'OTHER_PARTY_NUMBER' | 'IMEI';

/** Records read per step. */
const STEP = 2048;

const textOf = (v: unknown): string | undefined => (v === undefined || v === null ? undefined : typeof v === 'string' ? v : String(v));

/** A field's text ids, remembering the last value: neighbouring records often carry the very same one. */
function fieldReader(table: LacTextTable) {
  const none = Symbol('none');
  let last: unknown = none;
  let lastId = -1;
  return (v: unknown) => {
    if (v !== last) {
      last = v;
      const t = textOf(v);
      lastId = t === undefined ? -1 : table.id(t);
    }
    return lastId;
  };
}

/** The columns every analysis reads, as steps yielding the share done. */
export function* lacColumnSteps(records: readonly LacRecord[]): Steps<LacColumns> {
  const n = records.length;
  const table = new LacTextTable();
  const texts = table.texts;
  const times = new Float64Array(n);
  const msisdn = new Int32Array(n);
  const lac = new Int32Array(n);
  const cell = new Int32Array(n);
  const tower = new Int32Array(n);
  const readMsisdn = fieldReader(table);
  const readLac = fieldReader(table);
  const readCell = fieldReader(table);
  const towers = new Map<number, number>();
  let lastPair = -1;
  let lastTower = -1;
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) {
      const r = records[i];
      times[i] = recordTime(r.DATE_TIME);
      msisdn[i] = readMsisdn(r.MSISDN);
      const l = (lac[i] = readLac(r.LAC));
      const ce = (cell[i] = readCell(r.CELL_ID));
      // The group key of the co-location search: both parts present and non-empty, as stored.
      if (l < 0 || ce < 0 || texts[l] === '' || texts[ce] === '') tower[i] = -1;
      else {
        const pair = l * 67_108_864 + ce;
        if (pair !== lastPair) {
          lastPair = pair;
          let k = towers.get(pair);
          if (k === undefined) {
            k = table.id(`${texts[l]}-${texts[ce]}`);
            towers.set(pair, k);
          }
          lastTower = k;
        }
        tower[i] = lastTower;
      }
    }
    yield to / n;
  }
  return { count: n, times, MSISDN: msisdn, LAC: lac, CELL_ID: cell, tower, table };
}

/** One further field's text ids, in the table of the list's columns, as steps. */
export function* lacFieldSteps(records: readonly LacRecord[], columns: LacColumns, field: LacExtraField): Steps<Int32Array> {
  const n = records.length;
  const out = new Int32Array(n);
  const read = fieldReader(columns.table);
  for (let from = 0; from < n; from += STEP) {
    const to = Math.min(n, from + STEP);
    for (let i = from; i < to; i++) out[i] = read(records[i][field]);
    yield to / n;
  }
  return out;
}

interface Kept {
  columns: SlicedValue<LacColumns>;
  fields: Map<LacExtraField, SlicedValue<Int32Array>>;
}
const kept = new WeakMap<readonly LacRecord[], Kept>();

function keptOf(records: readonly LacRecord[]): Kept {
  let k = kept.get(records);
  if (!k) {
    k = { columns: slicedValue(() => lacColumnSteps(records)), fields: new Map() };
    kept.set(records, k);
  }
  return k;
}

/** The columns of a record list, made once per list (in slices by `prepare`, or at once by `get`). */
export function lacColumnsOf(records: readonly LacRecord[]): SlicedValue<LacColumns> {
  return keptOf(records).columns;
}

/** A further field of a record list (its columns must be made first), made once per list. */
export function lacFieldOf(records: readonly LacRecord[], field: LacExtraField): SlicedValue<Int32Array> {
  const k = keptOf(records);
  let v = k.fields.get(field);
  if (!v) {
    v = slicedValue(() => lacFieldSteps(records, k.columns.get(), field));
    k.fields.set(field, v);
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
