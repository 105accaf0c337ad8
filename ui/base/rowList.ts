// Records kept as columns reach the views as ordinary read-only arrays whose
// objects are made on first read: `RowObjects` makes a row's object once and
// hands out the same object for as long as anything holds it, and `rowList`
// is an array over some of those rows (all of them, or the rows a filter
// kept, in its order) that makes nothing until an element is read. A view
// that shows forty rows of a tower dump makes forty objects; one that walks
// every row makes them one by one and lets each go when it is done with it.

/** The object of each row, made on first read and the same object while it is held. */
export class RowObjects<T extends object> {
  // A slot per row: empty until the row is first read, then a weak reference
  // to its object, so a row read again while held gives the same object.
  private readonly refs: (WeakRef<T> | undefined)[];

  constructor(
    readonly size: number,
    private readonly make: (row: number) => T,
  ) {
    this.refs = new Array(size);
  }

  /** Rows whose object was made here or taken over (some may be let go since). */
  private kept = 0;

  at(row: number): T {
    const held = this.refs[row]?.deref();
    if (held !== undefined) return held;
    const made = this.make(row);
    this.refs[row] = new WeakRef(made);
    this.kept++;
    return made;
  }

  /**
   * Takes over the objects `from` still holds: row i here gets the object of
   * row `rows[i]` there (of row i when `rows` is not given), where `keep(i)`
   * allows, so a list made anew over the same records (the kept records of a
   * file, or a new placement that fills a row alike) hands a view the very
   * object it holds. Rows `from` never made cost nothing to pass over.
   */
  takeOver(from: RowObjects<T>, rows?: ArrayLike<number>, keep?: (row: number) => boolean): void {
    if (from.kept === 0) return;
    const mine = this.refs;
    const theirs = from.refs;
    for (let i = 0; i < this.size; i++) {
      const ref = theirs[rows ? rows[i] : i];
      if (ref === undefined || (keep && !keep(i))) continue;
      mine[i] = ref;
      this.kept++;
    }
  }
}

/** Which rows a list holds: `count` rows from 0 in order, or the rows listed. */
export type ListRows = number | ArrayLike<number>;

const rowsLength = (rows: ListRows) => (typeof rows === 'number' ? rows : rows.length);

/** The canonical array index a property key names, or -1. */
function indexOf(key: string | symbol, length: number): number {
  if (typeof key !== 'string') return -1;
  const n = key.length;
  if (n === 0 || n > 10) return -1;
  const first = key.charCodeAt(0);
  if (first < 48 || first > 57 || (first === 48 && n > 1)) return -1;
  let i = first - 48;
  for (let k = 1; k < n; k++) {
    const c = key.charCodeAt(k);
    if (c < 48 || c > 57) return -1;
    i = i * 10 + (c - 48);
  }
  return i < length ? i : -1;
}

/** Whether a property key reads as an array index (within the list or past it). */
const isIndexKey = (key: string | symbol) => indexOf(key, Number.MAX_SAFE_INTEGER) >= 0;

const refuse = () => {
  throw new TypeError('A list of stored records is read-only.');
};

// The methods views call on record lists, each a plain loop over `at`: the
// array methods reached through a proxy ask it for every index twice.
function fastMethods<T>(length: number, at: (i: number) => T, list: readonly T[]) {
  type Test = (value: T, index: number, array: readonly T[]) => unknown;
  return {
    // A plain iterator: loops inside generators run several times slower in JavaScriptCore.
    [Symbol.iterator](): IterableIterator<T> {
      let i = 0;
      const it: IterableIterator<T> = {
        next: () => (i < length ? { value: at(i++), done: false } : { value: undefined, done: true }),
        [Symbol.iterator]: () => it,
      };
      return it;
    },
    forEach(fn: (value: T, index: number, array: readonly T[]) => void, self?: unknown) {
      for (let i = 0; i < length; i++) fn.call(self, at(i), i, list);
    },
    map<U>(fn: (value: T, index: number, array: readonly T[]) => U, self?: unknown): U[] {
      const out = new Array<U>(length);
      for (let i = 0; i < length; i++) out[i] = fn.call(self, at(i), i, list);
      return out;
    },
    filter(fn: Test, self?: unknown): T[] {
      const out: T[] = [];
      for (let i = 0; i < length; i++) {
        const value = at(i);
        if (fn.call(self, value, i, list)) out.push(value);
      }
      return out;
    },
    some(fn: Test, self?: unknown): boolean {
      for (let i = 0; i < length; i++) if (fn.call(self, at(i), i, list)) return true;
      return false;
    },
    every(fn: Test, self?: unknown): boolean {
      for (let i = 0; i < length; i++) if (!fn.call(self, at(i), i, list)) return false;
      return true;
    },
    find(fn: Test, self?: unknown): T | undefined {
      for (let i = 0; i < length; i++) {
        const value = at(i);
        if (fn.call(self, value, i, list)) return value;
      }
      return undefined;
    },
    findIndex(fn: Test, self?: unknown): number {
      for (let i = 0; i < length; i++) if (fn.call(self, at(i), i, list)) return i;
      return -1;
    },
    reduce(...args: unknown[]) {
      const fn = args[0] as (acc: unknown, value: T, index: number, array: readonly T[]) => unknown;
      let i = 0;
      let acc: unknown;
      if (args.length > 1) acc = args[1];
      else if (length === 0) throw new TypeError('Reduce of empty array with no initial value');
      else acc = at(i++);
      for (; i < length; i++) acc = fn(acc, at(i), i, list);
      return acc;
    },
    slice(start?: number, end?: number): T[] {
      const from = clampIndex(start ?? 0, length);
      const to = end === undefined ? length : clampIndex(end, length);
      const out: T[] = [];
      for (let i = from; i < to; i++) out.push(at(i));
      return out;
    },
  };
}

function clampIndex(value: number, length: number): number {
  const n = Math.trunc(Number(value)) || 0;
  return n < 0 ? Math.max(length + n, 0) : Math.min(n, length);
}

/**
 * A read-only array of the objects of `rows` (a count from row 0, or the row
 * numbers in list order), each made by `objects` on first read. It answers
 * `Array.isArray`, indexing, `length`, iteration, the array methods and JSON
 * as an array does, and refuses writes. It cannot be posted to a worker:
 * workers get the columns.
 */
export function rowList<T extends object>(objects: RowObjects<T>, rows: ListRows): readonly T[] {
  const length = rowsLength(rows);
  const at = typeof rows === 'number' ? (i: number) => objects.at(i) : (i: number) => objects.at(rows[i]);
  return listOver(length, at);
}

const lists = new WeakSet<readonly unknown[]>();

/** A read-only array of `length` elements, element i being `at(i)`; `rowList` for objects made elsewhere. */
export function listOver<T>(length: number, at: (i: number) => T): readonly T[] {
  const target: T[] = [];
  let methods: Record<string | symbol, unknown> | undefined;
  const list = new Proxy(target, {
    get(_t, key) {
      const i = indexOf(key, length);
      if (i >= 0) return at(i);
      if (key === 'length') return length;
      methods ??= fastMethods(length, at, list) as unknown as Record<string | symbol, unknown>;
      if (Object.hasOwn(methods, key)) return methods[key];
      return Reflect.get(target, key, list);
    },
    has(_t, key) {
      if (indexOf(key, length) >= 0) return true;
      if (isIndexKey(key)) return false;
      return Reflect.has(target, key);
    },
    getOwnPropertyDescriptor(_t, key) {
      const i = indexOf(key, length);
      if (i >= 0) return { value: at(i), writable: false, enumerable: true, configurable: true };
      if (key === 'length') return { value: length, writable: true, enumerable: false, configurable: false };
      return Reflect.getOwnPropertyDescriptor(target, key);
    },
    ownKeys() {
      const keys: (string | symbol)[] = [];
      for (let i = 0; i < length; i++) keys.push(String(i));
      keys.push('length');
      return keys;
    },
    set: refuse,
    defineProperty: refuse,
    deleteProperty: refuse,
    setPrototypeOf: refuse,
    preventExtensions: refuse,
  });
  lists.add(list);
  return list;
}

/** Whether a list is one of `listOver`'s (or `rowList`'s): it holds no objects of its own and cannot be posted to a worker. */
export function isRowList(list: readonly unknown[]): boolean {
  return lists.has(list);
}

// Lists whose rows are other objects with a few fields filled in when read
// (a placed record is its stored record with a tower's address and
// coordinates): for each, the object under row i, the fields it fills and,
// where the rows beneath are kept as columns, a reader of one field of them.
interface Beneath {
  under: (i: number) => unknown;
  fills: ReadonlySet<string>;
  fieldOf?: (field: string) => ((i: number) => unknown) | null;
}
const beneath = new WeakMap<readonly unknown[], Beneath>();

/**
 * Marks `list` as one whose row i holds every field of `under(i)` but the
 * fields `fills` names, which it may fill in. `fieldOf`, where the rows
 * beneath are kept as columns: a reader of one field of each row beneath
 * without making it (null for a field it cannot read so).
 */
export function markRowsOver(
  list: readonly unknown[],
  under: (i: number) => unknown,
  fills: ReadonlySet<string>,
  fieldOf?: (field: string) => ((i: number) => unknown) | null,
): void {
  beneath.set(list, { under, fills, fieldOf });
}

const NO_FILLS: ReadonlySet<string> = new Set();

/** Marks a list of rows kept as columns, whose fields `fieldOf` reads without making a row (see `markRowsOver`). */
export function markColumnRows(list: readonly unknown[], fieldOf: (field: string) => ((i: number) => unknown) | null): void {
  markRowsOver(list, (i) => list[i], NO_FILLS, fieldOf);
}

/**
 * A reader of each row of `list` for a pass that reads the fields `fields`
 * alone: the object under the row where the list fills none of them (no row
 * object is made), else the row itself. Where the rows beneath are kept as
 * columns, one object is lent for every row, holding those fields alone and
 * good until the next row is read: the pass reads it then and keeps nothing
 * of it.
 */
export function rowsForFields<T>(list: readonly T[], fields: readonly string[]): (i: number) => T {
  const marked = beneath.get(list);
  if (!marked || fields.some((f) => marked.fills.has(f))) return (i) => list[i];
  const names = [...new Set(fields)];
  const readers = marked.fieldOf ? names.map((f) => marked.fieldOf!(f)) : null;
  if (!readers || readers.some((r) => r === null)) return marked.under as (i: number) => T;
  const lent: Record<string, unknown> = {};
  const read = readers as ((i: number) => unknown)[];
  return (i) => {
    for (let k = 0; k < names.length; k++) lent[names[k]] = read[k](i);
    return lent as T;
  };
}
