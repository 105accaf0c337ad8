// Exports of large tables: a progress card with a cancel button, CSV text
// built in slices, and workbooks and Latin PDFs built on a worker, so the
// window keeps answering while a 100,000-row table is written. Loaded by the
// export helpers only when a table is large.
import {
  buildPdf, collectBengali, csvBlob, csvEscapeCell, downloadBlob, hasBengali, rowAt, yieldToPage,
  type ExportRow, type ExportTable, type PdfBuildOptions, type PdfProgress,
} from './exportUtils';

export type ExportWorkerRequest =
  | { start: { kind: 'xlsx' | 'pdf'; headers?: string[]; title?: string; exportedAt: number } }
  // A slice of rows: as JSON text when every cell is a text, number, boolean
  // or empty (one string crosses at once; a clone of 28,000 small texts
  // held the page for 50 ms), otherwise the rows themselves. In the JSON
  // form a Date is {"t": milliseconds}, marked by `dates`.
  | { rows: ExportRow[] | string; dates?: boolean }
  | { build: true };

export type ExportWorkerReply =
  | { progress: PdfProgress }
  | { writing: true }
  | { done: Blob }
  | { error: string };

/** Rows handed to the worker in one message, at most. */
const POST_SLICE_ROWS = 2_000;
/** Rows of CSV text built between two yields, at most. */
const CSV_SLICE_ROWS = 2_000;
/**
 * Rows laid out between two yields when a PDF is built on the page (tables
 * with Bengali text): that layout takes about 0.7 ms a row, more with shaped
 * cells, so 100 rows keep each stretch near a tenth of a second.
 */
const PAGE_PDF_SLICE_ROWS = 100;
/** A slice also ends after this long, so a slow or busy machine still yields often. */
const SLICE_MS = 20;

/** The end of the slice that starts at `from`: at most `max` rows, cut short once `started` is SLICE_MS ago (checked every 100 rows). */
const sliceEnd = (i: number, from: number, max: number, total: number, started: number) =>
  i >= total || i - from >= max || ((i - from) % 100 === 0 && i > from && performance.now() - started > SLICE_MS);
const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

export interface ExportProgressCard {
  update(done: number, total: number, what?: string): void;
  say(text: string): void;
  close(): void;
  signal: AbortSignal;
}

const fmt = (n: number) => n.toLocaleString('en-US');

/** A small card at the bottom right with the export's progress and a "Cancel" button. Texts only, no HTML. */
export function showExportProgress(title: string, outer?: AbortSignal): ExportProgressCard {
  const controller = new AbortController();
  if (outer) {
    if (outer.aborted) controller.abort();
    else outer.addEventListener('abort', () => controller.abort(), { once: true });
  }
  const card = document.createElement('div');
  card.setAttribute('role', 'status');
  card.setAttribute('data-testid', 'export-progress');
  card.className = 'export-progress';
  Object.assign(card.style, {
    position: 'fixed', right: '16px', bottom: '16px', zIndex: '10000', width: '320px', padding: '12px 14px',
    background: 'var(--surface, #ffffff)', color: 'var(--text, #1f2937)', border: '1px solid var(--border, #cbd5e1)',
    borderRadius: '8px', boxShadow: '0 6px 24px rgba(0,0,0,0.18)', font: '13px/1.4 Inter, system-ui, sans-serif',
  });
  const heading = document.createElement('div');
  heading.style.fontWeight = '600';
  heading.textContent = title;
  const bar = document.createElement('progress');
  bar.max = 1;
  bar.value = 0;
  bar.style.width = '100%';
  const line = document.createElement('div');
  line.className = 'export-progress-text';
  line.textContent = 'Starting...';
  const cancel = document.createElement('button');
  cancel.type = 'button';
  cancel.textContent = 'Cancel';
  cancel.style.marginTop = '6px';
  cancel.onclick = () => {
    line.textContent = 'Cancelling...';
    cancel.disabled = true;
    controller.abort();
  };
  card.append(heading, bar, line, cancel);
  document.body.appendChild(card);
  return {
    update(done, total, what = 'rows') {
      bar.value = total > 0 ? done / total : 0;
      line.textContent = `${fmt(done)} of ${fmt(total)} ${what}`;
    },
    say(text) {
      bar.removeAttribute('value');
      line.textContent = text;
    },
    close() {
      card.remove();
    },
    signal: controller.signal,
  };
}

export function abortError(): Error {
  const err = new Error('The export was cancelled.');
  err.name = 'AbortError';
  return err;
}

export const isAbort = (err: unknown) => err instanceof Error && err.name === 'AbortError';

/** The CSV text of a table in slices, yielding between them; the same bytes as `buildCSV`. */
export async function buildCSVInSlices<P = string>(
  rows: ExportTable,
  headers: readonly string[] | undefined,
  card?: Pick<ExportProgressCard, 'update' | 'signal'>,
  sliceRows = CSV_SLICE_ROWS,
  wrap: (text: string) => P = (text) => text as unknown as P,
): Promise<P[]> {
  const parts: P[] = [];
  if (headers && headers.length > 0) parts.push(wrap(headers.map(csvEscapeCell).join(',') + '\r\n'));
  for (let at = 0; at < rows.length; ) {
    if (card?.signal.aborted) throw abortError();
    const lines: string[] = [];
    const started = performance.now();
    let end = at;
    while (!sliceEnd(end, at, sliceRows, rows.length, started)) lines.push(rowAt(rows, end++).map(csvEscapeCell).join(','));
    parts.push(wrap(lines.join('\r\n') + '\r\n'));
    card?.update(end, rows.length);
    at = end;
    if (end < rows.length) await yieldToPage();
  }
  return parts;
}

export async function downloadLargeCSV(fileName: string, rows: ExportTable, headers?: readonly string[]): Promise<void> {
  const card = showExportProgress(`Writing ${fileName}`);
  try {
    // Each slice is encoded into a blob of its own as it is built: encoding the
    // whole text at the end, or handing one large text to the download, would
    // hold the page for a third of a second at 100,000 rows.
    const parts = await buildCSVInSlices(rows, headers, card, CSV_SLICE_ROWS, (text) => new Blob([text]));
    downloadBlob(csvBlob(parts), fileName);
  } catch (err) {
    if (!isAbort(err)) throw err;
  } finally {
    card.close();
  }
}

function canUseWorker(): boolean {
  return typeof Worker !== 'undefined' && typeof window !== 'undefined';
}

const plainCell = (c: unknown) => c === null || c === undefined || typeof c === 'string' || typeof c === 'number' || typeof c === 'boolean';

const bengaliRow = (row: ExportRow) => row.some((c) => typeof c === 'string' && hasBengali(c));

/** A Date in the JSON form of a slice. */
interface DateMark {
  t: number;
}
const markDates = (row: ExportRow): ExportRow => row.map((c) => (c instanceof Date ? ({ t: c.getTime() } satisfies DateMark) : c));

/**
 * One slice of rows from `from`, as the worker message carries it: up to
 * `to`, or fewer once SLICE_MS have passed; where it ended, and whether one
 * of its rows holds Bengali text.
 */
export function sliceMessage(table: ExportTable, from: number, to: number): { rows: ExportRow[] | string; dates?: boolean; end: number; bengali: boolean } {
  const rows: ExportRow[] = [];
  let plain = true;
  let dates = false;
  let bengali = false;
  const started = performance.now();
  let i = from;
  for (; !sliceEnd(i, from, to - from, to, started); i++) {
    const row = rowAt(table, i);
    if (plain) {
      for (const c of row) {
        if (plainCell(c)) continue;
        if (c instanceof Date) dates = true;
        else plain = false;
      }
    }
    if (!bengali && bengaliRow(row)) bengali = true;
    rows.push(row);
  }
  // JSON writes an absent cell as null; both are empty cells in every export.
  if (!plain) return { rows, end: i, bengali };
  if (!dates) return { rows: JSON.stringify(rows), end: i, bengali };
  return { rows: JSON.stringify(rows.map(markDates)), dates: true, end: i, bengali };
}

/** Raised when a table bound for the worker turns out to hold Bengali text, which only the page can draw. */
class NeedsCanvas extends Error {}

/** The rows of a slice message. */
export function sliceRows(message: { rows: ExportRow[] | string; dates?: boolean }): ExportRow[] {
  if (typeof message.rows !== 'string') return message.rows;
  const rows = JSON.parse(message.rows) as unknown[][];
  if (message.dates) {
    for (const row of rows) {
      for (let j = 0; j < row.length; j++) {
        const c = row[j];
        if (c !== null && typeof c === 'object') row[j] = new Date((c as DateMark).t);
      }
    }
  }
  return rows;
}

/** Runs one export on the worker; rejects with an AbortError when cancelled. */
export function buildOnWorker(
  kind: 'xlsx' | 'pdf',
  rows: ExportTable,
  headers: readonly string[] | undefined,
  title: string | undefined,
  card: ExportProgressCard,
  latinOnly = false,
): Promise<Blob> {
  const worker = new Worker(new URL('./exportWorker.ts', import.meta.url), { type: 'module' });
  return new Promise<Blob>((resolve, reject) => {
    let settled = false;
    const finish = (fn: () => void) => {
      if (settled) return;
      settled = true;
      worker.terminate();
      fn();
    };
    card.signal.addEventListener('abort', () => finish(() => reject(abortError())), { once: true });
    worker.onerror = (event) => {
      event.preventDefault();
      finish(() => reject(new Error(event.message || 'The export worker stopped.')));
    };
    worker.onmessage = (event: MessageEvent<ExportWorkerReply>) => {
      const d = event.data;
      if ('progress' in d) card.update(d.progress.done, d.progress.total, 'rows laid out');
      else if ('writing' in d) card.say('Writing the file...');
      else if ('done' in d) finish(() => resolve(d.done));
      else if ('error' in d) finish(() => reject(new Error(d.error)));
    };
    void (async () => {
      try {
        worker.postMessage({ start: { kind, headers: headers ? [...headers] : undefined, title, exportedAt: Date.now() } } satisfies ExportWorkerRequest);
        for (let at = 0; at < rows.length; ) {
          if (settled) return;
          const { rows: slice, dates, end, bengali } = sliceMessage(rows, at, Math.min(rows.length, at + POST_SLICE_ROWS));
          if (latinOnly && bengali) return finish(() => reject(new NeedsCanvas()));
          worker.postMessage({ rows: slice, dates } satisfies ExportWorkerRequest);
          card.update(end, rows.length, 'rows handed over');
          at = end;
          await yieldToPage();
        }
        if (settled) return;
        card.say(kind === 'xlsx' ? 'Writing the workbook...' : 'Laying out pages...');
        worker.postMessage({ build: true } satisfies ExportWorkerRequest);
      } catch (err) {
        finish(() => reject(err instanceof Error ? err : new Error(String(err))));
      }
    })();
  });
}

/** Every row of the table, made in slices with a yield between them; the Bengali texts seen on the way. */
export async function rowsInSlices(
  table: ExportTable,
  card?: Pick<ExportProgressCard, 'update' | 'signal'>,
  sliceSize = POST_SLICE_ROWS,
): Promise<{ rows: readonly ExportRow[]; bengali: boolean }> {
  let bengali = false;
  const scan = (row: ExportRow) => {
    if (!bengali) for (const c of row) if (typeof c === 'string' && hasBengali(c)) bengali = true;
  };
  if (Array.isArray(table)) {
    const rows = table as readonly ExportRow[];
    for (let at = 0; at < rows.length && !bengali; at += sliceSize) {
      if (card?.signal.aborted) throw abortError();
      const end = Math.min(rows.length, at + sliceSize);
      for (let i = at; i < end; i++) scan(rows[i]);
      if (end < rows.length) await yieldToPage();
    }
    return { rows, bengali };
  }
  const out: ExportRow[] = new Array(table.length);
  for (let at = 0; at < table.length; ) {
    if (card?.signal.aborted) throw abortError();
    const started = performance.now();
    let end = at;
    for (; !sliceEnd(end, at, sliceSize, table.length, started); end++) {
      const row = rowAt(table, end);
      out[end] = row;
      scan(row);
    }
    card?.update(end, table.length, 'rows prepared');
    at = end;
    if (end < table.length) await yieldToPage();
  }
  return { rows: out, bengali };
}

/** A large workbook: built on the worker; the page's own builder where no worker can start. */
export async function buildLargeExcel(
  fileName: string,
  table: ExportTable,
  headers: readonly string[] | undefined,
  build: (rows: readonly ExportRow[]) => Promise<ArrayBuffer>,
): Promise<Blob | null> {
  const card = showExportProgress(`Writing ${fileName}`);
  try {
    if (!canUseWorker()) return new Blob([await build((await rowsInSlices(table, card)).rows)], { type: XLSX_TYPE });
    return await buildOnWorker('xlsx', table, headers, undefined, card);
  } catch (err) {
    if (isAbort(err)) return null;
    throw err;
  } finally {
    card.close();
  }
}

/**
 * A large PDF with progress and a cancel: Latin tables on the worker,
 * tables with Bengali on the page (the canvas shapes it), in slices.
 */
export async function buildLargePdf(
  fileName: string,
  table: ExportTable,
  headers: readonly string[] | undefined,
  title: string | undefined,
  options: PdfBuildOptions,
): Promise<Blob | null> {
  const card = showExportProgress(`Building ${fileName}`, options.signal);
  try {
    if (collectBengali([], headers, title).length === 0 && canUseWorker()) {
      // Rows are made and handed over a slice at a time; a row with Bengali
      // text sends the whole table to the page's canvas instead.
      try {
        return await buildOnWorker('pdf', table, headers, title, card, true);
      } catch (err) {
        if (!(err instanceof NeedsCanvas)) throw err;
      }
    }
    const { rows } = await rowsInSlices(table, card);
    const doc = await buildPdf(rows, headers, title, {
      sliceRows: PAGE_PDF_SLICE_ROWS,
      ...options,
      signal: card.signal,
      onProgress: (p) => {
        card.update(p.done, p.total, 'rows laid out');
        options.onProgress?.(p);
      },
    });
    card.say('Writing the file...');
    await yieldToPage();
    return doc.output('blob');
  } catch (err) {
    if (isAbort(err)) return null;
    throw err;
  } finally {
    card.close();
  }
}
