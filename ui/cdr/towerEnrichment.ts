// Tower placement: a record whose LAC and cell name a tower gets the tower's
// address where it has none and the tower's coordinates where it has none,
// in a copy; the stored record stays as imported. A file's placement is kept
// as columns (the tower of each LAC-cell key, what each record lacks) and its
// placed list makes a record's copy only when a view reads it.
import type { TowerRecord } from '../towers/towerDatabase';
import type { CdrRecord } from './cdrRecord';
import { NEEDS_ADDRESS, NEEDS_LATITUDE, NEEDS_LONGITUDE, placementNeeds, type RecordColumns } from './recordColumns';
import { holdsWholeRecords, isWholeRowList, placedWholeRecord, wholeFieldReader } from './wholeRecord';
import { listOver, markRowsOver, RowObjects } from '../base/rowList';

export type TowerLookup = (lac: unknown, ci: unknown) => TowerRecord | undefined;

const hasFix = (tower: TowerRecord) => {
  const lat = tower.latitude;
  const lon = tower.longitude;
  return typeof lat === 'number' && typeof lon === 'number' && lat !== 0 && lon !== 0 && !Number.isNaN(lat) && !Number.isNaN(lon);
};

/** The placed copy of a record with NEEDS_* bits `needs` on a tower; the record itself when nothing is filled. */
function placedOn(record: CdrRecord, tower: TowerRecord, needs: number, fix: boolean): CdrRecord {
  const fillAddress = (needs & NEEDS_ADDRESS) !== 0;
  const fillLatitude = fix && (needs & NEEDS_LATITUDE) !== 0;
  const fillLongitude = fix && (needs & NEEDS_LONGITUDE) !== 0;
  if (!fillAddress && !fillLatitude && !fillLongitude) return record;
  // Object.assign copies a wide record several times faster than a spread;
  // a key "__proto__" (never made by the importers) would set the prototype there.
  const out: CdrRecord = Object.hasOwn(record, '__proto__') ? { ...record } : Object.assign({}, record);
  if (fillAddress) out.ADDRESS = tower.address || 'N/A (from Tower DB)';
  if (fillLatitude) out.latitude = tower.latitude;
  if (fillLongitude) out.longitude = tower.longitude;
  out.derivedLocationSource = 'towerDB';
  return out;
}

/**
 * The record placed on its tower: a copy with the tower's address filled
 * where the file had none and the tower's coordinates where the record has
 * none; the record itself when no tower matches or nothing was filled.
 * `getTowerInfo` already retries with the integer forms of LAC and cell.
 */
export function enrichCdrRecordFromTowerDb(
  record: CdrRecord,
  getTowerInfo: TowerLookup,
  towerCount: number,
): CdrRecord {
  if (towerCount === 0) return record;
  const lac = String(record.LACSTARTA ?? '').trim();
  const ci = String(record.CISTARTA ?? '').trim();
  if (!lac || !ci) return record;
  const tower = getTowerInfo(lac, ci);
  if (!tower) return record;
  return placedOn(record, tower, placementNeeds(record), hasFix(tower));
}

/** A whole record has no coordinates: both are always to fill. */
const WHOLE_NEEDS = NEEDS_LATITUDE | NEEDS_LONGITUDE;

/** `placedOn` for a record of `newWholeRecord` lacking both coordinates. */
function placedWhole(record: CdrRecord, tower: TowerRecord, needs: number, fix: boolean): CdrRecord {
  const fillAddress = (needs & NEEDS_ADDRESS) !== 0;
  if (!fillAddress && !fix) return record;
  return placedWholeRecord(record, fillAddress ? tower.address || 'N/A (from Tower DB)' : record.ADDRESS, tower, fix);
}

/** The same placement whichever of the two towers a record finds: the same address and coordinates. */
const placesAlike = (a: TowerRecord | undefined, b: TowerRecord | undefined) =>
  a === b || (a !== undefined && b !== undefined && a.address === b.address && Object.is(a.latitude, b.latitude) && Object.is(a.longitude, b.longitude));

/** The same records placed on an earlier tower list, whose copies a new placement may keep. */
export interface EarlierPlacement {
  records: readonly CdrRecord[];
  lookup: TowerLookup;
  /** With none, the records were left as they are: nothing to keep. */
  towerCount: number;
}

/** The fields placement may fill; every other field of a placed record is the stored record's own. */
const PLACED_FIELDS: ReadonlySet<string> = new Set(['ADDRESS', 'latitude', 'longitude', 'derivedLocationSource']);

/** Key states of `KeyTowers`. */
const KEY_UNREAD = 0;
const KEY_NO_TOWER = 1;
const KEY_NO_FIX = 2;
const KEY_FIX = 3;

/**
 * The tower of each LAC-cell key of a records array's columns, looked up
 * when a record of the key is first read: a first computation (validity,
 * times, the list) never waits for the cells of a busy area's dump, and a
 * view that reads forty rows looks up their few cells.
 */
class KeyTowers {
  private readonly state: Uint8Array;
  private readonly towers: Array<TowerRecord | undefined>;

  constructor(
    private readonly keyLacs: readonly string[],
    private readonly keyCells: readonly string[],
    readonly lookup: TowerLookup,
  ) {
    this.state = new Uint8Array(keyLacs.length);
    this.towers = new Array(keyLacs.length);
  }

  private read(k: number): number {
    let s = this.state[k];
    if (s === KEY_UNREAD) {
      const tower = this.lookup(this.keyLacs[k], this.keyCells[k]);
      this.towers[k] = tower;
      s = this.state[k] = tower === undefined ? KEY_NO_TOWER : hasFix(tower) ? KEY_FIX : KEY_NO_FIX;
    }
    return s;
  }

  /** The key's tower; undefined where none is found. */
  tower(k: number): TowerRecord | undefined {
    return this.read(k) === KEY_NO_TOWER ? undefined : this.towers[k];
  }

  /** Whether the key's tower has a fix. */
  fix(k: number): boolean {
    return this.read(k) === KEY_FIX;
  }
}

/**
 * A records array placed on a tower list, kept as columns: the tower of
 * each LAC-cell key and what each record lacks. Row i's placed record is
 * the stored record where no tower fills anything, else its copy, made when
 * first read and the same object while held.
 */
class Placement {
  readonly objects: RowObjects<CdrRecord>;
  readonly list: readonly CdrRecord[];

  constructor(
    readonly records: readonly CdrRecord[],
    readonly cellKey: Int32Array,
    readonly needs: Uint8Array,
    readonly towers: KeyTowers,
    /** Whether the records are the importer's whole records (see wholeRecord), copied by one literal. */
    readonly whole: boolean,
  ) {
    this.objects = new RowObjects(records.length, (i) => this.copyOf(i));
    this.list = listOver(records.length, (i) => this.at(i));
    placements.set(this.list, this);
    markRowsOver(this.list, (i) => this.records[i], PLACED_FIELDS, (field) => this.storedColumn(field));
  }

  /** The tower that places row i with something to fill; undefined where the row stays as stored. */
  fillingTower(i: number): TowerRecord | undefined {
    const k = this.cellKey[i];
    if (k < 0) return undefined;
    const needs = this.needs[i];
    // A record lacking nothing a tower fills needs no lookup.
    if (needs === 0) return undefined;
    const tower = this.towers.tower(k);
    if (tower === undefined) return undefined;
    return (needs & NEEDS_ADDRESS) !== 0 || (this.towers.fix(k) && (needs & (NEEDS_LATITUDE | NEEDS_LONGITUDE)) !== 0) ? tower : undefined;
  }

  at(i: number): CdrRecord {
    return this.fillingTower(i) === undefined ? this.records[i] : this.objects.at(i);
  }

  private copyOf(i: number): CdrRecord {
    const k = this.cellKey[i];
    const tower = this.towers.tower(k)!;
    const needs = this.needs[i];
    const fix = this.towers.fix(k);
    const record = this.records[i];
    if (this.whole && (needs & WHOLE_NEEDS) === WHOLE_NEEDS) return placedWhole(record, tower, needs, fix);
    return placedOn(record, tower, needs, fix);
  }

  // Readers of the stored records' fields, over their columns where the records are kept as columns.
  private readonly storedFields = new Map<string, (i: number) => unknown>();

  private storedField(name: string): (i: number) => unknown {
    let read = this.storedFields.get(name);
    if (read === undefined) {
      const records = this.records as unknown as readonly Record<string, unknown>[];
      read = wholeFieldReader(this.records, name) ?? ((i) => records[i][name]);
      this.storedFields.set(name, read);
    }
    return read;
  }

  /** A reader of a stored field over the stored records' columns; null where they are objects. */
  storedColumn(name: string): ((i: number) => unknown) | null {
    return isWholeRowList(this.records) ? this.storedField(name) : null;
  }

  /** Row i's value of `field` in its placed record, without making the record. */
  value(i: number, field: string): unknown {
    if (!PLACED_FIELDS.has(field)) return this.storedField(field)(i);
    const tower = this.fillingTower(i);
    if (tower === undefined) return this.storedField(field)(i);
    const needs = this.needs[i];
    const fix = this.towers.fix(this.cellKey[i]);
    switch (field) {
      case 'ADDRESS':
        return (needs & NEEDS_ADDRESS) !== 0 ? tower.address || 'N/A (from Tower DB)' : this.storedField('ADDRESS')(i);
      case 'latitude':
        return fix && (needs & NEEDS_LATITUDE) !== 0 ? tower.latitude : this.storedField('latitude')(i);
      case 'longitude':
        return fix && (needs & NEEDS_LONGITUDE) !== 0 ? tower.longitude : this.storedField('longitude')(i);
      default:
        return 'towerDB';
    }
  }

  stored(i: number): CdrRecord {
    return this.records[i];
  }

  field(name: string): (i: number) => unknown {
    if (PLACED_FIELDS.has(name)) return (i) => this.value(i, name);
    return this.storedField(name);
  }

  /** The placement of the records at `kept` (ascending positions), whose columns are `columns`: the copies held kept. */
  keptAt(kept: Uint32Array, records: readonly CdrRecord[], columns: Pick<RecordColumns, 'cellKey' | 'needs'>): Placement {
    const next = new Placement(records, columns.cellKey, columns.needs, this.towers, this.whole && holdsWholeRecords(records));
    next.objects.takeOver(this.objects, kept);
    return next;
  }
}

/** What a placed list (or a list joined of placed lists) answers without making its records. */
interface PlacedReader {
  at(i: number): CdrRecord;
  value(i: number, field: string): unknown;
  /** A reader of one field of each row. */
  field(name: string): (i: number) => unknown;
  /** The stored record under row i: its fields but the placed ones are the placed record's. */
  stored(i: number): CdrRecord;
}

/** The placement behind each placed list, and the reader of each joined list. */
const placements = new WeakMap<readonly CdrRecord[], Placement>();
const readers = new WeakMap<readonly CdrRecord[], PlacedReader>();

const readerOf = (list: readonly CdrRecord[]): PlacedReader | undefined => placements.get(list) ?? readers.get(list);

/**
 * Row i's value of `field` as the placed list `list` holds it, made of the
 * placement's columns without making the placed record where `list` is a
 * placed list or one joined of them; `list[i][field]` for any other list.
 */
export function placedValue(list: readonly CdrRecord[], i: number, field: string): unknown {
  const reader = readerOf(list);
  if (reader) return reader.value(i, field);
  const read = wholeFieldReader(list, field);
  return read ? read(i) : (list[i] as unknown as Record<string, unknown>)[field];
}

/** A reader of `field` of each row of a list, as `placedValue` reads it. */
export function fieldReader(list: readonly CdrRecord[], field: string): (i: number) => unknown {
  const reader = readerOf(list);
  if (reader) return reader.field(field);
  return wholeFieldReader(list, field) ?? ((i) => (list[i] as unknown as Record<string, unknown>)[field]);
}

/** An accessor of a list's rows that skips the list's own index parsing; `list[i]` for a plain list. */
export function rowReader(list: readonly CdrRecord[]): (i: number) => CdrRecord {
  const reader = readerOf(list);
  return reader ? (i) => reader.at(i) : (i) => list[i];
}

/**
 * A reader of the stored record under each row of a list (the row itself
 * for a plain list), for reading fields placement never fills (see
 * `PLACED_FIELDS`) without making the placed record.
 */
export function storedRowReader(list: readonly CdrRecord[]): (i: number) => CdrRecord {
  const reader = readerOf(list);
  return reader ? (i) => reader.stored(i) : (i) => list[i];
}

/** A visit of one field of a row and its value. */
export type FieldVisit = (key: string, value: unknown) => void;

/**
 * A walk over the fields of each row of a placed list (or one joined of
 * them) as its placed record holds them, without making the record: each
 * key of the stored record beneath with its placed value, then each field
 * placement fills that the stored record lacks, where filled. Null for any
 * other list.
 */
export function placedRowFields(list: readonly CdrRecord[]): ((i: number, visit: FieldVisit) => void) | null {
  const reader = readerOf(list);
  if (!reader) return null;
  return (i, visit) => {
    const stored = reader.stored(i) as unknown as Record<string, unknown>;
    for (const k in stored) visit(k, PLACED_FIELDS.has(k) ? reader.value(i, k) : stored[k]);
    for (const k of PLACED_FIELDS) {
      if (k in stored) continue;
      const v = reader.value(i, k);
      if (v !== undefined) visit(k, v);
    }
  };
}


/** A reader of a field of the stored records beneath a list over their columns; null where they are objects. */
function storedColumnReader(list: readonly CdrRecord[], field: string): ((i: number) => unknown) | null {
  const placement = placements.get(list);
  if (placement) return placement.storedColumn(field);
  if (readers.has(list)) return null;
  return wholeFieldReader(list, field);
}

/**
 * Whether a list's records are made when read: a placed list, one joined of
 * them, or a file's records kept as columns. Its fields are read through
 * `fieldReader`, and a list made of it is made over it, never copied out.
 */
export function isPlacedList(list: readonly CdrRecord[]): boolean {
  return readerOf(list) !== undefined || isWholeRowList(list);
}

/**
 * The lists one after the other, of each the rows `rows` names (list f's
 * rows at [starts[f], starts[f + 1]) of `rows`), or every row where `rows`
 * is not given: a plain array where no list is a placed list, else a
 * read-only list over them that makes nothing until a record is read.
 */
export function joinPlacedLists(lists: readonly (readonly CdrRecord[])[], picked?: { rows: Uint32Array; starts: ArrayLike<number> }): readonly CdrRecord[] {
  const starts: number[] = [0];
  for (let f = 0; f < lists.length; f++) starts.push(picked ? picked.starts[f + 1] : starts[f] + lists[f].length);
  const length = starts[lists.length];
  const rowOf = picked ? (j: number) => picked.rows[j] : null;
  if (!lists.some(isPlacedList)) {
    const out: CdrRecord[] = new Array(length);
    for (let f = 0, k = 0; f < lists.length; f++) {
      const list = lists[f];
      for (let j = starts[f]; j < starts[f + 1]; j++) out[k++] = list[rowOf ? rowOf(j) : j - starts[f]];
    }
    return out;
  }
  const rowReaders = lists.map(rowReader);
  const storedOf = lists.map(storedRowReader);
  let f = 0;
  // The list of element j, found from the last one's (views mostly read in order).
  const listOf = (j: number) => {
    if (j < starts[f] || j >= starts[f + 1]) {
      f = 0;
      while (j >= starts[f + 1]) f++;
    }
    return f;
  };
  const at = (j: number) => {
    const g = listOf(j);
    return rowReaders[g](rowOf ? rowOf(j) : j - starts[g]);
  };
  const list = listOver(length, at);
  const stored = (j: number) => {
    const g = listOf(j);
    return storedOf[g](rowOf ? rowOf(j) : j - starts[g]);
  };
  markRowsOver(list, stored, PLACED_FIELDS, (field) => {
    const columns = lists.map((l) => storedColumnReader(l, field));
    if (columns.some((c) => c === null)) return null;
    return (j) => {
      const g = listOf(j);
      return columns[g]!(rowOf ? rowOf(j) : j - starts[g]);
    };
  });
  readers.set(list, {
    at,
    value: (j, field) => {
      const g = listOf(j);
      return placedValue(lists[g], rowOf ? rowOf(j) : j - starts[g], field);
    },
    stored,
    field: (name) => {
      const fields = lists.map((l) => fieldReader(l, name));
      return (j) => {
        const g = listOf(j);
        return fields[g](rowOf ? rowOf(j) : j - starts[g]);
      };
    },
  });
  return list;
}

/** The store files a list was joined of, in order, and where each one's rows start in it (one end entry after the last). */
interface FileParts {
  fileIds: readonly string[];
  starts: ArrayLike<number>;
}
const fileParts = new WeakMap<readonly CdrRecord[], FileParts>();

/**
 * Notes that `list` holds the records of the store files `fileIds` one after
 * the other, file f's at [starts[f], starts[f + 1]): a file's rows are then
 * found from its part, without reading a record. A store file's records all
 * carry its id, which is what makes the part the file's rows.
 */
export function noteFileParts(list: readonly CdrRecord[], fileIds: readonly string[], starts: ArrayLike<number>): void {
  fileParts.set(list, { fileIds, starts });
}

/**
 * The rows of `list` from the file `fileId`: their positions, from the list's
 * file parts where it was joined of store files (`noteFileParts`), else
 * found through the placement (no placed record is made to pick them), and
 * the list of them as `joinPlacedLists` makes it, read through the placement alike.
 */
export function fileRowsOf(list: readonly CdrRecord[], fileId: string): { at: Uint32Array; rows: readonly CdrRecord[] } {
  const parts = fileParts.get(list);
  let at: Uint32Array;
  if (parts) {
    const { fileIds, starts } = parts;
    let n = 0;
    for (let f = 0; f < fileIds.length; f++) if (fileIds[f] === fileId) n += starts[f + 1] - starts[f];
    at = new Uint32Array(n);
    for (let f = 0, k = 0; f < fileIds.length; f++) {
      if (fileIds[f] !== fileId) continue;
      for (let j = starts[f]; j < starts[f + 1]; j++) at[k++] = j;
    }
  } else {
    const fileOf = fieldReader(list, 'sourceFileId');
    let n = 0;
    const found = new Uint32Array(list.length);
    for (let i = 0; i < list.length; i++) if (fileOf(i) === fileId) found[n++] = i;
    at = found.slice(0, n);
  }
  return { at, rows: joinPlacedLists([list], { rows: at, starts: [0, at.length] }) };
}

/**
 * The placed list of the records at `kept` (ascending positions of the
 * records of `placed`, a placed list) as `records`, with columns picked
 * alike: what placing `records` on the same towers gives, the copies held
 * kept (the same objects); null when `placed` is no placed list.
 */
export function placedListAt(placed: readonly CdrRecord[], kept: Uint32Array, records: readonly CdrRecord[], columns: Pick<RecordColumns, 'cellKey' | 'needs'>): readonly CdrRecord[] | null {
  const placement = placements.get(placed);
  return placement ? placement.keptAt(kept, records, columns).list : null;
}

/**
 * A records array placed on towers, as `enrichCdrRecordFromTowerDb` places
 * each record, with one lookup per distinct LAC-cell key of the array (a
 * file's records share a few thousand cells at most) instead of one per
 * record, made when a record of the key is first read. The list makes each
 * placed record when it is read. Given the placement on an earlier list, a
 * record whose cell finds a tower with the same address and coordinates
 * there keeps the copy a view holds (the same fields and values). Steps, as
 * the store runs every placement in slices, though nothing is left to do
 * at once.
 */
export function* placeRecordsSteps(
  records: readonly CdrRecord[],
  columns: RecordColumns,
  getTowerInfo: TowerLookup,
  towerCount: number,
  earlier?: EarlierPlacement,
): Generator<number, readonly CdrRecord[], void> {
  if (towerCount === 0) return records;
  const towers = new KeyTowers(columns.keyLacs, columns.keyCells, getTowerInfo);
  const placement = new Placement(records, columns.cellKey, columns.needs, towers, holdsWholeRecords(records));
  const before = earlier && earlier.towerCount > 0 && earlier.records.length === records.length ? placements.get(earlier.records) : undefined;
  if (before) {
    // The copies a view holds stay where the record's tower places it alike on both lists.
    const { cellKey } = columns;
    const alike = (i: number) => {
      const k = cellKey[i];
      if (k < 0) return false;
      const tower = towers.tower(k);
      return tower !== undefined && placesAlike(tower, before.towers.tower(k));
    };
    placement.objects.takeOver(before.objects, undefined, alike);
  }
  return placement.list;
}

/** `placeRecordsSteps` at once. */
export function placeRecords(
  records: readonly CdrRecord[],
  columns: RecordColumns,
  getTowerInfo: TowerLookup,
  towerCount: number,
  earlier?: EarlierPlacement,
): readonly CdrRecord[] {
  const steps = placeRecordsSteps(records, columns, getTowerInfo, towerCount, earlier);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}
