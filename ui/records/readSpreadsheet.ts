// One reading of a workbook's first sheet into rows, shared by the CDR, IPDR
// and tower-list imports. The same code runs on the large-file worker, so both
// paths give the same ParsedSheet for the same bytes.
import { read, utils, type CellObject, type WorkBook, type ParsingOptions } from '@e965/xlsx';

export const EXCEL_READ_OPTIONS = {
  cellDates: true,
  sheetStubs: true,
  // Row arrays rather than one object keyed by cell address: with millions of
  // cells the keyed form grows so slow that a 1,000,000-row sheet does not
  // finish within the worker's time-out, while rows read in under a minute.
  dense: true,
  cellStyles: false,
  cellNF: false,
  cellText: false,
} as const satisfies ParsingOptions;

export type SheetCell = string | number | boolean | Date;
export type SheetRow = SheetCell[];

export interface ParsedSheet {
  /** One entry per column of the used range: first-row text, or "COL_<index>" when empty. */
  headers: string[];
  /** Every non-blank row of the used range, "" for empty cells, as wide as the range. */
  fullSheet: SheetRow[];
  /** `fullSheet` without its first row. */
  records: SheetRow[];
}

/** From this size on a sheet is read on the worker. */
export const LARGE_FILE_THRESHOLD = 5_242_880;

export type ReadPhase = 'reading' | 'parsing' | 'done';
export type ReadProgress = (phase: ReadPhase, percent: number) => void;

const pad2 = (n: number) => String(n).padStart(2, '0');

/**
 * A cell value as text. The reader delivers a date cell with the sheet's wall
 * clock in the UTC fields, so the text carries that wall-clock time and the
 * shared date parser reads it back as local time.
 */
export function cellToText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value == null) return '';
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return '';
    return (
      `${value.getUTCFullYear()}-${pad2(value.getUTCMonth() + 1)}-${pad2(value.getUTCDate())} ` +
      `${pad2(value.getUTCHours())}:${pad2(value.getUTCMinutes())}:${pad2(value.getUTCSeconds())}`
    );
  }
  return String(value);
}

function cellValue(cell: CellObject | undefined): SheetCell {
  if (!cell || cell.t === 'z') return '';
  if (cell.t === 'e') return cell.w ?? '';
  const v = cell.v;
  return v == null ? '' : (v as SheetCell);
}

export function emptyParsedSheet(): ParsedSheet {
  return { headers: [], fullSheet: [], records: [] };
}

export function extractFirstSheet(workbook: WorkBook | null | undefined): ParsedSheet {
  const name = workbook?.SheetNames?.[0];
  const sheet = name === undefined ? undefined : workbook?.Sheets?.[name];
  if (!sheet) return emptyParsedSheet();

  const range = utils.decode_range(sheet['!ref'] ?? 'A1');
  const width = range.e.c - range.s.c + 1;
  // Workbooks read here are dense; one built elsewhere may still be keyed by address.
  const rowsOfCells = sheet['!data'];
  const columns: string[] = [];
  for (let c = range.s.c; c <= range.e.c; c++) columns.push(utils.encode_col(c));
  const cellAt = rowsOfCells
    ? (r: number, j: number) => rowsOfCells[r]?.[range.s.c + j]
    : (r: number, j: number) => sheet[columns[j] + (r + 1)] as CellObject | undefined;

  const headers: string[] = [];
  for (let j = 0; j < width; j++) {
    const cell = cellAt(range.s.r, j);
    const text = cell && cell.t !== 'z' ? cellToText(cell.w ?? cell.v).trim() : '';
    headers.push(text === '' ? `COL_${j}` : text);
  }

  const fullSheet: SheetRow[] = [];
  for (let r = range.s.r; r <= range.e.r; r++) {
    const row: SheetRow = new Array(width);
    let blank = true;
    for (let j = 0; j < width; j++) {
      const value = cellValue(cellAt(r, j));
      if (value !== '') blank = false;
      row[j] = value;
    }
    if (!blank) fullSheet.push(row);
  }
  return { headers, fullSheet, records: fullSheet.slice(1) };
}

function startsWith(bytes: Uint8Array, signature: number[]): boolean {
  return signature.every((b, i) => bytes[i] === b);
}

/**
 * Opens a workbook from its bytes. Delimited text that is valid UTF-8 is
 * decoded first: handed over as bytes, the reader would take it as Latin-1
 * and garble every non-ASCII character (Bengali addresses and names).
 */
export function openWorkbook(bytes: ArrayBuffer | Uint8Array): WorkBook {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const binary = startsWith(view, [0x50, 0x4b]) || startsWith(view, [0xd0, 0xcf, 0x11, 0xe0]);
  if (!binary) {
    let text: string | null = null;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(view);
    } catch {
      text = null;
    }
    if (text !== null) return read(text, { ...EXCEL_READ_OPTIONS, type: 'string' });
  }
  return read(view, { ...EXCEL_READ_OPTIONS, type: 'array' });
}

export function parseExcelFromBuffer(buffer: ArrayBuffer | Uint8Array): ParsedSheet {
  return extractFirstSheet(openWorkbook(buffer));
}

export async function parseExcelFile(file: Blob): Promise<ParsedSheet> {
  return parseExcelFromBuffer(await file.arrayBuffer());
}

/** Rows per message from the worker: each message is decoded as its own task on the interface thread. */
export const WORKER_ROW_BATCH = 5_000;

/**
 * Large-file worker protocol. The interface sends {buffer}; the worker reads
 * the sheet and sends its rows one batch at a time, the next batch only when
 * asked with {next: true}, and closes with the headers and the row count; a
 * failure is one {error}. A whole large sheet in one reply would be decoded in
 * one piece on the interface thread and freeze the window for seconds, and
 * unrequested batches would queue up and be decoded back to back.
 */
export type SheetWorkerRequest = { buffer: ArrayBuffer } | { next: true };
export type SheetWorkerMessage =
  | { rows: SheetRow[] }
  | { headers: string[]; rowCount: number }
  | { error: string };

/** The worker body: answers the requests of one read. Also what the Node benchmark's worker runs. */
export function createSheetResponder(post: (message: SheetWorkerMessage) => void): (data: unknown) => void {
  let sheet: ParsedSheet | null = null;
  let sent = 0;
  const sendNext = () => {
    if (!sheet) return;
    if (sent < sheet.fullSheet.length) {
      const rows = sheet.fullSheet.slice(sent, sent + WORKER_ROW_BATCH);
      sent += rows.length;
      post({ rows });
    } else {
      post({ headers: sheet.headers, rowCount: sheet.fullSheet.length });
      sheet = null;
    }
  };
  return (data) => {
    if ((data as { next?: unknown } | null)?.next === true) {
      sendNext();
      return;
    }
    const buffer = (data as { buffer?: unknown } | null)?.buffer;
    if (!(buffer instanceof ArrayBuffer)) {
      post({ error: 'Invalid buffer received' });
      return;
    }
    try {
      sheet = parseExcelFromBuffer(buffer);
    } catch (err) {
      const message = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
      post({ error: message || 'Unknown parsing error' });
      return;
    }
    sent = 0;
    sendNext();
  };
}

export async function parseExcelFileWithProgress(file: Blob, onProgress?: ReadProgress): Promise<ParsedSheet> {
  const report = (phase: ReadPhase, percent: number) => onProgress?.(phase, percent);
  if (file.size < LARGE_FILE_THRESHOLD) {
    report('parsing', 50);
    const sheet = await parseExcelFile(file);
    report('done', 100);
    return sheet;
  }

  // Fetched only the first time a large file is read.
  const { readFileWithProgress, parseExcelInWorker } = await import('./largeFileReader');
  report('reading', 0);
  const bytes = await readFileWithProgress(file, (loaded, total) =>
    report('reading', total > 0 ? Math.round((loaded / total) * 40) : 0),
  );
  report('parsing', 45);
  try {
    const sheet = await parseExcelInWorker(bytes, parseExcelFromBuffer);
    report('done', 100);
    return sheet;
  } catch {
    // Any worker failure falls back to reading here: slower, but the file still loads.
    report('parsing', 50);
    const sheet = parseExcelFromBuffer(bytes);
    report('done', 100);
    return sheet;
  }
}
