// The record of a file whose columns are canonical fields only, made whole
// in one literal, and its placed copy made the same way: a literal of known
// keys is several times faster to make than a copy of a record's keys one by
// one, which a million records placed on towers feel. The records arrays the
// importer made of such records alone are marked, so placement knows their
// keys without reading them.
import { CANONICAL_CDR_FIELDS, type CdrRecord } from './cdrRecord';
import { cdrTexts } from './textIds';
import { recordIdBytes, uuidAt } from '../base/recordIds';
import { markColumnRows, RowObjects, rowList } from '../base/rowList';
import type { TowerRecord } from '../towers/towerDatabase';
import { SHARED_ID, type CdrRowChunk } from './cdrRowColumns';
import type { SharedTexts } from '../records/sheetCells';

/** The canonical fields and the row's identity, in the order the importer stamps them. */
export function newWholeRecord(fileId: string, fileName: string): CdrRecord {
  return {
    START_DTTIME: '', PROVIDER_NAME: '', APARTY: '', BPARTY: '', CALL_DURATION: '', USAGE_TYPE: '', NETWORK_TYPE: '',
    MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
    id: '', sourceFileId: fileId, fileName, rowIndex: 0,
  } as CdrRecord;
}

const wholeArrays = new WeakSet<readonly CdrRecord[]>();

/** Marks an array holding records of `newWholeRecord` alone (each field set once, no key added). */
export function markWholeRecords(records: readonly CdrRecord[]): void {
  wholeArrays.add(records);
}

/** Whether every record of the array is one of `newWholeRecord`. */
export function holdsWholeRecords(records: readonly CdrRecord[]): boolean {
  return wholeArrays.has(records);
}

/**
 * The placed copy of a record of `newWholeRecord` (which has no coordinates):
 * the keys and values the general copy gives (its own keys in order, then
 * the coordinates when the tower has a fix, then the source mark).
 */
export function placedWholeRecord(r: CdrRecord, address: string, tower: TowerRecord, fix: boolean): CdrRecord {
  return fix
    ? {
        START_DTTIME: r.START_DTTIME, PROVIDER_NAME: r.PROVIDER_NAME, APARTY: r.APARTY, BPARTY: r.BPARTY, CALL_DURATION: r.CALL_DURATION,
        USAGE_TYPE: r.USAGE_TYPE, NETWORK_TYPE: r.NETWORK_TYPE, MCCSTARTA: r.MCCSTARTA, MNCSTARTA: r.MNCSTARTA, LACSTARTA: r.LACSTARTA,
        CISTARTA: r.CISTARTA, IMEI: r.IMEI, IMSI: r.IMSI, ADDRESS: address, id: r.id, sourceFileId: r.sourceFileId, fileName: r.fileName,
        rowIndex: r.rowIndex, latitude: tower.latitude, longitude: tower.longitude, derivedLocationSource: 'towerDB',
      }
    : {
        START_DTTIME: r.START_DTTIME, PROVIDER_NAME: r.PROVIDER_NAME, APARTY: r.APARTY, BPARTY: r.BPARTY, CALL_DURATION: r.CALL_DURATION,
        USAGE_TYPE: r.USAGE_TYPE, NETWORK_TYPE: r.NETWORK_TYPE, MCCSTARTA: r.MCCSTARTA, MNCSTARTA: r.MNCSTARTA, LACSTARTA: r.LACSTARTA,
        CISTARTA: r.CISTARTA, IMEI: r.IMEI, IMSI: r.IMSI, ADDRESS: address, id: r.id, sourceFileId: r.sourceFileId, fileName: r.fileName,
        rowIndex: r.rowIndex, derivedLocationSource: 'towerDB',
      };
}

/**
 * The whole records of a file kept as columns: each canonical field as ids
 * of the store's text table (the parties are the record columns' own ids,
 * the same arrays), the sheet row and 16 random bytes a row that are its id.
 * The file's list makes a record when a view reads it, keys, order and values
 * those of `newWholeRecord` filled; the same object while anything holds it.
 */
interface WholeRows {
  /** Per canonical field, in `CANONICAL_CDR_FIELDS` order, the text id of each stored row. */
  readonly fields: readonly Uint32Array[];
  readonly rowIndex: Uint32Array;
  readonly idBytes: Uint8Array;
  readonly sourceFileId: string;
  readonly fileName: string;
  readonly objects: RowObjects<CdrRecord>;
}

/** A list over some of a file's whole rows: `rows` names the stored row of each place (every row in order when null). */
interface WholeList {
  readonly stored: WholeRows;
  readonly rows: Uint32Array | null;
}

const wholeLists = new WeakMap<readonly CdrRecord[], WholeList>();

function wholeRowRecord(w: Omit<WholeRows, 'objects'>, i: number): CdrRecord {
  const t = cdrTexts.texts;
  const f = w.fields;
  return {
    START_DTTIME: t[f[0][i]], PROVIDER_NAME: t[f[1][i]], APARTY: t[f[2][i]], BPARTY: t[f[3][i]], CALL_DURATION: t[f[4][i]],
    USAGE_TYPE: t[f[5][i]], NETWORK_TYPE: t[f[6][i]], MCCSTARTA: t[f[7][i]], MNCSTARTA: t[f[8][i]], LACSTARTA: t[f[9][i]],
    CISTARTA: t[f[10][i]], IMEI: t[f[11][i]], IMSI: t[f[12][i]], ADDRESS: t[f[13][i]],
    id: uuidAt(w.idBytes, i), sourceFileId: w.sourceFileId, fileName: w.fileName, rowIndex: w.rowIndex[i],
  } as CdrRecord;
}

function listOfWhole(stored: WholeRows, rows: Uint32Array | null): CdrRecord[] {
  const list = rowList(stored.objects, rows ?? stored.rowIndex.length) as CdrRecord[];
  wholeLists.set(list, { stored, rows });
  markWholeRecords(list);
  // A pass naming the fields it reads reads them from the columns, no record made.
  markColumnRows(list, (field) => wholeFieldReader(list, field));
  return list;
}

/** Rows whose ids' random bytes are made in one go (the row room grows by doubling from as many). */
const ID_ROWS = 4096;

const APARTY_AT = CANONICAL_CDR_FIELDS.indexOf('APARTY');
const BPARTY_AT = CANONICAL_CDR_FIELDS.indexOf('BPARTY');

/**
 * The page's ids of the texts of one row reader's chunks (`CdrColumnMapper`,
 * here or on the reader's worker): each text the chunks bring is named in
 * `cdrTexts` once, and an id the reader keeps for later chunks keeps its
 * page id with it.
 */
export class ChunkTexts {
  private kept = new Uint32Array(1024);
  private keptCount = 0;
  private local = new Uint32Array(0);
  private localBase = 0;
  private shared: SharedTexts | null = null;
  /** The page id + 1 of each shared text named so far (0: not yet). */
  private byShared = new Uint32Array(0);

  /** The workbook's shared texts, which chunks name by `SHARED_ID`. */
  setShared(shared: SharedTexts): void {
    this.shared = shared;
    this.byShared = new Uint32Array(Math.max(0, shared.offsets.length - 1));
  }

  /** Takes the texts a chunk brings; its ids are read by `at` until the next chunk is taken. */
  take(chunk: Pick<CdrRowChunk, 'texts' | 'textBase' | 'lasting'>): void {
    const { texts, textBase, lasting } = chunk;
    const local = new Uint32Array(texts.length);
    for (let j = 0; j < texts.length; j++) local[j] = cdrTexts.id(texts[j]);
    if (lasting > this.kept.length) {
      const more = new Uint32Array(Math.max(lasting, this.kept.length * 2));
      more.set(this.kept);
      this.kept = more;
    }
    for (let id = Math.max(this.keptCount, textBase); id < lasting; id++) this.kept[id] = local[id - textBase];
    this.keptCount = Math.max(this.keptCount, lasting);
    this.local = local;
    this.localBase = textBase;
  }

  /** The `cdrTexts` id of the reader's text id `id`. */
  at(id: number): number {
    if (id >= SHARED_ID) return this.sharedId(id - SHARED_ID);
    return id < this.keptCount ? this.kept[id] : this.local[id - this.localBase];
  }

  private sharedId(v: number): number {
    const known = this.byShared[v];
    if (known !== 0) return known - 1;
    const { text, offsets } = this.shared!;
    const id = cdrTexts.id(text.slice(offsets[v], offsets[v + 1]));
    this.byShared[v] = id + 1;
    return id;
  }
}

/**
 * Whole rows kept as columns as they are read: each `addChunk` takes the
 * kept rows of a chunk of the sheet's reading (the fields of `fields`, the
 * others blank) with nothing made per row; `row` lends a row's fields for
 * the record columns' reading; `finish` gives the file's list, the parties
 * read from the record columns of the same rows.
 */
export class WholeRowsBuilder {
  private fields: Uint32Array[] = CANONICAL_CDR_FIELDS.map(() => new Uint32Array(4096));
  private rowIndex = new Uint32Array(4096);
  // The ids' random bytes, made ahead a few thousand rows at a time so no one step makes a million.
  private idBytes = new Uint8Array(4096 * 16);
  private idsMade = 0;
  private n = 0;
  /** The canonical position of each of the chunks' fields. */
  private readonly fieldAt: number[];
  /** The fields of the row `row` lends, one object reused. */
  private readonly lent = newWholeRecord('', '') as unknown as Record<string, string>;

  constructor(
    private readonly fileId: string,
    private readonly fileName: string,
    /** The fields of the chunks' rows, in their order: canonical fields only. */
    fields: readonly string[],
    private readonly fillRandom?: (bytes: Uint8Array) => void,
  ) {
    this.fieldAt = fields.map((f) => CANONICAL_CDR_FIELDS.indexOf(f as (typeof CANONICAL_CDR_FIELDS)[number]));
    if (this.fieldAt.some((k) => k < 0)) throw new Error('Whole rows hold canonical fields only.');
  }

  get count(): number {
    return this.n;
  }

  /** Adds the kept rows `from` to `to` of a chunk whose texts `texts` has taken. */
  addChunk(chunk: CdrRowChunk, texts: ChunkTexts, from: number, to: number): void {
    const end = this.n + (to - from);
    if (end > this.rowIndex.length) this.grow(Math.max(end, this.rowIndex.length * 2));
    while (end > this.idsMade) {
      this.idBytes.set(recordIdBytes(ID_ROWS, this.fillRandom), this.idsMade * 16);
      this.idsMade += ID_ROWS;
    }
    const { fields, fieldAt } = this;
    const width = fieldAt.length;
    const { ids, rowNumbers } = chunk;
    for (let i = from; i < to; i++) {
      const at = this.n++;
      for (let k = 0, o = i * width; k < width; k++, o++) fields[fieldAt[k]][at] = texts.at(ids[o]);
      this.rowIndex[at] = rowNumbers[i];
    }
  }

  /** Row i's canonical fields in one object lent until the next call (no id, file or row). */
  row(i: number): CdrRecord {
    const t = cdrTexts.texts;
    const r = this.lent;
    for (let k = 0; k < CANONICAL_CDR_FIELDS.length; k++) r[CANONICAL_CDR_FIELDS[k]] = t[this.fields[k][i]];
    return r as unknown as CdrRecord;
  }

  private grow(size: number): void {
    this.fields = this.fields.map((a) => {
      const out = new Uint32Array(size);
      out.set(a);
      return out;
    });
    const rows = new Uint32Array(size);
    rows.set(this.rowIndex);
    this.rowIndex = rows;
    const ids = new Uint8Array((size + ID_ROWS) * 16);
    ids.set(this.idBytes);
    this.idBytes = ids;
  }

  /** The file's list over the rows added; `aParty` / `bParty` the record columns' party ids of the same rows. */
  finish(aParty: Uint32Array, bParty: Uint32Array): CdrRecord[] {
    const n = this.n;
    if (aParty.length !== n || bParty.length !== n) throw new Error('The party columns do not match the rows kept.');
    // The room is kept where little of it is spare (a copy of every column at the end of a large import is
    // memory at its peak), else the rows are copied into columns of their own length.
    const spare = this.rowIndex.length - n > this.rowIndex.length / 4;
    const fit = <A extends Uint32Array | Uint8Array>(a: A, size: number): A => (a.length === size ? a : spare ? (a.slice(0, size) as A) : (a.subarray(0, size) as A));
    const fields = this.fields.map((a, k) => (k === APARTY_AT ? aParty : k === BPARTY_AT ? bParty : fit(a, n)));
    const values = { fields, rowIndex: fit(this.rowIndex, n), idBytes: fit(this.idBytes, n * 16), sourceFileId: this.fileId, fileName: this.fileName };
    this.fields = [];
    const stored: WholeRows = { ...values, objects: new RowObjects(n, (i) => wholeRowRecord(values, i)) };
    return listOfWhole(stored, null);
  }
}

/** Whether a list is one of whole rows kept as columns, whose records are made when read. */
export function isWholeRowList(list: readonly CdrRecord[]): boolean {
  return wholeLists.has(list);
}

/**
 * The list of the rows at `kept` (ascending places) of a list of whole rows
 * kept as columns, over the same columns and handing out the objects the
 * list holds; null for any other list.
 */
export function wholeRowsAt(list: readonly CdrRecord[], kept: Uint32Array): CdrRecord[] | null {
  const w = wholeLists.get(list);
  if (!w) return null;
  const rows = w.rows ? Uint32Array.from(kept, (j) => w.rows![j]) : Uint32Array.from(kept);
  return listOfWhole(w.stored, rows);
}

/**
 * A reader of one field of each place of a list of whole rows kept as
 * columns, the value its record holds (undefined for a key it has not),
 * without making the record; null for any other list.
 */
export function wholeFieldReader(list: readonly CdrRecord[], field: string): ((i: number) => unknown) | null {
  const w = wholeLists.get(list);
  if (!w) return null;
  const { stored, rows } = w;
  const at = CANONICAL_CDR_FIELDS.indexOf(field as (typeof CANONICAL_CDR_FIELDS)[number]);
  const t = cdrTexts.texts;
  if (at >= 0) {
    const ids = stored.fields[at];
    return rows ? (i) => t[ids[rows[i]]] : (i) => t[ids[i]];
  }
  const row = rows ? (i: number) => rows[i] : (i: number) => i;
  switch (field) {
    case 'id':
      return (i) => uuidAt(stored.idBytes, row(i));
    case 'sourceFileId':
      return () => stored.sourceFileId;
    case 'fileName':
      return () => stored.fileName;
    case 'rowIndex':
      return (i) => stored.rowIndex[row(i)];
    default:
      return () => undefined;
  }
}
