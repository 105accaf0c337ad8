// Table exports shared by every view: CSV, Excel, PDF and JSON, each handed
// to the web view as a download. The spreadsheet and PDF libraries are loaded
// on first use so that they stay out of the first-load bundle.
import type { jsPDF as JsPdf } from 'jspdf';
import { isIdentifier, PdfGridWriter, WIN_ANSI } from './pdfTableWriter';
import { formatDateTime, parseDate } from './dateUtils';
import { saveDownload } from './downloadQueue';
import { loadPdfTextFont, placeRuns, writeTextLayer, type PlacedRun } from './pdfTextLayer';

export type ExportCell = unknown;
export type ExportRow = readonly ExportCell[];

/**
 * Rows made when the export asks for them: a view hands its records and how
 * one becomes a row, and a large export makes the rows a slice at a time
 * instead of the view mapping 100,000 records in one go.
 */
export interface ExportRows {
  readonly length: number;
  rowAt(index: number): ExportRow;
}

/** What the export functions take: the rows themselves, or rows made on demand. */
export type ExportTable = readonly ExportRow[] | ExportRows;

/** Rows made from `items` by `make` as an export reads them. */
export function exportRows<T>(items: readonly T[], make: (item: T, index: number) => ExportRow): ExportRows {
  return { length: items.length, rowAt: (i) => make(items[i], i) };
}

export function rowAt(table: ExportTable, index: number): ExportRow {
  return Array.isArray(table) ? (table as readonly ExportRow[])[index] : (table as ExportRows).rowAt(index);
}

/** Every row at once (small tables). */
export function allRows(table: ExportTable): readonly ExportRow[] {
  if (Array.isArray(table)) return table as readonly ExportRow[];
  const out: ExportRow[] = new Array(table.length);
  for (let i = 0; i < table.length; i++) out[i] = (table as ExportRows).rowAt(i);
  return out;
}

// ---------- downloads ----------

/** Download names built from data: every character other than a letter or a digit becomes "_". */
export function fileSafeName(text: string): string {
  return text.replace(/[^\p{L}\p{N}]/gu, '_');
}

/** Hands an existing (data or object) URL to the download queue under fileName. */
export function downloadUrl(url: string, fileName: string): void {
  saveDownload(url, fileName);
}

/** Downloads a blob through a temporary object URL, released right after the click. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  try {
    downloadUrl(url, fileName);
  } finally {
    URL.revokeObjectURL(url);
  }
}

export function downloadJSON(fileName: string, data: unknown): void {
  const text = JSON.stringify(data, null, 2);
  downloadBlob(new Blob([text], { type: 'application/json;charset=utf-8;' }), fileName);
}

// ---------- CSV ----------

// A whole number or decimal, optionally signed, with an optional exponent.
const NUMBER_TEXT = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
// A phone number as operators write it: a sign, then digits with spaces,
// hyphens, dots or brackets; nothing a spreadsheet could run.
const PHONE_TEXT = /^[+-][\d\s().-]*\d[\d\s().-]*$/;

/**
 * A text that a spreadsheet would take for a formula gets a leading
 * apostrophe: one starting with "=", "@", tab or CR, and one starting with
 * "+" or "-" unless the whole text is a number or a phone number ("-5",
 * "+8801711234567", "+880 1711-234567"). A sign followed by a digit is not
 * enough: "-2+3+cmd|' /C calc'!A0" runs.
 */
export function neutraliseFormula(text: string): string {
  if (text.length === 0) return text;
  const c = text.charCodeAt(0);
  if (c === 61 /* = */ || c === 64 /* @ */ || c === 9 || c === 13) return "'" + text;
  if (c === 43 /* + */ || c === 45 /* - */) {
    if (!NUMBER_TEXT.test(text) && !PHONE_TEXT.test(text)) return "'" + text;
  }
  return text;
}

/**
 * A record time as an export cell: the instant as a Date when the value reads
 * as one (a date cell in a workbook; dd/mm/yyyy HH:MM:SS, as the grids show
 * it, in CSV and PDF), else the text the grid shows for it.
 */
export function exportDateTime(value: unknown): Date | string {
  return parseDate(value) ?? formatDateTime(value);
}

/** A Date cell as CSV and PDF write it: the grids' display form; empty when invalid. */
function dateText(d: Date): string {
  return Number.isNaN(d.getTime()) ? '' : formatDateTime(d);
}

export function csvEscapeCell(value: unknown): string {
  if (value === null || value === undefined) return '';
  const text = typeof value === 'string' ? neutraliseFormula(value) : value instanceof Date ? dateText(value) : String(value);
  if (text.indexOf('"') >= 0 || text.indexOf(',') >= 0 || text.indexOf('\r') >= 0 || text.indexOf('\n') >= 0) {
    return '"' + text.replaceAll('"', '""') + '"';
  }
  return text;
}

/** The CSV text of a table: every line, the last included, ends with CR LF. */
export function buildCSV(rows: readonly ExportRow[], headers?: readonly string[]): string {
  const lines: string[] = [];
  if (headers && headers.length > 0) lines.push(headers.map(csvEscapeCell).join(','));
  for (const row of rows) lines.push(row.map(csvEscapeCell).join(','));
  return lines.length === 0 ? '' : lines.join('\r\n') + '\r\n';
}

/** From this many rows a CSV is written in slices, with a progress card and a cancel (in one go it would hold the page for 60 ms or more). */
export const LARGE_EXPORT_ROWS = 5_000;
/** From this many rows a workbook is built on a worker, with a progress card and a cancel (the writer takes about 0.1 s per 1,000 rows). */
export const EXCEL_WORKER_ROWS = 1_000;
/** A PDF of more rows than this is built only after the user agrees. */
export const PDF_CONFIRM_ROWS = 5_000;
/** From this many rows a PDF is built with a progress card. */
export const PDF_PROGRESS_ROWS = 1_000;

/**
 * The UTF-8 byte-order mark every CSV download starts with: the spreadsheet
 * program investigators open CSVs with on Windows reads UTF-8 without it in
 * the system code page, so Bengali and emoji came out garbled.
 */
export const CSV_BOM = '\uFEFF';

/** A CSV download's file from its text (or pieces of it): the byte-order mark, then the text as UTF-8. Every CSV writer goes through this. */
export function csvBlob(parts: string | readonly BlobPart[]): Blob {
  return new Blob([CSV_BOM, ...(typeof parts === 'string' ? [parts] : parts)], { type: 'text/csv;charset=utf-8;' });
}

export function downloadCSV(fileName: string, table: ExportTable, headers?: readonly string[]): void {
  if (table.length >= LARGE_EXPORT_ROWS && typeof document !== 'undefined') {
    // Large tables are written in slices; the call still returns at once, as it always did.
    void import('./longExports')
      .then((m) => m.downloadLargeCSV(fileName, table, headers))
      .catch((error) => console.error('Error exporting to CSV:', error));
    return;
  }
  const rows = allRows(table);
  downloadBlob(csvBlob(buildCSV(rows, headers)), fileName);
}

// ---------- Excel ----------

function widthText(cell: unknown): string {
  // Empty and zero cells count as empty text when sizing columns.
  if (cell instanceof Date) return dateText(cell);
  const text = cell ? String(cell) : '';
  if (text.indexOf('\n') < 0 && text.indexOf('\r') < 0) return text;
  // A text with line breaks wraps: its longest line counts.
  return text.split(/\r\n|\r|\n/).reduce((a, b) => (b.length > a.length ? b : a), '');
}

/** Column widths in characters: the longest text of each column plus 2, at most 50. */
export function excelColumnWidths(rows: readonly ExportRow[], headers?: readonly string[]): number[] {
  const hasHeaders = !!headers && headers.length > 0;
  const columns: readonly unknown[] = hasHeaders ? headers! : (rows[0] ?? []);
  return columns.map((col, i) => {
    let longest = hasHeaders ? widthText(col).length : 0;
    for (const row of rows) {
      const len = widthText(row[i]).length;
      if (len > longest) longest = len;
    }
    return Math.min(longest + 2, 50);
  });
}

// Texts that are plain decimal numbers as a spreadsheet would show them
// (no sign other than "-", no leading zero, no trailing fraction zero, at
// most 11 digits before the point): counts, amounts and durations the views
// hand over as text. Longer digit runs are phone numbers, IMEIs and IMSIs,
// and "01711..." keeps its zero: those stay texts.
const PLAIN_NUMBER_TEXT = /^-?(0|[1-9]\d{0,10})(\.\d+)?$/;

/** The number format of record times in workbooks: the grids' display form. */
export const EXCEL_DATE_FORMAT = 'dd/mm/yyyy hh:mm:ss';
// Day 0 of the workbook's date serials (the 1900 system, past its leap-year fault).
const EXCEL_EPOCH = Date.UTC(1899, 11, 30);
const DAY_MS = 86_400_000;
// Text cells with a line break carry the text number format, and that one
// cell format is given wrapping once the workbook is written (the writer
// keys its cell formats by number format and writes no alignment).
const WRAP_FORMAT = '@';
const WRAP_XF = /<xf numFmtId="49"([^>]*?)\/>/;

/**
 * A cell as the workbook writer takes it. A Date is a date cell: the serial
 * of its local wall-clock time to the second (what the grid shows), with the
 * display format; texts with a line break get LF breaks (a CR would be
 * written as "_x000d_") and wrap; plain decimal texts become numbers.
 */
function excelCell(cell: unknown): unknown {
  if (cell instanceof Date) {
    if (Number.isNaN(cell.getTime())) return '';
    const y = cell.getFullYear();
    // Before 1900 a serial is not a date any client reads alike.
    if (y < 1900) return dateText(cell);
    const wall = Date.UTC(y, cell.getMonth(), cell.getDate(), cell.getHours(), cell.getMinutes(), cell.getSeconds());
    return { t: 'n', v: (wall - EXCEL_EPOCH) / DAY_MS, z: EXCEL_DATE_FORMAT };
  }
  if (typeof cell !== 'string') return cell;
  if (cell.indexOf('\r') >= 0 || cell.indexOf('\n') >= 0) return { t: 's', v: cell.replace(/\r\n?/g, '\n'), z: WRAP_FORMAT };
  if (!PLAIN_NUMBER_TEXT.test(cell)) return cell;
  const n = Number(cell);
  return String(n) === cell ? n : cell;
}

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

type Xlsx = typeof import('@e965/xlsx');

// Number-format ids below 164 are the built-in ones: clients read such an id
// as their own built-in (LibreOffice showed the writer's id 60 as m/d/yyyy)
// whatever format code the workbook lists for it. The writer numbers its
// own formats from 56, so they are moved to 164 and on.
const FIRST_CUSTOM_FORMAT_ID = 164;
const NUM_FMT = /<numFmt numFmtId="(\d+)" formatCode="([^"]*)"\/>/g;

/** The styles part with the writer's own number formats numbered from 164, and (with `wrap`) the text-format cell format set to wrap. */
export function fixStylesXml(xml: string, wrap: boolean): string {
  const moved = new Map<string, string>();
  let next = FIRST_CUSTOM_FORMAT_ID;
  for (const m of xml.matchAll(NUM_FMT)) if (Number(m[1]) >= next) next = Number(m[1]) + 1;
  let out = xml.replace(NUM_FMT, (whole, id: string, code: string) => {
    // The writer's table of Chinese built-ins is no format of ours; it keeps its id.
    if (Number(id) >= FIRST_CUSTOM_FORMAT_ID || code.includes('\u4E0A\u5348')) return whole;
    const to = String(next++);
    moved.set(id, to);
    return `<numFmt numFmtId="${to}" formatCode="${code}"/>`;
  });
  if (moved.size > 0) out = out.replace(/(<xf [^>]*?numFmtId=")(\d+)"/g, (whole, head: string, id: string) => (moved.has(id) ? `${head}${moved.get(id)}"` : whole));
  if (wrap) out = out.replace(WRAP_XF, '<xf numFmtId="49"$1 applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf>');
  return out;
}

/** The workbook's archive again, with its styles part fixed (see fixStylesXml). */
function withFixedStyles(XLSX: Xlsx, packed: ArrayBuffer, wrap: boolean): ArrayBuffer {
  const archive = XLSX.CFB.read(new Uint8Array(packed), { type: 'array' });
  const styles = XLSX.CFB.find(archive, '/xl/styles.xml');
  if (!styles?.content) throw new Error('The workbook has no styles part.');
  const xml = new TextDecoder().decode(styles.content as Uint8Array);
  styles.content = new TextEncoder().encode(fixStylesXml(xml, wrap));
  styles.size = styles.content.length;
  const out = XLSX.CFB.write(archive, { fileType: 'zip', type: 'array', compression: true }) as ArrayBuffer | Uint8Array;
  return out instanceof Uint8Array ? (out.buffer.slice(out.byteOffset, out.byteOffset + out.byteLength) as ArrayBuffer) : out;
}

/**
 * The .xlsx bytes of one sheet "Sheet1", compressed. Texts are text cells,
 * written as they are: a text cell is never evaluated, so it needs no guard
 * (an apostrophe would change the data). Numbers are number cells, Dates
 * date cells (see excelCell).
 */
export async function buildExcel(rows: readonly ExportRow[], headers?: readonly string[]): Promise<ArrayBuffer> {
  const XLSX = await import('@e965/xlsx');
  const data: unknown[][] = [];
  let wraps = false;
  let dates = false;
  const add = (row: readonly unknown[]) => {
    const out = row.map(excelCell);
    for (const c of out) {
      if (c === null || typeof c !== 'object') continue;
      const z = (c as { z?: string }).z;
      if (z === WRAP_FORMAT) wraps = true;
      else if (z === EXCEL_DATE_FORMAT) dates = true;
    }
    data.push(out);
  };
  if (headers && headers.length > 0) add(headers);
  for (const row of rows) add(row);
  const sheet = XLSX.utils.aoa_to_sheet(data);
  sheet['!cols'] = excelColumnWidths(rows, headers).map((wch) => ({ wch }));
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, 'Sheet1');
  const packed = XLSX.write(book, { bookType: 'xlsx', type: 'array', compression: true }) as ArrayBuffer;
  // Unpacking and packing again costs a tenth of the write (the writer's
  // uncompressed output is three times slower than its compressed one).
  // Date cells need it for their format's number, wrapped texts for wrapping.
  return wraps || dates ? withFixedStyles(XLSX, packed, wraps) : packed;
}

export async function exportExcel(fileName: string, table: ExportTable, headers?: readonly string[]): Promise<void> {
  const name = fileName.endsWith('.xlsx') ? fileName : fileName + '.xlsx';
  try {
    if (table.length >= EXCEL_WORKER_ROWS && typeof document !== 'undefined') {
      const { buildLargeExcel } = await import('./longExports');
      const blob = await buildLargeExcel(name, table, headers, (rows) => buildExcel(rows, headers));
      if (blob) downloadBlob(blob, name); // null: cancelled
      return;
    }
    const bytes = await buildExcel(allRows(table), headers);
    downloadBlob(new Blob([bytes], { type: XLSX_TYPE }), name);
  } catch (error) {
    console.error('Error exporting to Excel:', error);
    downloadCSV(name.replace('.xlsx', '.csv'), table, headers);
  }
}

// ---------- PDF ----------

const PDF_MARGIN = 14;
const PT_TO_MM = 25.4 / 72;
// Canvas pixels per millimetre for text drawn as an image (about 300 dpi).
const RASTER_PX_PER_MM = 12;
// A cell longer than this is cut: one pasted document must not fill pages.
const PDF_CELL_MAX_CHARS = 400;
/** Rows laid out between two yields to the page. */
export const PDF_SLICE_ROWS = 400;

/**
 * The Bengali block U+0980-U+09FF and the dandas Bengali writing ends its
 * sentences with (U+0964, U+0965, in the Devanagari block; the Bengali face
 * has them): Helvetica has no glyphs for these and jsPDF cannot shape them.
 */
const isBengali = (c: number) => (c >= 0x0980 && c <= 0x09ff) || c === 0x0964 || c === 0x0965;

export function hasBengali(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    if (isBengali(text.charCodeAt(i))) return true;
  }
  return false;
}

const drawsInHelvetica = (c: number) => c < 0x7f || (c >= 0xa0 && c <= 0xff) || WIN_ANSI[c] !== undefined;
// Joiners and variation selectors shape the characters around them; alone they show nothing.
const isJoiner = (c: number) => c === 0x200c || c === 0x200d || c === 0xfe0e || c === 0xfe0f;

/**
 * A text as PDFs print it, in the page and in the searchable text alike:
 * what Helvetica or the Bengali face draws stays; every other character
 * (emoji, other scripts), which would print as garbage, becomes a visible
 * placeholder naming its code points: "📞 call" prints "[U+1F4DE] call".
 */
export function pdfText(text: string): string {
  let plain = true;
  for (let i = 0; i < text.length && plain; i++) {
    const c = text.charCodeAt(i);
    if (!drawsInHelvetica(c) && !isBengali(c) && !isJoiner(c)) plain = false;
  }
  if (plain) return text;
  let out = '';
  for (const g of graphemes(text)) {
    const points = Array.from(g, (ch) => ch.codePointAt(0)!);
    const bengali = points.some(isBengali);
    if (points.every((c) => drawsInHelvetica(c) || isBengali(c) || (bengali && isJoiner(c)))) {
      out += g;
      continue;
    }
    const named = points.filter((c) => !isJoiner(c));
    if (named.length === 0) continue;
    out += `[${named.map((c) => 'U+' + c.toString(16).toUpperCase().padStart(4, '0')).join(' ')}]`;
  }
  return out;
}

// Cut by user-perceived characters so a Bengali conjunct is never split.
function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  if (!hasBengali(text)) return text.substring(0, max);
  if (typeof Intl !== 'undefined' && 'Segmenter' in Intl) {
    const seg = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
    let out = '';
    let n = 0;
    for (const part of seg.segment(text)) {
      if (n++ >= max) break;
      out += part.segment;
    }
    return out;
  }
  return Array.from(text).slice(0, max).join('');
}

export interface PdfTextDrawer {
  /** Draws text with its baseline at (x, y) mm; size in points; narrowed to maxWidth mm when given. */
  (doc: JsPdf, text: string, x: number, y: number, sizePt: number, bold: boolean, maxWidth?: number): void;
}

/**
 * Text in Bengali is drawn by the page's canvas (which shapes conjuncts with
 * the shipped Noto Sans Bengali) and placed into the PDF as an image at the
 * same baseline, with the same text written invisibly over it so that it can
 * be searched and copied (see pdfTextLayer); Latin text stays real PDF text
 * in Helvetica.
 */
export function canvasTextDrawer(): PdfTextDrawer {
  // A text drawn once in a document is placed again as the same image (the
  // header row on every page, values that repeat): no second canvas, no
  // second PNG. Sizes in mm at full width, per document.
  const drawn = new WeakMap<JsPdf, Map<string, { w: number; h: number; ascent: number; runs: PlacedRun[] }>>();
  let stub: HTMLCanvasElement | undefined;
  return (doc, raw, x, y, sizePt, bold, maxWidth) => {
    const text = pdfText(raw);
    if (!hasBengali(text)) {
      doc.text(text, x, y);
      return;
    }
    let images = drawn.get(doc);
    if (!images) drawn.set(doc, (images = new Map()));
    const alias = `bn-${bold ? 'b' : 'n'}-${sizePt}-${text}`;
    let image = images.get(alias);
    let source: HTMLCanvasElement;
    if (image) {
      // The alias names the image already in the document; jsPDF reads nothing from this one.
      if (!stub) {
        stub = document.createElement('canvas');
        stub.width = 1;
        stub.height = 1;
      }
      source = stub;
    } else {
      const sizeMm = sizePt * PT_TO_MM;
      const px = sizeMm * RASTER_PX_PER_MM;
      const font = `${bold ? '700' : '400'} ${px}px "Noto Sans Bengali", "Inter", sans-serif`;
      const canvas = document.createElement('canvas');
      const ctx = canvas.getContext('2d');
      if (!ctx) throw new Error('canvas 2d context unavailable');
      ctx.font = font;
      const width = Math.ceil(ctx.measureText(text).width) + 2;
      const ascent = Math.ceil(px * 1.25);
      const height = Math.ceil(px * 1.75);
      canvas.width = width;
      canvas.height = height;
      ctx.font = font; // resizing the canvas resets its state
      ctx.fillStyle = '#000000';
      ctx.textBaseline = 'alphabetic';
      ctx.fillText(text, 1, ascent);
      // Where each run of the text lies in the image, for the text written under it.
      const runs = placeRuns(text, (t) => ctx.measureText(t).width / RASTER_PX_PER_MM);
      image = { w: width / RASTER_PX_PER_MM, h: height / RASTER_PX_PER_MM, ascent: ascent / RASTER_PX_PER_MM, runs };
      images.set(alias, image);
      source = canvas;
    }
    // A text wider than its cell is drawn narrower rather than over the next column.
    const scale = maxWidth && image.w > maxWidth ? maxWidth / image.w : 1;
    doc.addImage(source, 'PNG', x, y - image.ascent * scale, image.w * scale, image.h * scale, alias, 'FAST');
    // The image's text starts one pixel in.
    writeTextLayer(doc, image.runs, x + scale / RASTER_PX_PER_MM, y, sizePt, bold, scale);
  };
}

function graphemes(text: string): string[] {
  if (typeof Intl !== 'undefined' && 'Segmenter' in Intl) {
    return Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (p) => p.segment);
  }
  return Array.from(text);
}

let measureContext: CanvasRenderingContext2D | null | undefined;

/**
 * Width in millimetres of text as the drawer above puts it on the page:
 * Helvetica metrics for Latin text, the canvas's shaped width for Bengali
 * (an estimate where no canvas exists, as in tests).
 */
export function pdfTextWidth(doc: JsPdf, text: string, sizePt: number, bold: boolean): number {
  if (!hasBengali(text)) {
    doc.setFont('helvetica', bold ? 'bold' : 'normal');
    doc.setFontSize(sizePt);
    return doc.getTextWidth(text);
  }
  const sizeMm = sizePt * PT_TO_MM;
  if (measureContext === undefined) {
    try {
      measureContext = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
    } catch {
      measureContext = null;
    }
  }
  if (!measureContext) return graphemes(text).length * sizeMm * 0.62;
  const px = sizeMm * RASTER_PX_PER_MM;
  measureContext.font = `${bold ? '700' : '400'} ${px}px "Noto Sans Bengali", "Inter", sans-serif`;
  return (measureContext.measureText(text).width + 2) / RASTER_PX_PER_MM;
}

/**
 * Breaks text into lines no wider than widthMm: at blanks where possible,
 * inside a word (between user-perceived characters) only when the word alone
 * is too wide. Line breaks in the text start new lines.
 */
export function wrapPdfText(doc: JsPdf, text: string, widthMm: number, sizePt: number, bold: boolean): string[] {
  const fits = (t: string) => pdfTextWidth(doc, t, sizePt, bold) <= widthMm;
  const out: string[] = [];
  for (const paragraph of text.split(/\r\n|\r|\n/)) {
    let line = '';
    for (const word of paragraph.split(/[ \t]+/)) {
      if (word === '') continue;
      const candidate = line ? `${line} ${word}` : word;
      if (fits(candidate)) {
        line = candidate;
        continue;
      }
      if (line) out.push(line);
      line = '';
      // An identifier is never broken: a search must find it whole.
      if (fits(word) || isIdentifier(word)) {
        line = word;
        continue;
      }
      for (const g of graphemes(word)) {
        if (line && !fits(line + g)) {
          out.push(line);
          line = '';
        }
        line += g;
      }
    }
    out.push(line);
  }
  return out;
}

const plainTextDrawer: PdfTextDrawer = (doc, text, x, y) => {
  doc.text(pdfText(text), x, y);
};

function cellText(cell: unknown): string {
  if (cell === null || cell === undefined) return '';
  if (cell instanceof Date) return dateText(cell);
  return pdfText(String(cell));
}

/** A header title as the PDF prints it: "_" as a blank, so long field names wrap between their words. */
export function pdfHeaderText(text: string): string {
  return text.replace(/_/g, ' ');
}

/** Portrait for narrow tables, landscape from five columns on. */
export function pdfOrientation(columns: number): 'portrait' | 'landscape' {
  return columns <= 4 ? 'portrait' : 'landscape';
}

/** The table's font size in points: smaller as the table gets wider. */
export function pdfFontSize(columns: number): number {
  if (columns <= 6) return 9;
  if (columns <= 10) return 8;
  if (columns <= 14) return 7;
  return 6;
}

export interface PdfProgress {
  /** Rows laid out so far. */
  done: number;
  total: number;
}

export interface PdfBuildOptions {
  /** Called after each slice of rows. */
  onProgress?: (progress: PdfProgress) => void;
  /** Stops the build between slices; the build then rejects with an AbortError. */
  signal?: AbortSignal;
  /** The date printed on every page; now when absent. */
  exportedAt?: Date;
  /** Rows per slice (tests use small slices). */
  sliceRows?: number;
  /** The caller already asked about a large PDF; no question is put. */
  confirmed?: boolean;
}

const pad2 = (n: number) => String(n).padStart(2, '0');
function stamp(d: Date): string {
  return `${pad2(d.getDate())}/${pad2(d.getMonth() + 1)}/${d.getFullYear()} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** Lets the page paint and answer input between slices of a long build. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function abortError(): Error {
  const err = new Error('The export was cancelled.');
  err.name = 'AbortError';
  return err;
}

type AutoTable = typeof import('jspdf-autotable').autoTable;

const PDF_CELL_PADDING = 1;
// A column never asks for more than this, so one long address does not starve the others.
const PDF_COLUMN_MAX_MM = 70;
const PDF_WIDTH_SAMPLE = 1_000;
const PDF_UNBROKEN_CHARS = 20;
const PDF_WIDTH_PAD = 2 * PDF_CELL_PADDING + 0.5;
// The smallest type a table is set in to keep its identifiers whole.
const PDF_MIN_FONT_PT = 4;

/** Per column, the width in mm of its widest identifier (IMEI, IMSI, phone number) at this size; 0 without any. Measured on the same spread sample. */
export function identifierWidths(doc: JsPdf, rows: readonly ExportRow[], columns: number, fontSize: number): number[] {
  const widths = new Array<number>(columns).fill(0);
  const step = Math.max(1, Math.floor(rows.length / PDF_WIDTH_SAMPLE));
  for (let i = 0; i < rows.length; i += step) {
    const row = rows[i];
    for (let j = 0; j < columns; j++) {
      const text = cellText(row[j]);
      if (text.length < 6) continue;
      for (const word of text.split(/\s+/)) {
        if (word.length < 6 || !isIdentifier(word)) continue;
        widths[j] = Math.max(widths[j], (doc.getStringUnitWidth(word) * fontSize) / doc.internal.scaleFactor);
      }
    }
  }
  return widths;
}

/** The table's font size, made smaller where its identifiers would not fit the page side by side at the usual size. */
export function pdfFittingFontSize(doc: JsPdf, rows: readonly ExportRow[], columns: number, fontSize: number, available: number): number {
  const ids = identifierWidths(doc, rows, columns, fontSize);
  const holding = ids.filter((w) => w > 0);
  const total = holding.reduce((a, b) => a + b, 0);
  // The other columns keep at least a little room.
  const room = available - holding.length * PDF_WIDTH_PAD - (columns - holding.length) * 6;
  if (total <= room || total === 0) return fontSize;
  return Math.max(PDF_MIN_FONT_PT, Math.floor(((fontSize * room) / total) * 2) / 2);
}

/**
 * Column widths in mm from the content: each column asks for its longest
 * text (at most 70 mm) and needs at least its longest word, or the whole text
 * of a short cell (at most 35 mm);
 * the page width is shared out between those bounds, so long texts wrap and
 * no column is squeezed to a letter a line. Measured on a spread sample.
 */
export function pdfColumnWidths(
  doc: JsPdf,
  rows: readonly ExportRow[],
  headers: readonly string[] | undefined,
  columns: number,
  fontSize: number,
  available: number,
): number[] {
  const mm = (text: string, size: number) => (doc.getStringUnitWidth(text) * size) / doc.internal.scaleFactor;
  const pad = PDF_WIDTH_PAD;
  const want = new Array<number>(columns).fill(4);
  const need = new Array<number>(columns).fill(4);
  // The widest identifier of each column: a column is never narrower, so none is broken.
  const hard = identifierWidths(doc, rows, columns, fontSize).map((w) => (w > 0 ? w + pad : 0));
  const measure = (text: string, j: number, header: boolean) => {
    if (text === '') return;
    const whole = mm(text, fontSize);
    want[j] = Math.max(want[j], Math.min(PDF_COLUMN_MAX_MM, whole + pad));
    // A short cell (a date-time, a number, a name) stays on one line; long
    // texts and header titles wrap at their words.
    let longestWord = !header && text.length <= PDF_UNBROKEN_CHARS ? whole : 0;
    if (longestWord === 0) for (const word of text.split(/\s+/)) if (word.length > 0) longestWord = Math.max(longestWord, mm(word, fontSize));
    need[j] = Math.max(need[j], Math.min(PDF_COLUMN_MAX_MM / 2, longestWord + pad));
  };
  if (headers) {
    // Header texts are bold.
    doc.setFont('helvetica', 'bold');
    headers.forEach((h, j) => j < columns && measure(pdfHeaderText(cellText(h)), j, true));
    doc.setFont('helvetica', 'normal');
  }
  const step = Math.max(1, Math.floor(rows.length / PDF_WIDTH_SAMPLE));
  for (let i = 0; i < rows.length; i += step) {
    const row = rows[i];
    for (let j = 0; j < columns; j++) measure(cutText(cellText(row[j]), 200), j, false);
  }
  for (let j = 0; j < columns; j++) {
    need[j] = Math.max(need[j], hard[j]);
    want[j] = Math.max(want[j], need[j]);
  }
  const sumWant = want.reduce((a, b) => a + b, 0);
  if (sumWant <= available) return want.map((w) => (w * available) / sumWant);
  const sumNeed = need.reduce((a, b) => a + b, 0);
  if (sumNeed >= available) {
    // Identifiers keep their width; the other columns share what is left.
    const sumHard = hard.reduce((a, b) => a + b, 0);
    if (sumHard >= available || sumNeed === sumHard) return need.map((w) => (w * available) / sumNeed);
    const k = (available - sumHard) / (sumNeed - sumHard);
    return need.map((w, j) => hard[j] + (w - hard[j]) * k);
  }
  const k = (available - sumNeed) / (sumWant - sumNeed);
  return want.map((w, j) => need[j] + (w - need[j]) * k);
}
type CellHook = import('jspdf-autotable').CellHookData;

/**
 * Lays a table out with column widths taken from the content, wrapped
 * cells, the header row on every page, and the title, the export date and
 * "Page i of n" on every page. Rows are laid out in slices with a yield
 * between them, so a long table never freezes the window; each slice starts
 * where the previous one's last full page ended, with the same column widths.
 */
export async function layoutPdfTable(
  doc: JsPdf,
  rows: readonly ExportRow[],
  headers: readonly string[] | undefined,
  title: string | undefined,
  draw: PdfTextDrawer = plainTextDrawer,
  options: PdfBuildOptions = {},
): Promise<void> {
  const { autoTable } = (await import('jspdf-autotable')) as { autoTable: AutoTable };
  const hasHead = !!headers && headers.length > 0;
  const columns = hasHead ? headers!.length : Math.max(1, ...rows.slice(0, 50).map((r) => r.length));
  const pageWidth = doc.internal.pageSize.getWidth();
  const fontSize = pdfFittingFontSize(doc, rows, columns, pdfFontSize(columns), pageWidth - 2 * PDF_MARGIN);
  const pageHeight = doc.internal.pageSize.getHeight();
  const top = title ? 24 : 16;
  const bottom = 14;
  const head = hasHead ? [headers!.map((h) => pdfHeaderText(cutText(cellText(h), PDF_CELL_MAX_CHARS)))] : undefined;
  let sliceSize = Math.max(1, options.sliceRows ?? PDF_SLICE_ROWS);
  const total = rows.length;

  // Bengali cells: autotable measures and wraps them as if they were Latin;
  // they are then drawn through the shaping path, narrowed to their cell.
  const bengali = new Map<Cell, string>();
  type Cell = CellHook['cell'];
  // A header cell is drawn again on every page: its text is kept here once
  // taken out of autotable's hands.
  const shaped = new WeakMap<Cell, string>();
  const willDrawCell = (data: CellHook) => {
    if (draw === plainTextDrawer) return;
    let text = shaped.get(data.cell);
    if (text === undefined) {
      text = data.cell.text.join(' ');
      if (!hasBengali(text)) return;
      shaped.set(data.cell, text);
      data.cell.text = [];
    }
    bengali.set(data.cell, text);
  };
  const didDrawCell = (data: CellHook) => {
    const text = bengali.get(data.cell);
    if (text === undefined) return;
    bengali.delete(data.cell);
    const c = data.cell;
    const size = c.styles.fontSize;
    doc.setFontSize(size);
    const baseline = c.y + c.padding('top') + size * PT_TO_MM * 0.85;
    draw(doc, text, c.x + c.padding('left'), baseline, size, c.section === 'head', c.width - c.padding('horizontal'));
  };

  const widths = pdfColumnWidths(doc, rows, headers, columns, fontSize, pageWidth - 2 * PDF_MARGIN);
  if (draw === plainTextDrawer) {
    // Latin text only: the rows are written straight into the pages.
    const writer = new PdfGridWriter(doc, { widths, fontSize, top, bottom, left: PDF_MARGIN, padding: PDF_CELL_PADDING, head: head?.[0] });
    for (let at = 0; at < total; at += sliceSize) {
      if (options.signal?.aborted) throw abortError();
      const end = Math.min(total, at + sliceSize);
      const body: string[][] = [];
      for (let i = at; i < end; i++) {
        const row = rows[i];
        const out: string[] = [];
        for (let j = 0; j < columns; j++) out.push(cutText(cellText(row[j]), PDF_CELL_MAX_CHARS));
        body.push(out);
      }
      writer.add(body);
      options.onProgress?.({ done: end, total });
      if (end < total) await yieldToPage();
    }
    writer.finish();
    await stampPages(doc, title, draw, options);
    return;
  }
  const columnStyles = Object.fromEntries(widths.map((w, j) => [j, { cellWidth: w }]));
  let at = 0;
  let first = true;
  while (first || at < total) {
    if (options.signal?.aborted) throw abortError();
    const end = Math.min(total, at + sliceSize);
    const body = rows.slice(at, end).map((row) => {
      const out: string[] = [];
      for (let j = 0; j < columns; j++) out.push(cutText(cellText(row[j]), PDF_CELL_MAX_CHARS));
      return out;
    });
    if (!first || doc.getNumberOfPages() === 0) doc.addPage();
    const startPage = doc.getNumberOfPages();
    // The first row drawn on the slice's last page: where the next slice starts over.
    let lastPage = startPage;
    let firstRowOnLastPage = 0;
    autoTable(doc, {
      head,
      body,
      startY: top,
      margin: { top, bottom, left: PDF_MARGIN, right: PDF_MARGIN },
      showHead: 'everyPage',
      rowPageBreak: 'avoid',
      theme: 'grid',
      styles: { font: 'helvetica', fontSize, cellPadding: PDF_CELL_PADDING, overflow: 'linebreak', valign: 'top', lineWidth: 0.1, textColor: 20 },
      headStyles: { fontStyle: 'bold', fillColor: [226, 232, 240], textColor: 20 },
      columnStyles,
      willDrawCell,
      didDrawCell: (data) => {
        if (data.section === 'body') {
          const page = doc.getCurrentPageInfo().pageNumber;
          if (page !== lastPage) {
            lastPage = page;
            firstRowOnLastPage = data.row.index;
          }
        }
        didDrawCell(data);
      },
    });
    first = false;
    if (end >= total) {
      at = end;
    } else {
      // The slice's last page is laid out again, full, by the next slice;
      // a slice that did not fill one page is laid out again larger.
      doc.deletePage(doc.getNumberOfPages());
      if (firstRowOnLastPage > 0) at += firstRowOnLastPage;
      else sliceSize *= 2;
      if (doc.getNumberOfPages() === 0) first = true;
    }
    options.onProgress?.({ done: at, total });
    if (at < total) await yieldToPage();
  }

  await stampPages(doc, title, draw, options);
}

/** Title, date and page numbers on every page, once the page count is known. */
async function stampPages(doc: JsPdf, title: string | undefined, draw: PdfTextDrawer, options: PdfBuildOptions): Promise<void> {
  const pageWidth = doc.internal.pageSize.getWidth();
  const pageHeight = doc.internal.pageSize.getHeight();
  const pages = doc.getNumberOfPages();
  const when = `Exported ${stamp(options.exportedAt ?? new Date())}`;
  for (let p = 1; p <= pages; p++) {
    if (p % 500 === 0) {
      if (options.signal?.aborted) throw abortError();
      await yieldToPage();
    }
    doc.setPage(p);
    doc.setFont('helvetica', 'normal');
    if (title) {
      doc.setFontSize(14);
      draw(doc, title, PDF_MARGIN, 14, 14, false, pageWidth - 2 * PDF_MARGIN - 50);
    }
    doc.setFontSize(8);
    doc.text(when, pageWidth - PDF_MARGIN, title ? 14 : 10, { align: 'right' });
    doc.text(`Page ${p} of ${pages}`, pageWidth / 2, pageHeight - 6, { align: 'center' });
  }
}

/**
 * Waits until the Bengali face is loaded for the texts that need it (canvas
 * drawing does not wait), and the face the PDF embeds for their text.
 */
export async function ensureBengaliFont(texts: Iterable<string>): Promise<void> {
  if (typeof document === 'undefined' || !document.fonts) return;
  let sample = '';
  for (const t of texts) if (hasBengali(t)) sample += t;
  if (!sample) return;
  await Promise.all([
    document.fonts.load('400 16px "Noto Sans Bengali"', sample),
    document.fonts.load('700 16px "Noto Sans Bengali"', sample),
    loadPdfTextFont(),
  ]);
}

export function collectBengali(rows: readonly ExportRow[], headers?: readonly string[], title?: string): string[] {
  const texts: string[] = [];
  if (title && hasBengali(title)) texts.push(title);
  if (headers) for (const h of headers) if (hasBengali(cellText(h))) texts.push(cellText(h));
  for (const row of rows) {
    for (const c of row) {
      if (typeof c === 'string' && hasBengali(c)) {
        texts.push(c);
        if (texts.length > 200) return texts;
      }
    }
  }
  return texts;
}

export async function buildPdf(
  rows: readonly ExportRow[],
  headers?: readonly string[],
  title?: string,
  options: PdfBuildOptions = {},
): Promise<JsPdf> {
  const { jsPDF } = await import('jspdf');
  const columns = headers && headers.length > 0 ? headers.length : Math.max(1, ...rows.slice(0, 50).map((r) => r.length));
  const doc = new jsPDF({ orientation: pdfOrientation(columns), unit: 'mm', format: 'a4', compress: true });
  const bengali = collectBengali(rows, headers, title);
  const needsCanvas = bengali.length > 0;
  if (needsCanvas) await ensureBengaliFont(bengali);
  await layoutPdfTable(doc, rows, headers, title, needsCanvas ? canvasTextDrawer() : plainTextDrawer, options);
  return doc;
}

export async function exportPDF(
  fileName: string,
  table: ExportTable,
  headers?: readonly string[],
  title?: string,
  options: PdfBuildOptions = {},
): Promise<void> {
  const name = fileName.endsWith('.pdf') ? fileName : fileName + '.pdf';
  try {
    if (table.length > PDF_CONFIRM_ROWS && !options.confirmed) {
      const pages = Math.ceil(table.length / 30).toLocaleString('en-US');
      const ask =
        `This PDF would hold ${table.length.toLocaleString('en-US')} rows (about ${pages} pages) and takes a while to build. ` +
        'CSV or Excel export is much faster for a table this large.\n\nBuild the PDF anyway?';
      if (!window.confirm(ask)) return;
    }
    if (table.length >= PDF_PROGRESS_ROWS && typeof document !== 'undefined') {
      const { buildLargePdf } = await import('./longExports');
      const blob = await buildLargePdf(name, table, headers, title, options);
      if (blob) downloadBlob(blob, name);
      return;
    }
    const doc = await buildPdf(allRows(table), headers, title, options);
    downloadBlob(doc.output('blob'), name);
  } catch (error) {
    if (error instanceof Error && error.name === 'AbortError') return;
    console.error('Error exporting to PDF:', error);
    window.alert('Error generating PDF. Please try CSV or Excel export instead.');
  }
}
