// A file's columns (`rowColumns.ts`) filled row by row from the values a
// source's reading gives each row: the fields in the order the rows first
// name them, numbers in a number column and texts as ids into the file's
// one table of distinct texts, a row's own key order where it differs, and
// any value its column cannot hold (a text in a number field, a key holding
// undefined) kept aside for that row alone, so the record a row makes again
// is the object the reading gave, key for key. A field whose texts hardly
// repeat (a transaction id) keeps them by row instead of in the table. The
// values object of a row is let go at once: the file keeps only its columns.
import { TextTable } from '../base/textTable';
import { recordIdBytes } from '../base/recordIds';
import { ODD_VALUE, PLAIN_VALUE, rowRecords, type RecordIdentity, type RowValues } from './rowColumns';

const FIRST_ROWS = 1024;
/** Texts of a field looked at before telling whether they repeat; a field whose texts are nearly all new past them is kept by row. */
const REPEAT_SAMPLE = 4096;
const NEW_SHARE = 0.98;
/** Row key orders a file can keep (a row's place in `orders` is a 16-bit number). */
const MAX_ORDERS = 65_536;

type Column = Int32Array | Float64Array;

export class RowColumnsFill {
  readonly table = new TextTable({ codes: false });
  private readonly fields: string[] = [];
  private readonly fieldAt = new Map<string, number>();
  private readonly numeric: boolean[] = [];
  private values: Column[] = [];
  private readonly odd: (Map<number, unknown> | null)[] = [];
  // Per text field: its texts by row once they are seen to hardly repeat, and the texts looked at and new so far.
  private readonly plain: ((string | undefined)[] | null)[] = [];
  private readonly looked: number[] = [];
  private readonly fresh: number[] = [];
  private rowIndex = new Uint32Array(FIRST_ROWS);
  private orderOf: Uint16Array | null = null;
  // orders[0] is the fields' own order, filled in when the columns are made.
  private readonly orders: number[][] = [[]];
  private readonly orderAt = new Map<string, number>();
  private lastOrder = 0;
  private readonly order: number[] = [];
  // The keys of the row before, by place, and per field the last text and its id.
  private readonly lastKeys: string[] = [];
  private readonly lastText: (string | undefined)[] = [];
  private readonly lastId: number[] = [];
  private size = FIRST_ROWS;
  private count = 0;

  /**
   * `idFirst`: the records' id, source, file name and row come before their
   * fields, as the source's records are made.
   */
  constructor(
    private readonly fileName: string,
    private readonly idFirst = false,
  ) {}

  /** Rows taken so far. */
  get length(): number {
    return this.count;
  }

  private grow(): void {
    const size = this.size * 2;
    const rowIndex = new Uint32Array(size);
    rowIndex.set(this.rowIndex);
    this.rowIndex = rowIndex;
    this.values = this.values.map((c, f) => {
      const grown = this.numeric[f] ? new Float64Array(size).fill(NaN) : new Int32Array(size).fill(-1);
      grown.set(c);
      return grown;
    });
    for (const plain of this.plain) if (plain) plain.length = size;
    if (this.orderOf) {
      const orderOf = new Uint16Array(size);
      orderOf.set(this.orderOf);
      this.orderOf = orderOf;
    }
    this.size = size;
  }

  private addField(key: string, value: unknown): number {
    const f = this.fields.length;
    const numeric = typeof value === 'number';
    this.fields.push(key);
    this.fieldAt.set(key, f);
    this.numeric.push(numeric);
    this.values.push(numeric ? new Float64Array(this.size).fill(NaN) : new Int32Array(this.size).fill(-1));
    this.odd.push(null);
    this.plain.push(null);
    this.looked.push(0);
    this.fresh.push(0);
    return f;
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

  /** Takes one row: the values its record holds besides its id, source, file name and row, and its 1-based sheet row. */
  add(values: Readonly<Record<string, unknown>>, sheetRow: number): void {
    if (this.count === this.size) this.grow();
    const i = this.count;
    const order = this.order;
    let n = 0;
    let inOrder = true;
    const keys = this.lastKeys;
    for (const key in values) {
      const v = values[key];
      // Rows mostly name their keys as the row before did.
      let f: number;
      if (keys[n] === key) f = order[n];
      else {
        f = this.fieldAt.get(key) ?? this.addField(key, v);
        keys[n] = key;
      }
      if (n > 0 && f < order[n - 1]) inOrder = false;
      order[n++] = f;
      const column = this.values[f];
      if (this.numeric[f]) {
        if (typeof v === 'number' && v === v) column[i] = v;
        else this.keepOdd(f, i, v);
      } else if (typeof v === 'string') {
        const plain = this.plain[f];
        if (plain) {
          plain[i] = v;
          column[i] = PLAIN_VALUE;
        } else {
          // Neighbouring rows often hold the very same text.
          if (v !== this.lastText[f]) {
            this.lastText[f] = v;
            const before = this.table.count;
            this.lastId[f] = this.table.id(v);
            if (this.table.count > before) this.fresh[f]++;
          }
          column[i] = this.lastId[f];
          if (++this.looked[f] === REPEAT_SAMPLE && this.fresh[f] > NEW_SHARE * REPEAT_SAMPLE) this.keepByRow(f);
        }
      } else {
        column[i] = ODD_VALUE;
        this.keepOdd(f, i, v);
      }
    }
    keys.length = n;
    if (!inOrder) this.keepOrder(i, n);
    this.rowIndex[i] = sheetRow;
    this.count++;
  }

  /** Notes the key order of row i (the first `n` places of `order`), one not in the fields' own order. */
  private keepOrder(i: number, n: number): void {
    const order = this.order;
    // Rows mostly come in the order of the row before.
    const last = this.orders[this.lastOrder];
    let k = this.lastOrder;
    let same = k > 0 && last.length === n;
    for (let j = 0; same && j < n; j++) same = last[j] === order[j];
    if (!same) {
      const taken = order.slice(0, n);
      const key = taken.join(',');
      const known = this.orderAt.get(key);
      if (known !== undefined) k = known;
      else {
        if (this.orders.length >= MAX_ORDERS) throw new Error('The rows name their fields in too many different orders to keep as columns.');
        k = this.orders.push(taken) - 1;
        this.orderAt.set(key, k);
      }
      this.lastOrder = k;
    }
    this.orderOf ??= new Uint16Array(this.size);
    this.orderOf[i] = k;
  }

  /** The values of the rows taken, named by `identity` (else "<file name>-<row>" with the file's name as their source). */
  rowValues(identity?: RecordIdentity): RowValues {
    const n = this.count;
    this.orders[0] = this.fields.map((_, f) => f);
    const cut = <A extends Column | Uint32Array | Uint16Array>(a: A): A => (a.length === n ? a : (a.slice(0, n) as A));
    return {
      count: n,
      fields: [...this.fields],
      numeric: [...this.numeric],
      values: this.values.map(cut),
      rowIndex: cut(this.rowIndex),
      table: this.table,
      fileName: this.fileName,
      sourceFileId: identity ? identity.fileId : this.fileName,
      idBytes: identity ? recordIdBytes(n, identity.fillRandom) : null,
      orderOf: this.orderOf ? cut(this.orderOf) : null,
      orders: this.orders.map((o) => [...o]),
      odd: this.odd.some((m) => m !== null) ? this.odd.map((m) => (m ? new Map(m) : null)) : null,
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
 * The same records named anew: `identity`'s file as their source and a
 * random UUID each (16 random bytes a row, no pass over the records).
 */
export function renamedRows<T extends object>(values: RowValues, identity: RecordIdentity): T[] {
  return rowRecords<T>({ ...values, sourceFileId: identity.fileId, idBytes: recordIdBytes(values.count, identity.fillRandom) });
}
