// Reading of large sheets off the interface thread. Loaded on first use only,
// so small files never pay for the worker's setup.
import type { ParsedSheet } from './readSpreadsheet';

export const WORKER_TIMEOUT_MS = 300_000;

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

/** What parseExcelInWorker needs of a worker; a browser Worker fits. */
export interface SheetWorker {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

export interface WorkerOptions {
  createWorker?: () => SheetWorker;
  timeoutMs?: number;
}

export function createSheetWorker(): SheetWorker {
  return new Worker(new URL('./spreadsheetWorker.ts', import.meta.url), { type: 'module' });
}

function isParsedSheet(data: unknown): data is ParsedSheet {
  if (typeof data !== 'object' || data === null) return false;
  const reply = data as Record<string, unknown>;
  return Array.isArray(reply.records) && Array.isArray(reply.headers) && Array.isArray(reply.fullSheet);
}

/** The sheet read by a worker; rejects on time-out or a bad reply so the caller can fall back. */
export async function parseExcelInWorker(
  bytes: ArrayBuffer,
  fallback: (bytes: ArrayBuffer) => ParsedSheet | Promise<ParsedSheet>,
  options: WorkerOptions = {},
): Promise<ParsedSheet> {
  let worker: SheetWorker;
  try {
    worker = (options.createWorker ?? createSheetWorker)();
  } catch {
    return fallback(bytes);
  }
  const timeoutMs = options.timeoutMs ?? WORKER_TIMEOUT_MS;

  return new Promise<ParsedSheet>((resolve, reject) => {
    let settled = false;
    const finish = (outcome: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      outcome();
    };
    const timer = setTimeout(
      () => finish(() => reject(new Error('Worker timeout - file may be too large'))),
      timeoutMs,
    );

    worker.onmessage = (event) => {
      const data: unknown = event.data;
      finish(() => {
        const error = (data as { error?: unknown } | null)?.error;
        if (typeof data === 'object' && data !== null && 'error' in data) reject(new Error(String(error)));
        else if (isParsedSheet(data)) resolve({ records: data.records, headers: data.headers, fullSheet: data.fullSheet });
        else reject(new Error('Invalid worker response'));
      });
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      finish(() => reject(event.error instanceof Error ? event.error : new Error(event.message || 'Worker error')));
    };

    try {
      // The bytes are copied, not transferred: the fallback may still need them.
      worker.postMessage({ buffer: bytes });
    } catch (err) {
      finish(() => reject(err instanceof Error ? err : new Error(String(err))));
    }
  });
}
