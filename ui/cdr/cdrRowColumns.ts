// A CDR sheet's rows read into columns under one plan: each field's cell
// text as an id of the mapper's table of distinct texts, with each kept
// record's time and sheet row number. The same reading runs on the page (the
// opening rows of a sheet) and on the reader's worker (every later batch,
// once the page has planned the sheet on its opening: the kind check, the
// header plan, a split day and time), where only the columns and the texts
// the page has not had yet cross to the page, moved. The page keeps the
// columns as the file's (`wholeRecord.ts`); no record is made until a view
// reads one.
import { columnsBatchMapper, type BatchMapper, type BatchMappers } from '../records/sheetWorkerBody';
import { CellKind, type CellBatch, type SharedTexts, type SheetRange } from '../records/sheetCells';
import { cellToText, type SheetRow } from '../records/readSpreadsheet';
import { joinSplitRow, type SplitDateTime } from '../records/splitDateTime';
import { recordTimeReader } from './recordColumns';
import { fillFromRow, type ColumnPlan } from '../records/headerMapping';
import { CANONICAL_CDR_FIELDS } from './cdrRecord';
import type { CdrRecord } from './cdrRecord';

const isEmptyText = (value: string): boolean => value === '';

/** The page's decisions for the worker: the field of each read column and a split record time. */
export interface CdrWorkerPlan {
  /** The fields the records get, in the order they are first set. */
  fields: string[];
  /** The column each of `fields` is read from, where no two columns fill one field. */
  columns: number[];
  /** Where two columns fill one field: the header plan, whose overwrite rules decide each field's text. */
  shared: ColumnPlan<string>[] | null;
  split: SplitDateTime | null;
}

/**
 * The id of a workbook's shared text in a chunk: its index with the top bit
 * set (the reader's own texts have ids below), read from the workbook's
 * shared texts on the page as on the worker.
 */
export const SHARED_ID = 0x8000_0000;

/** The records of one batch as columns: only rows that give a valid record are kept. */
export interface CdrRowChunk {
  /** Rows of the batch read (blank rows left out), kept or not. */
  rows: number;
  /** Records kept. */
  count: number;
  /** The sheet's 1-based row number of each kept record. */
  rowNumbers: Uint32Array;
  /** Each kept record's time (as the store reads it). */
  times: Float64Array;
  /** The text of field k of record i is the text of id `ids[i * fields + k]` (the mapper's own, or a shared text: `SHARED_ID`). */
  ids: Uint32Array;
  /** The texts first used by this batch, ids from `textBase` on: the mapper's table runs on with them. */
  texts: string[];
  textBase: number;
  /** Ids below this stand for their text in every later chunk; any other id is this chunk's alone. */
  lasting: number;
}

/** The buffers a chunk moves to the page. */
export function cdrChunkBuffers(chunk: CdrRowChunk): ArrayBuffer[] {
  return [chunk.rowNumbers.buffer as ArrayBuffer, chunk.times.buffer as ArrayBuffer, chunk.ids.buffer as ArrayBuffer];
}

/** The fields the record's validity and time are read from. */
const TIME_FIELDS = ['START_DTTIME', 'APARTY', 'BPARTY', 'USAGE_TYPE'] as const;

/** Distinct texts the worker keeps once each; past them (times, numbers of one use) a text crosses each time, as a record would hold it. */
const TEXTS_KEPT = 100_000;

/** Reads rows under a plan into chunks, keeping the file's texts once each. */
export class CdrColumnMapper {
  private readonly textIds = new Map<string, number>();
  private readonly numberIds = new Map<number, number>();
  /** The file's texts kept once each, by id; past `TEXTS_KEPT` a new text gets an id each time it comes. */
  private readonly table: string[] = [];
  private fresh: string[] = [];
  /** The id of the first of `fresh`. */
  private freshBase = 0;
  private count = 0;
  private readonly timeOf = recordTimeReader();
  // Where each time field sits among the plan's fields (-1 when absent): the record reads '' there.
  private readonly timeAt: number[];

  private shared: SharedTexts | null = null;
  private sharedCount = 0;

  constructor(private readonly plan: CdrWorkerPlan, private readonly textsKept = TEXTS_KEPT) {
    this.timeAt = TIME_FIELDS.map((f) => plan.fields.indexOf(f));
    // The blank text is always kept: blank rows are told by it.
    this.idOf('');
  }

  /** The workbook's shared texts, for `mapBatch`. */
  setShared(shared: SharedTexts): void {
    this.shared = shared;
    this.sharedCount = Math.max(0, shared.offsets.length - 1);
  }

  private numberId(value: number): number {
    // A number's text is made once per distinct number of the file.
    let id = this.numberIds.get(value);
    if (id === undefined) {
      id = this.idOf(String(value));
      if (this.lasting(id)) this.numberIds.set(value, id);
    }
    return id;
  }

  /**
   * A reader's batch read straight from its cells, as `map` reads its rows
   * shaped within `range` (blank rows left out): for plans where each field
   * has one column and no time is split in two, else null (the rows are then
   * made and read). Each distinct shared text and number is read once.
   */
  mapBatch(b: CellBatch, range: SheetRange): CdrRowChunk | null {
    const { fields, columns, split } = this.plan;
    if (this.plan.shared || split) return null;
    const { rowIndex: rowsAt, rowCellStart, cellCol, cellKind, cellNumber, text, textOffsets } = b;
    // Rows whose cells do not come in column order are made and read.
    for (let i = 0; i < rowsAt.length; i++) {
      for (let c = rowCellStart[i] + 1; c < rowCellStart[i + 1]; c++) if (cellCol[c] <= cellCol[c - 1]) return null;
    }
    const width = fields.length;
    const span = range.lastCol - range.firstCol + 1;
    // The field of each column of the range, -1 for the others.
    const fieldAt = new Int32Array(span).fill(-1);
    columns.forEach((c, k) => c >= 0 && c < span && (fieldAt[c] = k));
    const shared = this.shared;
    const { sharedCount } = this;
    const blankId = this.idOf('');
    const n = rowsAt.length;
    const ids = new Uint32Array(n * width);
    const numbers = new Uint32Array(n);
    const times = new Float64Array(n);
    const rowIds = new Uint32Array(width);
    const [atTime, atA, atB, atUsage] = this.timeAt;
    const probe = { START_DTTIME: '', APARTY: '', BPARTY: '', USAGE_TYPE: '' };
    let count = 0;
    let rows = 0;
    // Neighbouring rows mostly repeat a field's number (codes, LACs) and its probe text (the parties, the usage):
    // each is looked up when it changes.
    const lastNumber = new Float64Array(width).fill(NaN);
    const lastNumberId = new Uint32Array(width);
    const probeIds = new Float64Array(4).fill(-1);
    const probeTexts = ['', '', '', ''];
    const probeText = (slot: number, at: number): string => {
      if (at < 0) return '';
      const id = rowIds[at];
      if (probeIds[slot] !== id) {
        probeIds[slot] = id;
        probeTexts[slot] = this.textAt(id);
      }
      return probeTexts[slot];
    };
    for (let i = 0; i < n; i++) {
      rowIds.fill(blankId);
      let blank = true;
      for (let c = rowCellStart[i]; c < rowCellStart[i + 1]; c++) {
        const kind = cellKind[c];
        const v = cellNumber[c];
        const col = cellCol[c] - range.firstCol;
        const k = col < 0 || col >= span ? -1 : fieldAt[col];
        if (k < 0) {
          // A cell no field reads tells only whether the row is blank.
          if (blank) {
            if (kind === CellKind.SharedText) blank = v >= sharedCount || shared!.offsets[v + 1] === shared!.offsets[v];
            else if (kind === CellKind.Text || kind === CellKind.Error) blank = textOffsets[v + 1] === textOffsets[v];
            else blank = kind === CellKind.Blank;
          }
          continue;
        }
        let id: number;
        switch (kind) {
          case CellKind.Number:
            if (v === lastNumber[k]) id = lastNumberId[k];
            else {
              id = this.numberId(v);
              lastNumber[k] = v;
              lastNumberId[k] = id;
            }
            blank = false;
            break;
          case CellKind.NumberText: id = this.numberId(parseFloat(text.slice(textOffsets[v], textOffsets[v + 1]))); blank = false; break;
          case CellKind.Bool: id = this.idOf(cellToText(v !== 0)); blank = false; break;
          case CellKind.Date: id = this.idOf(cellToText(new Date(v))); blank = false; break;
          case CellKind.SharedText:
            // A shared text crosses as its index: the page holds the workbook's shared texts too.
            if (v >= sharedCount || shared!.offsets[v + 1] === shared!.offsets[v]) id = blankId;
            else {
              id = SHARED_ID | v;
              blank = false;
            }
            break;
          case CellKind.Text:
          case CellKind.Error:
            id = this.idOf(text.slice(textOffsets[v], textOffsets[v + 1]));
            if (id !== blankId) blank = false;
            break;
          default: id = blankId; break;
        }
        rowIds[k] = id;
      }
      if (blank) continue;
      rows++;
      probe.START_DTTIME = probeText(0, atTime);
      probe.APARTY = probeText(1, atA);
      probe.BPARTY = probeText(2, atB);
      probe.USAGE_TYPE = probeText(3, atUsage);
      const t = this.timeOf(probe as unknown as CdrRecord);
      if (Number.isNaN(t)) continue;
      ids.set(rowIds, count * width);
      numbers[count] = rowsAt[i] + 1;
      times[count] = t;
      count++;
    }
    return { rows, count, rowNumbers: numbers.slice(0, count), times: times.slice(0, count), ids: ids.slice(0, count * width), ...this.takeFresh() };
  }

  private idOf(text: string): number {
    let id = this.textIds.get(text);
    if (id === undefined) {
      id = this.count++;
      this.fresh.push(text);
      if (this.table.length === id && id < this.textsKept) {
        this.table.push(text);
        this.textIds.set(text, id);
      }
    }
    return id;
  }

  private textAt(id: number): string {
    if (id >= SHARED_ID) {
      const { text, offsets } = this.shared!;
      const v = id - SHARED_ID;
      return text.slice(offsets[v], offsets[v + 1]);
    }
    return id < this.table.length ? this.table[id] : this.fresh[id - this.freshBase];
  }

  /** The texts not yet sent, for the chunk being made; the next chunk's start after them. */
  private takeFresh(): { texts: string[]; textBase: number; lasting: number } {
    const out = { texts: this.fresh, textBase: this.freshBase, lasting: this.table.length };
    this.fresh = [];
    this.freshBase = this.count;
    return out;
  }

  /** Whether an id stands for its text in every later batch (so it may be remembered for a shared text or a number). */
  private lasting(id: number): boolean {
    return id < this.table.length;
  }

  /** The chunk of the next rows of the sheet (blank rows left out), each with its 1-based row number. */
  map(rows: readonly SheetRow[], rowNumbers: readonly number[]): CdrRowChunk {
    const { fields, columns, split } = this.plan;
    const { numberIds } = this;
    const width = fields.length;
    const ids = new Uint32Array(rows.length * width);
    const numbers = new Uint32Array(rows.length);
    const times = new Float64Array(rows.length);
    const rowIds = new Uint32Array(width);
    const [atTime, atA, atB, atUsage] = this.timeAt;
    const probe = { START_DTTIME: '', APARTY: '', BPARTY: '', USAGE_TYPE: '' };
    let count = 0;
    const shared = this.plan.shared;
    for (let i = 0; i < rows.length; i++) {
      const row = split ? joinSplitRow(rows[i], split) : rows[i];
      if (shared) {
        // As the record starts: every canonical field blank, then the columns by the overwrite rules.
        const record: Record<string, string> = {};
        for (const f of CANONICAL_CDR_FIELDS) record[f] = '';
        fillFromRow(record, row, shared, cellToText, isEmptyText);
        for (let k = 0; k < width; k++) rowIds[k] = this.idOf(record[fields[k]]);
      } else for (let k = 0; k < width; k++) {
        const value = row[columns[k]];
        if (typeof value === 'number') {
          // A number's text is made once per distinct number of the file.
          let id = numberIds.get(value);
          if (id === undefined) {
            id = this.idOf(String(value));
            if (this.lasting(id)) numberIds.set(value, id);
          }
          rowIds[k] = id;
        } else rowIds[k] = this.idOf(cellToText(value));
      }
      probe.START_DTTIME = atTime < 0 ? '' : this.textAt(rowIds[atTime]);
      probe.APARTY = atA < 0 ? '' : this.textAt(rowIds[atA]);
      probe.BPARTY = atB < 0 ? '' : this.textAt(rowIds[atB]);
      probe.USAGE_TYPE = atUsage < 0 ? '' : this.textAt(rowIds[atUsage]);
      const t = this.timeOf(probe as unknown as CdrRecord);
      if (Number.isNaN(t)) continue;
      ids.set(rowIds, count * width);
      numbers[count] = rowNumbers[i];
      times[count] = t;
      count++;
    }
    return {
      rows: rows.length,
      count,
      rowNumbers: numbers.slice(0, count),
      times: times.slice(0, count),
      ids: ids.slice(0, count * width),
      ...this.takeFresh(),
    };
  }
}

/** The name the CDR row mapper is known by on the worker. */
export const CDR_ROW_MAPPER = 'cdr';

/** Maps batches under the page's plan, as the page would take their rows shaped within `columns`. */
function cdrBatchMapper(plan: unknown, columns: SheetRange): BatchMapper {
  const mapper = new CdrColumnMapper(plan as CdrWorkerPlan);
  return columnsBatchMapper(mapper, columns, (rows, rowNumbers) => mapper.map(rows, rowNumbers), cdrChunkBuffers);
}

/** The row mappers the CDR panel's reader worker knows. */
export const CDR_ROW_MAPPERS: BatchMappers = { [CDR_ROW_MAPPER]: cdrBatchMapper };
