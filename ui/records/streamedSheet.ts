// A sheet source's import made as the reader's batches arrive, for the
// sources that choose a header row and plan their columns on the first rows
// (IPDR, SMS, VoIP, the mobile-money statements, LAC/cell dumps). The
// sheet-wide decisions are taken on the sheet's first rows, then each batch
// becomes records and its rows are let go, so the sheet is never held whole
// and no step holds the window long. What later rows could still change is
// checked to the end: a reading withdrawn by the worker (the file went to the
// general reader after all) is started again on that reader's rows; rows out
// of order, or later rows reaching past the columns of the first, make the
// file be imported again at once. Sheets after the first that continue it
// are read after it, under the same plan. The records are always those of
// the source's import of the whole file at once.
// No React here.
import type { SheetBatchStream, SheetStreamItem } from './largeFileReader';
import { SheetAssembler, type SheetRange } from './sheetCells';
import { yieldToEventLoop } from './batching';
import { messageTurn } from '../base/slicedWork';
import type { SheetRow } from './readSpreadsheet';
import type { ParseResult } from './sheetHeaders';
import { continueFirstSheet, readLaterSheets } from './laterSheets';

/**
 * One source's reading of one sheet: the decisions taken on the rows it was
 * made from, and the records of the sheet's rows handed to it in order.
 */
export interface SheetReading<R> {
  readonly headers: string[];
  /** Whether rows not yet seen could still change a decision (a sample the rows did not fill). */
  readonly open: boolean;
  /** Makes the records of the next rows of the sheet (from its first row on), each with its 1-based row number. */
  take(rows: readonly SheetRow[], rowNumbers: readonly number[]): void;
  /** The records made so far, in row order. */
  readonly records: R[];
  /**
   * Whether the records made stand, once every row was handed on; false
   * when a decision only the whole sheet could take (a column's decimal
   * separator) went against the reading they were made with.
   */
  settled?(): boolean;
  /** Steps taken once the records stand, before they are handed back (a time column kept, towers placed). */
  finish?(): Promise<void>;
  /**
   * The reading's decisions for the reader's worker, where a row mapper of
   * the source maps the later batches there (`SheetBatchStream.say`); their
   * rows then come to `takeMapped` in the mapper's form, in order.
   */
  readonly workerPlan?: unknown;
  /** False when the rows cannot be taken after those before (they came out of order): the file is then imported at once. */
  takeMapped?(body: unknown): Promise<boolean>;
}

/** Rows taken in one step of an import at once; the window paints between steps. */
export const READING_CHUNK_ROWS = 10_000;

/** Hands all `rows` to the reading in chunks with a turn for the window between them. */
export async function readAllRows<R>(
  reading: SheetReading<R>,
  rows: readonly SheetRow[],
  rowNumbers?: readonly number[],
  chunkRows = READING_CHUNK_ROWS,
  pause: () => Promise<void> = yieldToEventLoop,
): Promise<void> {
  for (let from = 0; from < rows.length; from += chunkRows) {
    if (from > 0) await pause();
    const to = Math.min(rows.length, from + chunkRows);
    const numbers: number[] = new Array(to - from);
    for (let i = from; i < to; i++) numbers[i - from] = rowNumbers?.[i] ?? i + 1;
    reading.take(rows.slice(from, to), numbers);
  }
}

/** What a streamed import of one source needs besides the batches. */
export interface SheetStreamSource<R> {
  /** The dropped file: its name for the notes, its later sheets. */
  file: Blob & { name: string };
  /**
   * Refuses the sheet by its first rows (every row of a short sheet), blank
   * rows left out, each with its 1-based row number; throws the text to show.
   */
  check(rows: readonly SheetRow[], rowNumbers: readonly number[]): void;
  /** The source's reading of a sheet whose first rows (or all rows) are `rows`, blank rows left out. */
  reading(rows: readonly SheetRow[], rowNumbers: readonly number[]): SheetReading<R>;
  /** The file imported at once, for a sheet whose later rows undo what its first rows decided. */
  atOnce(): Promise<ParseResult<R>>;
  /**
   * Whether the rows of the sheets continuing the first are numbered on from
   * the first sheet's last row (by their position after it), as a source
   * that reads the first sheet with its blank rows numbers them; otherwise
   * each keeps its number in its own sheet.
   */
  laterRowsNumberedOn?: boolean;
  /** The share of the sheet read and made into records, 0 to 1, after each batch. */
  onShare?(fraction: number): void;
  /** Non-blank rows held before a reading is first tried on the opening (`DECISION_ROWS` unless given). */
  decisionRows?: number;
}

export interface SheetStreamResult<R> extends ParseResult<R> {
  notes: string[];
  /** "streamed": records made batch by batch; "at once": the file was imported again whole. */
  how: 'streamed' | 'at once';
}

/**
 * Non-blank rows the decisions need at least: the header row among the first
 * ten, the panel's check of the sheet's kind sixty below it; a time sample
 * not yet filled asks for twice as many.
 */
const DECISION_ROWS = 100;
/** Rows of a reader's batch (up to 4,096) made into records in one step, at most; fewer while steps run long. */
const PIECE_ROWS = 512;
const MIN_PIECE_ROWS = 32;
/** A step longer than this halves the rows of the next; one shorter than a quarter of it doubles them. */
const STEP_MS = 16;
/** Leading rows kept for telling which later sheets continue the first. */
const LEADING_ROWS = 20;

type SheetEnd = Extract<SheetStreamItem, { end: true }>;
type SheetBatchItem = Extract<SheetStreamItem, { batch: unknown }>;
type SheetMappedItem = Extract<SheetStreamItem, { mapped: unknown }>;

/** What a reading of the stream does with its items; a value returned ends the reading with it. */
export interface SheetItemSteps<T> {
  /** The assembler the strings the batches share go to (a withdrawal may replace it). */
  assembler(): SheetAssembler;
  /** The rows so far are void: the general reader's rows follow. */
  withdraw(): Promise<T | undefined>;
  batch(item: SheetBatchItem): Promise<T | undefined>;
  /** Rows a row mapper on the worker made (only for a reading that sent it a plan). */
  mapped?(item: SheetMappedItem): Promise<T | undefined>;
}

/** Follows the stream to the sheet's end, or to the first value a step returns. */
export async function followSheet<T>(stream: SheetBatchStream, steps: SheetItemSteps<T>): Promise<{ end: SheetEnd } | { done: T }> {
  for (;;) {
    const item = await stream.next();
    if ('end' in item) return { end: item };
    if ('shared' in item) {
      steps.assembler().setShared(item.shared);
      continue;
    }
    let done: T | undefined;
    if ('withdraw' in item) done = await steps.withdraw();
    else if ('mapped' in item) {
      if (!steps.mapped) throw new Error('The reader sent rows in a form this import does not read.');
      done = await steps.mapped(item);
    } else done = await steps.batch(item);
    if (done !== undefined) return { done };
  }
}

/** Whether a sheet's range keeps the columns (and first row) of the rows a reading was planned on. */
export const sameColumns = (a: SheetRange, b: SheetRange | null) =>
  !!b && a.firstRow === b.firstRow && a.firstCol === b.firstCol && a.lastCol === b.lastCol;

/** The source's records of a sheet being read, made as its batches arrive (see the top of this file). */
export async function importSheetStream<R>(stream: SheetBatchStream, source: SheetStreamSource<R>): Promise<SheetStreamResult<R>> {
  const atOnce = async (): Promise<SheetStreamResult<R>> => {
    stream.stop();
    const whole = await source.atOnce();
    return { ...whole, notes: whole.notes ?? [], how: 'at once' };
  };
  let assembler = new SheetAssembler(false);
  let reading = null as SheetReading<R> | null;
  let columns = null as SheetRange | null;
  let leading: SheetRow[] = [];
  const firstTry = source.decisionRows ?? DECISION_ROWS;
  let nextTry = firstTry;
  let pieceRows = PIECE_ROWS;
  // Withdrawals seen: a plan for the worker names the reading it was made on.
  let withdrawals = 0;
  try {
    const followed = await followSheet<SheetStreamResult<R>>(stream, {
      assembler: () => assembler,
      withdraw: async () => {
        // The sheet is decided again on the general reader's rows.
        withdrawals++;
        assembler = new SheetAssembler(false);
        reading = null;
        columns = null;
        leading = [];
        nextTry = firstTry;
        return undefined;
      },
      batch: async (item) => {
        const batchRows = item.batch.rowIndex.length;
        for (let from = 0, to = 0; from < batchRows; from = to) {
          const stepStart = performance.now();
          to = Math.min(batchRows, from + pieceRows);
          assembler.addBatchRows(item.batch, from, to);
          if (!assembler.inOrder()) {
            // Rows let go already cannot be put back in order.
            if (reading) return await atOnce();
            continue;
          }
          if (!reading && assembler.heldRows() >= nextTry) {
            const seen = assembler.seenRange()!;
            const opening = assembler.peekSheet(seen);
            source.check(opening.fullSheet, opening.rowNumbers!);
            const tried = source.reading(opening.fullSheet, opening.rowNumbers!);
            if (tried.open) {
              nextTry = assembler.heldRows() * 2;
            } else {
              reading = tried;
              columns = seen;
              leading = opening.fullSheet.slice(0, LEADING_ROWS);
              if (tried.workerPlan !== undefined && tried.takeMapped) stream.say?.({ plan: tried.workerPlan, columns: seen, generation: withdrawals });
            }
          }
          if (reading && columns) {
            const { rows, rowNumbers } = assembler.takeRows(columns);
            reading.take(rows, rowNumbers);
          }
          const stepMs = performance.now() - stepStart;
          if (stepMs > STEP_MS) pieceRows = Math.max(MIN_PIECE_ROWS, pieceRows >> 1);
          else if (stepMs < STEP_MS / 4) pieceRows = Math.min(PIECE_ROWS, pieceRows * 2);
          await messageTurn();
        }
        if (reading) source.onShare?.(item.progress);
        // A worker waiting for the plan reads on.
        else stream.say?.({ more: true });
        return undefined;
      },
      mapped: async (item) => {
        if (!reading?.takeMapped) return await atOnce();
        assembler.noteRows(item.mapped.firstRow, item.mapped.lastRow, item.mapped.inOrder);
        if (!assembler.inOrder()) return await atOnce();
        if (!(await reading.takeMapped(item.mapped.body))) return await atOnce();
        source.onShare?.(item.progress);
        return undefined;
      },
    });
    if ('done' in followed) return followed.done;
    const { end } = followed;

    if (!reading) {
      // A short sheet, or one whose samples its first rows did not fill: decided on all its rows.
      if (!assembler.inOrder()) return await atOnce();
      const sheet = end.sheet ? await assembler.finishSheet(end.range) : { fullSheet: [] as SheetRow[], rowNumbers: [] as number[] };
      source.check(sheet.fullSheet, sheet.rowNumbers ?? []);
      reading = source.reading(sheet.fullSheet, sheet.rowNumbers ?? []);
      await readAllRows(reading, sheet.fullSheet, sheet.rowNumbers, PIECE_ROWS, messageTurn);
      leading = sheet.fullSheet.slice(0, LEADING_ROWS);
    } else if (!end.sheet || !assembler.inOrder() || !sameColumns(columns!, end.range)) {
      // The later rows reach past the columns the first rows had: the rows taken had another shape.
      return await atOnce();
    }
    stream.stop();

    // Sheets under the first sheet's header row continue it.
    const more = continueFirstSheet(source.file.name, leading, await readLaterSheets(source.file));
    if (more.rows.length > 0) {
      const base = end.range ? end.range.lastRow + 1 : 0;
      const numbers = source.laterRowsNumberedOn ? more.rows.map((_, i) => base + i + 1) : more.rowNumbers;
      await readAllRows(reading, more.rows, numbers, PIECE_ROWS, messageTurn);
    }
    if (reading.settled && !reading.settled()) return await atOnce();
    await reading.finish?.();
    return { records: reading.records, headers: reading.headers, notes: more.notes, how: 'streamed' };
  } finally {
    stream.stop();
  }
}
