// Reading of spreadsheets off the interface thread. Every spreadsheet goes
// to the worker whatever its size: a small file can unpack to gigabytes. A
// worker that times out or fails refuses the file; the file is read on the
// interface thread only where no worker can be started at all.
import type { ParsedSheet, SheetRow } from './readSpreadsheet';
import { SheetAssembler, type CellBatch, type SharedTexts, type SheetRange } from './sheetCells';
import { readerFailureText } from './readerErrors';
import { createSheetResponder, type BatchMappers, type MappedRows, type SheetPageWord, type SheetWorkerMessage } from './sheetWorkerBody';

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
  /**
   * The row mapper the worker is to use once the page sends its plan
   * (`SheetBatchStream.say`); the worker (`createWorker`) must know it.
   */
  mapper?: string;
  /** The row mappers of the reading on this thread, where no worker can be started. */
  mappers?: BatchMappers;
}

export function createSheetWorker(): SheetWorker {
  return new Worker(new URL('./spreadsheetWorker.ts', import.meta.url), { type: 'module' });
}

/** The same reading on this thread, for where no worker can be started (with the row mappers a source's worker knows). */
function inProcessWorker(mappers: BatchMappers = {}): SheetWorker {
  const respond = createSheetResponder((reply) => worker.onmessage?.({ data: reply } as MessageEvent), mappers);
  const worker: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage(message) {
      void respond(message);
    },
    terminate() {},
  };
  return worker;
}

type Finish<T> = (assembler: SheetAssembler, done: { range: ParsedRange; sheet: boolean }) => Promise<T>;
type ParsedRange = Extract<SheetWorkerMessage, { done: true }>['range'];

function runSheetWorker<T>(bytes: ArrayBuffer | Blob, keepBlankRows: boolean, finish: Finish<T>, options: WorkerOptions, sheet?: string): Promise<T> {
  let assembler = new SheetAssembler(keepBlankRows);
  return new Promise<T>((resolve, reject) => {
    startSheetWorker(bytes, options, sheet, {
      shared: (shared) => assembler.setShared(shared),
      batch: (batch) => assembler.addBatch(batch),
      mapped: () => {},
      withdraw: () => (assembler = new SheetAssembler(keepBlankRows)),
      done: (range, sheet) => void finish(assembler, { range, sheet }).then(resolve, reject),
      fail: reject,
    });
  });
}

/**
 * What a sheet being read hands on: the shared texts, a batch of rows with
 * the share read so far, the withdrawal of every batch and shared text so far
 * (the rows come again from another reading), or its end.
 */
export type SheetStreamItem =
  | { shared: SharedTexts }
  | { batch: CellBatch; progress: number }
  | { mapped: MappedRows; progress: number }
  | { withdraw: true }
  | { end: true; range: SheetRange | null; sheet: boolean };

/** The batches of a sheet as the worker reads them, taken one at a time. */
export interface SheetBatchStream {
  /** The next item; rejects with the reader's refusal or failure. */
  next(): Promise<SheetStreamItem>;
  /** Ends the reading (the worker is stopped); later calls to next() reject. */
  stop(): void;
  /** The page's word to a worker reading for a row mapper; absent where nobody listens. */
  say?(word: SheetPageWord): void;
}

const STOPPED = 'The reading was stopped.';

/**
 * The first sheet read by a worker, handed on batch by batch as it comes,
 * so the reader of the stream can use each batch and let it go; batches not
 * yet taken wait in their compact form.
 */
export function streamSheetInWorker(bytes: ArrayBuffer | Blob, options: WorkerOptions = {}): SheetBatchStream {
  const queue: SheetStreamItem[] = [];
  let failure: Error | null = null;
  let wake: (() => void) | null = null;
  const poke = () => {
    const w = wake;
    wake = null;
    w?.();
  };
  const { stop: stopWorker, say } = startSheetWorker(bytes, options, undefined, {
    shared: (shared) => {
      queue.push({ shared });
      poke();
    },
    batch: (batch, progress) => {
      queue.push({ batch, progress });
      poke();
    },
    mapped: (mapped, progress) => {
      queue.push({ mapped, progress });
      poke();
    },
    withdraw: () => {
      queue.push({ withdraw: true });
      poke();
    },
    done: (range, sheet) => {
      queue.push({ end: true, range, sheet });
      poke();
    },
    fail: (error) => {
      failure ??= error;
      poke();
    },
  });
  let at = 0;
  return {
    async next() {
      for (;;) {
        if (at < queue.length) {
          const item = queue[at];
          // Taken items are let go at once; the array is compacted now and then.
          (queue as (SheetStreamItem | undefined)[])[at++] = undefined;
          if (at > 1024) {
            queue.splice(0, at);
            at = 0;
          }
          return item;
        }
        if (failure) throw failure;
        await new Promise<void>((resolve) => (wake = resolve));
      }
    },
    stop() {
      failure ??= new Error(STOPPED);
      stopWorker();
    },
    ...(options.mapper ? { say } : {}),
  };
}

interface WorkerHandlers {
  shared(shared: SharedTexts): void;
  batch(batch: CellBatch, progress: number): void;
  mapped(mapped: MappedRows, progress: number): void;
  withdraw(): void;
  done(range: ParsedRange, sheet: boolean): void;
  fail(error: Error): void;
}

/** Starts a worker on the bytes and hands its messages on; `stop` stops it, `say` passes the page's word to it. */
function startSheetWorker(
  bytes: ArrayBuffer | Blob,
  options: WorkerOptions,
  sheet: string | undefined,
  on: WorkerHandlers,
): { stop: () => void; say: (word: SheetPageWord) => void } {
  let worker: SheetWorker;
  try {
    worker = (options.createWorker ?? createSheetWorker)();
  } catch {
    worker = inProcessWorker(options.mappers);
  }
  const timeoutMs = options.timeoutMs ?? WORKER_TIMEOUT_MS;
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
    if (stop()) on.fail(error);
  };
  const timer = setTimeout(() => fail(new Error(WORKER_TIMEOUT_MESSAGE)), timeoutMs);
  worker.onmessage = (event) => {
    const data = event.data as Partial<Record<string, unknown>> | null;
    if (typeof data !== 'object' || data === null) return fail(new Error('Invalid worker response'));
    if ('batch' in data && data.batch) {
      on.batch(data.batch as CellBatch, typeof data.progress === 'number' ? data.progress : 0);
      if (typeof data.progress === 'number') options.onProgress?.(data.progress);
      return;
    }
    if ('mapped' in data && data.mapped) {
      on.mapped(data.mapped as MappedRows, typeof data.progress === 'number' ? data.progress : 0);
      if (typeof data.progress === 'number') options.onProgress?.(data.progress);
      return;
    }
    if ('shared' in data && data.shared) return on.shared(data.shared as SharedTexts);
    if (data.withdraw === true) return on.withdraw();
    if ('error' in data) return fail(new Error(readerFailureText(String(data.error))));
    if (data.done === true && 'range' in data) {
      if (stop()) on.done(data.range as ParsedRange, data.sheet !== false);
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
    // Bytes are moved, not copied: nothing reads them here again. A file is read by the worker itself.
    const named = { ...(sheet === undefined ? {} : { sheet }), ...(options.mapper ? { mapper: options.mapper } : {}) };
    if (bytes instanceof ArrayBuffer) worker.postMessage({ buffer: bytes, ...named }, [bytes]);
    else worker.postMessage({ file: bytes, ...named });
  } catch (err) {
    fail(err instanceof Error ? err : new Error(String(err)));
  }
  return {
    stop: () => void stop(),
    say: (word) => {
      if (!settled) worker.postMessage(word);
    },
  };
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

/** A later sheet of a workbook by its name, read by a worker (the general reader); a dropped file is read by the worker itself. */
export function parseLaterSheetInWorker(file: ArrayBuffer | Blob, sheet: string, options: WorkerOptions = {}): Promise<ParsedSheet> {
  return runSheetWorker(
    file,
    false,
    async (assembler, done) => (done.sheet ? assembler.finishSheet(done.range) : { headers: [], fullSheet: [], records: [] }),
    options,
    sheet,
  );
}

/** Every row of the first sheet from its first row on, blank rows kept, read by a worker. */
export function readRowsInWorker(bytes: ArrayBuffer, options: WorkerOptions = {}): Promise<SheetRow[]> {
  return runSheetWorker(bytes, true, (assembler, done) => assembler.finishRowsWithBlanks(done.range), options);
}
