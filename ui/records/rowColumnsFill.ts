// A file's columns (`rowColumns.ts`) filled row by row from the values a
// source's reading gives each row, for every source that keeps its files as
// columns (SMS, IPDR, VoIP, the statements): the fields in the order given,
// then in the order the rows first name them; a field's first value decides
// its column (numbers, instants for an ISO time, text ids into the file's
// one table of distinct texts); a row's own key order where it differs, and
// any value its column cannot hold (a text in a number field, a key holding
// undefined) kept aside for that row alone, so the record a row makes again
// is the object the reading gave, key for key. A field whose texts hardly
// repeat (a transaction id) keeps them by row instead of in the table. The
// values object of a row is let go at once: the file keeps only its columns.
import { TextTable } from '../base/textTable';
import { recordIdBytes } from '../base/recordIds';
import { dayExists, readUint } from '../base/dateUtils';
import { fileRowsOf, ODD_VALUE, PLAIN_VALUE, rowRecords, type RecordIdentity, type RowValues } from './rowColumns';

const FIRST_SIZE = 1024;

/**
 * The instant a text in `Date.toISOString`'s own form names (a time the
 * import kept as ISO text, years 1000 on), NaN for any other text: such a
 * time is kept as its number and gives the very same text again.
 */
function instantOf(t: string): number {
  if (t.length !== 24 || t.charCodeAt(4) !== 45 || t.charCodeAt(7) !== 45 || t.charCodeAt(10) !== 84 || t.charCodeAt(13) !== 58
    || t.charCodeAt(16) !== 58 || t.charCodeAt(19) !== 46 || t.charCodeAt(23) !== 90) return NaN;
  const y = readUint(t, 0, 4);
  const mo = readUint(t, 5, 7);
  const d = readUint(t, 8, 10);
  const h = readUint(t, 11, 13);
  const mi = readUint(t, 14, 16);
  const s = readUint(t, 17, 19);
  const ms = readUint(t, 20, 23);
  if (y < 1000 || mo < 1 || mo > 12 || !dayExists(y, mo, d) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0) return NaN;
  return Date.UTC(y, mo - 1, d, h, mi, s, ms);
}

/** Orders kept already tried for a row, the latest first, before a new one is made. */
const MAX_ORDERS_TRIED = 32;
/** Texts of a field looked at before telling whether they repeat; a field whose texts are nearly all new past them is kept by row. */
const REPEAT_SAMPLE = 4096;
const NEW_SHARE = 0.98;

/** A column growing as rows come: text ids (-1 absent) or numbers (NaN absent). */
type Column = Int32Array | Float64Array;

function grown<A extends Column | Uint32Array>(a: A, size: number, fill: number): A {
  const out = new (a.constructor as new (n: number) => A)(size);
  out.set(a);
  if (fill !== 0) out.fill(fill, a.length);
  return out;
}

/** How a file's columns are filled. */
export interface FillOptions {
  /** The fields first (a plan's, in the order of their first column). */
  fields?: readonly string[];
  /** The records' id, source, file name and row come before their fields, as the source's records are made. */
  idFirst?: boolean;
  /**
   * A field whose first value is an ISO time keeps its times as instants
   * (8 bytes a row), for a source whose views test them as instants; else
   * its times are texts like any other.
   */
  instants?: boolean;
}

/**
 * A file's columns filled one row at a time: the fields in the order given,
 * then any other key in the order it is first met; a field's first value
 * decides its column: numbers for a number, instants for an ISO time
 * (`instantOf`) where asked, text ids for any other (kept by row once they are seen to
 * hardly repeat); a value its column cannot hold is kept apart, and a row
 * whose keys come in another order than the fields' keeps its order.
 */
export class RowColumnsFill {
  readonly table = new TextTable({ codes: false });
  private readonly fields: string[] = [];
  private readonly fieldAt = new Map<string, number>();
  private numeric: boolean[] = [];
  private instants: boolean[] = [];
  // Per text field, whether it has held the empty text alone so far (a time column whose first rows are blank).
  private blankOnly: boolean[] = [];
  // A field's column is made with its first value (null until then).
  private values: (Column | null)[] = [];
  private odd: (Map<number, unknown> | null)[] = [];
  // Per text field: its texts by row once they are seen to hardly repeat, and the texts looked at and new so far.
  private readonly plain: ((string | undefined)[] | null)[] = [];
  private readonly looked: number[] = [];
  private readonly fresh: number[] = [];
  private rowIndex = new Uint32Array(FIRST_SIZE);
  private orderOf: Uint32Array | null = null;
  private readonly orders: number[][] = [[]];
  // Per order, the place of each field in it (-1: a field met after the order was made).
  private readonly places: Int32Array[] = [new Int32Array(0)];
  private size = FIRST_SIZE;
  private count = 0;
  // The field positions of the record being added, in its key order.
  private readonly met: number[] = [];

  private readonly idFirst: boolean;
  private readonly timesAsInstants: boolean;

  constructor(
    private readonly fileName: string,
    options: FillOptions = {},
  ) {
    this.idFirst = options.idFirst ?? false;
    this.timesAsInstants = options.instants ?? false;
    for (const f of options.fields ?? []) this.fieldOf(f);
  }

  private fieldOf(key: string): number {
    let f = this.fieldAt.get(key);
    if (f === undefined) {
      f = this.fields.length;
      this.fields.push(key);
      this.fieldAt.set(key, f);
      this.numeric.push(false);
      this.instants.push(false);
      this.blankOnly.push(false);
      this.values.push(null);
      this.odd.push(null);
      this.plain.push(null);
      this.looked.push(0);
      this.fresh.push(0);
    }
    return f;
  }

  private columnOf(f: number, value: unknown): Column {
    let column = this.values[f];
    if (!column) {
      // A field whose first value is an ISO time keeps its times as numbers.
      const first = this.timesAsInstants && typeof value === 'string' ? instantOf(value) : NaN;
      const instant = first === first;
      const numeric = typeof value === 'number' || instant;
      this.numeric[f] = numeric;
      this.instants[f] = instant;
      this.values[f] = column = numeric ? new Float64Array(this.size).fill(NaN) : new Int32Array(this.size).fill(-1);
      this.blankOnly[f] = this.timesAsInstants && value === '';
    }
    return column;
  }

  /** A text field that held the empty text alone meets its first ISO time: it keeps instants from now on, its blanks kept apart. */
  private toInstants(f: number): Float64Array {
    const ids = this.values[f] as Int32Array;
    const times = new Float64Array(this.size).fill(NaN);
    for (let i = 0; i < this.count; i++) if (ids[i] !== -1) this.keepOdd(f, i, '');
    this.values[f] = times;
    this.numeric[f] = true;
    this.instants[f] = true;
    this.blankOnly[f] = false;
    this.lastText[f] = undefined;
    return times;
  }

  private grow(): void {
    const size = this.size * 2;
    this.values = this.values.map((c, f) => c && grown(c, size, this.numeric[f] ? NaN : -1));
    for (const plain of this.plain) if (plain) plain.length = size;
    this.rowIndex = grown(this.rowIndex, size, 0);
    if (this.orderOf) this.orderOf = grown(this.orderOf, size, 0);
    this.size = size;
  }

  // The keys of the last record and their fields: records of one sheet mostly share their keys.
  private lastKeys: string[] = [];
  private lastFields: number[] = [];
  // Per field, its last text and that text's id: neighbouring rows often repeat a cell.
  private lastText: (string | undefined)[] = [];
  private lastId: number[] = [];

  /** Adds a record's values (its own keys), named later by `rowIndex`, the 1-based sheet row. */
  add(record: Record<string, unknown>, rowIndex: number): void {
    if (this.count === this.size) this.grow();
    const i = this.count;
    const met = this.met;
    const lastKeys = this.lastKeys;
    const lastFields = this.lastFields;
    met.length = 0;
    let inOrder = true;
    let j = 0;
    for (const key in record) {
      const value = record[key];
      let f: number;
      if (lastKeys[j] === key) f = lastFields[j];
      else {
        f = this.fieldOf(key);
        lastKeys[j] = key;
        lastFields[j] = f;
      }
      j++;
      if (met.length > 0 && f < met[met.length - 1]) inOrder = false;
      met.push(f);
      let column = this.values[f] ?? this.columnOf(f, value);
      if (this.blankOnly[f] && value !== '') {
        if (typeof value === 'string' && instantOf(value) === instantOf(value)) column = this.toInstants(f);
        else this.blankOnly[f] = false;
      }
      if (this.instants[f]) {
        const ms = typeof value === 'string' ? instantOf(value) : NaN;
        if (ms === ms) column[i] = ms;
        else this.keepOdd(f, i, value);
      } else if (this.numeric[f]) {
        if (typeof value === 'number' && value === value) column[i] = value;
        else this.keepOdd(f, i, value);
      } else if (typeof value === 'string') {
        const plain = this.plain[f];
        if (plain) {
          plain[i] = value;
          column[i] = PLAIN_VALUE;
        } else {
          // Neighbouring rows often hold the very same text.
          if (this.lastText[f] !== value) {
            this.lastText[f] = value;
            const before = this.table.count;
            this.lastId[f] = this.table.id(value);
            if (this.table.count > before) this.fresh[f]++;
          }
          column[i] = this.lastId[f];
          if (++this.looked[f] === REPEAT_SAMPLE && this.fresh[f] > NEW_SHARE * REPEAT_SAMPLE) this.keepByRow(f);
        }
      } else {
        column[i] = ODD_VALUE;
        this.keepOdd(f, i, value);
      }
    }
    lastKeys.length = j;
    lastFields.length = j;
    if (!inOrder) this.keepOrder(i, met);
    this.rowIndex[i] = rowIndex;
    this.count++;
  }

  /** From now on the field's texts are kept by row: they hardly repeat. */
  private keepByRow(f: number): void {
    const column = this.values[f] as Int32Array;
    const texts = this.table.texts;
    const plain = new Array<string | undefined>(this.size);
    for (let i = 0; i <= this.count; i++) {
      const id = column[i];
      if (id >= 0) {
        plain[i] = texts[id];
        column[i] = PLAIN_VALUE;
      }
    }
    this.plain[f] = plain;
  }

  private keepOdd(f: number, i: number, value: unknown): void {
    (this.odd[f] ??= new Map()).set(i, value);
  }

  /**
   * Notes the order of a row whose keys do not follow the fields': an order
   * kept already that holds them in this order, else a new one (the
   * fields' order with the row's keys in the places its keys fill), so the
   * few ways a sheet orders its keys are kept once each, however the rows
   * leave fields out.
   */
  private keepOrder(i: number, met: readonly number[]): void {
    this.orderOf ??= new Uint32Array(this.size);
    const orders = this.orders;
    for (let k = orders.length - 1, tried = 0; k >= 1 && tried < MAX_ORDERS_TRIED; k--, tried++) {
      if (this.holds(k, met)) {
        this.orderOf[i] = k;
        return;
      }
    }
    const width = this.fields.length;
    const present = new Uint8Array(width);
    for (const f of met) present[f] = 1;
    const order: number[] = [];
    for (let f = 0, s = 0; f < width; f++) order.push(present[f] ? met[s++] : f);
    const place = new Int32Array(width).fill(-1);
    order.forEach((f, at) => (place[f] = at));
    orders.push(order);
    this.places.push(place);
    this.orderOf[i] = orders.length - 1;
  }

  /** Whether order `k` holds the fields `met` in this order. */
  private holds(k: number, met: readonly number[]): boolean {
    const place = this.places[k];
    let last = -1;
    for (const f of met) {
      const at = f < place.length ? place[f] : -1;
      if (at <= last) return false;
      last = at;
    }
    return true;
  }

  /** Rows taken so far. */
  get length(): number {
    return this.count;
  }

  /** The values of the rows taken, the columns cut to them, named by `identity` (else "<file name>-<row>" with the file's name as their source). */
  rowValues(identity?: RecordIdentity): RowValues {
    const fileName = this.fileName;
    const n = this.count;
    // Fields met after an order was made come after its own, in the fields' order.
    const all = this.fields.map((_, f) => f);
    const orders = this.orders.map((o, k) => (k === 0 ? all : o.length === all.length ? o : [...o, ...all.slice(o.length)]));
    return {
      count: n, fields: [...this.fields], numeric: [...this.numeric],
      instants: this.instants.some(Boolean) ? [...this.instants] : null,
      values: this.values.map((c) => (c ? c.slice(0, n) : new Int32Array(n).fill(-1))),
      rowIndex: this.rowIndex.slice(0, n), table: this.table, fileName,
      sourceFileId: identity ? identity.fileId : fileName, idBytes: identity ? recordIdBytes(n, identity.fillRandom) : null,
      orderOf: this.orderOf ? this.orderOf.slice(0, n) : null, orders,
      odd: this.odd.some((m) => m !== null) ? [...this.odd] : null,
      plain: this.plain.some((p) => p !== null) ? this.plain.map((p) => (p ? p.slice(0, n) : null)) : null,
      idFirst: this.idFirst,
    };
  }

  /** The rows taken as a file's record list, each record made when read. */
  records<T extends object>(identity?: RecordIdentity): T[] {
    return rowRecords<T>(this.rowValues(identity));
  }
}

/**
 * A file's records under its new id: for a list kept as columns, a list over
 * the same columns whose rows have 16 random bytes each as their UUID and
 * the id as their source (no record made); null for other lists.
 */
export function withFileIds<R extends object>(records: readonly R[], fileId: string, fillRandom?: (bytes: Uint8Array) => void): R[] | null {
  const rows = fileRowsOf(records);
  if (!rows) return null;
  const { objects: _objects, ...values } = rows;
  return rowRecords<R>({ ...values, idBytes: recordIdBytes(rows.count, fillRandom), sourceFileId: fileId });
}

