// Rows of a sheet in the compact form the reader's worker sends them: per
// batch a few typed arrays and one text block, moved between threads without
// copying. The interface thread turns the batches into the rows the imports
// read (`ParsedSheet`, or every row with blanks kept), batch by batch.
import { utils, type CellObject, type WorkSheet } from '@e965/xlsx';
import { cellToText, generalCellValue, valueRange, type ParsedSheet, type SheetCell, type SheetRow } from './readSpreadsheet';

/** What a cell holds; the numbering is shared with the reader's WebAssembly core. */
export const CellKind = {
  Blank: 0,
  Number: 1,
  Text: 2,
  Bool: 3,
  Date: 4,
  SharedText: 5,
  NumberText: 6,
  Error: 7,
} as const;

export interface CellBatch {
  /** 0-based sheet row of each row. */
  rowIndex: Uint32Array;
  /** Cells of row i are [rowCellStart[i], rowCellStart[i + 1]). */
  rowCellStart: Uint32Array;
  cellCol: Uint16Array;
  cellKind: Uint8Array;
  /** The number, date (ms), 0/1, or the index of the cell's text (block or shared table). */
  cellNumber: Float64Array;
  text: string;
  /** Text i is text.slice(textOffsets[i], textOffsets[i + 1]). */
  textOffsets: Uint32Array;
}

/** Rows and columns that hold cells, 0-based and inclusive. */
export interface SheetRange {
  firstRow: number;
  lastRow: number;
  firstCol: number;
  lastCol: number;
}

/** The shared-string table: one block, offsets in UTF-16 units. */
export interface SharedTexts {
  text: string;
  offsets: Uint32Array;
}

export function batchBuffers(batch: CellBatch): ArrayBuffer[] {
  return [batch.rowIndex, batch.rowCellStart, batch.cellCol, batch.cellKind, batch.cellNumber, batch.textOffsets].map(
    (a) => a.buffer as ArrayBuffer,
  );
}

/** Collects batches into rows while they arrive; finish() gives the result. */
export class SheetAssembler {
  private shared: SharedTexts | null = null;
  private sharedCache: (string | undefined)[] = [];
  private rows: SheetRow[] = [];
  private rowIndex: number[] = [];
  private ordered = true;
  private headerRow = -1;
  private headerTexts: string[] = [];
  // The last row added (rows taken away still count), and the rows and columns holding cells so far.
  private lastRow = -1;
  private seen: SheetRange | null = null;

  constructor(private readonly keepBlankRows: boolean) {}

  setShared(shared: SharedTexts): void {
    this.shared = shared;
    this.sharedCache = new Array(Math.max(0, shared.offsets.length - 1));
  }

  private sharedText(i: number): string {
    let s = this.sharedCache[i];
    if (s === undefined) {
      const offsets = this.shared?.offsets;
      if (!offsets || i + 1 >= offsets.length) return '';
      s = this.shared!.text.slice(offsets[i], offsets[i + 1]);
      this.sharedCache[i] = s;
    }
    return s;
  }

  addBatch(b: CellBatch): void {
    this.addBatchRows(b, 0, b.rowIndex.length);
  }

  /** Rows [from, to) of a batch; the rows of a batch are added in order, each once. */
  addBatchRows(b: CellBatch, from: number, to: number): void {
    const { rowIndex, rowCellStart, cellCol, cellKind, cellNumber, text, textOffsets } = b;
    const textAt = (i: number) => text.slice(textOffsets[i], textOffsets[i + 1]);
    for (let i = from; i < to; i++) {
      const r = rowIndex[i];
      const row: SheetRow = [];
      let blank = true;
      let firstCol = -1;
      let lastCol = -1;
      const wantHeader = this.headerRow < 0 || r < this.headerRow;
      const header: string[] = [];
      for (let k = rowCellStart[i]; k < rowCellStart[i + 1]; k++) {
        const col = cellCol[k];
        while (row.length < col) row.push('');
        const kind = cellKind[k];
        const n = cellNumber[k];
        let value: SheetCell;
        switch (kind) {
          case CellKind.Number: value = n; break;
          case CellKind.Text: value = textAt(n); break;
          case CellKind.Bool: value = n !== 0; break;
          case CellKind.Date: value = new Date(n); break;
          case CellKind.SharedText: value = this.sharedText(n); break;
          case CellKind.NumberText: value = parseFloat(textAt(n)); break;
          case CellKind.Error: value = textAt(n); break;
          default: value = ''; break;
        }
        if (value !== '') {
          blank = false;
          if (firstCol < 0) firstCol = col;
          lastCol = col;
        }
        row.push(value);
        if (wantHeader) {
          while (header.length < col) header.push('');
          header.push(cellToText(value));
        }
      }
      if (firstCol >= 0) this.noteCells(r, firstCol, lastCol);
      if (wantHeader && !blank) {
        this.headerRow = r;
        this.headerTexts = header;
      }
      if (blank && !this.keepBlankRows) continue;
      if (this.lastRow >= 0 && r <= this.lastRow) this.ordered = false;
      this.lastRow = r;
      this.rows.push(row);
      this.rowIndex.push(r);
    }
  }

  private noteCells(r: number, firstCol: number, lastCol: number): void {
    const s = this.seen;
    if (!s) {
      this.seen = { firstRow: r, lastRow: r, firstCol, lastCol };
      return;
    }
    if (r < s.firstRow) s.firstRow = r;
    if (r > s.lastRow) s.lastRow = r;
    if (firstCol < s.firstCol) s.firstCol = firstCol;
    if (lastCol > s.lastCol) s.lastCol = lastCol;
  }

  /** The rows and columns that held cells in the batches so far (cells of a row come in column order). */
  seenRange(): SheetRange | null {
    return this.seen ? { ...this.seen } : null;
  }

  /** Rows `first` to `last` (0-based) taken elsewhere, in order or not, after the rows added here. */
  noteRows(first: number, last: number, inOrder: boolean): void {
    if (!inOrder || (this.lastRow >= 0 && first <= this.lastRow)) this.ordered = false;
    this.lastRow = Math.max(this.lastRow, last);
  }

  /** Whether every row came after the one before it. */
  inOrder(): boolean {
    return this.ordered;
  }

  /** How many rows are held (blank rows left out unless kept). */
  heldRows(): number {
    return this.rows.length;
  }

  /**
   * The rows held so far as `finishSheet` would shape them within `range`,
   * without changing or giving up the held rows: the opening of a sheet
   * still being read, for the decisions taken on its first rows.
   */
  peekSheet(range: SheetRange): ParsedSheet {
    const width = range.lastCol - range.firstCol + 1;
    const fullSheet = this.rows.map((row) => shapeRow(row.slice(range.firstCol), width));
    return { headers: this.headersWithin(range), fullSheet, records: fullSheet.slice(1), rowNumbers: this.rowIndex.map((r) => r + 1) };
  }

  /**
   * Gives up the rows held so far, shaped within `range`, with their sheet
   * row numbers (1-based); later batches start a new set. Rows must have come
   * in order (`inOrder`), as a sheet being read row by row gives them.
   */
  takeRows(range: SheetRange): { rows: SheetRow[]; rowNumbers: number[] } {
    const width = range.lastCol - range.firstCol + 1;
    const rows = this.rows;
    for (let i = 0; i < rows.length; i++) rows[i] = shapeRow(range.firstCol > 0 ? rows[i].slice(range.firstCol) : rows[i], width);
    const rowNumbers = this.rowIndex.map((r) => r + 1);
    this.rows = [];
    this.rowIndex = [];
    return { rows, rowNumbers };
  }

  private headersWithin(first: SheetRange): string[] {
    const width = first.lastCol - first.firstCol + 1;
    const headers: string[] = [];
    for (let j = 0; j < width; j++) {
      const text = this.headerRow === first.firstRow ? (this.headerTexts[first.firstCol + j] ?? '').trim() : '';
      headers.push(text === '' ? `COL_${j}` : text);
    }
    return headers;
  }

  /** The sheet as ParsedSheet; rows are finished in chunks with a yield between them. */
  async finishSheet(range: SheetRange | null): Promise<ParsedSheet> {
    const first = range ?? EMPTY_RANGE;
    const width = first.lastCol - first.firstCol + 1;
    const headers = this.headersWithin(first);
    const fullSheet = await this.shapeRows(first.firstCol, width);
    return { headers, fullSheet, records: fullSheet.slice(1), rowNumbers: this.rowIndex.map((r) => r + 1) };
  }

  /** Every row from the sheet's first (blank rows kept), as wide as the used columns; none without cells. */
  async finishRowsWithBlanks(range: SheetRange | null): Promise<SheetRow[]> {
    if (!range) return [];
    const width = range.lastCol - range.firstCol + 1;
    const shaped = await this.shapeRows(range.firstCol, width);
    const out: SheetRow[] = new Array(range.lastRow + 1);
    let k = 0;
    for (let r = 0; r <= range.lastRow; r++) {
      // A row written twice keeps its last form.
      while (k + 1 < shaped.length && this.rowIndex[k + 1] === r) k++;
      if (k < shaped.length && this.rowIndex[k] === r) {
        out[r] = shaped[k++];
      } else {
        out[r] = new Array<SheetCell>(width).fill('');
      }
      if (r % 50_000 === 49_999) await yieldOnce();
    }
    return out;
  }

  private async shapeRows(firstCol: number, width: number): Promise<SheetRow[]> {
    if (!this.ordered) {
      const order = this.rowIndex.map((r, i) => [r, i] as const).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
      this.rows = order.map(([, i]) => this.rows[i]);
      this.rowIndex = order.map(([r]) => r);
    }
    const rows = this.rows;
    for (let i = 0; i < rows.length; i++) {
      let row = rows[i];
      if (firstCol > 0) row = rows[i] = row.slice(firstCol);
      while (row.length < width) row.push('');
      if (row.length > width) row.length = width;
      if (i % 50_000 === 49_999) await yieldOnce();
    }
    return rows;
  }
}

/** The range `finishSheet` takes for a sheet without cells. */
export const EMPTY_RANGE: SheetRange = { firstRow: 0, lastRow: 0, firstCol: 0, lastCol: 0 };

/** A row padded with "" or cut to `width` cells, in place. */
function shapeRow(row: SheetRow, width: number): SheetRow {
  while (row.length < width) row.push('');
  if (row.length > width) row.length = width;
  return row;
}

function yieldOnce(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** Builds batches of at most `batchRows` rows. */
export class BatchBuilder {
  private rowIndex: number[] = [];
  private rowCellStart: number[] = [0];
  private cellCol: number[] = [];
  private cellKind: number[] = [];
  private cellNumber: number[] = [];
  private texts: string[] = [];

  constructor(private readonly emit: (batch: CellBatch) => void, private readonly batchRows = 4096) {}

  startRow(r: number): void {
    this.rowIndex.push(r);
  }

  cell(col: number, kind: number, number: number): void {
    this.cellCol.push(col);
    this.cellKind.push(kind);
    this.cellNumber.push(number);
  }

  textCell(col: number, kind: number, text: string): void {
    this.cell(col, kind, this.texts.length);
    this.texts.push(text);
  }

  endRow(): void {
    this.rowCellStart.push(this.cellCol.length);
    if (this.rowIndex.length >= this.batchRows) this.flush();
  }

  flush(): void {
    if (this.rowIndex.length === 0) return;
    const offsets = new Uint32Array(this.texts.length + 1);
    let at = 0;
    for (let i = 0; i < this.texts.length; i++) offsets[i + 1] = at += this.texts[i].length;
    this.emit({
      rowIndex: Uint32Array.from(this.rowIndex),
      rowCellStart: Uint32Array.from(this.rowCellStart),
      cellCol: Uint16Array.from(this.cellCol),
      cellKind: Uint8Array.from(this.cellKind),
      cellNumber: Float64Array.from(this.cellNumber),
      text: this.texts.join(''),
      textOffsets: offsets,
    });
    this.rowIndex = [];
    this.rowCellStart = [0];
    this.cellCol = [];
    this.cellKind = [];
    this.cellNumber = [];
    this.texts = [];
  }
}

/**
 * A sheet opened by the general reader (legacy .xls and the forms the
 * WebAssembly reader leaves to it) as batches, within the range of its cells
 * holding a value; cells without one are left out, as the WebAssembly reader
 * leaves them out.
 */
export function encodeWorkSheet(
  sheet: WorkSheet | undefined,
  emit: (batch: CellBatch) => void,
  date1904 = false,
): SheetRange | null {
  const range = valueRange(sheet, date1904);
  if (!sheet || !range) return null;
  const dense = sheet['!data'];
  const builder = new BatchBuilder(emit);
  for (let r = range.s.r; r <= range.e.r; r++) {
    const cells = dense?.[r];
    if (dense && !cells) continue;
    let started = false;
    for (let c = range.s.c; c <= range.e.c; c++) {
      const cell: CellObject | undefined = cells ? cells[c] : (sheet[utils.encode_cell({ r, c })] as CellObject | undefined);
      if (!cell) continue;
      const v = generalCellValue(cell, date1904);
      if (v === '') continue;
      if (!started) {
        builder.startRow(r);
        started = true;
      }
      if (cell.t === 'e') builder.textCell(c, CellKind.Error, v as string);
      else if (typeof v === 'string') builder.textCell(c, CellKind.Text, v);
      else if (typeof v === 'number') builder.cell(c, CellKind.Number, v);
      else if (typeof v === 'boolean') builder.cell(c, CellKind.Bool, v ? 1 : 0);
      else if (v instanceof Date) builder.cell(c, CellKind.Date, v.getTime());
      else builder.textCell(c, CellKind.Text, String(v));
    }
    if (started) builder.endRow();
  }
  builder.flush();
  return { firstRow: range.s.r, lastRow: range.e.r, firstCol: range.s.c, lastCol: range.e.c };
}
