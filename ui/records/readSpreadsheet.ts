// One reading of a workbook's first sheet into rows, shared by every import.
// Files are read on the worker by the WebAssembly reader (the general reader
// below for legacy .xls and the forms it leaves to it); `parseExcelFromBuffer`
// is the general reader on its own, which the worker's rows equal.
import { read, SSF, utils, type CellObject, type WorkBook, type WorkSheet, type ParsingOptions } from '@e965/xlsx';
import { elapsedSeconds, isElapsedFormat, zeroPaddedText } from './numberFormats';
import { forcedText } from './delimitedCells';
import { decodeTextFile } from './textEncoding';
import type { SheetBatchStream, WorkerOptions } from './largeFileReader';

export const EXCEL_READ_OPTIONS = {
  // Serials stay numbers with their format (cellNF): the reader's own
  // conversion drops the fraction of a millisecond, so a time written as
  // 20:38:46 came out as 20:38:45.999; generalCellValue rounds instead.
  cellDates: false,
  cellNF: true,
  sheetStubs: true,
  // Row arrays rather than one object keyed by cell address: with millions of
  // cells the keyed form grows so slow that a 1,000,000-row sheet does not
  // finish within the worker's time-out, while rows read in under a minute.
  dense: true,
  cellStyles: false,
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
  /**
   * The sheet's own 1-based row number of each `fullSheet` row (blank rows
   * are left out of `fullSheet` but still counted here): what an
   * investigator quotes. Absent on sheets built by hand, where it is the
   * position plus one.
   */
  rowNumbers?: number[];
}

/** The 1-based sheet row number of `fullSheet[i]`. */
export function sheetRowNumber(sheet: Pick<ParsedSheet, 'rowNumbers'>, i: number): number {
  return sheet.rowNumbers?.[i] ?? i + 1;
}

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

const DAY_MS = 24 * 60 * 60 * 1000;
const EXCEL_EPOCH_MS = Date.UTC(1899, 11, 30);

/** Error values by the number the general reader gives them. */
export const ERROR_NAMES: Readonly<Record<number, string>> = {
  0x00: '#NULL!',
  0x07: '#DIV/0!',
  0x0f: '#VALUE!',
  0x17: '#REF!',
  0x1d: '#NAME?',
  0x24: '#NUM!',
  0x2a: '#N/A',
  0x2b: '#GETTING_DATA',
  0xff: '#WTF?',
};

/**
 * A date serial as the sheet's wall clock in the UTC fields, to the nearest
 * millisecond as the office suite shows it; the serial itself for the leap
 * day 1900-02-29 that never was.
 */
export function serialToDate(serial: number): Date | number {
  if (serial >= 60 && serial < 61) return serial;
  return new Date(Math.round((serial > 60 ? serial : serial + 1) * DAY_MS) + EXCEL_EPOCH_MS);
}

/** Serials past the last day office suites show as a date (9999-12-31), by date system. */
const LAST_SERIAL_1900 = 2_958_466;
const LAST_SERIAL_1904 = LAST_SERIAL_1900 - 1462;
/** A date-formatted number outside that span (or negative) reads as this error. */
export const OUT_OF_RANGE_DATE = '#VALUE!';

// A sheet has a handful of formats and up to millions of number cells.
const dateFormats = new Map<string, boolean>();
function isDateFormat(format: string): boolean {
  let known = dateFormats.get(format);
  if (known === undefined) {
    known = !!SSF.is_date(format);
    if (dateFormats.size < 10_000) dateFormats.set(format, known);
  }
  return known;
}

/** Whether the workbook counts its dates from 1904. */
export function usesDate1904(workbook: WorkBook | null | undefined): boolean {
  return !!workbook?.Workbook?.WBProps?.date1904;
}

/**
 * A cell of the general reader as the imports read it: "" for empty, the
 * error's text, a date for a number in a date format, the padded text for
 * a number in a zero-padding format; otherwise the value.
 */
export function generalCellValue(cell: CellObject | undefined, date1904 = false): SheetCell {
  if (!cell || cell.t === 'z') return '';
  const v = cell.v;
  if (cell.t === 'e') return cell.w ?? (typeof v === 'number' ? (ERROR_NAMES[v] ?? '') : '');
  if (cell.t === 's' && typeof cell.r === 'string' && typeof v === 'string') return sharedCellText(v, cell.r);
  if (cell.t === 'n' && typeof v === 'number' && typeof cell.z === 'string') {
    if (isElapsedFormat(cell.z) && isDateFormat(cell.z)) return elapsedSeconds(v);
    if (isDateFormat(cell.z)) {
      // Outside the span office suites show as dates ("####" there) it is no date.
      if (!(v >= 0 && v < (date1904 ? LAST_SERIAL_1904 : LAST_SERIAL_1900))) return OUT_OF_RANGE_DATE;
      return serialToDate(v + (date1904 ? 1462 : 0));
    }
    const padded = zeroPaddedText(v, cell.z);
    if (padded !== null) return padded;
  }
  return v == null ? '' : (v as SheetCell);
}

const XML_ENTITIES: Readonly<Record<string, string>> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

/** The text of one <t> element as the workbook wrote it: entities, character references and _xHHHH_ escapes decoded. */
function unescapeXmlText(raw: string): string {
  return raw
    .replace(/&(?:#x([0-9a-fA-F]+)|#([0-9]+)|(amp|lt|gt|quot|apos));/g, (m, hex?: string, dec?: string, name?: string) => {
      if (name) return XML_ENTITIES[name];
      const code = hex ? parseInt(hex, 16) : parseInt(dec!, 10);
      return code <= 0x10ffff ? String.fromCodePoint(code) : m;
    })
    .replace(/_x([0-9a-fA-F]{4})_/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)))
    .replace(/\r\n/g, '\n');
}

const RICH_RUN = /<(?:\w+:)?r[\s>]/;
const PHONETIC_RUN = /<(?:\w+:)?rPh\b[\s\S]*?<\/(?:\w+:)?rPh>/g;
const TEXT_ELEMENT = /<(?:\w+:)?t(?:\s[^<>]*)?>([\s\S]*?)<\/(?:\w+:)?t>/g;

/**
 * A shared text as the office suite shows it. The general reader keeps only
 * the first <t> of an item that opens with a plain <t> and goes on in runs
 * ("<t>ARREST BOOKINGS for </t><r><t>01/30/17</t></r>"); the item's own XML
 * (`r`) gives every run.
 */
function sharedCellText(value: string, xml: string): string {
  if (!RICH_RUN.test(xml) || !/^\s*<(?:\w+:)?t[\s>]/.test(xml)) return value;
  let text = '';
  for (const m of xml.replace(PHONETIC_RUN, '').matchAll(TEXT_ELEMENT)) text += unescapeXmlText(m[1]);
  return text;
}

/**
 * The rows and columns of a sheet's cells that hold a value, 0-based and
 * inclusive; null when none does. The declared range is not used: a styled
 * empty cell at the sheet's far corner would stretch it to the format's last
 * cell and every row with it.
 */
export function valueRange(sheet: WorkSheet | undefined, date1904 = false): { s: { r: number; c: number }; e: { r: number; c: number } } | null {
  if (!sheet || !sheet['!ref']) return null;
  let r0 = Infinity, r1 = -1, c0 = Infinity, c1 = -1;
  const note = (r: number, c: number, cell: CellObject | undefined) => {
    if (!cell || generalCellValue(cell, date1904) === '') return;
    if (r < r0) r0 = r;
    if (r > r1) r1 = r;
    if (c < c0) c0 = c;
    if (c > c1) c1 = c;
  };
  const dense = sheet['!data'];
  if (dense) {
    dense.forEach((row, r) => row?.forEach((cell, c) => note(r, c, cell)));
  } else {
    for (const key of Object.keys(sheet)) {
      if (key[0] === '!') continue;
      const at = utils.decode_cell(key);
      note(at.r, at.c, sheet[key] as CellObject);
    }
  }
  return r1 < 0 ? null : { s: { r: r0, c: c0 }, e: { r: r1, c: c1 } };
}

export function emptyParsedSheet(): ParsedSheet {
  return { headers: [], fullSheet: [], records: [], rowNumbers: [] };
}

export function extractFirstSheet(workbook: WorkBook | null | undefined): ParsedSheet {
  const name = workbook?.SheetNames?.[0];
  return name === undefined ? emptyParsedSheet() : extractSheet(workbook, name);
}

/** One sheet of a workbook by its name, as `extractFirstSheet` reads the first. */
export function extractSheet(workbook: WorkBook | null | undefined, name: string): ParsedSheet {
  const sheet = workbook?.Sheets?.[name];
  if (!sheet) return emptyParsedSheet();

  const date1904 = usesDate1904(workbook);
  const range = valueRange(sheet, date1904) ?? { s: { r: 0, c: 0 }, e: { r: 0, c: 0 } };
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
    const text = cellToText(generalCellValue(cellAt(range.s.r, j), date1904)).trim();
    headers.push(text === '' ? `COL_${j}` : text);
  }

  const fullSheet: SheetRow[] = [];
  const rowNumbers: number[] = [];
  for (let r = range.s.r; r <= range.e.r; r++) {
    const row: SheetRow = new Array(width);
    let blank = true;
    for (let j = 0; j < width; j++) {
      const value = generalCellValue(cellAt(r, j), date1904);
      if (value !== '') blank = false;
      row[j] = value;
    }
    if (!blank) {
      fullSheet.push(row);
      rowNumbers.push(r + 1);
    }
  }
  return { headers, fullSheet, records: fullSheet.slice(1), rowNumbers };
}

function startsWith(bytes: Uint8Array, signature: number[]): boolean {
  return signature.every((b, i) => bytes[i] === b);
}

/**
 * Opens a workbook from its bytes. Text is decoded first (UTF-8, UTF-16, else
 * Windows-1252): handed over as bytes, the reader would take it as Latin-1
 * and garble every character beyond ASCII. Delimited fields stay texts as
 * written, as the WebAssembly reader gives them.
 */
export function openWorkbook(bytes: ArrayBuffer | Uint8Array): WorkBook {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const binary = startsWith(view, [0x50, 0x4b]) || startsWith(view, [0xd0, 0xcf, 0x11, 0xe0]);
  if (!binary) {
    const text = decodeTextFile(view);
    if (text !== null) return unwrapForcedTexts(read(text, { ...EXCEL_READ_OPTIONS, type: 'string', raw: true }));
  }
  return read(view, { ...EXCEL_READ_OPTIONS, type: 'array' });
}

function unwrapForcedTexts(workbook: WorkBook): WorkBook {
  const name = workbook.SheetNames?.[0];
  const rows = name === undefined ? undefined : workbook.Sheets?.[name]?.['!data'];
  for (const row of rows ?? []) {
    for (const cell of row ?? []) {
      if (cell?.t === 's' && typeof cell.v === 'string' && cell.v.charCodeAt(0) === 0x3d) cell.v = forcedText(cell.v);
    }
  }
  return workbook;
}

export function parseExcelFromBuffer(buffer: ArrayBuffer | Uint8Array): ParsedSheet {
  return extractFirstSheet(openWorkbook(buffer));
}

/** The first sheet of a file, read on the worker. */
export async function parseExcelFile(file: Blob): Promise<ParsedSheet> {
  return parseExcelFileWithProgress(file);
}

export async function parseExcelFileWithProgress(file: Blob, onProgress?: ReadProgress): Promise<ParsedSheet> {
  const report = (phase: ReadPhase, percent: number) => onProgress?.(phase, percent);
  // Fetched only the first time a file is read.
  const { readFileWithProgress, parseExcelInWorker } = await import('./largeFileReader');
  report('reading', 0);
  const bytes = await readFileWithProgress(file, (loaded, total) =>
    report('reading', total > 0 ? Math.round((loaded / total) * 40) : 0),
  );
  report('parsing', 45);
  const sheet = await parseExcelInWorker(bytes, {
    onProgress: (fraction) => report('parsing', 45 + Math.round(fraction * 50)),
  });
  report('done', 100);
  return sheet;
}

/**
 * Every row of the first sheet, blank rows included ("" for empty cells),
 * from the sheet's first row on, as the LAC and SMS imports read their
 * files; read on the worker.
 */
export async function readSheetRowsKeepingBlanks(file: Blob): Promise<SheetRow[]> {
  const { readRowsInWorker } = await import('./largeFileReader');
  return readRowsInWorker(await file.arrayBuffer());
}

/**
 * The first sheet of a file being read on the worker, as a stream of its
 * batches (for an import that uses each batch as it comes). The worker reads
 * the file's bytes itself, so this thread never copies them; the reading's
 * phases are reported as `parseExcelFileWithProgress` reports them.
 */
export async function streamExcelFileWithProgress(file: Blob, onProgress?: ReadProgress, options: WorkerOptions = {}): Promise<SheetBatchStream> {
  const { streamSheetInWorker } = await import('./largeFileReader');
  onProgress?.('reading', 0);
  const stream = streamSheetInWorker(file, options);
  // The worker reads the file, then the sheet: its first message starts the parsing.
  let parsing = false;
  return {
    next: async () => {
      const item = await stream.next();
      if (!parsing) {
        parsing = true;
        onProgress?.('parsing', 45);
      }
      return item;
    },
    stop: () => stream.stop(),
    ...(stream.say ? { say: stream.say } : {}),
  };
}
