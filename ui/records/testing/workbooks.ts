// Small workbooks built in memory for the import tests.
import { utils, write, type WorkBook } from '@e965/xlsx';

export type BookType = 'xlsx' | 'xls' | 'csv';

export function makeWorkbook(...sheets: unknown[][][]): WorkBook {
  const book = utils.book_new();
  sheets.forEach((rows, i) => utils.book_append_sheet(book, utils.aoa_to_sheet(rows, { cellDates: true }), `Sheet${i + 1}`));
  return book;
}

export function workbookBytes(book: WorkBook, bookType: BookType = 'xlsx'): ArrayBuffer {
  const out: unknown = write(book, { type: 'array', bookType });
  if (typeof out === 'string') return new TextEncoder().encode(out).buffer as ArrayBuffer;
  if (out instanceof ArrayBuffer) return out;
  const view = out as Uint8Array;
  return view.buffer.slice(view.byteOffset, view.byteOffset + view.byteLength) as ArrayBuffer;
}

export function sheetBytes(rows: unknown[][], bookType: BookType = 'xlsx'): ArrayBuffer {
  return workbookBytes(makeWorkbook(rows), bookType);
}

/** A one-sheet workbook of the rows as an upload would give it. */
export function workbookFile(rows: unknown[][], name = 'sheet.xlsx'): File {
  const wb = utils.book_new();
  utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), 'Sheet1');
  const bytes = write(wb, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer;
  return new File([bytes], name);
}
