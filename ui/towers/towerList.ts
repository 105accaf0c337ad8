// The tower list as its readers see it: towers by position. A list the
// loading workers built stays in their columns (typed arrays and shared
// texts) and makes a tower object only for a position somebody reads, so a
// million-row database costs the interface thread a few buffers instead of
// some 700,000 objects the collector would walk on every pause.
import { towerJsonIds, type TowerRecord } from './towerDatabase';
import { textAt } from './towerIndex';
import type { TowerFileColumns } from './towerColumns';

/** Towers by position: an array of towers, or a `ColumnTowerList`. */
export interface TowerList {
  readonly length: number;
  at(position: number): TowerRecord | undefined;
}

/** The fields a tower table reads (everything but the id). */
export type TowerField = Exclude<keyof TowerRecord, 'id'>;

interface Segment {
  /** Position of the segment's first tower in the list. */
  start: number;
  columns: TowerFileColumns;
  /** Position in the file's columns of each kept tower, in order. */
  rows: Int32Array;
  /** The id of a tower of this file from its row and cell. */
  idOf: (row: number, ci: string) => string;
  /** Each distinct cell and address text, made once when first read. */
  cellTexts: string[];
  addressTexts: string[];
}

/**
 * The kept towers of files in load order, read from the files' columns.
 * `at` makes a tower object on first read of its position and keeps it, so
 * a position answers the same object every time (sets of towers and
 * identity checks hold); `field` reads one value without making one.
 */
export class ColumnTowerList implements TowerList {
  private readonly segments: Segment[] = [];
  /** The towers made so far by position; allocated on first read, at the full length. */
  private made: Array<TowerRecord | undefined> | null = null;
  private count = 0;

  get length(): number {
    return this.count;
  }

  /** Appends the towers of one file whose `kept` flag is 1, in row order. */
  append(columns: TowerFileColumns, kept: Uint8Array): void {
    let n = 0;
    for (let i = 0; i < columns.count; i++) n += kept[i];
    if (n === 0) return;
    const rows = new Int32Array(n);
    for (let i = 0, k = 0; i < columns.count; i++) if (kept[i] !== 0) rows[k++] = i;
    this.segments.push({ start: this.count, columns, rows, idOf: towerJsonIds(columns.stamp), cellTexts: [], addressTexts: [] });
    this.count += n;
    // Reads before the last file (none in a load) keep their towers.
    if (this.made) this.made = Array.from({ length: this.count }, (_, i) => this.made![i]);
  }

  private segmentOf(position: number): Segment {
    const s = this.segments;
    let lo = 0;
    let hi = s.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (s[mid].start <= position) lo = mid;
      else hi = mid - 1;
    }
    return s[lo];
  }

  private static inRange(position: number, count: number): boolean {
    return Number.isInteger(position) && position >= 0 && position < count;
  }

  at(position: number): TowerRecord | undefined {
    // A tower made before (every lookup of a placed cell after its first) answers at once.
    const hit = this.made?.[position];
    if (hit !== undefined) return hit;
    if (!ColumnTowerList.inRange(position, this.count)) return undefined;
    const made = (this.made ??= new Array(this.count));
    const seg = this.segmentOf(position);
    const row = seg.rows[position - seg.start];
    const { rows, lacIds, lacLabels, latitudes, longitudes, operators, technologies, labels } = seg.columns;
    const ci = this.cell(seg, row);
    // Fields in the loader's order, absent ones left out, as the loader on this thread makes them.
    const t: TowerRecord = { id: seg.idOf(rows[row], ci), lac: lacLabels[lacIds[row]], ci, latitude: latitudes[row], longitude: longitudes[row] };
    const address = this.address(seg, row);
    if (address !== undefined) t.address = address;
    if (operators[row] !== 0) t.operator = labels[operators[row]];
    if (technologies[row] !== 0) t.technology = labels[technologies[row]];
    made[position] = t;
    return t;
  }

  private cell(seg: Segment, row: number): string {
    const c = seg.columns.cellIds[row];
    return c < 0 ? String(seg.columns.cellNumbers[row]) : (seg.cellTexts[c] ??= textAt(seg.columns.cellLabels, c));
  }

  private address(seg: Segment, row: number): string | undefined {
    const a = seg.columns.addressIds[row];
    return a === 0 ? undefined : (seg.addressTexts[a] ??= textAt(seg.columns.addressLabels, a));
  }

  /** One field of the tower at `position` (undefined where the tower has none), without making the tower. */
  field(position: number, key: TowerField): TowerRecord[TowerField] {
    if (!ColumnTowerList.inRange(position, this.count)) return undefined;
    const hit = this.made?.[position];
    if (hit) return hit[key];
    const seg = this.segmentOf(position);
    const row = seg.rows[position - seg.start];
    const c = seg.columns;
    switch (key) {
      case 'lac': return c.lacLabels[c.lacIds[row]];
      case 'ci': return this.cell(seg, row);
      case 'latitude': return c.latitudes[row];
      case 'longitude': return c.longitudes[row];
      case 'address': return this.address(seg, row);
      case 'operator': return c.operators[row] === 0 ? undefined : c.labels[c.operators[row]];
      case 'technology': return c.technologies[row] === 0 ? undefined : c.labels[c.technologies[row]];
      // The loaded files carry no antenna figures.
      default: return undefined;
    }
  }
}

/** One field of the tower at `position` of any tower list; a column list answers without making the tower. */
export function towerField(list: TowerList, position: number, key: TowerField): TowerRecord[TowerField] {
  if (list instanceof ColumnTowerList) return list.field(position, key);
  return list.at(position)?.[key];
}

/** The towers of a list as an array (a column list makes every tower). */
export function towerArray(list: TowerList): TowerRecord[] {
  if (Array.isArray(list)) return list as TowerRecord[];
  return Array.from({ length: list.length }, (_, i) => list.at(i) as TowerRecord);
}
