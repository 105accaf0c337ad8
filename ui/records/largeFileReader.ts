// Reading of large sheets off the interface thread. Loaded on first use only,
// so small files never pay for the worker's setup.
import type { ParsedSheet, SheetRow } from './readSpreadsheet';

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

function isRowBatch(data: unknown): data is { rows: SheetRow[] } {
  return typeof data === 'object' && data !== null && Array.isArray((data as { rows?: unknown }).rows);
}

function isClosingReply(data: unknown): data is { headers: string[]; rowCount: number } {
  if (typeof data !== 'object' || data === null) return false;
  const reply = data as { headers?: unknown; rowCount?: unknown };
  return Array.isArray(reply.headers) && typeof reply.rowCount === 'number';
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

    const fullSheet: SheetRow[] = [];
    worker.onmessage = (event) => {
      const data: unknown = event.data;
      if (isRowBatch(data)) {
        for (const row of data.rows) fullSheet.push(row);
        // Ask for the next batch only now, so each arrives as a task of its own.
        worker.postMessage({ next: true });
        return;
      }
      finish(() => {
        if (typeof data === 'object' && data !== null && 'error' in data) {
          reject(new Error(String((data as { error: unknown }).error)));
        } else if (isClosingReply(data) && data.rowCount === fullSheet.length) {
          resolve({ headers: data.headers, fullSheet, records: fullSheet.slice(1) });
        } else {
          reject(new Error('Invalid worker response'));
        }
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
