// What the CDR import's worker does with one dropped file: reads the first
// sheet (the same readers as the spreadsheet worker), turns the rows into
// canonical records with the same mapping the page used to run, and sends
// them in compact batches; the page only turns batches into objects.
import { readSheetFromPort, readSheetHere } from '../records/sheetWorkerBody';
import { leadingRows } from '../records/rowShapes';
import type { SheetRow } from '../records/readSpreadsheet';
import { mapCdrSheet } from './cdrImport';
import { encodeRecords, RECORD_BATCH, recordBatchBuffers, type AnyRecordBatch } from './recordBatches';

/**
 * Worker protocol. The page sends {buffer, fileName} (the buffer moved), or
 * {port, fileName} with the port on which a spreadsheet worker sends the
 * sheet's cell batches (reading and mapping then run on two threads).
 * The worker answers with reading progress, one {sheet} once the sheet is
 * read (its first rows, for the panel's check of the file's kind, and its
 * row counts), mapping progress, the record batches in order and one
 * closing {done}. A file the reader refuses is one {error} (the reader's
 * text); any later failure one {failure}.
 */
export type CdrSheetWorkerMessage =
  | { progress: number }
  | { sheet: { leading: SheetRow[]; rows: number; bodyRows: number } }
  | { mapped: number; total: number }
  | { batch: AnyRecordBatch }
  | { done: true; id: string; headers: string[]; count: number; reader: 'webassembly' | 'general' }
  | { error: string }
  | { failure: string };

export type CdrSheetPost = (message: CdrSheetWorkerMessage, transfer?: Transferable[]) => void;

const messageOf = (err: unknown, fallback: string) =>
  (err instanceof Error ? err.message : typeof err === 'string' ? err : '') || fallback;

/** `pause` is awaited between chunks of rows (a worker needs none; the page's fallback lets the window paint). */
export function createCdrSheetResponder(post: CdrSheetPost, pause: () => Promise<void> = () => Promise.resolve()) {
  return async (data: unknown): Promise<void> => {
    const { buffer, port, fileName } = (data ?? {}) as { buffer?: unknown; port?: unknown; fileName?: unknown };
    const fromPort = typeof MessagePort !== 'undefined' && port instanceof MessagePort;
    if ((!fromPort && !(buffer instanceof ArrayBuffer)) || typeof fileName !== 'string') {
      post({ error: 'Invalid buffer received' });
      return;
    }
    let read;
    try {
      let shown = -1;
      const onProgress = (fraction: number) => {
        // A message per percent, not per batch of cells.
        const percent = Math.floor(fraction * 100);
        if (percent === shown) return;
        shown = percent;
        post({ progress: fraction });
      };
      // Read here, or by the spreadsheet worker beside this one, whose batches are assembled here as they come.
      read = fromPort ? await readSheetFromPort(port as MessagePort, onProgress) : await readSheetHere(new Uint8Array(buffer as ArrayBuffer), onProgress);
    } catch (err) {
      post({ error: messageOf(err, 'Unknown parsing error') });
      return;
    }
    try {
      const { sheet, reader } = read;
      post({ sheet: { leading: leadingRows(sheet.fullSheet), rows: sheet.fullSheet.length, bodyRows: sheet.records.length } });
      // Each chunk's records go on as they are made, so this worker never holds them all.
      const mapped = await mapCdrSheet({ name: fileName }, sheet, {
        onProgress: (_message, done, total) => post({ mapped: done, total }),
        onChunk: (records, times) => {
          for (let from = 0; from < records.length; from += RECORD_BATCH) {
            const batch = encodeRecords(records, times, from, Math.min(records.length, from + RECORD_BATCH));
            post({ batch }, recordBatchBuffers(batch));
          }
        },
        pause,
      });
      post({ done: true, id: mapped.id, headers: mapped.headers, count: mapped.count, reader });
    } catch (err) {
      post({ failure: messageOf(err, 'The records could not be read from the file.') });
    }
  };
}
