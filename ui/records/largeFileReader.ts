// Reading of spreadsheets off the interface thread. Every spreadsheet goes
// to the worker whatever its size: a small file can unpack to gigabytes. A
// worker that times out or fails refuses the file; the file is read on the
// interface thread only where no worker can be started at all.
import type { ParsedSheet, SheetRow } from './readSpreadsheet';
import { SheetAssembler } from './sheetCells';
import { readerFailureText } from './readerErrors';
import { createSheetResponder, type SheetWorkerMessage } from './sheetWorkerBody';

export const WORKER_TIMEOUT_MS = 300_000;

export const WORKER_TIMEOUT_MESSAGE =
  'The file took longer than 5 minutes to read and was not loaded; it may be too large or damaged.';

/** The file's bytes; progress only when the browser knows the total. */
export function readFileWithProgress(
  file: Blob,
  onProgress?: (loaded: number, total: number) => void,
): Promise<ArrayBuffer> {
  if (typeof FileReader === 'undefined') return file.arrayBuffer();
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onprogress = (event) => {
      if (event.lengthComputable) onProgress?.(event.loaded, event.total);
    };
    reader.onload = () => {
      if (reader.result instanceof ArrayBuffer) resolve(reader.result);
      else reject(new Error('Failed to read file as ArrayBuffer'));
    };
    reader.onerror = () => reject(reader.error ?? new Error('File read failed'));
    reader.readAsArrayBuffer(file);
  });
}

/** What the worker client needs of a worker; a browser Worker fits. */
export interface SheetWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
}

export interface WorkerOptions {
  createWorker?: () => SheetWorker;
  timeoutMs?: number;
  /** Share of the sheet read so far, 0 to 1. */
  onProgress?: (fraction: number) => void;
}

export function createSheetWorker(): SheetWorker {
  return new Worker(new URL('./spreadsheetWorker.ts', import.meta.url), { type: 'module' });
}

/** The same reading on this thread, for where no worker can be started. */
function inProcessWorker(): SheetWorker {
  const worker: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage(message) {
      const respond = createSheetResponder((reply) => worker.onmessage?.({ data: reply } as MessageEvent));
      void respond(message);
    },
    terminate() {},
  };
  return worker;
}

type Finish<T> = (assembler: SheetAssembler, done: { range: ParsedRange; sheet: boolean }) => Promise<T>;
type ParsedRange = Extract<SheetWorkerMessage, { done: true }>['range'];

function runSheetWorker<T>(bytes: ArrayBuffer, keepBlankRows: boolean, finish: Finish<T>, options: WorkerOptions): Promise<T> {
  let worker: SheetWorker;
  try {
    worker = (options.createWorker ?? createSheetWorker)();
  } catch {
    worker = inProcessWorker();
  }
  const timeoutMs = options.timeoutMs ?? WORKER_TIMEOUT_MS;
  const assembler = new SheetAssembler(keepBlankRows);

  return new Promise<T>((resolve, reject) => {
    let settled = false;
    const stop = () => {
      if (settled) return false;
      settled = true;
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      return true;
    };
    const fail = (error: Error) => {
      if (stop()) reject(error);
    };
    const timer = setTimeout(() => fail(new Error(WORKER_TIMEOUT_MESSAGE)), timeoutMs);

    worker.onmessage = (event) => {
      const data = event.data as Partial<Record<string, unknown>> | null;
      if (typeof data !== 'object' || data === null) return fail(new Error('Invalid worker response'));
      if ('batch' in data && data.batch) {
        assembler.addBatch(data.batch as never);
        if (typeof data.progress === 'number') options.onProgress?.(data.progress);
        return;
      }
      if ('shared' in data && data.shared) {
        assembler.setShared(data.shared as never);
        return;
      }
      if ('error' in data) return fail(new Error(readerFailureText(String(data.error))));
      if (data.done === true && 'range' in data) {
        if (!stop()) return;
        finish(assembler, { range: data.range as ParsedRange, sheet: data.sheet !== false }).then(resolve, reject);
        return;
      }
      fail(new Error('Invalid worker response'));
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      const cause = event.error instanceof Error ? event.error.message : event.message;
      fail(new Error(`The file could not be read: the reader stopped unexpectedly${cause ? ` (${cause})` : ''}.`));
    };

    try {
      // Moved, not copied: nothing reads the bytes here again.
      worker.postMessage({ buffer: bytes }, [bytes]);
    } catch (err) {
      fail(err instanceof Error ? err : new Error(String(err)));
    }
  });
}

/** The first sheet as ParsedSheet, read by a worker. */
export function parseExcelInWorker(bytes: ArrayBuffer, options: WorkerOptions = {}): Promise<ParsedSheet> {
  return runSheetWorker(
    bytes,
    false,
    async (assembler, done) => (done.sheet ? assembler.finishSheet(done.range) : { headers: [], fullSheet: [], records: [] }),
    options,
  );
}

/** Every row of the first sheet from its first row on, blank rows kept, read by a worker. */
export function readRowsInWorker(bytes: ArrayBuffer, options: WorkerOptions = {}): Promise<SheetRow[]> {
  return runSheetWorker(bytes, true, (assembler, done) => assembler.finishRowsWithBlanks(done.range), options);
}
