// What the spreadsheet worker does with one file: the WebAssembly reader for
// .xlsx and delimited text, the general reader for legacy .xls and the forms
// the WebAssembly reader leaves to it; either way the rows leave as batches.
import { batchBuffers, encodeWorkSheet, type CellBatch, type SharedTexts, type SheetRange } from './sheetCells';
import { LEAVE_TO_GENERAL_READER, NO_SHEET, readWithNativeReader } from './nativeSheetReader';
import { read } from '@e965/xlsx';
import { EXCEL_READ_OPTIONS, openWorkbook, usesDate1904 } from './readSpreadsheet';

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
 */
export type SheetWorkerMessage =
  | { shared: SharedTexts }
  | { batch: CellBatch; progress: number }
  | { withdraw: true }
  | { done: true; range: SheetRange | null; sheet: boolean; reader: 'webassembly' | 'general' }
  | { error: string };

export type SheetPost = (message: SheetWorkerMessage, transfer?: Transferable[]) => void;

export function createSheetResponder(post: SheetPost): (data: unknown) => Promise<void> {
  return async (data) => {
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
        shared: (shared) => post({ shared }, [shared.offsets.buffer as ArrayBuffer]),
        batch: (batch, progress) => post({ batch, progress }, batchBuffers(batch)),
        withdraw: () => post({ withdraw: true }),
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
