// What the filters, the placement and the analyses read of each stored CDR,
// read once per records array into typed columns: validity, time, duration,
// usage and network types as small ids of their distinct values, the usage
// class, the cell key and what placement may fill. Stored records are never
// changed (placement makes copies, removal makes new arrays), so a records
// array's columns hold as long as the array does. Party numbers, LACs and
// cells are ids of the store's one text table (textIds), so the analyses can
// run on a worker over typed arrays alone.
import { parseDate } from '../base/dateUtils';
import { rowsForFields } from '../base/rowList';
import { runToEnd, type Steps } from '../base/slicedWork';
import type { CdrRecord } from './cdrRecord';
import { cdrTexts, fieldText } from './textIds';
import { isCallUsage, isIncomingCall, isIncomingSMS, isOutgoingCall, isOutgoingSMS, isSMSUsage } from '../records/usageTypes';

/** Usage-class bits: each is the answer of the predicate of the same name in usageTypes. */
export const USAGE_OUTGOING_CALL = 1;
export const USAGE_INCOMING_CALL = 2;
export const USAGE_OUTGOING_SMS = 4;
export const USAGE_INCOMING_SMS = 8;
export const USAGE_CALL = 16;
export const USAGE_SMS = 32;

/** The usage-class bits of a USAGE_TYPE value, as the usageTypes predicates read a record holding it. */
export function usageClassOf(value: unknown): number {
  const carrier = { USAGE_TYPE: value };
  return (
    (isOutgoingCall(carrier) ? USAGE_OUTGOING_CALL : 0) |
    (isIncomingCall(carrier) ? USAGE_INCOMING_CALL : 0) |
    (isOutgoingSMS(carrier) ? USAGE_OUTGOING_SMS : 0) |
    (isIncomingSMS(carrier) ? USAGE_INCOMING_SMS : 0) |
    (isCallUsage(carrier) ? USAGE_CALL : 0) |
    (isSMSUsage(carrier) ? USAGE_SMS : 0)
  );
}

/** Placement bits: what a tower may fill in the record (see towerEnrichment). */
export const NEEDS_ADDRESS = 1;
export const NEEDS_LATITUDE = 2;
export const NEEDS_LONGITUDE = 4;

export interface RecordColumns {
  readonly count: number;
  /** 1 where the record passes `isValidCDRRecord`. */
  readonly valid: Uint8Array;
  /** START_DTTIME in epoch ms; NaN for an invalid record (a valid one always has a time). */
  readonly time: Float64Array;
  /** CALL_DURATION as its leading integer; NaN when the text does not start with one. */
  readonly duration: Float64Array;
  /** USAGE_TYPE as the position of the value in `usageValues`. */
  readonly usage: Uint32Array;
  readonly usageValues: readonly unknown[];
  /** The usage-class bits of each record's USAGE_TYPE. */
  readonly usageClass: Uint8Array;
  /** NETWORK_TYPE as the position of the value in `networkValues`. */
  readonly network: Uint32Array;
  readonly networkValues: readonly unknown[];
  /** The trimmed LACSTARTA / CISTARTA pair as the position in `keyLacs` / `keyCells`; -1 when either is blank. */
  readonly cellKey: Int32Array;
  readonly keyLacs: readonly string[];
  readonly keyCells: readonly string[];
  /** NEEDS_* bits: blank or "n/a" address, missing (absent, NaN or 0) latitude / longitude. */
  readonly needs: Uint8Array;
  /** APARTY / BPARTY as they stand (untrimmed), as ids of `cdrTexts`. */
  readonly aParty: Uint32Array;
  readonly bParty: Uint32Array;
  /** The trimmed LACSTARTA / CISTARTA as ids of `cdrTexts` (0 when blank). */
  readonly lac: Uint32Array;
  readonly cell: Uint32Array;
  /** The `cdrTexts` id of each of `usageValues`, as its text. */
  readonly usageTextIds: readonly number[];
}

function nonBlankText(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  // A text opening with a visible ASCII character is no blank (the usual case, without a trimmed copy).
  const c = value.charCodeAt(0);
  return (c > 32 && c < 127) || value.trim() !== '';
}

/** The record's time in epoch ms when it passes `isValidCDRRecord`, NaN otherwise; its time is read once. */
export function validRecordTime(r: CdrRecord): number {
  if (!nonBlankText(r.APARTY) && !nonBlankText(r.BPARTY)) return NaN;
  if (!nonBlankText(r.START_DTTIME)) return NaN;
  const when = parseDate(r.START_DTTIME);
  if (when == null) return NaN;
  const t = when.getTime();
  return Number.isNaN(t) || !nonBlankText(r.USAGE_TYPE) ? NaN : t;
}

const DIGIT_0 = 48;
const digitAt = (t: string, i: number) => {
  const d = t.charCodeAt(i) - DIGIT_0;
  return d >= 0 && d <= 9 ? d : -1;
};
const twoDigits = (t: string, i: number) => {
  const a = digitAt(t, i);
  const b = digitAt(t, i + 1);
  return a < 0 || b < 0 ? -1 : a * 10 + b;
};
const DAYS_IN_MONTH = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const HOUR_MS = 3_600_000;
/** Hour starts a time reader keeps: some eleven years of hours. */
const HOURS_KEPT = 100_000;

/**
 * `validRecordTime` for a run of records, reading the usual operator time
 * ("yyyy-mm-dd HH:MM:SS", local) without a Date per record: the records of
 * a file mostly share their hour, whose start is made once and the minutes
 * and seconds added to it. An hour whose length is not one hour (a clock
 * change inside it) and every other text are read by `parseDate` as before,
 * so the answer is always that of `validRecordTime`.
 */
export function recordTimeReader(): (r: CdrRecord) => number {
  // The last hour read: its text (the first 13 characters) and its start; NaN when it is read by parseDate.
  let hourText = '';
  let hourStart = NaN;
  const hourStarts = new Map<number, number>();
  const hourOf = (text: string): number => {
    if (text.charCodeAt(4) !== 45 || text.charCodeAt(7) !== 45 || text.charCodeAt(10) !== 32) return NaN;
    const y = twoDigits(text, 0) * 100 + twoDigits(text, 2);
    const mo = twoDigits(text, 5);
    const d = twoDigits(text, 8);
    const h = twoDigits(text, 11);
    if (twoDigits(text, 0) < 0 || twoDigits(text, 2) < 0 || y < 100 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23) return NaN;
    const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
    if (d > (mo === 2 && leap ? 29 : DAYS_IN_MONTH[mo - 1])) return NaN;
    // A file's records come back to the same hours (several subscribers, or out of order): each hour is made once.
    const key = ((y * 13 + mo) * 32 + d) * 24 + h;
    const known = hourStarts.get(key);
    if (known !== undefined) return known;
    // As parseDate makes a local time of these fields.
    const start = new Date(y, mo - 1, d, h, 0, 0, 0).getTime();
    const end = new Date(y, mo - 1, d, h + 1, 0, 0, 0).getTime();
    const at = end - start === HOUR_MS ? start : NaN;
    if (hourStarts.size < HOURS_KEPT) hourStarts.set(key, at);
    return at;
  };
  return (r) => {
    if (!nonBlankText(r.APARTY) && !nonBlankText(r.BPARTY)) return NaN;
    const text = r.START_DTTIME;
    if (!nonBlankText(text)) return NaN;
    if (!nonBlankText(r.USAGE_TYPE)) return NaN;
    if (text.length === 19 && text.charCodeAt(13) === 58 && text.charCodeAt(16) === 58) {
      const mi = twoDigits(text, 14);
      const sec = twoDigits(text, 17);
      if (mi >= 0 && mi <= 59 && sec >= 0 && sec <= 59) {
        if (!text.startsWith(hourText) || hourText === '') {
          hourText = text.slice(0, 13);
          hourStart = hourOf(text);
        }
        if (!Number.isNaN(hourStart)) return hourStart + mi * 60_000 + sec * 1000;
      }
    }
    const when = parseDate(text);
    if (when == null) return NaN;
    return when.getTime();
  };
}

/** CALL_DURATION as its leading integer; NaN when the text does not start with one. */
export function durationSeconds(value: unknown): number {
  // A short text of plain digits (the usual cell) is read without a parse.
  if (typeof value === 'string' && value.length > 0 && value.length < 10) {
    let n = 0;
    for (let i = 0; i < value.length; i++) {
      const d = value.charCodeAt(i) - DIGIT_0;
      if (d < 0 || d > 9) return parseInt(value, 10);
      n = n * 10 + d;
    }
    return n;
  }
  return parseInt(String(value ?? ''), 10);
}

const isBlankOrNa = (v: unknown) => {
  if (v === undefined || v === null) return true;
  if (typeof v === 'string' && v.length !== 3) {
    // A text opening and ending with a visible ASCII character trims to itself: neither blank nor "n/a".
    const c = v.charCodeAt(0);
    const e = v.charCodeAt(v.length - 1);
    if (c > 32 && c < 127 && e > 32 && e < 127) return false;
  }
  const t = String(v).trim();
  return t === '' || (t.length === 3 && t.toLowerCase() === 'n/a');
};
const lacks = (v: unknown) => typeof v !== 'number' || Number.isNaN(v) || v === 0;

/** What a tower would fill in the record: NEEDS_* bits. */
export function placementNeeds(r: CdrRecord): number {
  return (isBlankOrNa(r.ADDRESS) ? NEEDS_ADDRESS : 0) | (lacks(r.latitude) ? NEEDS_LATITUDE : 0) | (lacks(r.longitude) ? NEEDS_LONGITUDE : 0);
}

/** Keeps small ids of the distinct values of a field, in order of first appearance. */
class ValueIds {
  readonly values: unknown[] = [];
  private readonly idOf = new Map<unknown, number>();
  id(v: unknown): number {
    let id = this.idOf.get(v);
    if (id === undefined) {
      id = this.values.length;
      this.idOf.set(v, id);
      this.values.push(v);
    }
    return id;
  }
}

/**
 * The `cdrTexts` ids of the texts one reader meets, a text of plain digits
 * (party numbers, LACs, cells: nearly every text the columns name) found by
 * its digits' value and count in a typed open-addressing table, so it is not
 * hashed into the shared table's map each time: the reader makes each cell a
 * text of its own, and a million records meet their numbers a million times.
 * A slot is two doubles side by side, the value and (count * 2^32 + id), so a
 * probe reads one place in memory: a busy area's dump names hundreds of
 * thousands of cells, and a table of them is far larger than the caches.
 * Any other text goes to `cdrTexts` itself. It only grows, as `cdrTexts`
 * does, and answers what `cdrTexts` would.
 */
class DigitTextIds {
  /** Slot s: value at 2s, count * 2^32 + id at 2s + 1 (0 for an empty slot: a count is at least 1). */
  private slots = new Float64Array(2048);
  private used = 0;

  /** The id of `text` as it stands. */
  id(text: string): number {
    const n = text.length;
    // Fifteen digits at most: their value is exact in a double.
    if (n === 0 || n > 15) return cdrTexts.id(text);
    let v = 0;
    for (let i = 0; i < n; i++) {
      const d = text.charCodeAt(i) - DIGIT_0;
      if (d < 0 || d > 9) return cdrTexts.id(text);
      v = v * 10 + d;
    }
    return this.digits(text, v, n);
  }

  private digits(text: string, v: number, n: number): number {
    const { slots } = this;
    let mask = (slots.length >> 1) - 1;
    let slot = digitSlot(v, n, mask);
    const tag = n * TWO_32;
    for (;;) {
      const meta = slots[2 * slot + 1];
      if (meta === 0) break;
      // The same count and value: the slot's id is what the count's part leaves.
      const id = meta - tag;
      if (id >= 0 && id < TWO_32 && slots[2 * slot] === v) return id;
      slot = (slot + 1) & mask;
    }
    const id = cdrTexts.id(text);
    if (2 * (this.used + 1) > slots.length >> 1) {
      this.grow();
      mask = (this.slots.length >> 1) - 1;
      slot = digitSlot(v, n, mask);
      while (this.slots[2 * slot + 1] !== 0) slot = (slot + 1) & mask;
    }
    this.slots[2 * slot] = v;
    this.slots[2 * slot + 1] = tag + id;
    this.used++;
    return id;
  }

  private grow(): void {
    const old = this.slots;
    const slots = (this.slots = new Float64Array(old.length * 2));
    const mask = (slots.length >> 1) - 1;
    for (let s = 0; s < old.length; s += 2) {
      const meta = old[s + 1];
      if (meta === 0) continue;
      let slot = digitSlot(old[s], Math.floor(meta / TWO_32), mask);
      while (slots[2 * slot + 1] !== 0) slot = (slot + 1) & mask;
      slots[2 * slot] = old[s];
      slots[2 * slot + 1] = meta;
    }
  }
}

const TWO_32 = 4294967296;

/** The slot of a digit text by its value (under 2^50) and digit count. */
const digitSlot = (v: number, n: number, mask: number) => {
  const lo = v >>> 0;
  const hi = (v - lo) / TWO_32;
  let h = Math.imul(lo ^ Math.imul(hi + n, 0x9e3779b1), 0x85ebca77);
  h ^= h >>> 15;
  h = Math.imul(h, 0xc2b2ae35);
  return (h ^ (h >>> 16)) & mask;
};

/**
 * Cell keys by the text ids of their LAC and cell, in a typed
 * open-addressing table: the position of the pair in the reader's key list.
 * A slot is four numbers side by side (LAC id, cell id, key + 1), one place
 * in memory per probe.
 */
class PairKeys {
  /** Slot s: LAC id at 4s, cell id at 4s + 1, key + 1 at 4s + 2 (0 for an empty slot). */
  private slots = new Uint32Array(4096);
  private used = 0;

  /** The key of the pair, or -1. */
  get(lac: number, cell: number): number {
    const { slots } = this;
    const mask = (slots.length >> 2) - 1;
    for (let slot = pairSlot(lac, cell, mask); ; slot = (slot + 1) & mask) {
      const at = 4 * slot;
      const k = slots[at + 2];
      if (k === 0) return -1;
      if (slots[at] === lac && slots[at + 1] === cell) return k - 1;
    }
  }

  /** Adds a pair `get` does not find. */
  add(lac: number, cell: number, key: number): void {
    if (2 * (this.used + 1) > this.slots.length >> 2) this.grow();
    this.place(lac, cell, key + 1);
    this.used++;
  }

  private place(lac: number, cell: number, stored: number): void {
    const { slots } = this;
    const mask = (slots.length >> 2) - 1;
    let slot = pairSlot(lac, cell, mask);
    while (slots[4 * slot + 2] !== 0) slot = (slot + 1) & mask;
    slots[4 * slot] = lac;
    slots[4 * slot + 1] = cell;
    slots[4 * slot + 2] = stored;
  }

  private grow(): void {
    const old = this.slots;
    this.slots = new Uint32Array(old.length * 2);
    for (let s = 0; s < old.length; s += 4) if (old[s + 2] !== 0) this.place(old[s], old[s + 1], old[s + 2]);
  }
}

const pairSlot = (lac: number, cell: number, mask: number) => {
  const h = Math.imul(lac, 0x9e3779b1) ^ Math.imul(cell, 0x85ebca77);
  return (h ^ (h >>> 16)) & mask;
};

/** The value of a text of one to fifteen plain digits (exact in a double), -1 for any other text. */
function digitValue(text: string): number {
  const n = text.length;
  if (n === 0 || n > 15) return -1;
  let v = 0;
  for (let i = 0; i < n; i++) {
    const d = text.charCodeAt(i) - DIGIT_0;
    if (d < 0 || d > 9) return -1;
    v = v * 10 + d;
  }
  return v;
}

/** A LAC or cell as it is keyed: trimmed, "" for none. */
function trimmedText(raw: unknown): string {
  if (typeof raw === 'string') {
    const n = raw.length;
    if (n === 0) return '';
    // A text opening and ending with a visible ASCII character trims to itself (the usual cell, without a copy).
    const a = raw.charCodeAt(0);
    const e = raw.charCodeAt(n - 1);
    if (a > 32 && a < 127 && e > 32 && e < 127) return raw;
  }
  return String(raw ?? '').trim();
}

/** Pairs keyed by value have a LAC under 2^21 and a cell under 2^32 (every real one): both fit one double. */
const PAIR_LAC_LIMIT = 2097152;

/**
 * Numbers for the LAC-cell pairs of plain digits the session meets, by the
 * digits' values and counts, in a typed open-addressing table of two
 * doubles a slot (LAC value * 2^32 + cell value, then counts * 2^32 +
 * number + 1): one place in memory per probe, and no text is hashed or
 * named in the shared text table to key a cell. One for the session, as
 * `cdrTexts` is, so a reader keeps only the keys of the numbers it meets: a
 * busy area's dump names hundreds of thousands of cells, and a table of
 * them per file would be made and dropped for every file.
 */
class DigitPairs {
  /** Slot s: the pair's value at 2s, (lacCount * 16 + cellCount) * 2^32 + number + 1 at 2s + 1 (0 when empty). */
  private slots = new Float64Array(2 * 1024);
  private used = 0;

  /** The number of the pair (LAC under 2^21, cell under 2^32), given it when new. */
  id(lac: number, lacCount: number, cell: number, cellCount: number): number {
    const { slots } = this;
    const mask = (slots.length >> 1) - 1;
    const value = lac * TWO_32 + cell;
    const tag = (lacCount * 16 + cellCount) * TWO_32;
    let slot = digitSlot(value, 0, mask);
    for (; ; slot = (slot + 1) & mask) {
      const meta = slots[2 * slot + 1];
      if (meta === 0) break;
      const number = meta - tag;
      if (number > 0 && number <= TWO_32 && slots[2 * slot] === value) return number - 1;
    }
    const number = this.used++;
    if (2 * this.used > slots.length >> 1) {
      this.grow();
      this.place(value, tag + number + 1);
    } else {
      slots[2 * slot] = value;
      slots[2 * slot + 1] = tag + number + 1;
    }
    return number;
  }

  private place(value: number, meta: number): void {
    const { slots } = this;
    const mask = (slots.length >> 1) - 1;
    let slot = digitSlot(value, 0, mask);
    while (slots[2 * slot + 1] !== 0) slot = (slot + 1) & mask;
    slots[2 * slot] = value;
    slots[2 * slot + 1] = meta;
  }

  private grow(): void {
    const old = this.slots;
    this.slots = new Float64Array(old.length * 2);
    for (let s = 0; s < old.length; s += 2) if (old[s + 1] !== 0) this.place(old[s], old[s + 1]);
  }
}


/** One for the session, as `cdrTexts` is: its ids never change. */
const digitTextIds = new DigitTextIds();
const digitPairs = new DigitPairs();

const NO_VALUE = Symbol('none');

/** Records read per step of `recordColumnSteps`. */
const COLUMN_STEP = 8192;

/**
 * The columns of a records array, built in steps of 8,192 records that yield
 * the share done. `knownTimes`, when given, holds `validRecordTime` of each
 * record already (the importer reads it to keep the valid rows).
 */
export function* recordColumnSteps(records: readonly CdrRecord[], knownTimes?: ArrayLike<number>): Generator<number, RecordColumns, void> {
  const reader = new ColumnReader((i) => records[i], knownTimes && knownTimes.length === records.length ? knownTimes : null, records.length);
  const n = records.length;
  for (let from = 0; from < n; from += COLUMN_STEP) {
    const to = Math.min(n, from + COLUMN_STEP);
    reader.read(from, to);
    if (to < n) yield to / n;
  }
  return reader.columns();
}

/**
 * The columns of a records array being read. Its `read` is a plain method,
 * not part of the steps' generator, so the engine optimises its loop from
 * the first long array on.
 */
class ColumnReader {
  private n: number;
  private valid: Uint8Array;
  private time: Float64Array;
  private duration: Float64Array;
  private usage: Uint32Array;
  private network: Uint32Array;
  private cellKey: Int32Array;
  private needs: Uint8Array;
  private aParty: Uint32Array;
  private bParty: Uint32Array;
  private lacIds: Uint32Array;
  private cellIds: Uint32Array;
  private readonly usageIds = new ValueIds();
  private readonly networkIds = new ValueIds();
  /** Key + 1 (0 for none) of each pair of plain digits by its number in `digitPairs`; the keys of any other pair by the text ids of both. */
  private keyOfPair = new Uint32Array(1024);
  private readonly keyOf = new PairKeys();
  private readonly textIds = digitTextIds;
  /** The trimmed LAC and cell of each key. */
  private readonly keyLacs: string[] = [];
  private readonly keyCells: string[] = [];
  private keyCount = 0;
  private readonly timeOf = recordTimeReader();
  // No value equals this one, so the first record looks its party up.
  private lastA: unknown = NO_VALUE;
  private lastAId = 0;

  /** `rowAt(i)`: the record (or a record's fields, held only while read) at place i. */
  constructor(
    private readonly rowAt: (i: number) => CdrRecord,
    private readonly given: ArrayLike<number> | null,
    capacity: number,
  ) {
    const n = (this.n = capacity);
    this.valid = new Uint8Array(n);
    this.time = new Float64Array(n);
    this.duration = new Float64Array(n);
    this.usage = new Uint32Array(n);
    this.network = new Uint32Array(n);
    this.cellKey = new Int32Array(n);
    this.needs = new Uint8Array(n);
    this.aParty = new Uint32Array(n);
    this.bParty = new Uint32Array(n);
    this.lacIds = new Uint32Array(n);
    this.cellIds = new Uint32Array(n);
  }

  /** Room for `capacity` records, what is read kept (for a records array that grows). */
  grow(capacity: number): void {
    if (capacity <= this.n) return;
    const more = <A extends Uint8Array | Uint32Array | Int32Array | Float64Array>(a: A): A => {
      const out = new (a.constructor as new (k: number) => A)(capacity);
      out.set(a);
      return out;
    };
    this.valid = more(this.valid);
    this.time = more(this.time);
    this.duration = more(this.duration);
    this.usage = more(this.usage);
    this.network = more(this.network);
    this.cellKey = more(this.cellKey);
    this.needs = more(this.needs);
    this.aParty = more(this.aParty);
    this.bParty = more(this.bParty);
    this.lacIds = more(this.lacIds);
    this.cellIds = more(this.cellIds);
    this.n = capacity;
  }

  get capacity(): number {
    return this.n;
  }

  read(from: number, to: number): void {
    const { rowAt, given, valid, time, duration, usage, network, cellKey, needs, aParty, bParty, lacIds, cellIds, usageIds, networkIds } = this;
    const { keyOf, keyLacs, keyCells, timeOf, textIds } = this;
    let { keyOfPair } = this;
    let { keyCount } = this;
    let { lastA, lastAId } = this;
    let lastUsage: unknown = NO_VALUE;
    let lastUsageId = 0;
    let lastNetwork: unknown = NO_VALUE;
    let lastNetworkId = 0;
    let lastRawLac: unknown = NO_VALUE;
    let lastRawCi: unknown = NO_VALUE;
    for (let i = from; i < to; i++) {
      const r = rowAt(i);
      const t = given ? given[i] : timeOf(r);
      valid[i] = Number.isNaN(t) ? 0 : 1;
      time[i] = t;
      duration[i] = durationSeconds(r.CALL_DURATION);
      // Neighbouring records mostly share their usage, network and cell: each is looked up when it changes.
      const u = r.USAGE_TYPE;
      if (u !== lastUsage) {
        lastUsage = u;
        lastUsageId = usageIds.id(u);
      }
      usage[i] = lastUsageId;
      const net = r.NETWORK_TYPE;
      if (net !== lastNetwork) {
        lastNetwork = net;
        lastNetworkId = networkIds.id(net);
      }
      network[i] = lastNetworkId;
      // A file's records mostly share their A party (the subscriber): its id is looked up when it changes.
      const a = r.APARTY;
      if (a !== lastA) {
        lastA = a;
        lastAId = textIds.id(fieldText(a));
      }
      aParty[i] = lastAId;
      bParty[i] = textIds.id(fieldText(r.BPARTY));
      needs[i] = placementNeeds(r);
      const rawLac = r.LACSTARTA;
      const rawCi = r.CISTARTA;
      if (rawLac === lastRawLac && rawCi === lastRawCi) {
        cellKey[i] = cellKey[i - 1];
        lacIds[i] = lacIds[i - 1];
        cellIds[i] = cellIds[i - 1];
        continue;
      }
      lastRawLac = rawLac;
      lastRawCi = rawCi;
      const lacText = trimmedText(rawLac);
      const ciText = trimmedText(rawCi);
      if (lacText === '' || ciText === '') {
        cellKey[i] = -1;
        lacIds[i] = lacText === '' ? 0 : textIds.id(lacText);
        cellIds[i] = ciText === '' ? 0 : textIds.id(ciText);
        continue;
      }
      // A keyed record's LAC and cell ids are its key's, written when first read (see `columns`).
      lacIds[i] = 0;
      cellIds[i] = 0;
      const lv = digitValue(lacText);
      const cv = lv < 0 ? -1 : digitValue(ciText);
      let k: number;
      if (cv >= 0 && lv < PAIR_LAC_LIMIT && cv < TWO_32) {
        const pair = digitPairs.id(lv, lacText.length, cv, ciText.length);
        if (pair >= keyOfPair.length) {
          let size = keyOfPair.length * 2;
          while (size <= pair) size *= 2;
          const more = new Uint32Array(size);
          more.set(keyOfPair);
          this.keyOfPair = keyOfPair = more;
        }
        k = keyOfPair[pair] - 1;
        if (k < 0) {
          k = keyCount++;
          keyOfPair[pair] = k + 1;
          keyLacs.push(lacText);
          keyCells.push(ciText);
        }
      } else {
        const lac = textIds.id(lacText);
        const ci = textIds.id(ciText);
        k = keyOf.get(lac, ci);
        if (k < 0) {
          k = keyCount++;
          keyOf.add(lac, ci, k);
          keyLacs.push(lacText);
          keyCells.push(ciText);
        }
      }
      cellKey[i] = k;
    }
    this.keyCount = keyCount;
    this.lastA = lastA;
    this.lastAId = lastAId;
  }

  /** The columns of the first `count` records (all the room by default), each column exactly that long. */
  columns(count = this.n): RecordColumns {
    const n = count;
    const fit = <A extends Uint8Array | Uint32Array | Int32Array | Float64Array>(a: A): A => (a.length === n ? a : (a.slice(0, n) as A));
    const { usageIds, networkIds } = this;
    const usage = fit(this.usage);
    const classOfValue = usageIds.values.map(usageClassOf);
    const usageClass = new Uint8Array(n);
    for (let i = 0; i < n; i++) usageClass[i] = classOfValue[usage[i]];
    const keyLacs = this.keyLacs.slice(0, this.keyCount);
    const keyCells = this.keyCells.slice(0, this.keyCount);
    const cellKey = fit(this.cellKey);
    const ids = lazyCellIds(keyLacs, keyCells, cellKey, fit(this.lacIds), fit(this.cellIds));
    // The lazy columns are getters of the literal itself, so every columns object has one shape.
    const columns: RecordColumns = {
      count: n, valid: fit(this.valid), time: fit(this.time), duration: fit(this.duration), usage, usageValues: usageIds.values, usageClass,
      network: fit(this.network), networkValues: networkIds.values, cellKey, keyLacs, keyCells, needs: fit(this.needs),
      aParty: fit(this.aParty), bParty: fit(this.bParty),
      get lac() {
        return ids.lac();
      },
      get cell() {
        return ids.cell();
      },
      usageTextIds: usageIds.values.map((v) => cdrTexts.id(fieldText(v))),
    };
    lazyCells.set(columns, ids);
    return columns;
  }
}

/** Keys whose LAC and cell ids one step of `cellIdSteps` names. */
const CELL_ID_STEP = 8192;

/** The LAC and cell id columns of record columns, written when first read (see `lazyCellIds`). */
interface LazyCellIds {
  made: boolean;
  steps(): Steps<void>;
  lac(): Uint32Array;
  cell(): Uint32Array;
}

const lazyCells = new WeakMap<RecordColumns, LazyCellIds>();

/**
 * The `lac` and `cell` columns of record columns, written when first read:
 * a keyed record's ids are its key's, so the shared text table names each
 * distinct cell then, and a first computation (validity, times, placement,
 * the list) never pays for naming hundreds of thousands of cells that only
 * the tools read. `lac` and `cell` hold the ids of the records without a
 * key already (0 for the others).
 */
function lazyCellIds(keyLacs: readonly string[], keyCells: readonly string[], cellKey: Int32Array, lac: Uint32Array, cell: Uint32Array): LazyCellIds {
  const state: LazyCellIds = {
    made: false,
    *steps() {
      const keys = keyLacs.length;
      const lacOf = new Uint32Array(keys);
      const cellOf = new Uint32Array(keys);
      for (let k = 0; k < keys; k++) {
        if (k > 0 && k % CELL_ID_STEP === 0) yield k / keys;
        lacOf[k] = digitTextIds.id(keyLacs[k]);
        cellOf[k] = digitTextIds.id(keyCells[k]);
      }
      if (state.made) return;
      for (let i = 0; i < cellKey.length; i++) {
        const k = cellKey[i];
        if (k >= 0) {
          lac[i] = lacOf[k];
          cell[i] = cellOf[k];
        }
      }
      state.made = true;
    },
    lac() {
      if (!state.made) runToEnd(state.steps());
      return lac;
    },
    cell() {
      if (!state.made) runToEnd(state.steps());
      return cell;
    },
  };
  return state;
}

/** Writes the `lac` and `cell` columns of record columns unless written already, in steps of 8,192 keys. */
export function* cellIdSteps(columns: RecordColumns): Steps<void> {
  const lazy = lazyCells.get(columns);
  if (lazy && !lazy.made) yield* lazy.steps();
}

/**
 * The columns of a records array read while it grows: an import reads each
 * record soon after making it (while the reader's worker reads on), so the
 * file's columns are ready when its last row is. `times` holds
 * `validRecordTime` of each record, growing with it.
 */
export class GrowingRecordColumns {
  private readonly reader: ColumnReader;
  private done = 0;

  /** `rowAt(i)`: the record at place i, or its fields in an object held only while read (records kept as columns). */
  constructor(rowAt: (i: number) => CdrRecord, times: ArrayLike<number>) {
    this.reader = new ColumnReader(rowAt, times, 4096);
  }

  /** Reads the records added since the last call, `n` in all now. */
  readNew(n: number): void {
    if (n > this.reader.capacity) this.reader.grow(Math.max(n, this.reader.capacity * 2));
    if (n > this.done) this.reader.read(this.done, n);
    this.done = n;
  }

  /** The columns of the `n` records, read to the last. */
  finish(n: number): RecordColumns {
    this.readNew(n);
    return this.reader.columns(n);
  }
}

const columnsCache = new WeakMap<readonly CdrRecord[], RecordColumns>();

/** The columns of a records array: read on first use, then kept as long as the array. */
export function recordColumns(records: readonly CdrRecord[]): RecordColumns {
  let hit = columnsCache.get(records);
  if (hit) return hit;
  hit = runToEnd(recordColumnSteps(records));
  columnsCache.set(records, hit);
  return hit;
}

/** Whether a records array's columns are read already. */
export function hasRecordColumns(records: readonly CdrRecord[]): boolean {
  return columnsCache.has(records);
}

/**
 * The columns of the records at `kept` (ascending positions) of an array
 * whose columns are `columns`: what reading the shorter array would give,
 * without reading it (ids keep their values, keys their texts).
 */
export function columnsAt(columns: RecordColumns, kept: Uint32Array): RecordColumns {
  const pick = <A extends Uint8Array | Uint32Array | Int32Array | Float64Array>(a: A, make: new (n: number) => A): A => {
    const out = new make(kept.length);
    for (let j = 0; j < kept.length; j++) out[j] = a[kept[j]];
    return out;
  };
  return {
    ...columns,
    count: kept.length,
    valid: pick(columns.valid, Uint8Array),
    time: pick(columns.time, Float64Array),
    duration: pick(columns.duration, Float64Array),
    usage: pick(columns.usage, Uint32Array),
    usageClass: pick(columns.usageClass, Uint8Array),
    network: pick(columns.network, Uint32Array),
    cellKey: pick(columns.cellKey, Int32Array),
    needs: pick(columns.needs, Uint8Array),
    aParty: pick(columns.aParty, Uint32Array),
    bParty: pick(columns.bParty, Uint32Array),
    lac: pick(columns.lac, Uint32Array),
    cell: pick(columns.cell, Uint32Array),
  };
}

/** Keeps columns built elsewhere (in slices) for their records array. */
export function keepRecordColumns(records: readonly CdrRecord[], columns: RecordColumns): void {
  if (columns.count === records.length) columnsCache.set(records, columns);
}

/**
 * The per-record facts of a filtered list (the store's lists, in their
 * order): time, duration and usage class, as the analyses read them, and
 * the parties, usage type and cell as ids of `cdrTexts` (what a worker is
 * sent in place of the records).
 */
export interface ListColumns {
  /** Epoch ms; NaN when unreadable. */
  readonly times: Float64Array;
  /** CALL_DURATION's leading integer; NaN when none. */
  readonly durations: Float64Array;
  /** USAGE_* bits. */
  readonly usageClasses: Uint8Array;
  /** APARTY / BPARTY as they stand. */
  readonly aParty: Uint32Array;
  readonly bParty: Uint32Array;
  /** USAGE_TYPE as it stands. */
  readonly usageTexts: Uint32Array;
  /** Trimmed LACSTARTA / CISTARTA. */
  readonly lac: Uint32Array;
  readonly cell: Uint32Array;
}

const listCache = new WeakMap<readonly CdrRecord[], ListColumns>();

/** Keeps the columns of a list the store made. */
export function keepListColumns(records: readonly CdrRecord[], columns: ListColumns): void {
  listCache.set(records, columns);
}

/** The fields a list's columns are read from. */
const LIST_FIELDS: readonly string[] = ['START_DTTIME', 'CALL_DURATION', 'USAGE_TYPE', 'APARTY', 'BPARTY', 'LACSTARTA', 'CISTARTA'];

/** Records a list read reads per step (a few ms each). */
const LIST_STEP = 8192;

/** The columns of a list the store made; of any other list, read anew (and kept; its id columns when first read). */
export function listColumnsOf(records: readonly CdrRecord[]): ListColumns {
  return listCache.get(records) ?? runToEnd(listColumnsReadSteps(records));
}

/**
 * `listColumnsOf` as steps for a list the store did not make (a tool's own
 * list): times, durations and usage classes read 8,192 records per step.
 */
export function* listColumnsReadSteps(records: readonly CdrRecord[]): Steps<ListColumns> {
  const hit = listCache.get(records);
  if (hit) return hit;
  const n = records.length;
  const times = new Float64Array(n);
  const durations = new Float64Array(n);
  const usageClasses = new Uint8Array(n);
  const classes = new Map<unknown, number>();
  // Fields placement never fills: read beneath a placed list, no placed record made.
  const row = rowsForFields(records, LIST_FIELDS);
  for (let from = 0; from < n; from += LIST_STEP) {
    const to = Math.min(n, from + LIST_STEP);
    for (let i = from; i < to; i++) {
      const r = row(i);
      times[i] = parseDate(r.START_DTTIME)?.getTime() ?? NaN;
      durations[i] = durationSeconds(r.CALL_DURATION);
      let c = classes.get(r.USAGE_TYPE);
      if (c === undefined) classes.set(r.USAGE_TYPE, (c = usageClassOf(r.USAGE_TYPE)));
      usageClasses[i] = c;
    }
    if (to < n) yield to / n;
  }
  // Another read may have finished meanwhile (steps run in slices): the first one kept stays.
  const again = listCache.get(records);
  if (again) return again;
  const columns = withLazyIds({ times, durations, usageClasses }, () => runToEnd(idColumnsReadSteps(records)), () => idColumnsReadSteps(records));
  listCache.set(records, columns);
  return columns;
}

/**
 * A list's columns with its id columns made, as steps: a list the store
 * did not make reads its records' texts 8,192 per step; a store list's ids
 * are picked from its files' columns at once (a few typed copies).
 */
export function* listColumnsReadySteps(records: readonly CdrRecord[]): Steps<ListColumns> {
  const columns = yield* listColumnsReadSteps(records);
  yield* listIdColumnsSteps(columns);
  return columns;
}

/** Makes the id columns of `columns` (from `withLazyIds`) unless made already; in steps where it was given them. */
export function* listIdColumnsSteps(columns: ListColumns): Steps<void> {
  const lazy = lazyIds.get(columns);
  if (!lazy || lazy.made()) return;
  if (!lazy.steps) {
    void columns.aParty;
    return;
  }
  const ids = yield* lazy.steps();
  if (!lazy.made()) lazy.keep(ids);
}

/** The id columns of a list, read from its records in steps. */
function* idColumnsReadSteps(records: readonly CdrRecord[]): Steps<ListIdColumns> {
  const n = records.length;
  const out = {
    aParty: new Uint32Array(n), bParty: new Uint32Array(n), usageTexts: new Uint32Array(n), lac: new Uint32Array(n), cell: new Uint32Array(n),
  };
  const row = rowsForFields(records, LIST_FIELDS);
  for (let from = 0; from < n; from += LIST_STEP) {
    const to = Math.min(n, from + LIST_STEP);
    for (let i = from; i < to; i++) {
      const r = row(i);
      out.aParty[i] = cdrTexts.id(fieldText(r.APARTY));
      out.bParty[i] = cdrTexts.id(fieldText(r.BPARTY));
      out.usageTexts[i] = cdrTexts.id(fieldText(r.USAGE_TYPE));
      out.lac[i] = cdrTexts.id(String(r.LACSTARTA ?? '').trim());
      out.cell[i] = cdrTexts.id(String(r.CISTARTA ?? '').trim());
    }
    if (to < n) yield to / n;
  }
  return out;
}

export type ListIdColumns = Pick<ListColumns, 'aParty' | 'bParty' | 'usageTexts' | 'lac' | 'cell'>;

/** The id columns still to make of lists from `withLazyIds`. */
const lazyIds = new WeakMap<ListColumns, { made: () => boolean; keep: (ids: ListIdColumns) => void; steps?: () => Steps<ListIdColumns> }>();

/**
 * A list's columns whose id columns (parties, usage texts, cells) are made
 * when first read: only the tools read them, so a filter change or an
 * analysis does not pay for five more columns of a million entries. `steps`,
 * when given, makes them in steps (`listIdColumnsSteps`) for a list whose
 * ids take long to read.
 */
export function withLazyIds(
  eager: Pick<ListColumns, 'times' | 'durations' | 'usageClasses'>,
  make: () => ListIdColumns,
  steps?: () => Steps<ListIdColumns>,
): ListColumns {
  let ids: ListIdColumns | null = null;
  const columns = { ...eager } as ListColumns;
  for (const key of ['aParty', 'bParty', 'usageTexts', 'lac', 'cell'] as const) {
    Object.defineProperty(columns, key, { enumerable: true, get: () => (ids ??= make())[key] });
  }
  lazyIds.set(columns, { made: () => ids !== null, keep: (made) => void (ids = made), steps });
  return columns;
}

/** The columns of the records at `positions` of a list whose columns are `columns` (a part of a store list, such as one file's records). */
export function pickListColumns(columns: ListColumns, positions: ArrayLike<number>): ListColumns {
  return runToEnd(pickListColumnsSteps(columns, positions));
}

/** `pickListColumns` as steps, one column part of 262,144 entries each. */
export function* pickListColumnsSteps(columns: ListColumns, positions: ArrayLike<number>): Steps<ListColumns> {
  const n = positions.length;
  const keys = ['times', 'durations', 'usageClasses', 'aParty', 'bParty', 'usageTexts', 'lac', 'cell'] as const;
  const out = {} as Record<(typeof keys)[number], Uint8Array | Uint32Array | Float64Array>;
  for (let c = 0; c < keys.length; c++) {
    const from = columns[keys[c]];
    const to = new (from.constructor as new (k: number) => typeof from)(n);
    for (let at = 0; at < n; at += 1 << 18) {
      const end = Math.min(n, at + (1 << 18));
      for (let j = at; j < end; j++) to[j] = from[positions[j]];
      yield (c + end / Math.max(1, n)) / keys.length;
    }
    out[keys[c]] = to;
  }
  return out as unknown as ListColumns;
}
