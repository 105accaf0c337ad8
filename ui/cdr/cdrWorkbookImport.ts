// A dropped CDR workbook imported off the interface thread: the CDR worker
// reads the sheet and maps its rows to records (cdrSheetWorkerBody); this
// side turns the record batches into objects one short task each and reads
// the store's columns in steps, so the window answers throughout.
import { createSheetWorker, readFileWithProgress, WORKER_TIMEOUT_MESSAGE, WORKER_TIMEOUT_MS, type SheetWorker } from '../records/largeFileReader';
import { readerFailureText } from '../records/readerErrors';
import { yieldToEventLoop } from '../records/batching';
import type { ReadPhase, SheetRow } from '../records/readSpreadsheet';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import type { CdrRecord } from './cdrRecord';
import { readColumnsInSteps, type CdrImportProgress } from './cdrImport';
import { createCdrSheetResponder, type CdrSheetWorkerMessage } from './cdrSheetWorkerBody';
import { decodeRecords, type AnyRecordBatch } from './recordBatches';

export interface CdrWorkbookOptions {
  /** Reading progress: the file's bytes (0-40 %), the sheet (45-95 %), read (100 %). */
  onPhase?: (phase: ReadPhase, percent: number) => void;
  /**
   * The sheet is read: its first rows (enough to judge its kind) and the
   * number of rows below its first. Throwing refuses the file; nothing more
   * is read of it.
   */
  onSheet?: (leading: SheetRow[], bodyRows: number) => void;
  onProgress?: CdrImportProgress;
  createWorker?: () => SheetWorker;
  timeoutMs?: number;
}

export interface CdrWorkbook {
  file: UploadedDataFile<CdrRecord>;
  /** Rows of the sheet that hold a cell (0: an empty sheet). */
  sheetRows: number;
}

export function createCdrSheetWorker(): SheetWorker {
  return new Worker(new URL('./cdrSheetWorker.ts', import.meta.url), { type: 'module' });
}

/** The same work on this thread, for where no worker can be started; it yields between chunks of rows. */
function inProcessWorker(): SheetWorker {
  let stopped = false;
  // A stopped run ends at its next pause rather than mapping on unseen.
  const pause = () => (stopped ? Promise.reject(new Error('stopped')) : yieldToEventLoop());
  const worker: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage(message) {
      const respond = createCdrSheetResponder((reply) => worker.onmessage?.({ data: reply } as MessageEvent), pause);
      void respond(message);
    },
    terminate() {
      stopped = true;
    },
  };
  return worker;
}

/** Reads, maps and stores-ready one CDR workbook; throws the text to show when the file is refused. */
export async function importCdrWorkbook(file: File, defaultSourceName: string, options: CdrWorkbookOptions = {}): Promise<CdrWorkbook> {
  // Each progress text stays at least a frame, so "Reading file..." and the
  // first "Parsing Excel..." are seen even when the next comes at once; a
  // text due meanwhile is left out (a later one follows).
  let ready = true;
  const afterPaint = (f: () => void) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(f) : setTimeout(f, 0));
  const phase = (p: ReadPhase, percent: number, always = false): boolean => {
    if (!always && !ready) return false;
    options.onPhase?.(p, percent);
    ready = false;
    afterPaint(() => (ready = true));
    return true;
  };
  phase('reading', 0, true);

  // The spreadsheet worker reads the file itself (read here, a 12 MB file's
  // loading held the desktop window for up to a second) and sends its cell batches
  // straight to the CDR worker, which assembles them as they come and then
  // maps the rows: reading and record building run on two threads.
  let worker: SheetWorker;
  let reader: SheetWorker | null = null;
  try {
    worker = (options.createWorker ?? createCdrSheetWorker)();
    if (!options.createWorker && typeof MessageChannel !== 'undefined') {
      try {
        reader = createSheetWorker();
      } catch {
        reader = null;
      }
    }
  } catch {
    worker = inProcessWorker();
  }
  let bytes: ArrayBuffer | null = null;
  if (!reader) {
    try {
      bytes = await readFileWithProgress(file, (loaded, total) => void phase('reading', total > 0 ? Math.round((loaded / total) * 40) : 0));
    } catch (err) {
      worker.terminate();
      throw err;
    }
  }
  // Where the worker loads the file, "Parsing" starts with its first message.
  let parsing = reader === null && phase('parsing', 45, true);
  const records: CdrRecord[] = [];
  const times: number[] = [];
  let sheetRows = 0;

  const done = await new Promise<Extract<CdrSheetWorkerMessage, { done: true }>>((resolve, reject) => {
    let settled = false;
    const stop = () => {
      if (settled) return false;
      settled = true;
      clearTimeout(timer);
      for (const w of reader ? [worker, reader] : [worker]) {
        w.onmessage = null;
        w.onerror = null;
        w.terminate();
      }
      return true;
    };
    const fail = (error: unknown) => {
      if (stop()) reject(error instanceof Error ? error : new Error(String(error)));
    };
    const timer = setTimeout(() => fail(new Error(WORKER_TIMEOUT_MESSAGE)), options.timeoutMs ?? WORKER_TIMEOUT_MS);

    worker.onmessage = (event) => {
      const data = event.data as Partial<Record<string, unknown>> | null;
      if (typeof data !== 'object' || data === null) return fail(new Error('Invalid worker response'));
      try {
        if ('batch' in data && data.batch) {
          decodeRecords(data.batch as AnyRecordBatch, records, times);
        } else if (typeof data.progress === 'number') {
          if (!parsing) parsing = phase('parsing', 45);
          else phase('parsing', 45 + Math.round(data.progress * 50));
        } else if (typeof data.mapped === 'number' && typeof data.total === 'number') {
          options.onProgress?.(`Processing ${data.mapped}/${data.total} rows...`, data.mapped, data.total);
        } else if ('sheet' in data && data.sheet) {
          const sheet = data.sheet as { leading: SheetRow[]; rows: number; bodyRows: number };
          sheetRows = sheet.rows;
          phase('done', 100, true);
          options.onSheet?.(sheet.leading, sheet.bodyRows);
        } else if ('error' in data) {
          fail(new Error(readerFailureText(String(data.error))));
        } else if ('failure' in data) {
          fail(new Error(String(data.failure)));
        } else if (data.done === true) {
          if (stop()) resolve(data as Extract<CdrSheetWorkerMessage, { done: true }>);
        } else {
          fail(new Error('Invalid worker response'));
        }
      } catch (err) {
        fail(err);
      }
    };
    const stopped = (event: ErrorEvent) => {
      event.preventDefault?.();
      const cause = event.error instanceof Error ? event.error.message : event.message;
      fail(new Error(`The file could not be read: the reader stopped unexpectedly${cause ? ` (${cause})` : ''}.`));
    };
    worker.onerror = stopped;
    try {
      // Moved, not copied: nothing reads the bytes here again.
      if (reader) {
        reader.onerror = stopped;
        const channel = new MessageChannel();
        worker.postMessage({ port: channel.port2, fileName: file.name }, [channel.port2]);
        reader.postMessage({ file, port: channel.port1 }, [channel.port1]);
      } else if (bytes) {
        worker.postMessage({ buffer: bytes, fileName: file.name }, [bytes]);
      }
    } catch (err) {
      fail(err);
    }
  });

  if (records.length !== done.count) throw new Error('The records could not be read from the file.');
  await readColumnsInSteps(records, times);
  return { file: { id: done.id, name: file.name, sourceName: defaultSourceName, records, headers: done.headers }, sheetRows };
}
