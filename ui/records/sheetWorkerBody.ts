// What the spreadsheet worker does with one file: the WebAssembly reader for
// .xlsx and delimited text, the general reader for legacy .xls and the forms
// the WebAssembly reader leaves to it; either way the rows leave as batches.
import { batchBuffers, encodeWorkSheet, SheetAssembler, type CellBatch, type SharedTexts, type SheetRange } from './sheetCells';
import { LEAVE_TO_GENERAL_READER, NO_SHEET, readWithNativeReader } from './nativeSheetReader';
import { openWorkbook, usesDate1904, type ParsedSheet } from './readSpreadsheet';

/**
 * Worker protocol. The interface sends {buffer} (moved, not copied) or
 * {file} (the dropped file itself, read here, so its loading holds no
 * other thread); the
 * worker answers with the shared texts (once, .xlsx only), the row batches
 * in order and one closing {done}; a refused file is one {error}. Batches
 * are moved too, so a large sheet crosses without a copy and each batch is
 * one short task on the interface thread.
 */
export type SheetWorkerMessage =
  | { shared: SharedTexts }
  | { batch: CellBatch; progress: number }
  | { done: true; range: SheetRange | null; sheet: boolean; reader: 'webassembly' | 'general' }
  | { error: string };

export type SheetPost = (message: SheetWorkerMessage, transfer?: Transferable[]) => void;

export function createSheetResponder(post: SheetPost): (data: unknown) => Promise<void> {
  return async (data) => {
    const { buffer, file } = (data ?? {}) as { buffer?: unknown; file?: unknown };
    const isFile = typeof Blob !== 'undefined' && file instanceof Blob;
    if (!(buffer instanceof ArrayBuffer) && !isFile) {
      post({ error: 'Invalid buffer received' });
      return;
    }
    try {
      const bytes = new Uint8Array(isFile ? await (file as Blob).arrayBuffer() : (buffer as ArrayBuffer));
      const result = await readWithNativeReader(bytes, {
        shared: (shared) => post({ shared }, [shared.offsets.buffer as ArrayBuffer]),
        batch: (batch, progress) => post({ batch, progress }, batchBuffers(batch)),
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

/**
 * The first sheet read on this thread into the `ParsedSheet` the worker's
 * batches make on the interface thread (`parseExcelInWorker`): for a worker
 * that goes on to turn the rows into records itself. `onProgress` gets the
 * share read (0 to 1). A refused file throws its message.
 */
export async function readSheetHere(
  bytes: Uint8Array,
  onProgress?: (fraction: number) => void,
): Promise<{ sheet: ParsedSheet; reader: 'webassembly' | 'general' }> {
  const assembler = new SheetAssembler(false);
  const result = await readWithNativeReader(bytes, {
    shared: (shared) => assembler.setShared(shared),
    batch: (batch, progress) => {
      assembler.addBatch(batch);
      onProgress?.(progress);
    },
  });
  let range: SheetRange | null;
  let hasSheet: boolean;
  let reader: 'webassembly' | 'general' = 'webassembly';
  if (result !== LEAVE_TO_GENERAL_READER) {
    range = result === NO_SHEET ? null : result;
    hasSheet = result !== NO_SHEET;
  } else {
    reader = 'general';
    const workbook = openWorkbook(bytes);
    const name = workbook.SheetNames?.[0];
    const sheet = name === undefined ? undefined : workbook.Sheets?.[name];
    range = encodeWorkSheet(sheet, (batch) => assembler.addBatch(batch), usesDate1904(workbook));
    hasSheet = sheet !== undefined;
    onProgress?.(1);
  }
  const sheet = hasSheet ? await assembler.finishSheet(range) : { headers: [], fullSheet: [], records: [] };
  return { sheet, reader };
}

/**
 * The first sheet as the spreadsheet worker sends it over `port` (its
 * batches, then {done} or {error}), made into the same `ParsedSheet` as
 * `readSheetHere`: for a worker that turns the rows into records while
 * another reads them. A refusal rejects with the reader's message.
 */
export function readSheetFromPort(
  port: MessagePort,
  onProgress?: (fraction: number) => void,
): Promise<{ sheet: ParsedSheet; reader: 'webassembly' | 'general' }> {
  const assembler = new SheetAssembler(false);
  return new Promise((resolve, reject) => {
    port.onmessage = (event: MessageEvent) => {
      const data = event.data as SheetWorkerMessage | null;
      if (typeof data !== 'object' || data === null) return;
      if ('batch' in data) {
        assembler.addBatch(data.batch);
        onProgress?.(data.progress);
      } else if ('shared' in data) {
        assembler.setShared(data.shared);
      } else if ('error' in data) {
        port.close();
        reject(new Error(data.error));
      } else if (data.done === true) {
        port.close();
        const finished = data.sheet ? assembler.finishSheet(data.range) : Promise.resolve({ headers: [], fullSheet: [], records: [] });
        finished.then((sheet) => resolve({ sheet, reader: data.reader }), reject);
      }
    };
  });
}
