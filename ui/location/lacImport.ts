// LAC/cell dumps of any operator spelling into LacRecords. Blank rows are
// read and fall out because they name neither a LAC nor a cell.
import type { LacRecord } from './lacRecord';
import { keepLacTimes, placeLacRecordsAhead } from './lacFilter';
import { keepLacFileColumns } from './lacColumns';
import { yieldToEventLoop } from '../records/batching';
import { readSheetRowsKeepingBlanks, type SheetRow } from '../records/readSpreadsheet';
import { type ParseResult, cellText, chooseHeaderRow, planColumns } from '../records/sheetHeaders';
import { describedResolver } from '../records/sourceDescription';
import { LAC_DESCRIPTION, type LacField } from './lacDescription';
import { fieldColumnGroups, findSplitDateTime, joinSplitDateTime, type SampleWatch, type SplitDateTime } from '../records/splitDateTime';
import type { SheetBatchStream, SheetWorker, WorkerOptions } from '../records/largeFileReader';
import { LacRecordMaker, LacRowMapper, lacPlanFields, type LacRowChunk, type LacSheetPlan } from './lacRowColumns';
import { noteLacColumnRows, type LacRecordIdentity } from './lacRows';
import { LAC_ROW_MAPPER, LAC_ROW_MAPPERS, type LacWorkerPlan } from './lacSheetMapping';
import { importSheetStream, type SheetReading, type SheetStreamResult } from '../records/streamedSheet';
import { messageTurn } from '../base/slicedWork';
import { withLaterSheets } from '../records/laterSheets';
import { isReservedKey } from '../records/headerMapping';

export type { LacField } from './lacDescription';
export type { LacSheetPlan } from './lacRowColumns';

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

const FALLBACK_HEADERS = ['DATE_TIME', 'MSISDN', 'LAC', 'CELL_ID'];

function noRecordKept(sample: unknown): void {
  console.warn('No LAC record kept: no row names a LAC or a cell. First row after the header:', sample);
}

/**
 * One file's import under one plan: rows mapped to columns here, or columns
 * mapped on the reader's worker, become the file's columns and its records.
 */
class LacFileImport {
  readonly maker: LacRecordMaker;
  private readonly mapper: LacRowMapper;

  constructor(p: LacSheetPlan, fileName: string, identity?: LacRecordIdentity) {
    this.maker = new LacRecordMaker(lacPlanFields(p), fileName, identity);
    this.mapper = new LacRowMapper(p, this.maker.table);
  }

  /** Rows read here: `positions` are their places among the rows from the sheet's first. */
  takeRows(rows: readonly SheetRow[], positions: ArrayLike<number>): void {
    this.maker.add(this.mapper.map(rows, positions));
  }

  /** Columns mapped on the worker, kept as the file's; false when they do not follow the last. */
  takeChunk(chunk: LacRowChunk): boolean {
    if (!this.maker.adopt(chunk)) return false;
    this.maker.add(chunk);
    return true;
  }

  /** The records, their columns (and time column) kept with them for the store. */
  finish(): LacRecord[] {
    const records = this.maker.records();
    const columns = this.maker.columns();
    keepLacTimes(records, columns.times);
    keepLacFileColumns(records, columns);
    noteLacColumnRows(columns, records);
    return records;
  }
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
  const reading = new LacFileImport(p, file.name, fileId ? { fileId } : undefined);
  for (let from = p.headerRow + 1; from < rows.length; from += LAC_CHUNK_SIZE) {
    if (from > p.headerRow + 1) await yieldToEventLoop();
    const to = Math.min(rows.length, from + LAC_CHUNK_SIZE);
    const positions = new Uint32Array(to - from);
    for (let i = 0; i < positions.length; i++) positions[i] = from + i;
    reading.takeRows(rows.slice(from, to), positions);
  }
  const records = reading.finish();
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
  const identity = options.fileId ? { fileId: options.fileId } : undefined;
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
    const fileImport = new LacFileImport(p, file.name, identity);
    let sample: SheetRow | undefined;
    const workerPlan: LacWorkerPlan = p;
    let records: LacRecord[] = [];
    return {
      headers: p.headers,
      open: watch.open,
      // The records are made of the columns once every row is taken.
      get records() {
        return records;
      },
      take(taken, numbers) {
        const positions = new Uint32Array(numbers.length);
        for (let i = 0; i < numbers.length; i++) positions[i] = numbers[i] - 1;
        if (sample === undefined) sample = taken.find((_, i) => positions[i] > p.headerRow);
        fileImport.takeRows(taken, positions);
      },
      workerPlan,
      takeMapped: async (body) => fileImport.takeChunk(body as LacRowChunk),
      async finish() {
        records = fileImport.finish();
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

/**
 * How the LAC panel's reader worker is started: one that knows the LAC row
 * mapper, so the rows after the opening are mapped to columns there.
 */
export function lacReaderOptions(): WorkerOptions {
  return {
    createWorker: () => new Worker(new URL('./lacSheetWorker.ts', import.meta.url), { type: 'module' }) as SheetWorker,
    mapper: LAC_ROW_MAPPER,
    // Where no worker can be started, the same reading runs on this thread.
    mappers: LAC_ROW_MAPPERS,
  };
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
