// Turns the first sheet of an operator CDR workbook (any header spelling,
// with or without a header row) into canonical CDR records.
import { CANONICAL_CDR_FIELDS, type CdrRecord } from './cdrRecord';
import { processArrayInChunks, yieldToEventLoop } from '../records/batching';
import { GrowingRecordColumns, keepRecordColumns, recordColumnSteps, recordTimeReader, type RecordColumns } from './recordColumns';
import { looksLikeDataCell, matchCdrHeader, resolveCdrHeader } from './cdrHeaders';
import { hasCdrLayoutShape } from './cdrShape';
import { mostRowsHave, nonBlankRows } from '../records/rowShapes';
import { findHeaderRow } from '../records/sheetHeaders';
import { fillFromRow, isReservedKey, planColumns, type ColumnPlan, type HeaderMatch } from '../records/headerMapping';
import { fieldColumnGroups, findSplitDateTime, joinSplitDateTime, joinSplitRow, type SampleWatch, type SplitDateTime } from '../records/splitDateTime';
import { cellToText, sheetRowNumber, type ParsedSheet, type SheetRow } from '../records/readSpreadsheet';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { SheetAssembler, type SharedTexts, type SheetRange } from '../records/sheetCells';
import type { SheetBatchStream, SheetWorker, WorkerOptions } from '../records/largeFileReader';
import { followSheet, sameColumns } from '../records/streamedSheet';
import { messageTurn } from '../base/slicedWork';
import { ChunkTexts, WholeRowsBuilder } from './wholeRecord';
import { CDR_ROW_MAPPER, CDR_ROW_MAPPERS, CdrColumnMapper, type CdrRowChunk, type CdrWorkerPlan } from './cdrRowColumns';

export const CDR_CHUNK_SIZE = 10_000;

export type CdrImportProgress = (message: string, done: number, total: number) => void;

type Layout = 'header' | 'headerless' | 'unknown';

// Each column lands on its canonical field, on the field its header names,
// or on its own header text; a header that is a record identity key (set
// after the columns) or reaches into Object.prototype gets " (column)".
function columnPlan(names: readonly string[]): ColumnPlan<string>[] {
  return planColumns(
    names.map((name, j): HeaderMatch<string> => {
      if (j < CANONICAL_CDR_FIELDS.length && name === CANONICAL_CDR_FIELDS[j]) return { field: name, exact: true };
      const match = matchCdrHeader(name);
      if (match) return { field: match.field, exact: match.exact };
      return { field: isReservedKey(name) ? `${name} (column)` : name, exact: true };
    }),
  );
}

const isEmptyText = (value: string): boolean => value === '';

// A literal, so every record starts with the same shape (fast property access on large sheets).
function newRecord(): CdrRecord {
  return {
    START_DTTIME: '', PROVIDER_NAME: '', APARTY: '', BPARTY: '', CALL_DURATION: '', USAGE_TYPE: '', NETWORK_TYPE: '',
    MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: '', IMEI: '', IMSI: '', ADDRESS: '',
  } as CdrRecord;
}

const CANONICAL_FIELD_SET: ReadonlySet<string> = new Set(CANONICAL_CDR_FIELDS);

/** Most texts a file's number cells keep once each (durations, codes, LACs and cells repeat). */
const NUMBER_TEXTS_KEPT = 100_000;

/**
 * A cell's text as `cellToText` gives it, a number's text made once per
 * distinct number of the file, so the records share it.
 */
function sharedNumberTexts(): (value: unknown) => string {
  const texts = new Map<number, string>();
  return (value) => {
    if (typeof value !== 'number') return cellToText(value);
    let text = texts.get(value);
    if (text === undefined) {
      text = String(value);
      if (texts.size < NUMBER_TEXTS_KEPT) texts.set(value, text);
    }
    return text;
  };
}

function stampIdentity(record: CdrRecord, fileId: string, fileName: string, rowIndex: number): CdrRecord {
  // Set after the columns so no column can replace them.
  record.id = crypto.randomUUID();
  record.sourceFileId = fileId;
  record.fileName = fileName;
  record.rowIndex = rowIndex;
  return record;
}

function buildRecord(
  row: SheetRow,
  plan: readonly ColumnPlan<string>[],
  fileId: string,
  fileName: string,
  rowIndex: number,
): CdrRecord {
  const record = newRecord() as unknown as Record<string, string>;
  fillFromRow(record, row, plan, cellToText, isEmptyText);
  return stampIdentity(record as unknown as CdrRecord, fileId, fileName, rowIndex);
}

function buildPositionalRecord(row: SheetRow, width: number, fileId: string, fileName: string, rowIndex: number): CdrRecord {
  const record = newRecord();
  for (let k = 0; k < width; k++) record[CANONICAL_CDR_FIELDS[k]] = cellToText(row[k]);
  return stampIdentity(record, fileId, fileName, rowIndex);
}

/** Header texts the reader would give for a row ("COL_<index>" for empty cells). */
function headerTexts(row: SheetRow): string[] {
  return row.map((cell, j) => {
    const text = cellToText(cell).trim();
    return text === '' ? `COL_${j}` : text;
  });
}

interface SheetStart {
  headers: string[];
  firstRow: SheetRow | null;
  records: SheetRow[];
  /** The position of `firstRow` in `fullSheet` (rows above it are a title or banner, not records). */
  firstIndex: number;
}

/**
 * The sheet's header texts and its first row. When the used range begins with
 * a blank row the reader's headers are all placeholders and its first real
 * row sits only in `fullSheet[0]`; take that row so it is neither lost nor
 * mistaken for a title row. When the first row is neither a header nor a
 * record (a title above the header), the header row is looked for below it.
 */
function sheetStart(sheet: ParsedSheet): SheetStart {
  const firstRow = sheet.fullSheet[0] ?? null;
  if (!firstRow) return { headers: sheet.headers, firstRow: null, records: sheet.records, firstIndex: 0 };
  const fromRow = headerTexts(firstRow);
  const placeholdersOnly = sheet.headers.length > 0 && sheet.headers.every((h, j) => h === `COL_${j}`);
  const rangeBeganBlank = placeholdersOnly && fromRow.some((h, j) => h !== sheet.headers[j]);
  const headers = rangeBeganBlank ? fromRow : sheet.headers;
  if (decideLayout(headers.map((h) => String(h ?? '').trim()), headers.length) === 'unknown') {
    const at = findHeaderRow(sheet.fullSheet, (row) => decideLayout(headerTexts(row as SheetRow), row.length) === 'header');
    if (at > 0) {
      const header = sheet.fullSheet[at];
      return { headers: headerTexts(header), firstRow: header, records: sheet.fullSheet.slice(at + 1), firstIndex: at };
    }
  }
  return { headers, firstRow, records: sheet.records, firstIndex: 0 };
}

/** The records that pass `isValidCDRRecord`, with their times (`validRecordTime`, by `timeOf`) added to `times` (each time read once). */
function validOnly(records: CdrRecord[], times: number[], timeOf: (r: CdrRecord) => number): CdrRecord[] {
  const out: CdrRecord[] = [];
  for (const r of records) {
    const t = timeOf(r);
    if (Number.isNaN(t)) continue;
    out.push(r);
    times.push(t);
  }
  return out;
}

function decideLayout(titles: readonly string[], n: number): Layout {
  if (titles.filter((t) => resolveCdrHeader(t) !== null).length >= 2) return 'header';
  const dataLike = titles.filter((t) => looksLikeDataCell(t)).length;
  if (titles.length > 0 && dataLike >= Math.min(5, Math.ceil(n * 0.6))) return 'headerless';
  return 'unknown';
}

export interface CdrImportInput {
  name: string;
}

/** The sheet-wide decisions of one CDR import, taken on the sheet's rows (all of them, or enough of the first). */
interface CdrSheetPlan {
  layout: Layout;
  /** The column names (the file's headers). */
  names: string[];
  /** The sheet's headers, for a file without column names. */
  headers: string[];
  plan: ColumnPlan<string>[];
  /** The data rows, split times joined, from `fullSheet[rowsStart]` on (only those the plan was made on). */
  rows: SheetRow[];
  rowsStart: number;
  /** The day and time columns of a split record time, joined in every data row. */
  split: SplitDateTime | null;
  /** Whether the rows sit where the operator layout puts a CDR's cells (read by position only then). */
  fits: boolean;
  /** The rows read again in canonical order when no row gives a valid record: the data rows themselves, or the raw rows from `fullSheet[againStart]` on. */
  againIsRows: boolean;
  againStart: number;
  againRows: () => SheetRow[];
  /** Columns read in canonical order on that second reading. */
  width: number;
  /** Whether more rows of the same sheet could change a decision (a sample the rows did not fill). */
  open: boolean;
}

function planCdrSheet(sheet: ParsedSheet): CdrSheetPlan {
  const { headers: H, firstRow, records: R, firstIndex } = sheetStart(sheet);
  const canonicalCount = CANONICAL_CDR_FIELDS.length;
  const n = Math.max(H.length, R.length > 0 ? R[0].length : 0);
  const titles = H.map((h) => String(h ?? '').trim());
  const layout = decideLayout(titles, n);

  let names: string[];
  let rows: SheetRow[];
  if (layout === 'headerless') {
    // A headerless sheet is in the canonical order. Its last columns may hold
    // no value at all (an operator's empty ADDRESS), and the reader reads a
    // sheet only as wide as its values: they are still the canonical columns.
    names = [...CANONICAL_CDR_FIELDS];
    rows = firstRow ? [firstRow, ...R] : [...R];
  } else if (layout === 'unknown' && n === canonicalCount && R.length > 0 && R[0].length === canonicalCount) {
    // Fourteen titles of which fewer than two are known: the operator's own
    // names for the canonical columns, in canonical order. Known titles in
    // another order are read by name below.
    names = [...CANONICAL_CDR_FIELDS];
    rows = R;
  } else {
    names = H.length < n ? [...H, ...new Array<string>(n - H.length).fill('')] : [...H];
    rows = R;
  }
  if (names.length === 0 && rows.length > 0) {
    names = CANONICAL_CDR_FIELDS.slice(0, n === 0 ? canonicalCount : Math.min(n, canonicalCount));
  }

  // rowIndex is the sheet's own row number, blank rows counted: investigators quote it.
  const rowsStart = layout === 'headerless' ? firstIndex : firstIndex + 1;
  const plan = columnPlan(names);
  // A day column beside a time-of-day column: the record's time is the two together.
  const watch: SampleWatch = { open: false };
  let split: SplitDateTime | null = null;
  if (layout !== 'headerless') {
    const [group] = fieldColumnGroups(plan, ['START_DTTIME']);
    split = findSplitDateTime(names, rows, 0, group, watch);
    rows = joinSplitDateTime(rows, 0, split);
  }
  // Columns are read by position only when the cells sit where the operator
  // layout puts a CDR's time, parties and usage type.
  const fits = mostRowsHave(rows, hasCdrLayoutShape);
  const againIsRows = H.length === 0 || !firstRow;
  return {
    layout,
    names,
    headers: H,
    plan,
    rows,
    rowsStart,
    split,
    fits,
    againIsRows,
    againStart: againIsRows ? rowsStart : firstIndex,
    againRows: () => (againIsRows ? rows : firstRow ? [firstRow, ...R] : [...R]),
    width: Math.min(n, canonicalCount),
    open: watch.open || nonBlankRows(sheet.fullSheet, DECISION_ROWS).length < DECISION_ROWS,
  };
}

/**
 * Non-blank rows the sheet-wide decisions need at most: the header row is
 * looked for among the first ten, the layout's shape samples sixty below it
 * (the panel's check of the sheet's kind reads as many).
 */
const DECISION_ROWS = 100;

/**
 * Reads the columns the store's filters test in steps that let the window
 * paint, so adding the file to the store does not read a million rows at once.
 */
async function keepColumnsInSteps(records: CdrRecord[], times: ArrayLike<number>): Promise<void> {
  const steps = recordColumnSteps(records, times);
  for (let step = steps.next(); ; step = steps.next()) {
    if (step.done) {
      keepRecordColumns(records, step.value);
      return;
    }
    await yieldToEventLoop();
  }
}

export async function importCdrFile(
  file: CdrImportInput,
  sheet: ParsedSheet,
  defaultSourceName: string,
  onProgress?: CdrImportProgress,
): Promise<UploadedDataFile<CdrRecord>> {
  const { layout, names, headers: H, plan, rows, rowsStart, fits, againRows, againStart, width } = planCdrSheet(sheet);
  const fileId = crypto.randomUUID();
  const report = (done: number, total: number) => onProgress?.(`Processing ${done}/${total} rows...`, done, total);

  // Records are validated chunk by chunk so no pass over the whole sheet blocks the window.
  // The times of the kept records, in their order: the store's time column.
  const times: number[] = [];
  const timeOf = recordTimeReader();
  let records = layout === 'headerless' && !fits ? [] : await processArrayInChunks(
    rows,
    (chunk, offset) => validOnly(chunk.map((row, i) => buildRecord(row, plan, fileId, file.name, sheetRowNumber(sheet, rowsStart + offset + i))), times, timeOf),
    CDR_CHUNK_SIZE,
    report,
  );

  // Titles of which two or more are known are never set aside for the canonical order.
  if (records.length === 0 && rows.length > 0 && layout === 'unknown' && fits) {
    // Nothing valid under the sheet's own titles: read the columns in canonical order instead.
    records = await processArrayInChunks(
      againRows(),
      (chunk, offset) => validOnly(chunk.map((row, i) => buildPositionalRecord(row, width, fileId, file.name, sheetRowNumber(sheet, againStart + offset + i))), times, timeOf),
      CDR_CHUNK_SIZE,
      report,
    );
  }

  await keepColumnsInSteps(records, times);

  return {
    id: fileId,
    name: file.name,
    sourceName: defaultSourceName,
    records,
    headers: names.length > 0 ? names : [...H],
  };
}

/** What the streamed import needs besides the batches. */
export interface CdrStreamOptions {
  /**
   * Called with the sheet's first rows (every row of a short sheet) before
   * any record is made; throws to refuse the file (another source's sheet).
   */
  checkRows?: (rows: readonly SheetRow[]) => void;
  /** The whole sheet read again, for the rare sheet whose later rows undo what its first rows decided. */
  readAgain: () => Promise<ParsedSheet>;
  /** The share of the sheet read and made into records, 0 to 1, after each batch. */
  onShare?: (fraction: number) => void;
  onProgress?: CdrImportProgress;
  /** Longest stretch of record making before the window gets a turn. */
  sliceMs?: number;
}

export interface CdrStreamResult {
  file: UploadedDataFile<CdrRecord>;
  /** The sheet's non-blank rows (`fullSheet`), header row included. */
  rowCount: number;
}

const SLICE_MS = 8;
/** Rows of a reader's batch (up to 4,096) taken in one step. */
const PIECE_ROWS = 512;
/**
 * Batches the reader's worker reads past the page's last word once the
 * sheet is planned: enough that the reading and the page's work overlap,
 * few enough that batches never pile up in the page's memory while it works
 * (a batch is up to 4,096 rows).
 */
const READ_AHEAD = 8;
/** Batches read into columns on the worker it sends past the page's last word: a batch so read is a few hundred kB. */
const MAPPED_AHEAD = 64;
/** Rows read into columns kept in one step. */
const KEEP_ROWS = 1024;
/** The records of a sheet's rows under one plan, made as the rows come. */
class CdrRowMapper {
  readonly records: CdrRecord[] = [];
  readonly times: number[] = [];
  // The columns of the records by the titles, read as they are made.
  private readonly columns: GrowingRecordColumns;
  private readonly named: boolean;
  // The canonical-order reading, kept only while no row gave a valid record by the sheet's titles.
  private positional: { records: CdrRecord[]; times: number[] } | null;
  private readonly timeOf = recordTimeReader();
  private readonly positionalTimeOf = recordTimeReader();
  /** The position in `fullSheet` of the next row. */
  private at = 0;
  dataRows = 0;

  // Where no two columns fill one field, the overwrite rules never apply: each column's text is set as it is.
  private readonly fill: ((row: SheetRow, rowNumber: number) => CdrRecord) | null;
  /**
   * Where every field is canonical (whole records): the rows are read into
   * columns (here, or on the reader's worker by the same reading) and kept
   * so, and no record is made until a view reads it.
   */
  private readonly wholeRows: WholeRowsBuilder | null;
  private readonly workerPlanned: CdrWorkerPlan | null;
  private readonly rowColumns: CdrColumnMapper | null;
  private readonly pageTexts = new ChunkTexts();
  private readonly workerTexts = new ChunkTexts();

  constructor(private readonly p: CdrSheetPlan, private readonly fileId: string, private readonly fileName: string) {
    this.named = !(p.layout === 'headerless' && !p.fits);
    const fields = p.plan.map((c) => c.field);
    const columns = p.plan.map((c) => c.index);
    const textOf = sharedNumberTexts();
    const canonicalOnly = fields.every((f) => CANONICAL_FIELD_SET.has(f));
    const shared = p.plan.some((c) => c.shared);
    if (canonicalOnly && this.named) {
      // Each field once, in the order the columns first set it.
      const planned: CdrWorkerPlan = { fields: [...new Set(fields)], columns, shared: shared ? p.plan : null, split: p.split };
      this.workerPlanned = planned;
      this.rowColumns = new CdrColumnMapper(planned);
      const wholeRows = new WholeRowsBuilder(fileId, fileName, planned.fields);
      this.wholeRows = wholeRows;
      this.columns = new GrowingRecordColumns((i) => wholeRows.row(i), this.times);
    } else {
      this.workerPlanned = null;
      this.rowColumns = null;
      this.wholeRows = null;
      const { records } = this;
      this.columns = new GrowingRecordColumns((i) => records[i], this.times);
    }
    this.fill = shared
      ? null
      : (row, rowNumber) => {
          const record = newRecord() as unknown as Record<string, string>;
          for (let k = 0; k < fields.length; k++) record[fields[k]] = textOf(row[columns[k]]);
          return stampIdentity(record as unknown as CdrRecord, fileId, fileName, rowNumber);
        };
    // Titles of which two or more are known are never set aside for the canonical order.
    this.positional = p.layout === 'unknown' && p.fits ? { records: [], times: [] } : null;
  }

  /** Records kept by the titles so far. */
  private kept(): number {
    return this.wholeRows ? this.wholeRows.count : this.records.length;
  }

  /** Makes the records of `rows` (the next rows of `fullSheet`), yielding every `sliceMs`. */
  async map(rows: readonly SheetRow[], rowNumbers: readonly number[], sliceMs: number): Promise<void> {
    const { plan, split, rowsStart, againStart, againIsRows, width } = this.p;
    if (this.rowColumns) {
      // The rows by the titles read into columns; the canonical-order reading beside them while it may still serve.
      const from = Math.min(rows.length, Math.max(0, rowsStart - this.at));
      if (from < rows.length) {
        const chunk = this.rowColumns.map(from === 0 ? rows : rows.slice(from), from === 0 ? rowNumbers : rowNumbers.slice(from));
        this.dataRows += chunk.rows;
        if (chunk.count > 0) this.positional = null;
        await this.keepChunk(chunk, this.pageTexts, sliceMs);
      }
      const again = this.positional;
      if (again) {
        for (let i = 0; i < rows.length; i++) {
          const at = this.at + i;
          if (at < againStart) continue;
          const raw = rows[i];
          const row = againIsRows && split && at >= rowsStart ? joinSplitRow(raw, split) : raw;
          const record = buildPositionalRecord(row, width, this.fileId, this.fileName, rowNumbers[i]);
          const t = this.positionalTimeOf(record);
          if (!Number.isNaN(t)) {
            again.records.push(record);
            again.times.push(t);
          }
        }
      }
      this.at += rows.length;
      return;
    }
    let sliceStart = performance.now();
    for (let i = 0; i < rows.length; i++, this.at++) {
      if ((i & 255) === 255 && performance.now() - sliceStart >= sliceMs) {
        await messageTurn();
        sliceStart = performance.now();
      }
      const raw = rows[i];
      const rowNumber = rowNumbers[i];
      let row = raw;
      if (this.at >= rowsStart) {
        this.dataRows++;
        if (split) row = joinSplitRow(raw, split);
        if (this.named) {
          const record = this.fill ? this.fill(row, rowNumber) : buildRecord(row, plan, this.fileId, this.fileName, rowNumber);
          const t = this.timeOf(record);
          if (!Number.isNaN(t)) {
            this.records.push(record);
            this.times.push(t);
            // One valid record by the titles: the canonical order is never read.
            this.positional = null;
          }
        }
      }
      const again = this.positional;
      if (again && this.at >= againStart) {
        const record = buildPositionalRecord(againIsRows ? row : raw, width, this.fileId, this.fileName, rowNumber);
        const t = this.positionalTimeOf(record);
        if (!Number.isNaN(t)) {
          again.records.push(record);
          again.times.push(t);
        }
      }
    }
    this.columns.readNew(this.records.length);
  }

  /** Keeps the rows of a chunk read into columns (here or on the worker), in slices. */
  private async keepChunk(chunk: CdrRowChunk, texts: ChunkTexts, sliceMs: number): Promise<void> {
    const wholeRows = this.wholeRows!;
    texts.take(chunk);
    const { times } = this;
    let sliceStart = performance.now();
    for (let from = 0; from < chunk.count; from += KEEP_ROWS) {
      const to = Math.min(chunk.count, from + KEEP_ROWS);
      wholeRows.addChunk(chunk, texts, from, to);
      for (let i = from; i < to; i++) times.push(chunk.times[i]);
      this.columns.readNew(wholeRows.count);
      if (to < chunk.count && performance.now() - sliceStart >= sliceMs) {
        await messageTurn();
        sliceStart = performance.now();
      }
    }
  }

  /**
   * The plan the reader's worker reads the later rows by: once the records
   * can only be those of whole rows under the sheet's titles; null while the
   * canonical-order reading could still replace them, or for records not
   * kept as columns.
   */
  workerPlan(): CdrWorkerPlan | null {
    return this.positional ? null : this.workerPlanned;
  }

  /** Whether the rows are never read on the reader's worker (records not kept as columns). */
  neverOnWorker(): boolean {
    return this.workerPlanned === null;
  }

  /** The workbook's shared texts, which the worker's chunks name by index. */
  setShared(shared: SharedTexts): void {
    this.workerTexts.setShared(shared);
  }

  /** Keeps rows the reader's worker read into columns under `workerPlan`. */
  async takeMapped(chunk: CdrRowChunk, sliceMs: number): Promise<void> {
    this.at += chunk.rows;
    this.dataRows += chunk.rows;
    await this.keepChunk(chunk, this.workerTexts, sliceMs);
  }

  /** The records kept: by the titles (with their columns), or in canonical order when no row gave one by them. */
  result(): { records: CdrRecord[]; times: number[]; columns: RecordColumns | null } {
    if (this.kept() === 0 && this.dataRows > 0 && this.positional) return { ...this.positional, columns: null };
    const columns = this.columns.finish(this.kept());
    if (this.wholeRows) return { records: this.wholeRows.finish(columns.aParty, columns.bParty), times: this.times, columns };
    return { records: this.records, times: this.times, columns };
  }
}

/**
 * How the CDR panel's reader worker is started: one that knows the CDR row
 * reading, so the rows after the opening are read into columns there.
 */
export function cdrReaderOptions(): WorkerOptions {
  return {
    createWorker: () => new Worker(new URL('./cdrSheetWorker.ts', import.meta.url), { type: 'module' }) as SheetWorker,
    mapper: CDR_ROW_MAPPER,
    // Where no worker can be started, the same reading runs on this thread.
    mappers: CDR_ROW_MAPPERS,
  };
}

/**
 * The CDR import of a sheet being read: the sheet-wide decisions (header
 * row, split date and time, the layout's shape and the canonical-order
 * reading) are taken on its first rows, then each batch becomes records as
 * it arrives and its rows are let go, so the sheet is never held whole.
 * What later rows could still change is checked to the end: the canonical
 * reading is kept beside the titled one while the titles give nothing, and
 * a sheet whose rows come out of order or whose later rows reach past the
 * columns of the first is read again whole and imported as before. A sheet
 * whose first rows cannot settle a decision is held whole and imported as
 * before. The records are always those of `importCdrFile` on the whole sheet.
 */
export async function importCdrStream(
  file: CdrImportInput,
  stream: SheetBatchStream,
  defaultSourceName: string,
  options: CdrStreamOptions,
): Promise<CdrStreamResult> {
  const sliceMs = options.sliceMs ?? SLICE_MS;
  let assembler = new SheetAssembler(false);
  const fileId = crypto.randomUUID();
  let mapper = null as CdrRowMapper | null;
  let plan = null as CdrSheetPlan | null;
  let columns = null as SheetRange | null;
  let nextTry = DECISION_ROWS;
  let rowCount = 0;
  // Withdrawals seen (a plan for the worker names the reading it was made on), and whether the worker has the plan.
  let withdrawals = 0;
  let planSent = false;
  // A worker reading for the CDR row reading waits after each batch for the page's word: the plan once there is one, else to read on.
  const sayNext = () => {
    if (planSent || !stream.say) return;
    const planned = mapper?.workerPlan() ?? null;
    if (planned && columns) {
      planSent = true;
      stream.say({ plan: planned, columns, generation: withdrawals, paced: true, ahead: MAPPED_AHEAD });
    } else if (mapper?.neverOnWorker()) stream.say({ more: true, ahead: READ_AHEAD });
    // Before the plan, a batch at a time: the plan reaches the worker soon, and it maps the more rows.
    else stream.say({ more: true });
  };
  const whole = async (sheet: ParsedSheet): Promise<CdrStreamResult> => {
    options.checkRows?.(sheet.fullSheet);
    options.onProgress?.(`Processing ${sheet.records.length} rows...`, 0, sheet.records.length);
    return { file: await importCdrFile(file, sheet, defaultSourceName, options.onProgress), rowCount: sheet.fullSheet.length };
  };
  try {
    // The workbook's shared texts, by which the worker's chunks name the texts of shared cells.
    let sharedTexts: SharedTexts | null = null;
    const reading: SheetBatchStream = {
      ...stream,
      next: async () => {
        const item = await stream.next();
        if ('shared' in item) {
          sharedTexts = item.shared;
          mapper?.setShared(item.shared);
        } else if ('withdraw' in item) sharedTexts = null;
        return item;
      },
    };
    const followed = await followSheet<CdrStreamResult>(reading, {
      assembler: () => assembler,
      withdraw: async () => {
        // The rows so far are void and come again from another reading.
        if (mapper) {
          stream.stop();
          return await whole(await options.readAgain());
        }
        withdrawals++;
        assembler = new SheetAssembler(false);
        nextTry = DECISION_ROWS;
        return undefined;
      },
      batch: async (item) => {
        // The worker reads the next batch while this one is taken (with the plan, once the rows before settled it).
        sayNext();
        // A batch is taken in pieces, each made into records before the next, so no step holds the window long.
        const batchRows = item.batch.rowIndex.length;
        for (let from = 0; from < batchRows; from += PIECE_ROWS) {
          assembler.addBatchRows(item.batch, from, Math.min(batchRows, from + PIECE_ROWS));
          if (!assembler.inOrder()) {
            if (mapper) {
              // Rows let go already: the sheet is read again and imported whole.
              stream.stop();
              return await whole(await options.readAgain());
            }
            continue;
          }
          if (!mapper && assembler.heldRows() >= nextTry) {
            const seen = assembler.seenRange()!;
            const opening = assembler.peekSheet(seen);
            const tried = planCdrSheet(opening);
            if (tried.open) {
              nextTry = assembler.heldRows() * 2;
            } else {
              options.checkRows?.(opening.fullSheet);
              plan = tried;
              columns = seen;
              mapper = new CdrRowMapper(tried, fileId, file.name);
              if (sharedTexts) mapper.setShared(sharedTexts);
            }
          }
          if (mapper && columns) {
            const { rows, rowNumbers } = assembler.takeRows(columns);
            rowCount += rows.length;
            await mapper.map(rows, rowNumbers, sliceMs);
          }
          await messageTurn();
        }
        if (mapper) options.onShare?.(item.progress);
        return undefined;
      },
      mapped: async (item) => {
        if (!mapper || !planSent) throw new Error('The reader sent rows in a form this import does not read.');
        assembler.noteRows(item.mapped.firstRow, item.mapped.lastRow, item.mapped.inOrder);
        if (!assembler.inOrder()) {
          // Rows let go already: the sheet is read again and imported whole.
          stream.stop();
          return await whole(await options.readAgain());
        }
        // The worker reads the next batch while this one is kept, and no further ahead.
        stream.say?.({ more: true, ahead: MAPPED_AHEAD });
        const chunk = item.mapped.body as CdrRowChunk;
        rowCount += chunk.rows;
        await mapper.takeMapped(chunk, sliceMs);
        options.onShare?.(item.progress);
        return undefined;
      },
    });
    if ('done' in followed) return followed.done;
    const { end } = followed;

    if (!mapper || !plan || !columns) {
      // Decided on the whole sheet, as before.
      return await whole(end.sheet ? await assembler.finishSheet(end.range) : { headers: [], fullSheet: [], records: [] });
    }
    if (!end.sheet || !assembler.inOrder() || !sameColumns(columns, end.range)) {
      // The later rows reach past the columns the first rows had: the rows taken had another shape.
      return await whole(await options.readAgain());
    }

    const { records, times, columns: read } = mapper.result();
    const n = mapper.dataRows;
    options.onProgress?.(`Processing ${n}/${n} rows...`, n, n);
    if (read) keepRecordColumns(records, read);
    else await keepColumnsInSteps(records, times);
    return {
      file: { id: fileId, name: file.name, sourceName: defaultSourceName, records, headers: plan.names.length > 0 ? plan.names : [...plan.headers] },
      rowCount,
    };
  } finally {
    stream.stop();
  }
}
