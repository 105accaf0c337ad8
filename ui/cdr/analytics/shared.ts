// What the CDR analyses share: small text and number helpers, the per-record
// facts of one recomputation (local hour, weekday, day, cell id) and the one
// stable time order the analyses that need it read.
import type { CdrRecord } from '../cdrRecord';
import { runToEnd, type Steps } from '../../base/slicedWork';
import { TextTable } from '../../base/textTable';
import { listColumnsOf, usageClassOf, type ListColumns } from '../recordColumns';
import { fieldReader, isPlacedList } from '../towerEnrichment';
import { rowsForFields } from '../../base/rowList';

export interface HourBucket {
  hour: number;
  name: string;
  callCount: number;
  totalDuration: number;
}

/** Records between two progress reports of a sliced analysis. */
export const STEP = 16_384;

export const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
export const isNa = (t: string) => t.length === 3 && t.toLowerCase() === 'n/a';
export const round2 = (x: number) => Math.round(x * 100) / 100;
export const pad2 = (n: number) => (n < 10 ? `0${n}` : String(n));
export const HOUR_NAMES = Array.from({ length: 24 }, (_, h) => `${pad2(h)}:00`);
export const WEEKDAY_NAMES = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

export function emptyHours(): HourBucket[] {
  return HOUR_NAMES.map((name, hour) => ({ hour, name, callCount: 0, totalDuration: 0 }));
}

/** Leading integer of CALL_DURATION, 0 when there is none. */
export function durationOf(r: CdrRecord): number {
  const d = parseInt(text(r.CALL_DURATION), 10);
  return Number.isNaN(d) ? 0 : d;
}

/** Local hour, weekday and day of each record's time. */
export interface LocalTimes {
  /** 0-23, -1 when the time is unreadable. */
  hours: Int8Array;
  /** 0 (Sunday) - 6, -1 when the time is unreadable. */
  weekdays: Int8Array;
  /** Local calendar day as yyyymmdd, 0 when the time is unreadable. */
  days: Int32Array;
}

const SLOT_MS = 900_000;
const SLOT_CACHE = 4096;

/**
 * Local hour, weekday and day of every time. A quarter hour of UTC has one
 * local hour and day unless the zone changes its offset inside it, so the
 * fields are read from a Date once per quarter hour (checked at both ends)
 * and only records in a quarter hour holding a change read their own.
 */
export function* localTimeSteps(times: Float64Array): Steps<LocalTimes> {
  const n = times.length;
  const hours = new Int8Array(n).fill(-1);
  const weekdays = new Int8Array(n).fill(-1);
  const days = new Int32Array(n);
  const slotKey = new Float64Array(SLOT_CACHE).fill(NaN);
  const slotHour = new Int8Array(SLOT_CACHE);
  const slotWeekday = new Int8Array(SLOT_CACHE);
  const slotDay = new Int32Array(SLOT_CACHE);
  const d = new Date(0);
  const dayOf = () => d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
  const clockOf = () => ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield i / n;
    const t = times[i];
    if (Number.isNaN(t)) continue;
    const slot = Math.floor(t / SLOT_MS);
    const c = slot & (SLOT_CACHE - 1);
    if (slotKey[c] !== slot) {
      slotKey[c] = slot;
      d.setTime(slot * SLOT_MS);
      const h0 = d.getHours();
      const w0 = d.getDay();
      const day0 = dayOf();
      const clock0 = clockOf();
      d.setTime(slot * SLOT_MS + SLOT_MS - 1);
      // One hour and day at both ends and a local clock that ran the whole quarter: no change inside.
      if (d.getHours() === h0 && dayOf() === day0 && clockOf() - clock0 === SLOT_MS - 1) {
        slotHour[c] = h0;
        slotWeekday[c] = w0;
        slotDay[c] = day0;
      } else {
        slotHour[c] = -1;
      }
    }
    if (slotHour[c] >= 0) {
      hours[i] = slotHour[c];
      weekdays[i] = slotWeekday[c];
      days[i] = slotDay[c];
    } else {
      d.setTime(t);
      hours[i] = d.getHours();
      weekdays[i] = d.getDay();
      days[i] = dayOf();
    }
  }
  return { hours, weekdays, days };
}

/**
 * Several fields of every record as text ids in one pass: each record is
 * fetched once for all of them. Runs of one value cost no lookup.
 */
export function* textColumnsSteps<F extends IndexedField>(records: readonly CdrRecord[], fields: readonly F[], texts: TextTable): Steps<Record<F, Int32Array>> {
  const n = records.length;
  const k = fields.length;
  const outs = fields.map(() => new Int32Array(n));
  const last: unknown[] = fields.map(() => undefined);
  const lastId = new Int32Array(k).fill(-1);
  const slot = (f: IndexedField) => fields.indexOf(f as F);
  const [sA, sB, sImei, sImsi, sLac, sCi, sUsage, sAddress] = INDEXED_FIELDS.map(slot);
  const put = (s: number, i: number, v: unknown) => {
    if (v === last[s] && lastId[s] >= 0) {
      outs[s][i] = lastId[s];
      return;
    }
    last[s] = v;
    lastId[s] = texts.id(typeof v === 'string' ? v : text(v));
    outs[s][i] = lastId[s];
  };
  if (isPlacedList(records)) {
    // A placed list's fields are read through its placement: no placed record is made for them.
    const read = fields.map((f) => fieldReader(records, f));
    for (let i = 0; i < n; i++) {
      if ((i & (STEP / 4 - 1)) === 0 && i > 0) yield i / n;
      for (let s = 0; s < k; s++) put(s, i, read[s](i));
    }
  } else {
    for (let i = 0; i < n; i++) {
      if ((i & (STEP / 4 - 1)) === 0 && i > 0) yield i / n;
      const r = records[i];
      if (sA >= 0) put(sA, i, r.APARTY);
      if (sB >= 0) put(sB, i, r.BPARTY);
      if (sImei >= 0) put(sImei, i, r.IMEI);
      if (sImsi >= 0) put(sImsi, i, r.IMSI);
      if (sLac >= 0) put(sLac, i, r.LACSTARTA);
      if (sCi >= 0) put(sCi, i, r.CISTARTA);
      if (sUsage >= 0) put(sUsage, i, r.USAGE_TYPE);
      if (sAddress >= 0) put(sAddress, i, r.ADDRESS);
    }
  }
  const out = {} as Record<F, Int32Array>;
  fields.forEach((f, s) => (out[f] = outs[s]));
  return out;
}

/** Work done once on demand and shared: whoever asks first drives it, later askers continue it or read the result. */
export class Shared<T> {
  private running: Steps<T> | null = null;
  private done = false;
  private value: T | undefined;

  constructor(private readonly make: () => Steps<T>) {}

  /** Work already done elsewhere (a worker's answer, a column sent along). */
  static done<T>(value: T): Shared<T> {
    const s = new Shared<T>(() => {
      throw new Error('settled');
    });
    s.settle(value);
    return s;
  }

  /** Whether the value is there. */
  get ready(): boolean {
    return this.done;
  }

  /** Takes a value computed elsewhere; a run under way here is dropped. */
  settle(value: T): void {
    this.done = true;
    this.value = value;
    this.running = null;
  }

  *steps(): Steps<T> {
    while (!this.done) {
      this.running ??= this.make();
      let r: IteratorResult<number, T>;
      try {
        r = this.running.next();
      } catch (e) {
        this.running = null;
        throw e;
      }
      if (r.done) {
        this.done = true;
        this.value = r.value;
        this.running = null;
      } else {
        yield r.value;
      }
    }
    return this.value as T;
  }

  get(): T {
    return runToEnd(this.steps());
  }
}

/** Progress of `steps` mapped into [from, to] of a longer run. */
export function* within<T>(steps: Steps<T>, from: number, to: number): Steps<T> {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    yield from + (to - from) * r.value;
  }
}

/**
 * Stable grouping by key (a counting sort): the positions of `order` (or
 * 0..n-1) whose key is >= 0, group by group, each in the order given.
 * Group g is `list[start[g]] .. list[start[g + 1] - 1]`.
 */
export function* groupBy(keys: Int32Array, groups: number, order?: Int32Array): Steps<{ start: Int32Array; list: Int32Array }> {
  const start = new Int32Array(groups + 1);
  const n = order ? order.length : keys.length;
  for (let j = 0; j < n; j++) {
    if ((j & (STEP * 4 - 1)) === 0 && j > 0) yield (0.5 * j) / n;
    const k = keys[order ? order[j] : j];
    if (k >= 0) start[k + 1]++;
  }
  for (let g = 0; g < groups; g++) start[g + 1] += start[g];
  const list = new Int32Array(start[groups]);
  const fill = start.slice(0, groups);
  for (let j = 0; j < n; j++) {
    if ((j & (STEP * 4 - 1)) === 0 && j > 0) yield 0.5 + (0.5 * j) / n;
    const i = order ? order[j] : j;
    const k = keys[i];
    if (k >= 0) list[fill[k]++] = i;
  }
  return { start, list };
}

/**
 * The records of one recomputation as columns, each built the first time an
 * analysis asks for it and then shared: text ids of the fields, times and
 * local time fields, cells, durations and one stable time order.
 */
export class Indexed {
  readonly n: number;
  // Every text of one recomputation as a small id: one table for all columns,
  // so equal texts in different fields share an id (a SIM named by its IMSI
  // and one named by its A party are one SIM when the texts agree). A
  // worker's copy is kept by `mirror`, never sent whole: no code units.
  readonly texts = new TextTable({ codes: false });
  private readonly columns = new Map<string, Shared<Int32Array>>();
  private readonly local: Shared<LocalTimes>;
  private readonly order: Shared<Int32Array>;
  private readonly cellsShared: Shared<Cells>;
  private readonly durationsShared: Shared<Float64Array>;
  private readonly usageShared: Shared<Uint8Array>;

  /**
   * `records` in the thread's use; a worker has no records and passes the
   * columns read from them (`given`: text ids of `texts`, the durations and
   * usage classes), so every analysis that reads no record runs there alike.
   */
  constructor(readonly records: readonly CdrRecord[], readonly times: Float64Array, given?: GivenColumns) {
    this.n = given ? times.length : records.length;
    this.local = new Shared(() => localTimeSteps(times));
    this.order = new Shared(() => timeOrderSteps(times));
    this.cellsShared = new Shared(() => this.cellSteps());
    this.durationsShared = given ? Shared.done(given.durations) : new Shared(() => durationSteps(records, times));
    this.usageShared = given ? Shared.done(given.usageClasses) : new Shared(() => usageClassSteps(records, times));
  }

  /** Takes text columns read elsewhere (a worker's, sent by the thread: see `TextTable.mirror`). */
  give(columns: Partial<Record<IndexedField, Int32Array>>): void {
    for (const [field, ids] of Object.entries(columns)) if (!this.columns.has(field)) this.columns.set(field, Shared.done(ids));
  }

  /** Text ids of one field, trimmed of white space. */
  trimmedColumn(field: IndexedField): Steps<Int32Array> {
    const name = `${field} trimmed`;
    let c = this.columns.get(name);
    if (!c) {
      c = new Shared(() => this.trimmedSteps(field));
      this.columns.set(name, c);
    }
    return c.steps();
  }

  private *trimmedSteps(field: IndexedField): Steps<Int32Array> {
    const raw = yield* within(this.column(field), 0, 0.8);
    // Per text, then per record: far fewer texts than records.
    const size = this.texts.count;
    const of = new Int32Array(size);
    for (let id = 0; id < size; id++) of[id] = this.texts.trimmed(id);
    const out = new Int32Array(raw.length);
    for (let i = 0; i < raw.length; i++) {
      if ((i & (STEP * 4 - 1)) === 0 && i > 0) yield 0.8 + (0.2 * i) / raw.length;
      out[i] = of[raw[i]];
    }
    return out;
  }

  /** Drops a text column (sent to a worker, no longer here): a later reader reads it again. */
  forget(field: IndexedField): void {
    this.columns.delete(field);
  }

  /**
   * Text ids of one field: the first field asked reads every field the
   * analyses index not read yet, in one pass over the records. (The store's
   * own party ids are made in one go when first read, a block of their own
   * at a million records, so they are not taken here.)
   */
  column(field: IndexedField): Steps<Int32Array> {
    let c = this.columns.get(field);
    if (!c) {
      const missing = PASS_FIELDS.filter((f) => !this.columns.has(f));
      const together = new Shared(() => textColumnsSteps(this.records, missing, this.texts));
      for (const f of missing) {
        this.columns.set(f, new Shared(function* () {
          return (yield* together.steps())[f];
        }));
      }
      c = this.columns.get(field)!;
    }
    return c.steps();
  }

  localTimes(): Steps<LocalTimes> {
    return this.local.steps();
  }

  /** Indexes in time order, unreadable times first, ties in list order. */
  byTime(): Steps<Int32Array> {
    return this.order.steps();
  }

  cells(): Steps<Cells> {
    return this.cellsShared.steps();
  }

  /** Leading integer of CALL_DURATION per record, 0 when there is none. */
  durations(): Steps<Float64Array> {
    return this.durationsShared.steps();
  }

  /** The usage-class bits (USAGE_* of recordColumns) of each record's USAGE_TYPE. */
  usageClasses(): Steps<Uint8Array> {
    return this.usageShared.steps();
  }

  private *cellSteps(): Steps<Cells> {
    const lac = yield* within(this.column('LACSTARTA'), 0, 0.4);
    const ci = yield* within(this.column('CISTARTA'), 0.4, 0.8);
    const n = this.n;
    const cell = new Int32Array(n);
    // Cells of each LAC text by cell text id: small-integer keys, nothing boxed per lookup.
    const byLac: Array<Map<number, number> | undefined> = new Array(this.texts.count);
    const ids: string[] = [];
    const lacOf: number[] = [];
    const ciOf: number[] = [];
    let lastLac = -1;
    let lastCi = -1;
    let lastCell = -1;
    for (let i = 0; i < n; i++) {
      if ((i & (STEP - 1)) === 0 && i > 0) yield 0.8 + (0.2 * i) / n;
      const l = lac[i];
      const c = ci[i];
      if (l === lastLac && c === lastCi) {
        cell[i] = lastCell;
        continue;
      }
      let inner = byLac[l];
      if (!inner) byLac[l] = inner = new Map();
      let k = inner.get(c);
      if (k === undefined) {
        k = ids.length;
        inner.set(c, k);
        ids.push(`${this.texts.texts[l]}-${this.texts.texts[c]}`);
        lacOf.push(l);
        ciOf.push(c);
      }
      cell[i] = k;
      lastLac = l;
      lastCi = c;
      lastCell = k;
    }
    return { cell, ids, lac: Int32Array.from(lacOf), ci: Int32Array.from(ciOf) };
  }
}

/** What a worker's `Indexed` is given in place of records (its text columns come by `give`). */
export interface GivenColumns {
  durations: Float64Array;
  usageClasses: Uint8Array;
}

/** The cell ("<LACSTARTA>-<CISTARTA>" as written) of every record, numbered in order of first use. */
export interface Cells {
  cell: Int32Array;
  ids: string[];
  /** Text ids of each cell's LAC and cell texts. */
  lac: Int32Array;
  ci: Int32Array;
}

export type IndexedField = 'APARTY' | 'BPARTY' | 'IMEI' | 'IMSI' | 'LACSTARTA' | 'CISTARTA' | 'USAGE_TYPE' | 'ADDRESS';

const INDEXED_FIELDS: readonly IndexedField[] = ['APARTY', 'BPARTY', 'IMEI', 'IMSI', 'LACSTARTA', 'CISTARTA', 'USAGE_TYPE', 'ADDRESS'];
/** The fields the analyses index (read together when one is first asked). */
const PASS_FIELDS: readonly IndexedField[] = ['APARTY', 'BPARTY', 'IMEI', 'IMSI', 'LACSTARTA', 'CISTARTA', 'ADDRESS'];

/** The columns the store keeps for its own lists (same times), else null. */
function storeColumns(records: readonly CdrRecord[], times: Float64Array): ListColumns | null {
  const kept = listColumnsOf(records);
  return kept.times === times ? kept : null;
}

function* durationSteps(records: readonly CdrRecord[], times: Float64Array): Steps<Float64Array> {
  const n = records.length;
  const kept = storeColumns(records, times);
  const out = new Float64Array(n);
  // A placed list's durations are read beneath its placement (from a file's columns where it keeps them so): no record is made for them.
  const row = rowsForFields(records, ['CALL_DURATION']);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP * 4 - 1)) === 0 && i > 0) yield i / n;
    if (kept) {
      const d = kept.durations[i];
      out[i] = Number.isNaN(d) ? 0 : d;
    } else {
      out[i] = durationOf(row(i));
    }
  }
  return out;
}

function* usageClassSteps(records: readonly CdrRecord[], times: Float64Array): Steps<Uint8Array> {
  const kept = storeColumns(records, times);
  if (kept) return kept.usageClasses;
  const n = records.length;
  const out = new Uint8Array(n);
  const classes = new Map<unknown, number>();
  const usageOf = fieldReader(records, 'USAGE_TYPE');
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield i / n;
    const v = usageOf(i);
    let c = classes.get(v);
    if (c === undefined) classes.set(v, (c = usageClassOf(v)));
    out[i] = c;
  }
  return out;
}

const indexes = new WeakMap<readonly CdrRecord[], Indexed>();

/** The shared columns of a record list (the store's filtered list): every analysis of that list reads the same ones. */
export function indexedOf(records: readonly CdrRecord[], times: Float64Array): Indexed {
  let ix = indexes.get(records);
  if (!ix || ix.times !== times) {
    ix = new Indexed(records, times);
    indexes.set(records, ix);
  }
  return ix;
}

const RUN = 32;

/**
 * Indexes in time order, unreadable times first, ties in list order: a
 * merge sort on typed arrays that can stop after any stretch of work, so a
 * million records never hold the window in one sort call. It merges the
 * runs already in order (each file's records usually are), short ones
 * first made 32 long by insertion, so a list of a few sorted files takes a
 * few passes.
 */
export function* timeOrderSteps(times: ArrayLike<number>): Steps<Int32Array> {
  const n = times.length;
  const key = new Float64Array(n);
  let a = new Int32Array(n);
  let b = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    key[i] = Number.isNaN(times[i]) ? -Infinity : times[i];
    a[i] = i;
  }
  let work = 0;
  // Runs: each ascending stretch (equal keys included), at least RUN long.
  const starts: number[] = [];
  for (let lo = 0; lo < n; ) {
    starts.push(lo);
    let hi = lo + 1;
    while (hi < n && key[hi - 1] <= key[hi]) hi++;
    if (hi - lo < RUN) {
      const end = Math.min(lo + RUN, n);
      // Insertion (stable: only strictly later keys move).
      for (let i = hi; i < end; i++) {
        const v = a[i];
        const kv = key[v];
        let j = i - 1;
        while (j >= lo && key[a[j]] > kv) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = v;
      }
      hi = end;
      // The run may go on past its sorted start.
      while (hi < n && key[a[hi - 1]] <= key[hi]) hi++;
    }
    work += hi - lo;
    lo = hi;
    if (work >= STEP * 4) {
      work = 0;
      yield (0.2 * lo) / n;
    }
  }
  let bounds = Int32Array.from([...starts, n]);
  const passes = Math.max(1, Math.ceil(Math.log2(Math.max(starts.length, 1))));
  let pass = 0;
  while (bounds.length > 2) {
    const next: number[] = [];
    for (let r = 0; r + 1 < bounds.length; r += 2) {
      const lo = bounds[r];
      const mid = bounds[r + 1];
      const hi = r + 2 < bounds.length ? bounds[r + 2] : mid;
      next.push(lo);
      let i = lo;
      let j = mid;
      let o = lo;
      while (o < hi) {
        // Left wins ties, which keeps equal times in list order.
        if (j >= hi || (i < mid && key[a[i]] <= key[a[j]])) b[o++] = a[i++];
        else b[o++] = a[j++];
        if (++work >= STEP * 4) {
          work = 0;
          yield 0.2 + (0.8 * (pass + o / n)) / passes;
        }
      }
    }
    next.push(n);
    bounds = Int32Array.from(next);
    const t = a;
    a = b;
    b = t;
    pass++;
  }
  return a;
}

export function widen(span: { first: number; last: number }, t: number) {
  if (Number.isNaN(t)) return;
  if (Number.isNaN(span.first) || t < span.first) span.first = t;
  if (Number.isNaN(span.last) || t > span.last) span.last = t;
}
export const toDate = (t: number): Date | null => (Number.isNaN(t) ? null : new Date(t));
/** yyyymmdd as yyyy-mm-dd. */
export const dayText = (k: number) => `${String(Math.floor(k / 10000)).padStart(4, '0')}-${pad2(Math.floor(k / 100) % 100)}-${pad2(k % 100)}`;
export const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

export const cleanImei = (r: CdrRecord): string => {
  const t = text(r.IMEI).trim();
  return t === '' || isNa(t) ? '' : t;
};
