// The sheets of a workbook after the first. Operators split a large export
// over several sheets ("Jan", "Feb", "Mar"), each under the same header row:
// such sheets continue the first and are read after it. Any other sheet that
// holds data is named as not read, so no evidence is left behind unsaid.
// No React here.
import { inflateSync, unzipSync } from 'fflate';
import { read } from '@e965/xlsx';
import { cellToText, type SheetRow } from './readSpreadsheet';

export interface LaterSheet {
  name: string;
  /** Its non-blank rows. */
  rows: SheetRow[];
  /** The sheet's own 1-based row number of each row. */
  rowNumbers: number[];
}

export interface WorkbookSheets {
  /** Every sheet's name, workbook order ([] for a text file or an unreadable listing). */
  names: string[];
  /** The sheets after the first (only read when there are any). */
  later: LaterSheet[];
}

const decodeXmlText = (text: string) =>
  text.replace(/&(amp|lt|gt|quot|apos|#x[0-9a-f]+|#\d+);/gi, (whole, e: string) => {
    const l = e.toLowerCase();
    if (l === 'amp') return '&';
    if (l === 'lt') return '<';
    if (l === 'gt') return '>';
    if (l === 'quot') return '"';
    if (l === 'apos') return "'";
    const code = l.startsWith('#x') ? parseInt(l.slice(2), 16) : parseInt(l.slice(1), 10);
    return Number.isFinite(code) && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });

/**
 * The sheet names of a workbook, workbook order. For an .xlsx archive only
 * its workbook part is unpacked (never a sheet); a legacy workbook is listed
 * by the general reader; a text file has no sheets of its own.
 */
const WORKBOOK_PART = 'xl/workbook.xml';

/** The sheet names a workbook part lists, in its order. */
const namesInWorkbookPart = (xml: Uint8Array) =>
  [...new TextDecoder().decode(xml).matchAll(/<(?:\w+:)?sheet\b[^>]*?\bname="([^"]*)"/g)].map((m) => decodeXmlText(m[1]));

export function listSheetNames(bytes: Uint8Array): string[] {
  if (bytes[0] === 0x50 && bytes[1] === 0x4b) {
    let parts: Record<string, Uint8Array>;
    try {
      parts = unzipSync(bytes, { filter: (f) => f.name === WORKBOOK_PART });
    } catch {
      return [];
    }
    const xml = parts[WORKBOOK_PART];
    return xml ? namesInWorkbookPart(xml) : [];
  }
  if (bytes[0] === 0xd0 && bytes[1] === 0xcf && bytes[2] === 0x11 && bytes[3] === 0xe0) {
    try {
      return read(bytes, { type: 'array', bookSheets: true }).SheetNames ?? [];
    } catch {
      return [];
    }
  }
  return [];
}

const isWorkbook = (head: Uint8Array) =>
  (head[0] === 0x50 && head[1] === 0x4b) || (head[0] === 0xd0 && head[1] === 0xcf && head[2] === 0x11 && head[3] === 0xe0);

/** The bytes of a dropped workbook; null for a text file (one sheet), whose bytes are then never copied. */
async function workbookBytesOf(file: Blob): Promise<Uint8Array | null> {
  if (!isWorkbook(new Uint8Array(await file.slice(0, 4).arrayBuffer()))) return null;
  return new Uint8Array(await file.arrayBuffer());
}

const bytesAt = async (file: Blob, from: number, to: number) => new Uint8Array(await file.slice(from, to).arrayBuffer());

/** The end record of an archive's directory: its comment may take up to 64 KB after it. */
const END_RECORD = 22;
const END_SEARCH = END_RECORD + 0xffff;

/**
 * The workbook part of an .xlsx read from the archive's directory and that
 * one member, so a large workbook is never copied whole for its sheet names;
 * null where the archive is not in the plain form (a multi-volume or 64-bit
 * directory, an unknown packing, a part not found): the whole file is read then.
 */
async function workbookPartOf(file: Blob): Promise<Uint8Array | null> {
  const tailFrom = Math.max(0, file.size - END_SEARCH);
  const tail = await bytesAt(file, tailFrom, file.size);
  const t = new DataView(tail.buffer, tail.byteOffset, tail.byteLength);
  let end = -1;
  for (let i = tail.length - END_RECORD; i >= 0; i--) {
    if (t.getUint32(i, true) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0 || t.getUint16(end + 4, true) !== 0 || t.getUint16(end + 6, true) !== 0) return null;
  const dirSize = t.getUint32(end + 12, true);
  const dirAt = t.getUint32(end + 16, true);
  if (dirAt === 0xffffffff || dirSize === 0xffffffff || dirAt + dirSize > tailFrom + end) return null;
  const dir = await bytesAt(file, dirAt, dirAt + dirSize);
  const d = new DataView(dir.buffer, dir.byteOffset, dir.byteLength);
  const name = new TextEncoder().encode(WORKBOOK_PART);
  for (let at = 0; at + 46 <= dir.length && d.getUint32(at, true) === 0x02014b50; ) {
    const nameLength = d.getUint16(at + 28, true);
    const next = at + 46 + nameLength + d.getUint16(at + 30, true) + d.getUint16(at + 32, true);
    if (nameLength === name.length && name.every((b, k) => dir[at + 46 + k] === b)) {
      const method = d.getUint16(at + 10, true);
      const packed = d.getUint32(at + 20, true);
      const local = d.getUint32(at + 42, true);
      if ((method !== 0 && method !== 8) || packed === 0xffffffff || local === 0xffffffff) return null;
      const head = await bytesAt(file, local, local + 30);
      const h = new DataView(head.buffer, head.byteOffset, head.byteLength);
      if (head.length < 30 || h.getUint32(0, true) !== 0x04034b50) return null;
      const dataAt = local + 30 + h.getUint16(26, true) + h.getUint16(28, true);
      const data = await bytesAt(file, dataAt, dataAt + packed);
      if (data.length !== packed) return null;
      return method === 0 ? data : inflateSync(data);
    }
    at = next;
  }
  return null;
}

/** The sheet names of a dropped file ([] for a text file). */
export async function sheetNamesOf(file: Blob): Promise<string[]> {
  const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
  if (!isWorkbook(head)) return [];
  if (head[0] === 0x50) {
    try {
      const part = await workbookPartOf(file);
      if (part) return namesInWorkbookPart(part);
    } catch {
      // An archive the directory reading cannot follow is read whole below.
    }
  }
  const bytes = await workbookBytesOf(file);
  return bytes ? listSheetNames(bytes) : [];
}

/** The sheets of a dropped file: the names, and the later sheets' rows when there are later sheets. */
export async function readLaterSheets(file: Blob): Promise<WorkbookSheets> {
  const names = await sheetNamesOf(file);
  if (names.length < 2) return { names, later: [] };
  // Each on the worker (the general reader), so the window stays responsive.
  const { parseLaterSheetInWorker } = await import('./largeFileReader');
  const later: LaterSheet[] = [];
  for (const name of names.slice(1)) {
    const sheet = await parseLaterSheetInWorker(file, name);
    later.push({ name, rows: sheet.fullSheet, rowNumbers: sheet.rowNumbers ?? sheet.fullSheet.map((_, i) => i + 1) });
  }
  return { names, later };
}

/** How many leading non-blank rows may hold title lines and the header row. */
const HEADER_ROWS = 10;

/** A row as compared between sheets: its trimmed texts without trailing empty cells; null for a row of fewer than 2 filled cells. */
function rowKey(row: ArrayLike<unknown>): string | null {
  const texts = Array.from(row, (c) => cellToText(c).trim());
  while (texts.length > 0 && texts[texts.length - 1] === '') texts.pop();
  return texts.filter((t) => t !== '').length >= 2 ? texts.join('\u0001') : null;
}

const isBlankRow = (row: ArrayLike<unknown>) => Array.from(row).every((c) => cellToText(c).trim() === '');

export interface SheetContinuation {
  /** The data rows of the continuing sheets, in sheet order, and each row's number in its own sheet. */
  rows: SheetRow[];
  rowNumbers: number[];
  /** "<file>: 3 sheets read: Jan, Feb, Mar" and "<file>: the sheet "Towers" was not read: ..." lines. */
  notes: string[];
}

/**
 * The later sheets that continue the first: a sheet whose first row of
 * several cells (below any one-cell title lines) is one of the first sheet's
 * leading rows (its header row, or a title line above it); the first sheet's
 * rows repeated from there are passed over up to the sheet's own data. A sheet without data is passed over; any other is named as not read.
 */
export function continueFirstSheet(fileName: string, firstRows: readonly ArrayLike<unknown>[], sheets: WorkbookSheets): SheetContinuation {
  const out: SheetContinuation = { rows: [], rowNumbers: [], notes: [] };
  if (sheets.later.length === 0) return out;
  const leading = firstRows.filter((r) => !isBlankRow(r)).slice(0, HEADER_ROWS).map(rowKey);
  const read: string[] = [sheets.names[0]];
  for (const sheet of sheets.later) {
    if (sheet.rows.length === 0) continue;
    // Title lines of one cell above the header ("SMS log, March") may differ from sheet to sheet.
    let top = 0;
    while (top < sheet.rows.length - 1 && top < HEADER_ROWS && rowKey(sheet.rows[top]) === null) top++;
    const start = leading.indexOf(rowKey(sheet.rows[top]));
    if (rowKey(sheet.rows[top]) === null || start < 0) {
      out.notes.push(`${fileName}: the sheet "${sheet.name}" was not read: its columns are not this panel's`);
      continue;
    }
    // The first sheet's header (and any title lines) repeated, then the data.
    let at = top + 1;
    for (let k = 1; at < sheet.rows.length && start + k < leading.length && leading[start + k] !== null && rowKey(sheet.rows[at]) === leading[start + k]; k++) at++;
    for (let i = at; i < sheet.rows.length; i++) {
      out.rows.push(sheet.rows[i]);
      out.rowNumbers.push(sheet.rowNumbers[i]);
    }
    read.push(sheet.name);
  }
  if (read.length > 1) out.notes.unshift(`${fileName}: ${read.length} sheets read: ${read.join(', ')}`);
  return out;
}

export interface SheetsWithContinuation {
  rows: SheetRow[];
  /** Each row's number in its own sheet, when the first sheet's were given. */
  rowNumbers?: number[];
  notes: string[];
}

/**
 * The first sheet's rows followed by those of the sheets that continue it,
 * with the notes on what was read and what was not. A text file is one sheet.
 */
export async function withLaterSheets(file: Blob, rows: SheetRow[], rowNumbers?: readonly number[]): Promise<SheetsWithContinuation> {
  const sheets = await readLaterSheets(file);
  const fileName = (file as Partial<File>).name ?? 'the file';
  const more = continueFirstSheet(fileName, rows, sheets);
  if (more.rows.length === 0) return { rows, rowNumbers: rowNumbers ? [...rowNumbers] : undefined, notes: more.notes };
  return {
    rows: rows.concat(more.rows),
    rowNumbers: rowNumbers ? [...rowNumbers, ...more.rowNumbers] : undefined,
    notes: more.notes,
  };
}

/** A panel line's message with the notes on the workbook's sheets after it. */
export function withSheetNotes(message: string, notes: readonly string[] | undefined): string {
  return notes && notes.length > 0 ? [message, ...notes].join('\n') : message;
}
