// What the spreadsheet worker does with one file: the WebAssembly reader for
// .xlsx and delimited text, the general reader for legacy .xls and the forms
// the WebAssembly reader leaves to it; either way the rows leave as batches.
import { SheetAssembler, batchBuffers, encodeWorkSheet, type CellBatch, type SharedTexts, type SheetRange } from './sheetCells';
import { LEAVE_TO_GENERAL_READER, NO_SHEET, readWithNativeReader } from './nativeSheetReader';
import { read } from '@e965/xlsx';
import { EXCEL_READ_OPTIONS, openWorkbook, usesDate1904, type SheetRow } from './readSpreadsheet';

/**
 * Worker protocol. The interface sends {buffer} (moved, not copied) or
 * {file}, a dropped file the worker reads itself (the interface thread then
 * never holds its bytes); the
 * worker answers with the shared texts (once, .xlsx only), the row batches
 * in order and one closing {done}; a refused file is one {error}. Batches
 * are moved too, so a large sheet crosses without a copy and each batch is
 * one short task on the interface thread. Should the WebAssembly reader
 * leave the file to the general reader after batches went out, {withdraw}
 * voids them (with the shared texts) before the general reader's batches.
 * A request may name a later sheet
 * ({buffer, sheet} or {file, sheet}): the general reader reads that sheet
 * alone, answered the same way.
 *
 * A request may name a row mapper ({file, mapper}): the worker then waits
 * after the batches it sent for the page's word, either {more} (keep sending
 * batches) or {plan, columns, generation}, the decisions the page took on the
 * opening rows; from then on each batch leaves as {mapped} in the mapper's
 * form (after each of which, where the plan says {paced: true}, the worker
 * again waits for the page's {more}, so it reads no further ahead of the
 * page than a batch). A word may say how many batches the worker may send
 * past it before it waits ({ahead}, one unless said). A plan made before a withdrawal the page had not yet seen (its
 * `generation` counts the withdrawals seen) is void.
 */
export type SheetWorkerMessage =
  | { shared: SharedTexts }
  | { batch: CellBatch; progress: number }
  | { mapped: MappedRows; progress: number }
  | { withdraw: true }
  | { done: true; range: SheetRange | null; sheet: boolean; reader: 'webassembly' | 'general' }
  | { error: string };

export type SheetPost = (message: SheetWorkerMessage, transfer?: Transferable[]) => void;

/** Rows of one batch in a row mapper's form, with where they lie in the sheet. */
export interface MappedRows {
  /** 0-based sheet rows of the batch's first and last row; whether each row came after the one before. */
  firstRow: number;
  lastRow: number;
  inOrder: boolean;
  body: unknown;
}

/** Turns the reader's batches into a source's own form on the worker, under the page's plan. */
export interface BatchMapper {
  shared(texts: SharedTexts): void;
  batch(batch: CellBatch): { body: unknown; transfer: ArrayBuffer[] };
  /**
   * True when `batch` reads its batch during the call and keeps nothing of
   * it (nor hands on any of its arrays): the reader then lends it views of
   * its own memory instead of making copies.
   */
  readonly borrows?: boolean;
}

/** A source's reading of a sheet's rows into its columns on the worker. */
export interface ColumnsReading<C> {
  setShared(texts: SharedTexts): void;
  /** The batch's columns read straight from its cells, or null where its rows must be assembled first. */
  mapBatch(batch: CellBatch, columns: SheetRange): C | null;
}

/**
 * The batch mapper of a columns reading: each batch read straight from its
 * cells where the reading can, else its rows assembled (shared texts
 * resolved, shaped within `columns`) and read by `mapRows` with their
 * 1-based sheet row numbers. The reading puts the cells into new columns and
 * rows and holds none of the batch, so it is lent the reader's own memory.
 */
export function columnsBatchMapper<C>(
  reading: ColumnsReading<C>,
  columns: SheetRange,
  mapRows: (rows: SheetRow[], rowNumbers: number[]) => C,
  buffers: (chunk: C) => ArrayBuffer[],
): BatchMapper {
  const assembler = new SheetAssembler(false);
  const fromRows = (batch: CellBatch) => {
    assembler.addBatch(batch);
    const { rows, rowNumbers } = assembler.takeRows(columns);
    return mapRows(rows, rowNumbers);
  };
  return {
    borrows: true,
    shared: (texts) => {
      assembler.setShared(texts);
      reading.setShared(texts);
    },
    batch(batch) {
      const chunk = reading.mapBatch(batch, columns) ?? fromRows(batch);
      return { body: chunk, transfer: buffers(chunk) };
    },
  };
}

/** The row mappers a worker knows, by name: each makes a mapper from the page's plan and the columns the plan was made on. */
export type BatchMappers = Readonly<Record<string, (plan: unknown, columns: SheetRange) => BatchMapper>>;

/** What the page says to a worker reading for a row mapper. */
export type SheetPageWord = { more: true; ahead?: number } | { plan: unknown; columns: SheetRange; generation: number; paced?: boolean; ahead?: number };

function mappedRows(batch: CellBatch, body: unknown): MappedRows {
  const rows = batch.rowIndex;
  let inOrder = true;
  for (let i = 1; i < rows.length && inOrder; i++) inOrder = rows[i] > rows[i - 1];
  return { firstRow: rows[0] ?? 0, lastRow: rows[rows.length - 1] ?? 0, inOrder, body };
}

/**
 * The worker's answer to the messages it gets, in order: the first names the
 * file, later ones are the page's word to a reading for a row mapper.
 */
export function createSheetResponder(post: SheetPost, mappers: BatchMappers = {}): (data: unknown) => Promise<void> {
  let reading = false;
  let factory: BatchMappers[string] | undefined;
  let mapper: BatchMapper | null = null;
  let shared: SharedTexts | null = null;
  let withdrawals = 0;
  // Batches sent since the page's last word, and the wait for its next one.
  let unanswered = 0;
  // Whether the page paces the mapped batches too (a plan said so): the worker then waits for its word after each.
  let paced = false;
  // Batches the worker may send past the page's last word before it waits.
  let ahead = 1;
  let wake: (() => void) | null = null;
  const hear = (word: { plan?: unknown; columns?: SheetRange; generation?: unknown; paced?: unknown; ahead?: unknown }) => {
    unanswered = 0;
    if (typeof word.ahead === 'number' && word.ahead >= 1) ahead = Math.floor(word.ahead);
    if (factory && !mapper && 'plan' in word && word.columns && word.generation === withdrawals) {
      mapper = factory(word.plan, word.columns);
      paced = word.paced === true;
      if (shared) mapper.shared(shared);
    }
    const w = wake;
    wake = null;
    w?.();
  };
  const pause = (): Promise<void> | undefined => {
    if (!factory || (mapper && !paced) || unanswered < ahead) return undefined;
    return new Promise<void>((resolve) => (wake = resolve));
  };
  const sendBatch = (batch: CellBatch, progress: number) => {
    if (mapper) {
      const { body, transfer } = mapper.batch(batch);
      if (paced) unanswered++;
      post({ mapped: mappedRows(batch, body), progress }, transfer);
      return;
    }
    unanswered++;
    post({ batch, progress }, batchBuffers(batch));
  };
  return async (data) => {
    if (reading) {
      if (typeof data === 'object' && data !== null) hear(data as { plan?: unknown; columns?: SheetRange; generation?: unknown });
      return;
    }
    reading = true;
    const named = (data as { mapper?: unknown } | null)?.mapper;
    factory = typeof named === 'string' && Object.hasOwn(mappers, named) ? mappers[named] : undefined;
    let buffer = (data as { buffer?: unknown } | null)?.buffer;
    const file = (data as { file?: unknown } | null)?.file;
    if (typeof Blob !== 'undefined' && file instanceof Blob) {
      try {
        buffer = await file.arrayBuffer();
      } catch (err) {
        post({ error: `The file could not be read${err instanceof Error && err.message ? ` (${err.message})` : ''}.` });
        return;
      }
    }
    if (!(buffer instanceof ArrayBuffer)) {
      post({ error: 'Invalid buffer received' });
      return;
    }
    const later = (data as { sheet?: unknown } | null)?.sheet;
    try {
      const bytes = new Uint8Array(buffer);
      if (typeof later === 'string') {
        const workbook = read(bytes, { ...EXCEL_READ_OPTIONS, type: 'array', sheets: [later] });
        const sheet = workbook.Sheets?.[later];
        const range = encodeWorkSheet(sheet, (batch) => post({ batch, progress: 1 }, batchBuffers(batch)), usesDate1904(workbook));
        post({ done: true, range, sheet: sheet !== undefined, reader: 'general' });
        return;
      }
      const result = await readWithNativeReader(bytes, {
        shared: (texts) => {
          // A mapper made later reads the shared texts too: a copy stays here.
          if (factory) shared = { text: texts.text, offsets: texts.offsets.slice() };
          mapper?.shared(shared!);
          post({ shared: texts }, [texts.offsets.buffer as ArrayBuffer]);
        },
        batch: sendBatch,
        withdraw: () => {
          withdrawals++;
          mapper = null;
          shared = null;
          unanswered = 0;
          post({ withdraw: true });
        },
        pause,
        borrows: () => mapper?.borrows === true,
      });
      if (result !== LEAVE_TO_GENERAL_READER) {
        post({ done: true, range: result === NO_SHEET ? null : result, sheet: result !== NO_SHEET, reader: 'webassembly' });
        return;
      }
      const workbook = openWorkbook(bytes);
      const name = workbook.SheetNames?.[0];
      const sheet = name === undefined ? undefined : workbook.Sheets?.[name];
      const range = encodeWorkSheet(sheet, (batch) => post({ batch, progress: 1 }, batchBuffers(batch)), usesDate1904(workbook));
      post({ done: true, range, sheet: sheet !== undefined, reader: 'general' });
    } catch (err) {
      const message = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
      post({ error: message || 'Unknown parsing error' });
    }
  };
}
