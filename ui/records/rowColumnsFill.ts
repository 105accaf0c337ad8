// A file's columns (`rowColumns.ts`) filled row by row from the values a
// source's reading gives each row: the fields in the order the rows first
// name them, numbers in a number column and texts as ids into the file's
// one table of distinct texts, a row's own key order where it differs, and
// any value its column cannot hold (a text in a number field, a key holding
// undefined) kept aside for that row alone, so the record a row makes again
// is the object the reading gave, key for key. The values object of a row
// is let go at once: the file keeps only its columns.
import { TextTable } from '../base/textTable';
import { recordIdBytes } from '../base/recordIds';
import { ODD_VALUE, rowRecords, type RecordIdentity, type RowValues } from './rowColumns';

const FIRST_ROWS = 1024;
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
  private rowIndex = new Uint32Array(FIRST_ROWS);
  private orderOf: Uint16Array | null = null;
  // orders[0] is the fields' own order, filled in when the columns are made.
  private readonly orders: number[][] = [[]];
  private readonly orderAt = new Map<string, number>();
  private readonly order: number[] = [];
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
    return f;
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
    for (const key in values) {
      const v = values[key];
      const f = this.fieldAt.get(key) ?? this.addField(key, v);
      if (n > 0 && f < order[n - 1]) inOrder = false;
      order[n++] = f;
      const column = this.values[f];
      if (this.numeric[f]) {
        if (typeof v === 'number' && v === v) column[i] = v;
        else this.keepOdd(f, i, v);
      } else if (typeof v === 'string') column[i] = this.table.id(v);
      else {
        column[i] = ODD_VALUE;
        this.keepOdd(f, i, v);
      }
    }
    if (!inOrder) this.keepOrder(i, order.slice(0, n));
    this.rowIndex[i] = sheetRow;
    this.count++;
  }

  private keepOrder(i: number, order: number[]): void {
    const key = order.join(',');
    let k = this.orderAt.get(key);
    if (k === undefined) {
      if (this.orders.length >= MAX_ORDERS) throw new Error('The rows name their fields in too many different orders to keep as columns.');
      k = this.orders.push(order) - 1;
      this.orderAt.set(key, k);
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
