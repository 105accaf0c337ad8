// LAC/cell dumps of any operator spelling into LacRecords. Blank rows are
// read and fall out because they name neither a LAC nor a cell.
import type { LacRecord } from './lacRecord';
import { keepLacTimes, placeLacRecordsAhead } from './lacFilter';
import { keepLacFileColumns, LAC_TEXT_COLUMNS, LacColumnBuilder } from './lacColumns';
import { recordTime } from './lacTime';
import { processArrayInChunks } from '../records/batching';
import { readSheetRowsKeepingBlanks, type SheetRow } from '../records/readSpreadsheet';
import {
  type ParseResult, cellText, chooseHeaderRow, fillColumns, isBlankOrNa, planColumns, readLeadingNumber, readTimeText,
} from '../records/sheetHeaders';
import { describedResolver } from '../records/sourceDescription';
import { LAC_DESCRIPTION, type LacField } from './lacDescription';
import {
  fieldColumnGroups, findSplitDateTime, joinSplitDateTime, joinSplitRow, type SampleWatch, type SplitDateTime,
} from '../records/splitDateTime';
import type { ColumnPlan } from '../records/headerMapping';
import type { SheetBatchStream } from '../records/largeFileReader';
import { importSheetStream, type SheetReading, type SheetStreamResult } from '../records/streamedSheet';
import { messageTurn } from '../base/slicedWork';
import { withLaterSheets } from '../records/laterSheets';
import { isReservedKey } from '../records/headerMapping';

export type { LacField } from './lacDescription';

const lacResolver = describedResolver(LAC_DESCRIPTION);

/** The LAC field of a header, or null. */
export function resolveLacHeader(header: unknown): LacField | null {
  return lacResolver.match(header)?.field ?? null;
}

export const LAC_CHUNK_SIZE = 10_000;

// Keys the record sets itself (tower enrichment): a column of that title is kept beside them.
const ENRICHED_KEYS = new Set(['latitude', 'longitude', 'derivedLocationSource']);

/** The key a column the LAC fields do not know is kept under: its own title, unless the record uses that key itself. */
export function lacColumnKey(header: string): string {
  return isReservedKey(header) || ENRICHED_KEYS.has(header) ? `${header}_column` : header;
}

function convertLacCell(cell: unknown, key: string): unknown {
  const text = cellText(cell);
  // Only a text of three characters can be "n/a": no lower-cased copy of every cell.
  if (text === '' || (text.length === 3 && isBlankOrNa(text))) return undefined;
  if (key === 'CALL_DURATION') return readLeadingNumber(typeof cell === 'number' ? cell : text);
  if (key === 'DATE_TIME') return readTimeText(text);
  return text;
}

/** The sheet-wide decisions of one LAC import, taken on the rows from the sheet's first (blank rows kept). */
export interface LacSheetPlan {
  /** Position of the header row among the rows. */
  headerRow: number;
  headers: string[];
  plan: ColumnPlan<string>[];
  /** Day and time-of-day columns read as one time, joined in every data row (in this order). */
  splits: SplitDateTime[];
}

/** Rows whose place fields decide a plan: the header search, the file-kind check and the split sample read at most so many. */
export const LAC_DECISION_ROWS = 256;

/**
 * The plan of a sheet from its rows (all of them, or its opening). `watch`
 * is set open when more rows could change a decision (a sample the rows did
 * not fill).
 */
export function planLacSheet(rows: readonly SheetRow[], watch?: SampleWatch): LacSheetPlan {
  const headerRow = chooseHeaderRow(rows, { isKey: (t) => resolveLacHeader(t) !== null });
  const headers = rows[headerRow].map((c, j) => cellText(c) || `COL_${j}`);
  // A column the LAC fields do not know is kept under its own title, as the grid shows it.
  const plan = planColumns(
    headers.map((h) => {
      const m = lacResolver.match(h);
      return m ? { key: m.field as string, fuzzy: !m.exact } : { key: lacColumnKey(h), fuzzy: false };
    }),
  );
  const splits: SplitDateTime[] = [];
  let joined = rows as SheetRow[];
  for (const group of fieldColumnGroups(plan, ['DATE_TIME'])) {
    const split = findSplitDateTime(headers, joined, headerRow + 1, group, watch);
    if (!split) continue;
    splits.push(split);
    joined = joinSplitDateTime(joined, headerRow + 1, split);
  }
  return { headerRow, headers, plan, splits };
}

/**
 * The records of a LAC sheet's rows under one plan, made as the rows come,
 * with the file's columns beside them (`LacColumnBuilder`: the event times
 * and the ids of the text fields the analyses read). Texts are kept once per
 * distinct value (a dump repeats its cells, numbers and times on many rows),
 * and a time cell is read once per distinct value.
 */
export class LacRowMapper {
  readonly records: LacRecord[] = [];
  private readonly columnsMade = new LacColumnBuilder();
  private readonly instants = new Map<string, number>();
  private readonly texts = new Map<string, string>();
  private readonly times = new Map<string, string>();
  private readonly dateTimes = new Map<number, string>();
  private readonly fields: string[];
  private readonly columns: number[];
  /** Per planned column, the position of its field among the column texts, or -1. */
  private readonly slots: number[];
  private readonly ids = new Int32Array(LAC_TEXT_COLUMNS.length);
  private readonly simple: boolean;
  /**
   * `identity` names each record: by default "<file name>-<row>" with the
   * file's name as its source (the panel gives both anew); a caller that knows
   * the file's id gives the final ones here.
   */
  constructor(
    private readonly p: LacSheetPlan,
    private readonly fileName: string,
    private readonly identity?: { fileId: string; newId: () => string },
  ) {
    this.fields = p.plan.map((c) => c.field);
    this.columns = p.plan.map((c) => c.index);
    this.slots = this.fields.map((f) => (LAC_TEXT_COLUMNS as readonly string[]).indexOf(f));
    // Where no two columns fill one field, the overwrite rules never apply.
    this.simple = !p.plan.some((c) => c.shared);
  }

  private text(value: string): string {
    const known = this.texts.get(value);
    if (known !== undefined) return known;
    this.texts.set(value, value);
    return value;
  }

  private convert = (cell: unknown, key: string): unknown => {
    if (key === 'DATE_TIME') {
      if (cell instanceof Date) {
        const ms = cell.getTime();
        let t = this.dateTimes.get(ms);
        if (t === undefined) {
          t = convertLacCell(cell, key) as string | undefined;
          if (t === undefined) return undefined;
          if (this.dateTimes.size < MAX_DISTINCT) this.dateTimes.set(ms, t);
        }
        return t;
      }
      const text = cellText(cell);
      let t = this.times.get(text);
      if (t === undefined) {
        t = convertLacCell(cell, key) as string | undefined;
        if (t === undefined) return undefined;
        if (this.times.size < MAX_DISTINCT) this.times.set(text, t);
      }
      return t;
    }
    const value = convertLacCell(cell, key);
    return typeof value === 'string' && this.texts.size < MAX_DISTINCT ? this.text(value) : value;
  };

  /** Makes the records of `rows` (position `at` is the row's place among the rows from the sheet's first). */
  map(rows: readonly SheetRow[], positions: ArrayLike<number>): void {
    const { headerRow, plan, splits } = this.p;
    const table = this.columnsMade.table;
    const ids = this.ids;
    for (let i = 0; i < rows.length; i++) {
      const at = positions[i];
      if (at <= headerRow) continue;
      let row = rows[i];
      for (const split of splits) row = joinSplitRow(row, split);
      const record: Record<string, unknown> = {};
      if (this.simple) {
        ids.fill(-1);
        for (let k = 0; k < this.fields.length; k++) {
          const slot = this.slots[k];
          if (slot >= 0) {
            // A field of the columns: its text kept once, in the file's text table.
            const value = convertLacCell(row[this.columns[k]], this.fields[k]);
            if (value === undefined) continue;
            const id = table.id(value as string);
            ids[slot] = id;
            record[this.fields[k]] = table.texts[id];
            continue;
          }
          const value = this.convert(row[this.columns[k]], this.fields[k]);
          if (value !== undefined) record[this.fields[k]] = value;
        }
      } else {
        fillColumns(record, row, plan, this.convert);
      }
      if (!record.LAC && !record.CELL_ID) continue;
      const rowIndex = at + 1;
      if (this.identity) {
        record.id = this.identity.newId();
        record.sourceFileId = this.identity.fileId;
      } else {
        record.id = `${this.fileName}-${rowIndex}`;
        record.sourceFileId = this.fileName;
      }
      record.fileName = this.fileName;
      record.rowIndex = rowIndex;
      const time = this.timeOf(record.DATE_TIME as string | undefined);
      if (this.simple) this.columnsMade.addIds(time, ids);
      else this.columnsMade.add(record as unknown as LacRecord, time);
      this.records.push(record as unknown as LacRecord);
    }
  }

  /** The event time of a stored time text (epoch ms, NaN when unreadable), read once per distinct text. */
  private timeOf(text: string | undefined): number {
    if (!text) return NaN;
    const known = this.instants.get(text);
    if (known !== undefined) return known;
    const t = recordTime(text);
    if (this.instants.size < MAX_DISTINCT) this.instants.set(text, t);
    return t;
  }

  /** The records made, their columns (and time column) kept with them for the store. */
  finish(): LacRecord[] {
    const columns = this.columnsMade.finish();
    keepLacTimes(this.records, columns.times);
    keepLacFileColumns(this.records, columns);
    return this.records;
  }
}

/** Distinct values kept per table; past it (a sheet of unique texts) values are kept as they come. */
const MAX_DISTINCT = 2_000_000;

const FALLBACK_HEADERS = ['DATE_TIME', 'MSISDN', 'LAC', 'CELL_ID'];

function noRecordKept(sample: unknown): void {
  console.warn('No LAC record kept: no row names a LAC or a cell. First row after the header:', sample);
}

/**
 * The records of a sheet's rows (from its first, blank rows kept). With
 * `fileId` the records get fresh UUIDs and it as their source; else the
 * provisional "<file name>-<row>" names the panel replaces.
 */
export async function parseLacRows(rows: readonly SheetRow[], file: { name: string }, fileId?: string): Promise<ParseResult<LacRecord>> {
  if (rows.length === 0) {
    console.warn('LAC sheet has no rows; no records.');
    return { records: [], headers: [...FALLBACK_HEADERS] };
  }
  const p = planLacSheet(rows);
  const mapper = new LacRowMapper(p, file.name, fileId ? { fileId, newId: () => crypto.randomUUID() } : undefined);
  await processArrayInChunks(
    rows.slice(p.headerRow + 1),
    (chunk, offset) => {
      const from = p.headerRow + 1 + offset;
      mapper.map(chunk, chunk.map((_, i) => from + i));
      return [];
    },
    LAC_CHUNK_SIZE,
  );
  const records = mapper.finish();
  if (records.length === 0 && rows.length > p.headerRow + 1) noRecordKept(rows[p.headerRow + 1]);
  return { records, headers: p.headers };
}

export interface LacStreamOptions {
  /** Called with the sheet's opening rows (from its first, blank rows kept) before any record is made; throws to refuse the file. */
  checkRows?: (rows: readonly SheetRow[]) => void;
  /** Every row of the first sheet read again whole (blank rows kept), for the rare sheet whose later rows undo what its first rows decided. */
  readAgain: () => Promise<SheetRow[]>;
  /** The share of the sheet read and made into records, 0 to 1, after each batch. */
  onShare?: (fraction: number) => void;
  /** The file's id: records get fresh UUIDs and it as their source, instead of the provisional names. */
  fileId?: string;
}

/**
 * Every row from the sheet's first on, blank rows kept ("" cells), as wide
 * as the rows: the non-blank rows put back at their sheet row numbers, as
 * the whole reading of the sheet gives them.
 */
function rowsFromSheetStart(rows: readonly SheetRow[], rowNumbers: readonly number[]): SheetRow[] {
  const width = rows.length > 0 ? rows[0].length : 0;
  const last = rowNumbers.length > 0 ? rowNumbers[rowNumbers.length - 1] : 0;
  const out: SheetRow[] = new Array(last);
  let k = 0;
  for (let r = 0; r < last; r++) {
    // A row written twice keeps its last form.
    while (k + 1 < rowNumbers.length && rowNumbers[k + 1] === r + 1) k++;
    if (k < rowNumbers.length && rowNumbers[k] === r + 1) out[r] = rows[k++];
    else out[r] = new Array<SheetRow[number]>(width).fill('');
  }
  return out;
}

/**
 * The LAC import of a sheet being read: the header row, the column plan and
 * a split date and time are decided on the sheet's opening, the file-kind
 * check runs on it, then each batch becomes records as it arrives and its rows
 * are let go; sheets after the first under its header row are read after it,
 * their rows numbered on from its last. A sheet whose opening cannot settle a
 * decision, whose rows come out of order, whose reading is withdrawn after
 * rows were used or whose later rows reach past the opening's columns is
 * imported whole as before; the records are always those of `parseLacRows`
 * on the whole sheet and the sheets that continue it.
 */
export async function importLacStream(
  file: Blob & { name: string },
  stream: SheetBatchStream,
  options: LacStreamOptions,
): Promise<SheetStreamResult<LacRecord>> {
  const identity = options.fileId ? { fileId: options.fileId, newId: () => crypto.randomUUID() } : undefined;
  // The opening put back at its row numbers, built once for the check and the plan of one try.
  let opening: { from: readonly SheetRow[]; rows: SheetRow[] } | null = null;
  const fromStart = (rows: readonly SheetRow[], rowNumbers: readonly number[]) => {
    if (opening?.from !== rows) opening = { from: rows, rows: rowsFromSheetStart(rows, rowNumbers) };
    return opening.rows;
  };
  const reading = (rows: readonly SheetRow[], rowNumbers: readonly number[]): SheetReading<LacRecord> => {
    if (rows.length === 0) {
      console.warn('LAC sheet has no rows; no records.');
      return { headers: [...FALLBACK_HEADERS], open: false, records: [], take() {} };
    }
    const watch: SampleWatch = { open: false };
    const p = planLacSheet(fromStart(rows, rowNumbers), watch);
    opening = null;
    const mapper = new LacRowMapper(p, file.name, identity);
    let sample: SheetRow | undefined;
    return {
      headers: p.headers,
      open: watch.open,
      records: mapper.records,
      take(taken, numbers) {
        const positions = new Uint32Array(numbers.length);
        for (let i = 0; i < numbers.length; i++) positions[i] = numbers[i] - 1;
        if (sample === undefined) sample = taken.find((_, i) => positions[i] > p.headerRow);
        mapper.map(taken, positions);
      },
      async finish() {
        const records = mapper.finish();
        if (records.length === 0 && sample !== undefined) noRecordKept(sample);
        await placeLacRecordsAhead(records, messageTurn);
      },
    };
  };
  return importSheetStream(stream, {
    file,
    decisionRows: LAC_DECISION_ROWS,
    check: (rows, rowNumbers) => options.checkRows?.(fromStart(rows, rowNumbers)),
    reading,
    laterRowsNumberedOn: true,
    atOnce: async () => {
      const first = await options.readAgain();
      options.checkRows?.(first);
      // Sheets that continue the first are read after it; their rows are numbered on from its last.
      const { rows, notes } = await withLaterSheets(file, first);
      const read = await parseLacRows(rows, file, options.fileId);
      await placeLacRecordsAhead(read.records, messageTurn);
      return { ...read, notes };
    },
    onShare: options.onShare,
  });
}

/** Reads the first sheet (blank rows kept) and parses it; rejects when the file cannot be read. */
export async function parseLACExcelFile(file: File): Promise<ParseResult<LacRecord>> {
  try {
    const rows = await readSheetRowsKeepingBlanks(file);
    return await parseLacRows(rows, file);
  } catch (err) {
    console.error('Error in parseLACExcelFile:', err);
    throw err;
  }
}
