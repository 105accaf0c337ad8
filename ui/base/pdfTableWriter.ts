// A table of Latin text written straight into a jsPDF document's page
// content: the same grid, header row, padding and line breaks as the
// autotable layout, without a text() call per cell. A table of 100,000 rows
// is laid out in seconds this way instead of minutes, which is what lets a
// large PDF be built at all. Tables with Bengali go through autotable and
// the canvas shaping instead.
import type { jsPDF as JsPdf } from 'jspdf';

export interface PdfGrid {
  /** Column widths in mm. */
  widths: readonly number[];
  fontSize: number;
  /** The table's top on every page and the free band at the bottom, mm. */
  top: number;
  bottom: number;
  left: number;
  /** Cell padding on every side, mm. */
  padding: number;
  /** Header titles, repeated on every page; none when absent. */
  head?: readonly string[];
}

// Line height as a multiple of the font size, and where the first baseline
// sits below the top of the text box (as jsPDF and autotable place it).
const LINE_FACTOR = 1.15;
const FIRST_BASELINE = 2 - LINE_FACTOR;
const LINE_WIDTH_MM = 0.1;

// WinAnsi bytes of the Unicode characters that have one above 0x7f besides
// Latin-1 itself (the standard fonts are written with WinAnsiEncoding).
/** Characters beyond Latin-1 that Helvetica draws, by their WinAnsi byte. */
export const WIN_ANSI: Record<number, number> = {
  0x20ac: 0x80, 0x201a: 0x82, 0x0192: 0x83, 0x201e: 0x84, 0x2026: 0x85, 0x2020: 0x86, 0x2021: 0x87, 0x02c6: 0x88,
  0x2030: 0x89, 0x0160: 0x8a, 0x2039: 0x8b, 0x0152: 0x8c, 0x017d: 0x8e, 0x2018: 0x91, 0x2019: 0x92, 0x201c: 0x93,
  0x201d: 0x94, 0x2022: 0x95, 0x2013: 0x96, 0x2014: 0x97, 0x02dc: 0x98, 0x2122: 0x99, 0x0161: 0x9a, 0x203a: 0x9b,
  0x0153: 0x9c, 0x017e: 0x9e, 0x0178: 0x9f,
};

/**
 * The text as the page's WinAnsi bytes (one char per byte); characters the
 * font lacks become "?", a tab a blank; line breaks stay for the wrapping.
 */
export function winAnsiText(text: string): string {
  let plain = true;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if ((c < 0x20 && c !== 10 && c !== 13) || (c >= 0x7f && c < 0xa0) || c > 0xff) {
      plain = false;
      break;
    }
  }
  if (plain) return text;
  let out = '';
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if (c === 9) out += ' ';
    else if (c === 10 || c === 13) out += ch;
    else if (c < 0x20 || c === 0x7f) continue;
    else if (c >= 0x80 && c < 0xa0) out += '?';
    else if (c <= 0xff) out += ch;
    else out += WIN_ANSI[c] !== undefined ? String.fromCharCode(WIN_ANSI[c]) : '?';
  }
  return out;
}

/**
 * A word a search must find whole: a run of at least six digits, with a
 * leading "+" or inner hyphens (IMEI, IMSI, phone and account numbers).
 */
export function isIdentifier(word: string): boolean {
  return /^\+?\d[\d-]{4,}\d$/.test(word) && (word.match(/\d/g)?.length ?? 0) >= 6;
}

const escapePdf = (text: string) =>
  text.indexOf('\\') < 0 && text.indexOf('(') < 0 && text.indexOf(')') < 0 ? text : text.replace(/[\\()]/g, '\\$&');

const num = (n: number) => (Math.round(n * 100) / 100).toString();

/** Per-byte glyph widths of the two Helvetica faces, in units of the font size. */
function unitWidths(doc: JsPdf, style: 'normal' | 'bold'): Float64Array {
  doc.setFont('helvetica', style);
  const out = new Float64Array(256);
  for (let c = 32; c < 256; c++) out[c] = doc.getStringUnitWidth(String.fromCharCode(c));
  return out;
}

/** Writes the rows of a table page by page; rows arrive in slices through `add`. */
export class PdfGridWriter {
  private readonly k: number;
  private readonly pageHeight: number;
  private readonly normal: Float64Array;
  private readonly bold: Float64Array;
  private readonly fontNormal: string;
  private readonly fontBold: string;
  private readonly lineHeight: number;
  private readonly xs: number[];
  private y = 0;
  private rowsOnPage = 0;
  private started = false;

  constructor(private readonly doc: JsPdf, private readonly grid: PdfGrid) {
    this.k = doc.internal.scaleFactor;
    this.pageHeight = doc.internal.pageSize.getHeight();
    this.normal = unitWidths(doc, 'normal');
    this.bold = unitWidths(doc, 'bold');
    const fonts = doc.internal as unknown as { getFont(name: string, style: string): { id: string } };
    this.fontNormal = fonts.getFont('helvetica', 'normal').id;
    this.fontBold = fonts.getFont('helvetica', 'bold').id;
    doc.setFont('helvetica', 'normal');
    this.lineHeight = (grid.fontSize * LINE_FACTOR) / this.k;
    this.xs = [];
    let x = grid.left;
    for (const w of grid.widths) {
      this.xs.push(x);
      x += w;
    }
  }

  /** Width in mm of a text already in WinAnsi bytes. */
  private width(text: string, bold: boolean): number {
    const table = bold ? this.bold : this.normal;
    let units = 0;
    for (let i = 0; i < text.length; i++) units += table[text.charCodeAt(i) & 0xff];
    return (units * this.grid.fontSize) / this.k;
  }

  /** Lines of a cell no wider than `room` mm: breaks at blanks, inside a word only when it alone is too wide. */
  wrap(text: string, room: number, bold: boolean): string[] {
    const lines: string[] = [];
    for (const paragraph of text.split(/\r\n|\r|\n/)) {
      if (this.width(paragraph, bold) <= room) {
        lines.push(paragraph);
        continue;
      }
      let line = '';
      for (const word of paragraph.split(/[ \t]+/)) {
        if (word === '') continue;
        const candidate = line ? `${line} ${word}` : word;
        if (this.width(candidate, bold) <= room) {
          line = candidate;
          continue;
        }
        if (line) lines.push(line);
        line = '';
        // An identifier stays whole even where it is wider than its cell (the
        // column widths make room for it): one broken in two is found by no search.
        if (this.width(word, bold) <= room || isIdentifier(word)) {
          line = word;
          continue;
        }
        for (const ch of word) {
          if (line && this.width(line + ch, bold) > room) {
            lines.push(line);
            line = '';
          }
          line += ch;
        }
      }
      lines.push(line);
    }
    return lines;
  }

  private rowOps(cells: readonly string[], bold: boolean): { ops: string; height: number } {
    const { widths, padding, fontSize } = this.grid;
    // A little slack, as autotable allows, so a text that fits exactly is not broken.
    const slack = 1 / this.k;
    const wrapped = widths.map((w, j) => this.wrap(winAnsiText(cells[j] ?? ''), w - 2 * padding + slack, bold));
    const lines = Math.max(1, ...wrapped.map((l) => l.length));
    const height = lines * this.lineHeight + 2 * padding;
    const k = this.k;
    const top = this.pageHeight - this.y;
    const parts: string[] = ['q', num(LINE_WIDTH_MM * k) + ' w', '0.78 G'];
    if (bold) parts.push('0.89 0.91 0.94 rg');
    for (let j = 0; j < widths.length; j++) {
      parts.push(`${num(this.xs[j] * k)} ${num(top * k)} ${num(widths[j] * k)} ${num(-height * k)} re ${bold ? 'B' : 'S'}`);
    }
    parts.push(`BT /${bold ? this.fontBold : this.fontNormal} ${fontSize} Tf ${num(this.lineHeight * k)} TL 0.078 g`);
    const baseline = top - padding - (fontSize * FIRST_BASELINE) / k;
    for (let j = 0; j < widths.length; j++) {
      const cellLines = wrapped[j];
      if (cellLines.length === 1 && cellLines[0] === '') continue;
      parts.push(`1 0 0 1 ${num((this.xs[j] + padding) * k)} ${num(baseline * k)} Tm`);
      parts.push(cellLines.map((l) => `(${escapePdf(l)}) Tj`).join(' T* '));
    }
    parts.push('ET Q');
    return { ops: parts.join('\n'), height };
  }

  private write(cells: readonly string[], bold: boolean): void {
    const { ops, height } = this.rowOps(cells, bold);
    (this.doc.internal as unknown as { write(s: string): void }).write(ops);
    this.y += height;
  }

  private startPage(): void {
    if (this.started) this.doc.addPage();
    this.started = true;
    this.y = this.grid.top;
    this.rowsOnPage = 0;
    if (this.grid.head) this.write(this.grid.head, true);
  }

  /** Lays out the next rows, starting pages as they fill; a row never breaks across pages. */
  add(rows: readonly (readonly string[])[]): void {
    if (!this.started) this.startPage();
    const limit = this.pageHeight - this.grid.bottom;
    for (const cells of rows) {
      let laid = this.rowOps(cells, false);
      if (this.rowsOnPage > 0 && this.y + laid.height > limit) {
        this.startPage();
        laid = this.rowOps(cells, false);
      }
      (this.doc.internal as unknown as { write(s: string): void }).write(laid.ops);
      this.y += laid.height;
      this.rowsOnPage++;
    }
  }

  /** The header page of a table without rows. */
  finish(): void {
    if (!this.started) this.startPage();
  }
}
