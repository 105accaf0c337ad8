// A LAC sheet's rows as columns under one plan: per field of the plan a
// column (text ids in one table, or numbers), the row of each record, its
// event time and the place columns the analyses read. The same mapping runs
// on the page (the opening of a sheet, a sheet read whole) and on the
// reader's worker (every later batch), where its columns are moved to the
// page with only the texts the page has not had yet. The columns are kept
// as the file's, and a record is made from them, with no cell read again,
// when a view reads it (`records/rowColumns.ts`).
import { TextTable } from '../base/textTable';
import type { SheetRow } from '../records/readSpreadsheet';
import { cellText, fillColumns, isBlankOrNa, readLeadingNumber, readTimeText } from '../records/sheetHeaders';
import { joinSplitRow, type SplitDateTime } from '../records/splitDateTime';
import type { ColumnPlan } from '../records/headerMapping';
import { CellKind, type CellBatch, type SharedTexts, type SheetRange } from '../records/sheetCells';
import { recordTime } from './lacTime';
import { LAC_TEXT_COLUMNS, type LacFileColumns } from './lacColumns';
import type { LacRecordIdentity, LacRowValues } from './lacRows';
import { rowRecord, rowRecords } from '../records/rowColumns';
import { recordIdBytes } from '../base/recordIds';
import type { LacRecord } from './lacRecord';

/** The sheet-wide decisions of one LAC import, taken on the rows from the sheet's first (blank rows kept). */
export interface LacSheetPlan {
  /** Position of the header row among the rows. */
  headerRow: number;
  headers: string[];
  plan: ColumnPlan<string>[];
  /** Day and time-of-day columns read as one time, joined in every data row (in this order). */
  splits: SplitDateTime[];
}

/** The one field kept as a number; every other field is kept as text. */
const NUMBER_FIELD = 'CALL_DURATION';

/** The value of one cell for a field; undefined for a blank or "n/a" cell. */
export function convertLacCell(cell: unknown, key: string): unknown {
  const text = cellText(cell);
  // Only a text of three characters can be "n/a": no lower-cased copy of every cell.
  if (text === '' || (text.length === 3 && isBlankOrNa(text))) return undefined;
  if (key === NUMBER_FIELD) return readLeadingNumber(typeof cell === 'number' ? cell : text);
  if (key === 'DATE_TIME') return readTimeText(text);
  return text;
}

/** The fields a plan fills, each once, in the order of their first column. */
export function lacPlanFields(p: LacSheetPlan): string[] {
  return [...new Set(p.plan.map((c) => c.field))];
}

/**
 * The records of some rows as columns. Text ids name texts of the mapper's
 * table; `texts` are the texts that table gained with these rows (ids from
 * `textBase` on), for a page whose table is another.
 */
export interface LacRowChunk {
  count: number;
  /** The 1-based sheet row of each record. */
  rowIndex: Uint32Array;
  /** Per field of `lacPlanFields`: text ids (-1 absent) or, for the duration, numbers (NaN absent). */
  fields: (Int32Array | Float64Array)[];
  /** `recordTime` of each record's time text; NaN when absent or unreadable. */
  times: Float64Array;
  /** The text id of LAC + "-" + CELL_ID when both are present, else -1. */
  tower: Int32Array;
  textBase: number;
  texts: string[];
}

/** The typed arrays of a chunk, moved (not copied) between threads. */
export function lacChunkBuffers(c: LacRowChunk): ArrayBuffer[] {
  return [c.rowIndex, c.times, c.tower, ...c.fields].map((a) => a.buffer as ArrayBuffer);
}

/** Distinct values remembered per cache; past it (a sheet of unique texts) values are worked out as they come. */
const MAX_DISTINCT = 2_000_000;
/** Distinct cells remembered per column. */
const MAX_MEMO = 1_000_000;
/** A shared text not yet read for a column. */
const UNKNOWN = -3;

/** Maps rows to columns under one plan, chunk by chunk, in the sheet's order. */
export class LacRowMapper {
  readonly fields: string[];
  private readonly fieldAt: Map<string, number>;
  private readonly columns: number[];
  private readonly slotOf: number[];
  private readonly simple: boolean;
  /** Per field position: whether it holds numbers. */
  private readonly numeric: boolean[];
  /** The field positions of the place columns (LAC_TEXT_COLUMNS), -1 when the plan has none. */
  private readonly placeFields: number[];
  private readonly timeField: number;
  private readonly timeTexts = new Map<string, number>();
  private readonly timeDates = new Map<number, number>();
  private instants = new Float64Array(1024).fill(NaN);
  private instantKnown = new Uint8Array(1024);
  private readonly towers = new Map<number, number>();
  private sent = 0;
  /**
   * Per planned column, what its cells gave (a text id, or the number), by
   * the cell's text or number and, for the shared texts of a workbook, by
   * the text's index: a dump repeats its cells on many rows.
   */
  private readonly byValue: Map<unknown, number>[];
  private readonly byDate: Map<number, number>[];
  private byShared: Float64Array[] = [];
  private sharedPlain = new Int32Array(0);
  private readonly lastDate: Float64Array;
  private readonly byNearDate: Map<number, number>[];
  private dateBase = NaN;
  private readonly lastDateOut: Float64Array;
  private shared: SharedTexts | null = null;
  /** `mapBatch`'s columns while a batch is read. */
  private scratch: Float64Array[] = [];

  /**
   * `table`: the file's table, where the records are made on this thread; by
   * default the worker's own, without code units (its texts go to the page
   * as strings, which renumbers them into the file's table).
   */
  constructor(private readonly p: LacSheetPlan, private readonly table: TextTable = new TextTable({ codes: false })) {
    this.fields = lacPlanFields(p);
    this.fieldAt = new Map(this.fields.map((f, k) => [f, k]));
    this.columns = p.plan.map((c) => c.index);
    this.slotOf = p.plan.map((c) => this.fieldAt.get(c.field)!);
    this.simple = !p.plan.some((c) => c.shared);
    this.numeric = this.fields.map((f) => f === NUMBER_FIELD);
    this.placeFields = LAC_TEXT_COLUMNS.map((f) => this.fieldAt.get(f) ?? -1);
    this.timeField = this.fieldAt.get('DATE_TIME') ?? -1;
    this.sent = table.count;
    this.byValue = this.columns.map(() => new Map());
    this.byDate = this.columns.map(() => new Map());
    this.lastDate = new Float64Array(this.columns.length).fill(NaN);
    this.byNearDate = this.columns.map(() => new Map());
    this.lastDateOut = new Float64Array(this.columns.length);
  }

  /** What a cell of planned column `k` (simple plans) gives its field: a text id (-1 absent) or the number (NaN absent). */
  /** `cellResult` of a date cell by its time, the date made only when the column has not had it. */
  private dateResult(k: number, ms: number): number {
    // Neighbouring records often share their second.
    if (this.lastDate[k] === ms) return this.lastDateOut[k];
    // Times near the first are looked up by a small integer, which a map finds faster than a fraction.
    if (this.dateBase !== this.dateBase) this.dateBase = ms;
    const near = ms - this.dateBase;
    const small = near === (near | 0);
    const known = small ? this.byNearDate[k].get(near) : this.byDate[k].get(ms);
    let out: number;
    if (known !== undefined) out = known;
    else {
      out = this.freshResult(k, new Date(ms));
      const memo = small ? this.byNearDate[k] : this.byDate[k];
      if (memo.size < MAX_MEMO) memo.set(small ? near : ms, out);
    }
    this.lastDate[k] = ms;
    this.lastDateOut[k] = out;
    return out;
  }

  /** `cellResult` of a number cell. */
  private numberResult(k: number, v: number): number {
    // A number is its own duration (a text cell of it is read as the number it starts with).
    if (this.numeric[this.slotOf[k]]) return Number.isFinite(v) ? v : NaN;
    return this.cellResult(k, v);
  }

  private cellResult(k: number, cell: unknown): number {
    const memo = cell instanceof Date ? this.byDate[k] : this.byValue[k];
    const key = cell instanceof Date ? cell.getTime() : cell;
    // A map takes -0 for 0, which a duration keeps apart.
    const kept = !Object.is(key, -0);
    const known = kept ? memo.get(key) : undefined;
    if (known !== undefined) return known;
    const out = this.freshResult(k, cell);
    if (kept && memo.size < MAX_MEMO) memo.set(key, out);
    return out;
  }

  /** `cellResult` worked out anew. */
  private freshResult(k: number, cell: unknown): number {
    const f = this.slotOf[k];
    let out: number;
    if (f === this.timeField) out = this.timeId(cell);
    else {
      const value = convertLacCell(cell, this.fields[f]);
      if (this.numeric[f]) out = value === undefined ? NaN : (value as number);
      else if (value === undefined) out = -1;
      else out = this.table.id(value as string);
    }
    return out;
  }

  /** The id of a time cell's stored text, or -1; read once per distinct cell. */
  private timeId(cell: unknown): number {
    if (cell instanceof Date) {
      const ms = cell.getTime();
      const known = this.timeDates.get(ms);
      if (known !== undefined) return known;
      const t = convertLacCell(cell, 'DATE_TIME') as string | undefined;
      const id = t === undefined ? -1 : this.table.id(t);
      if (this.timeDates.size < MAX_DISTINCT) this.timeDates.set(ms, id);
      return id;
    }
    const text = cellText(cell);
    const known = this.timeTexts.get(text);
    if (known !== undefined) return known;
    const t = convertLacCell(cell, 'DATE_TIME') as string | undefined;
    const id = t === undefined ? -1 : this.table.id(t);
    if (this.timeTexts.size < MAX_DISTINCT) this.timeTexts.set(text, id);
    return id;
  }

  /** The event time of a time text by its id, read once per text. */
  private instant(id: number): number {
    if (id < 0) return NaN;
    if (id >= this.instants.length) {
      let size = this.instants.length * 2;
      while (size <= id) size *= 2;
      const instants = new Float64Array(size).fill(NaN);
      instants.set(this.instants);
      const known = new Uint8Array(size);
      known.set(this.instantKnown);
      this.instants = instants;
      this.instantKnown = known;
    }
    if (!this.instantKnown[id]) {
      this.instants[id] = recordTime(this.table.texts[id]);
      this.instantKnown[id] = 1;
    }
    return this.instants[id];
  }

  private lastPair = -1;
  private lastTower = -1;

  private towerOf(l: number, ce: number): number {
    const texts = this.table.texts;
    if (l < 0 || ce < 0 || texts[l] === '' || texts[ce] === '') return -1;
    const pair = l * 67_108_864 + ce;
    // Neighbouring records often name the very same cell.
    if (pair === this.lastPair) return this.lastTower;
    let k = this.towers.get(pair);
    if (k === undefined) {
      k = this.table.id(`${texts[l]}-${texts[ce]}`);
      this.towers.set(pair, k);
    }
    this.lastPair = pair;
    this.lastTower = k;
    return k;
  }

  /**
   * The records of `rows` as columns; `positions` are the rows' places among
   * the rows from the sheet's first (0-based). Rows up to the header row and
   * rows naming neither a LAC nor a cell give no record.
   */
  map(rows: readonly SheetRow[], positions: ArrayLike<number>): LacRowChunk {
    const { headerRow, splits } = this.p;
    const n = rows.length;
    const width = this.fields.length;
    const fields = this.fields.map((_, k) => (this.numeric[k] ? new Float64Array(n) : new Int32Array(n)));
    const rowIndex = new Uint32Array(n);
    const times = new Float64Array(n);
    const tower = new Int32Array(n);
    const table = this.table;
    let count = 0;
    for (let i = 0; i < n; i++) {
      const at = positions[i];
      if (at <= headerRow) continue;
      let row = rows[i];
      for (const split of splits) row = joinSplitRow(row, split);
      if (this.simple) {
        for (let k = 0; k < this.columns.length; k++) fields[this.slotOf[k]][count] = this.cellResult(k, row[this.columns[k]]);
      } else {
        const scratch: Record<string, unknown> = {};
        fillColumns(scratch, row, this.p.plan, (cell, key) => (key === 'DATE_TIME' ? this.timeText(cell) : convertLacCell(cell, key)));
        for (let f = 0; f < width; f++) {
          const value = scratch[this.fields[f]];
          if (this.numeric[f]) (fields[f] as Float64Array)[count] = typeof value === 'number' ? value : NaN;
          else (fields[f] as Int32Array)[count] = typeof value === 'string' ? table.id(value) : -1;
        }
      }
      if (this.keep(fields, count, at, rowIndex, times, tower)) count++;
    }
    return this.chunk(count, fields, rowIndex, times, tower);
  }

  /** Whether the record just filled at `count` stands (it names a LAC or a cell); fills its row, time and tower. */
  private keep(fields: (Int32Array | Float64Array)[], count: number, at: number, rowIndex: Uint32Array, times: Float64Array, tower: Int32Array): boolean {
    const texts = this.table.texts;
    const [, lacField, cellField] = this.placeFields;
    const l = lacField < 0 ? -1 : (fields[lacField] as Int32Array)[count];
    const ce = cellField < 0 ? -1 : (fields[cellField] as Int32Array)[count];
    if (!(l >= 0 && texts[l] !== '') && !(ce >= 0 && texts[ce] !== '')) return false;
    rowIndex[count] = at + 1;
    times[count] = this.timeField < 0 ? NaN : this.instant((fields[this.timeField] as Int32Array)[count]);
    tower[count] = this.towerOf(l, ce);
    return true;
  }

  private chunk(count: number, fields: (Int32Array | Float64Array)[], rowIndex: Uint32Array, times: Float64Array, tower: Int32Array): LacRowChunk {
    const table = this.table;
    const textBase = this.sent;
    this.sent = table.count;
    const cut = <A extends Int32Array | Float64Array | Uint32Array>(a: A): A => (a.length === count ? a : (a.slice(0, count) as A));
    return {
      count, rowIndex: cut(rowIndex), fields: fields.map(cut), times: cut(times), tower: cut(tower),
      textBase, texts: table.textsSince(textBase),
    };
  }

  /** The workbook's shared texts, for `mapBatch`. */
  setShared(shared: SharedTexts): void {
    this.shared = shared;
    this.byShared = [];
  }

  /**
   * A reader's batch mapped straight from its cells, as `map` maps its rows
   * shaped within `range` (blank rows left out): for plans where each field
   * has one column and no time is split in two, else null (the rows are
   * then made and mapped). Each distinct cell is read once per column.
   */
  mapBatch(b: CellBatch, range: SheetRange): LacRowChunk | null {
    if (!this.simple || this.p.splits.length > 0) return null;
    const { rowIndex: rowsAt, rowCellStart, cellCol, cellKind, cellNumber, text, textOffsets } = b;
    const n = rowsAt.length;
    const width = range.lastCol - range.firstCol + 1;
    // The planned column of each column of the range, -1 for the others.
    const planned = new Int32Array(width).fill(-1);
    this.columns.forEach((c, k) => c < width && (planned[c] = k));
    // Rows whose cells do not come in column order are made and mapped.
    for (let i = 0; i < n; i++) {
      for (let c = rowCellStart[i] + 1; c < rowCellStart[i + 1]; c++) if (cellCol[c] <= cellCol[c - 1]) return null;
    }
    const shared = this.shared;
    const sharedCount = shared ? shared.offsets.length - 1 : 0;
    const plain = this.slotOf.map((f) => !this.numeric[f] && f !== this.timeField);
    if (this.byShared.length === 0) {
      this.byShared = this.columns.map((_, k) => new Float64Array(plain[k] ? 0 : sharedCount).fill(UNKNOWN));
      this.sharedPlain = new Int32Array(sharedCount).fill(UNKNOWN);
    }
    // Every field as numbers while the batch is read (one kind of array there, kept from batch to
    // batch), copied out after at the records' count, text ids as integers.
    if (this.scratch.length === 0 || this.scratch[0].length < n) this.scratch = this.fields.map(() => new Float64Array(Math.max(n, 4096)));
    const fields = this.scratch;
    const slotOf = this.slotOf;
    const rowIndex = new Uint32Array(n);
    const times = new Float64Array(n);
    const tower = new Int32Array(n);
    const blank = this.columns.map((_, k) => this.cellResult(k, ''));
    const headerRow = this.p.headerRow;
    let count = 0;
    for (let i = 0; i < n; i++) {
      const at = rowsAt[i];
      if (at <= headerRow) continue;
      for (let k = 0; k < slotOf.length; k++) fields[slotOf[k]][count] = blank[k];
      for (let c = rowCellStart[i]; c < rowCellStart[i + 1]; c++) {
        const col = cellCol[c] - range.firstCol;
        if (col < 0 || col >= width) continue;
        const k = planned[col];
        if (k < 0) continue;
        const kind = cellKind[c];
        const v = cellNumber[c];
        let out: number;
        switch (kind) {
          case CellKind.SharedText: {
            if (v >= sharedCount) {
              out = blank[k];
            } else if (plain[k]) {
              // A plain text field keeps the text as written, trimmed: one reading serves every such column.
              out = this.sharedPlain[v];
              if (out === UNKNOWN) out = this.sharedPlain[v] = this.freshResult(k, shared!.text.slice(shared!.offsets[v], shared!.offsets[v + 1]));
            } else {
              const memo = this.byShared[k];
              out = memo[v];
              if (out === UNKNOWN) out = memo[v] = this.freshResult(k, shared!.text.slice(shared!.offsets[v], shared!.offsets[v + 1]));
            }
            break;
          }
          case CellKind.Number: out = this.numberResult(k, v); break;
          case CellKind.Date: out = this.dateResult(k, v); break;
          case CellKind.Bool: out = this.cellResult(k, v !== 0); break;
          case CellKind.NumberText: out = this.cellResult(k, parseFloat(text.slice(textOffsets[v], textOffsets[v + 1]))); break;
          case CellKind.Text:
          case CellKind.Error: out = this.cellResult(k, text.slice(textOffsets[v], textOffsets[v + 1])); break;
          default: out = blank[k]; break;
        }
        fields[slotOf[k]][count] = out;
      }
      if (this.keep(fields, count, at, rowIndex, times, tower)) count++;
    }
    const kept = fields.map((c, f) => {
      if (this.numeric[f]) return c.slice(0, count);
      const ids = new Int32Array(count);
      ids.set(c.subarray(0, count));
      return ids;
    });
    return this.chunk(count, kept, rowIndex, times, tower);
  }

  private timeText(cell: unknown): string | undefined {
    const id = this.timeId(cell);
    return id < 0 ? undefined : this.table.texts[id];
  }
}

/**
 * Makes a file's records from its chunks of columns: the chunks are kept as
 * they come (in the file's table, which the chunks of another thread's
 * table are renumbered into) and joined into the file's columns once every
 * row is taken. A file whose ids are its own (`identity`) keeps its records
 * as those columns, each record made when a view reads it; the provisional
 * records of a caller that names them later are made whole.
 */
export class LacRecordMaker {
  readonly table: TextTable;
  /** The chunks taken so far, their columns let go once the file's are made. */
  private kept: LacRowChunk[] = [];
  /** Per chunk kept, its records' id bytes (with `identity`), made as the chunk comes. */
  private keptIds: Uint8Array[] = [];
  private count = 0;
  private made: { columns: LacFileColumns; records: LacRecord[] } | null = null;
  /** Ids of the other table's texts in this one, for chunks made elsewhere. */
  private foreign = new Int32Array(1024);
  private foreignCount = 0;
  private readonly numeric: boolean[];
  private readonly placeFields: number[];

  /**
   * `identity` names each record: by default "<file name>-<row>" with the
   * file's name as its source (the panel gives both anew); a caller that knows
   * the file's id gives it here, and each record gets a random UUID of its own.
   */
  constructor(
    readonly fields: readonly string[],
    private readonly fileName: string,
    private readonly identity?: LacRecordIdentity,
    table?: TextTable,
  ) {
    this.table = table ?? new TextTable();
    this.numeric = fields.map((f) => f === NUMBER_FIELD);
    this.placeFields = LAC_TEXT_COLUMNS.map((f) => fields.indexOf(f));
  }

  /**
   * Renumbers a chunk made on another thread (whose texts from `textBase`
   * came with it) into this file's table, in place; false (nothing changed)
   * for a chunk that does not follow the last one taken.
   */
  adopt(chunk: LacRowChunk): boolean {
    // The texts come once each, in order: a chunk whose texts do not follow the last cannot be read.
    if (chunk.textBase !== this.foreignCount) return false;
    const end = chunk.textBase + chunk.texts.length;
    if (end > this.foreign.length) {
      let size = this.foreign.length * 2;
      while (size < end) size *= 2;
      const grown = new Int32Array(size);
      grown.set(this.foreign.subarray(0, this.foreignCount));
      this.foreign = grown;
    }
    for (let k = 0; k < chunk.texts.length; k++) this.foreign[chunk.textBase + k] = this.table.id(chunk.texts[k]);
    this.foreignCount = end;
    const map = this.foreign;
    const renumber = (ids: Int32Array) => {
      for (let i = 0; i < ids.length; i++) if (ids[i] >= 0) ids[i] = map[ids[i]];
    };
    chunk.fields.forEach((c, f) => !this.numeric[f] && renumber(c as Int32Array));
    renumber(chunk.tower);
    return true;
  }

  /** Takes the rows of a chunk (in this file's table). */
  add(chunk: LacRowChunk): void {
    if (this.made) throw new Error('The file\'s columns are made: no more rows can be taken.');
    if (chunk.count === 0) return;
    // Its texts are in the table now: the chunk keeps only its columns.
    this.kept.push({ ...chunk, texts: [] });
    if (this.identity) this.keptIds.push(recordIdBytes(chunk.count, this.identity.fillRandom));
    this.count += chunk.count;
  }

  private join(): { columns: LacFileColumns; records: LacRecord[] } {
    if (this.made) return this.made;
    const n = this.count;
    // Column by column, each chunk's part let go once copied: the file is never held twice over.
    type Part = Int32Array | Float64Array | Uint32Array | Uint8Array;
    const join = <A extends Part>(out: A, parts: (Part | null)[]): A => {
      let at = 0;
      for (let k = 0; k < parts.length; k++) {
        out.set(parts[k]!, at);
        at += parts[k]!.length;
        parts[k] = null;
      }
      return out;
    };
    // The chunks' columns, each taken out of its chunk (the chunks keep nothing of it).
    const kept = this.kept as unknown as Record<string, Part | null>[];
    const fieldsOf = this.kept.map((c) => c.fields as (Part | null)[]);
    this.kept = [];
    const take = (key: string) => kept.map((c) => {
      const part = c[key];
      c[key] = null;
      return part;
    });
    const values = this.fields.map((_, f) => {
      const parts = fieldsOf.map((c) => {
        const part = c[f];
        c[f] = null;
        return part;
      });
      return join(this.numeric[f] ? new Float64Array(n) : new Int32Array(n), parts);
    });
    const rowIndex = join(new Uint32Array(n), take('rowIndex'));
    const times = join(new Float64Array(n), take('times'));
    const tower = join(new Int32Array(n), take('tower'));
    const idBytes = this.identity ? join(new Uint8Array(n * 16), this.keptIds) : null;
    this.keptIds = [];
    const place = this.placeFields.map((f) => (f < 0 ? new Int32Array(n).fill(-1) : (values[f] as Int32Array)));
    const [msisdn, lac, cell, other, imei] = place;
    const columns: LacFileColumns = { count: n, times, MSISDN: msisdn, LAC: lac, CELL_ID: cell, OTHER_PARTY_NUMBER: other, IMEI: imei, tower, table: this.table };
    const identity = this.identity;
    const rows: LacRowValues = {
      count: n, fields: this.fields, numeric: this.numeric, values, rowIndex, table: this.table, fileName: this.fileName,
      sourceFileId: identity ? identity.fileId : this.fileName,
      idBytes,
    };
    let records: LacRecord[];
    if (identity) {
      records = rowRecords<LacRecord>(rows);
    } else {
      records = new Array<LacRecord>(n);
      for (let i = 0; i < n; i++) records[i] = rowRecord<LacRecord>(rows, i);
    }
    this.made = { columns, records };
    return this.made;
  }

  /** The file's records, once every row is taken. */
  records(): LacRecord[] {
    return this.join().records;
  }

  /** The file's columns: the chunks' columns one after another, made once when every row is taken. */
  columns(): LacFileColumns {
    return this.join().columns;
  }
}
