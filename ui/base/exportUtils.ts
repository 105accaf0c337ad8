// Table exports shared by every view: CSV, Excel, PDF and JSON, each handed
// to the web view as a download. The spreadsheet and PDF libraries are loaded
// on first use so that they stay out of the first-load bundle.
import type { jsPDF as JsPdf } from 'jspdf';

export type ExportCell = unknown;
export type ExportRow = readonly ExportCell[];

// ---------- downloads ----------

/** Download names built from data: every character other than a letter or a digit becomes "_". */
export function fileSafeName(text: string): string {
  return text.replace(/[^\p{L}\p{N}]/gu, '_');
}

/** Hands an existing (data or object) URL to the download handling under fileName. */
export function downloadUrl(url: string, fileName: string): void {
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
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

export function csvEscapeCell(value: unknown): string {
  if (value === null || value === undefined) return '';
  const text = typeof value === 'string' ? neutraliseFormula(value) : String(value);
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

export function downloadCSV(fileName: string, rows: readonly ExportRow[], headers?: readonly string[]): void {
  // Blob writes strings as UTF-8 without a byte-order mark.
  downloadBlob(new Blob([buildCSV(rows, headers)], { type: 'text/csv;charset=utf-8;' }), fileName);
}

// ---------- Excel ----------

function widthText(cell: unknown): string {
  // Empty and zero cells count as empty text when sizing columns.
  return cell ? String(cell) : '';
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

function excelCell(cell: unknown): unknown {
  if (typeof cell !== 'string' || !PLAIN_NUMBER_TEXT.test(cell)) return cell;
  const n = Number(cell);
  return String(n) === cell ? n : cell;
}

const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/**
 * The .xlsx bytes of one sheet "Sheet1", compressed. Texts are text cells,
 * written as they are: a text cell is never evaluated, so it needs no guard
 * (an apostrophe would change the data). Numbers are number cells.
 */
export async function buildExcel(rows: readonly ExportRow[], headers?: readonly string[]): Promise<ArrayBuffer> {
  const XLSX = await import('@e965/xlsx');
  const data: unknown[][] = [];
  if (headers && headers.length > 0) data.push(headers.map(excelCell));
  for (const row of rows) data.push(row.map(excelCell));
  const sheet = XLSX.utils.aoa_to_sheet(data);
  sheet['!cols'] = excelColumnWidths(rows, headers).map((wch) => ({ wch }));
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, sheet, 'Sheet1');
  return XLSX.write(book, { bookType: 'xlsx', type: 'array', compression: true }) as ArrayBuffer;
}

export async function exportExcel(fileName: string, rows: readonly ExportRow[], headers?: readonly string[]): Promise<void> {
  const name = fileName.endsWith('.xlsx') ? fileName : fileName + '.xlsx';
  try {
    const bytes = await buildExcel(rows, headers);
    downloadBlob(new Blob([bytes], { type: XLSX_TYPE }), name);
  } catch (error) {
    console.error('Error exporting to Excel:', error);
    downloadCSV(name.replace('.xlsx', '.csv'), rows, headers);
  }
}

// ---------- PDF ----------

const PDF_MARGIN = 14;
const PDF_ROW_HEIGHT = 7;
const PDF_CELL_CHARS = 20;
const PT_TO_MM = 25.4 / 72;
// Canvas pixels per millimetre for text drawn as an image (about 300 dpi).
const RASTER_PX_PER_MM = 12;

/** Bengali block U+0980-U+09FF: Helvetica has no glyphs for it and jsPDF cannot shape it. */
export function hasBengali(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0x0980 && c <= 0x09ff) return true;
  }
  return false;
}

// Cut by user-perceived characters so a Bengali conjunct is never split.
function cutText(text: string, max: number): string {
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
  /** Draws text with its baseline at (x, y) mm; size in points. */
  (doc: JsPdf, text: string, x: number, y: number, sizePt: number, bold: boolean): void;
}

/**
 * Text in Bengali is drawn by the page's canvas (which shapes conjuncts with
 * the shipped Noto Sans Bengali) and placed into the PDF as an image at the
 * same baseline; Latin text stays real PDF text in Helvetica.
 */
export function canvasTextDrawer(): PdfTextDrawer {
  return (doc, text, x, y, sizePt, bold) => {
    if (!hasBengali(text)) {
      doc.text(text, x, y);
      return;
    }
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
    doc.addImage(canvas, 'PNG', x, y - ascent / RASTER_PX_PER_MM, width / RASTER_PX_PER_MM, height / RASTER_PX_PER_MM, undefined, 'FAST');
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
      if (fits(word)) {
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
  doc.text(text, x, y);
};

function cellText(cell: unknown): string {
  if (cell === null || cell === undefined) return '';
  return String(cell);
}

/**
 * Lays a table out on A4 landscape pages: title repeated on every page, a
 * header row counted as the first row of page 1, and a new page after every
 * rows-per-page rows.
 */
export function layoutPdfTable(
  doc: JsPdf,
  rows: readonly ExportRow[],
  headers: readonly string[] | undefined,
  title: string | undefined,
  draw: PdfTextDrawer = plainTextDrawer,
): void {
  const pageWidth = doc.internal.pageSize.getWidth();
  const pageHeight = doc.internal.pageSize.getHeight();
  const startY = title ? 25 : 20;
  const rowsPerPage = Math.floor((pageHeight - startY - PDF_MARGIN) / PDF_ROW_HEIGHT);
  const columns = headers && headers.length > 0 ? headers.length : (rows[0]?.length ?? 1);
  const colWidth = (pageWidth - 2 * PDF_MARGIN) / Math.max(columns, 1);

  const drawTitle = () => {
    if (!title) return;
    doc.setFont('helvetica', 'normal');
    doc.setFontSize(16);
    draw(doc, title, PDF_MARGIN, 15, 16, false);
  };
  drawTitle();

  let placed = 0;
  const rowY = () => startY + (placed % rowsPerPage) * PDF_ROW_HEIGHT;
  if (headers && headers.length > 0) {
    doc.setFont('helvetica', 'bold');
    doc.setFontSize(10);
    const y = rowY();
    headers.forEach((h, i) => draw(doc, cutText(cellText(h), PDF_CELL_CHARS), PDF_MARGIN + i * colWidth, y, 10, true));
    placed++;
  }
  doc.setFont('helvetica', 'normal');
  doc.setFontSize(9);
  for (const row of rows) {
    if (placed > 0 && placed % rowsPerPage === 0) {
      doc.addPage();
      drawTitle();
      doc.setFont('helvetica', 'normal');
      doc.setFontSize(9);
    }
    const y = rowY();
    row.forEach((cell, i) => {
      const text = cutText(cellText(cell), PDF_CELL_CHARS);
      if (text) draw(doc, text, PDF_MARGIN + i * colWidth, y, 9, false);
    });
    placed++;
  }
}

/** Waits until the Bengali face is loaded for the texts that need it (canvas drawing does not wait). */
export async function ensureBengaliFont(texts: Iterable<string>): Promise<void> {
  if (typeof document === 'undefined' || !document.fonts) return;
  let sample = '';
  for (const t of texts) if (hasBengali(t)) sample += t;
  if (!sample) return;
  await Promise.all([
    document.fonts.load('400 16px "Noto Sans Bengali"', sample),
    document.fonts.load('700 16px "Noto Sans Bengali"', sample),
  ]);
}

export async function buildPdf(
  rows: readonly ExportRow[],
  headers?: readonly string[],
  title?: string,
): Promise<JsPdf> {
  const { jsPDF } = await import('jspdf');
  const doc = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4' });
  const texts: string[] = [];
  if (title) texts.push(title);
  if (headers) texts.push(...headers.map(cellText));
  for (const row of rows) for (const c of row) texts.push(cellText(c));
  const needsCanvas = texts.some(hasBengali);
  if (needsCanvas) await ensureBengaliFont(texts);
  layoutPdfTable(doc, rows, headers, title, needsCanvas ? canvasTextDrawer() : plainTextDrawer);
  return doc;
}

export async function exportPDF(
  fileName: string,
  rows: readonly ExportRow[],
  headers?: readonly string[],
  title?: string,
): Promise<void> {
  try {
    const doc = await buildPdf(rows, headers, title);
    const name = fileName.endsWith('.pdf') ? fileName : fileName + '.pdf';
    downloadBlob(doc.output('blob'), name);
  } catch (error) {
    console.error('Error exporting to PDF:', error);
    window.alert('Error generating PDF. Please try CSV or Excel export instead.');
  }
}
