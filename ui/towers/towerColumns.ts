// Tower files in column form: what a reading worker hands back for one file
// (typed arrays and joined texts, so a million towers cross threads as a few
// buffers), the merge that keeps the first tower of each key and builds the
// index from those columns. The interface thread reads its towers from the
// columns themselves (see towerList).
import type { TowerSink } from './towerDatabase';
import { TextColumnBuilder, TowerIndex, leadingInteger, plainTowerNumber, textAt, type TextColumn } from './towerIndex';

/**
 * The towers of one file, in row order. Texts other than the id are
 * positions in lists of labels (LACs, cells and addresses recur across the
 * cells of a site and the sites of an area), so the tower objects made from
 * them share one string each, and a tower object made from them costs one
 * object and the id.
 */
export interface TowerFileColumns {
  count: number;
  /**
   * The file's load stamp and the row each tower came from: with its cell,
   * they make the tower's id (`towerJsonIds`), so a million ids need not be
   * built, joined and copied between threads before anybody reads one.
   */
  stamp: number;
  rows: Int32Array;
  lacIds: Int32Array;
  lacLabels: string[];
  /**
   * -1 where the cell is a plain number (its text is then `String` of its
   * `cellNumbers` entry, as `plainTowerNumber` reads only such texts), so
   * the usual numeric cells need no label of their own.
   */
  cellIds: Int32Array;
  /** Many distinct texts: one joined text each list, so a message carries two strings, not thousands. */
  cellLabels: TextColumn;
  /** LAC and cell as plain numbers (`plainTowerNumber`), -1 where the text is none. */
  lacNumbers: Int32Array;
  cellNumbers: Int32Array;
  latitudes: Float64Array;
  longitudes: Float64Array;
  /** Label 0 is '' (no address). */
  addressIds: Int32Array;
  addressLabels: TextColumn;
  /** Operator and technology as positions in `labels`; labels[0] is '' (none). */
  operators: Int32Array;
  technologies: Int32Array;
  labels: string[];
}

/** The keys of one file's towers, as the merge reads them. */
export type TowerFileKeys = Pick<TowerFileColumns, 'count' | 'lacIds' | 'lacLabels' | 'cellIds' | 'cellLabels' | 'lacNumbers' | 'cellNumbers'>;

class Growing<T extends Int32Array | Float64Array> {
  length = 0;
  constructor(public array: T, private readonly make: (n: number) => T) {}
  push(v: number): void {
    if (this.length === this.array.length) {
      const grown = this.make(this.array.length * 2);
      grown.set(this.array);
      this.array = grown;
    }
    this.array[this.length++] = v;
  }
  done(): T {
    return this.array.slice(0, this.length) as T;
  }
}
const ints = () => new Growing(new Int32Array(1024), (n) => new Int32Array(n));
const floats = () => new Growing(new Float64Array(1024), (n) => new Float64Array(n));

/** Labels in order of first use, each once. */
class Labels {
  readonly list: string[] = [];
  private readonly joined = new TextColumnBuilder();
  private readonly ids = new Map<string, number>();
  constructor(first?: string) {
    if (first !== undefined) this.id(first);
  }
  private lastText: string | undefined;
  private lastId = 0;

  id(text: string): number {
    // Neighbouring rows (the cells of one site) mostly repeat the text.
    if (text === this.lastText) return this.lastId;
    let id = this.ids.get(text);
    if (id === undefined) {
      id = this.list.length;
      this.list.push(text);
      this.joined.add(text);
      this.ids.set(text, id);
    }
    this.lastText = text;
    this.lastId = id;
    return id;
  }

  column(): TextColumn {
    return this.joined.build();
  }
}

/** Collects one file's towers into columns; `stamp` is the file's load stamp, part of each id. */
export class TowerFileColumnsBuilder {
  private readonly rows = ints();
  private readonly lacIds = ints();
  private readonly lacLabels = new Labels();
  private readonly cellIds = ints();
  private readonly cellLabels = new Labels();
  private readonly lacNumbers = ints();
  private readonly cellNumbers = ints();
  private readonly latitudes = floats();
  private readonly longitudes = floats();
  private readonly addressIds = ints();
  private readonly addressLabels = new Labels('');
  private readonly operators = ints();
  private readonly technologies = ints();
  private readonly labels = new Labels('');

  constructor(private readonly stamp: number) {}

  readonly sink: TowerSink = (lac, ci, latitude, longitude, address, operator, technology, position) => {
    this.rows.push(position);
    this.lacIds.push(this.lacLabels.id(lac));
    const cn = plainTowerNumber(ci);
    this.cellIds.push(cn >= 0 ? -1 : this.cellLabels.id(ci));
    this.lacNumbers.push(plainTowerNumber(lac));
    this.cellNumbers.push(cn);
    this.latitudes.push(latitude);
    this.longitudes.push(longitude);
    this.addressIds.push(this.addressLabels.id(address));
    this.operators.push(this.labels.id(operator));
    this.technologies.push(this.labels.id(technology));
  };

  /** The columns, with the buffers to transfer. */
  build(): { columns: TowerFileColumns; transfer: ArrayBuffer[] } {
    const columns: TowerFileColumns = {
      count: this.lacIds.length,
      stamp: this.stamp,
      rows: this.rows.done(),
      lacIds: this.lacIds.done(),
      lacLabels: this.lacLabels.list,
      cellIds: this.cellIds.done(),
      cellLabels: this.cellLabels.column(),
      lacNumbers: this.lacNumbers.done(),
      cellNumbers: this.cellNumbers.done(),
      latitudes: this.latitudes.done(),
      longitudes: this.longitudes.done(),
      addressIds: this.addressIds.done(),
      addressLabels: this.addressLabels.column(),
      operators: this.operators.done(),
      technologies: this.technologies.done(),
      labels: this.labels.list,
    };
    const arrays = [
      columns.rows, columns.lacIds, columns.cellIds, columns.cellLabels.ends, columns.addressLabels.ends, columns.lacNumbers, columns.cellNumbers,
      columns.latitudes, columns.longitudes, columns.addressIds, columns.operators, columns.technologies,
    ];
    return { columns, transfer: arrays.map((a) => a.buffer as ArrayBuffer) };
  }
}

/**
 * The first-key rule and the index over files in load order, from their key
 * columns: a tower whose LAC-cell key an earlier tower had is dropped; the
 * kept towers are numbered in order and indexed as `buildTowerIndex` would
 * index that list (own keys first, integer forms afterwards where absent).
 */
export class TowerMerge {
  private readonly index: TowerIndex;
  private kept = 0;
  private readonly derived: Array<[string, string, number]> = [];

  constructor(expectedTowers = 0) {
    this.index = new TowerIndex([], expectedTowers);
  }

  /** Adds one file; answers which of its towers are kept (1) or dropped (0). */
  add(keys: TowerFileKeys): Uint8Array {
    const keptRows = new Uint8Array(keys.count);
    const { index } = this;
    for (let i = 0; i < keys.count; i++) {
      const ln = keys.lacNumbers[i];
      const cn = keys.cellNumbers[i];
      if (ln >= 0 && cn >= 0) {
        // A plain-number key is its own integer form: nothing derived.
        if (index.addNumber(ln, cn, this.kept)) {
          keptRows[i] = 1;
          this.kept++;
        }
        continue;
      }
      // The loader's texts are trimmed already. `has` reads a key holding a
      // hyphen by its joined text, as the first-key rule does.
      const l = keys.lacLabels[keys.lacIds[i]];
      const c = cn >= 0 ? String(cn) : textAt(keys.cellLabels, keys.cellIds[i]);
      if (index.has(l, c)) continue;
      index.set(l, c, this.kept);
      const li = leadingInteger(l);
      const ci = leadingInteger(c);
      if (li !== undefined && ci !== undefined && (li !== l || ci !== c)) this.derived.push([li, ci, this.kept]);
      keptRows[i] = 1;
      this.kept++;
    }
    return keptRows;
  }

  /** The index of the kept towers (over an empty list: take its parts). */
  finish(): TowerIndex {
    for (const [l, c, position] of this.derived) this.index.set(l, c, position, true);
    this.derived.length = 0;
    return this.index;
  }
}
