// The first sheet of a file taken batch by batch as the reader's worker sends
// it, for an import that makes its records as the rows come: the sheet-wide
// decisions are taken on the sheet's opening, the rows are handed on in order
// and let go, and what later rows could still undo is checked to the end (rows
// out of order, a withdrawal after rows were used, later rows reaching past
// the opening's columns). Where the stream cannot stand, the caller is told to
// import the sheet whole. The LAC/cell import reads its dumps this way; the
// sources that continue the first sheet with later ones use `importSheetStream`.
// No React here.
import type { ParsedSheet, SheetRow } from './readSpreadsheet';
import type { SheetBatchStream } from './largeFileReader';
import { SheetAssembler, type SheetRange } from './sheetCells';
import { sameColumns, windowTurn } from './streamedSheet';

export interface StreamedSheetReading<P> {
  /**
   * The plan of the sheet from its opening (the rows so far, shaped within
   * the columns seen so far, with their sheet row numbers), or null while
   * more rows could still change a decision. May throw to refuse the file.
   */
  decide(opening: ParsedSheet, columns: SheetRange): P | null;
  /** The next rows in sheet order (the opening's first), with their 1-based sheet row numbers. */
  take(plan: P, rows: SheetRow[], rowNumbers: number[]): Promise<void>;
  /** The share of the sheet read, 0 to 1, after each batch once a plan stands. */
  onShare?: (fraction: number) => void;
  /** Non-blank rows held before the first try of `decide`; it is tried again at twice as many. */
  firstTry?: number;
}

/**
 * How a stream ended: every row taken under the plan (`rows`: how many), or
 * the sheet to import whole: `sheet` when no plan stood by its end (the rows
 * were held), null when it must be read again (rows were let go).
 */
export type StreamedSheetOutcome<P> =
  | { streamed: true; plan: P; rows: number }
  | { streamed: false; sheet: ParsedSheet | null };

/** Rows of a reader's batch (up to 4,096) taken in one step. */
const PIECE_ROWS = 512;

/** Reads the stream to its end under the reading; the stream is stopped in every case. */
export async function readSheetStream<P>(stream: SheetBatchStream, reading: StreamedSheetReading<P>): Promise<StreamedSheetOutcome<P>> {
  const firstTry = reading.firstTry ?? 100;
  let assembler = new SheetAssembler(false);
  let plan: P | null = null;
  let columns: SheetRange | null = null;
  let nextTry = firstTry;
  let taken = 0;
  const again = { streamed: false, sheet: null } as const;
  try {
    for (;;) {
      const item = await stream.next();
      if ('end' in item) {
        if (plan === null || columns === null) {
          return { streamed: false, sheet: item.sheet ? await assembler.finishSheet(item.range) : { headers: [], fullSheet: [], records: [], rowNumbers: [] } };
        }
        // Later rows reaching past the opening's columns: the rows taken had another shape.
        if (!item.sheet || !assembler.inOrder() || !sameColumns(columns, item.range)) return again;
        return { streamed: true, plan, rows: taken };
      }
      if ('shared' in item) {
        assembler.setShared(item.shared);
        continue;
      }
      if ('withdraw' in item) {
        // The rows so far are void and come again from another reading.
        if (plan !== null) return again;
        assembler = new SheetAssembler(false);
        nextTry = firstTry;
        continue;
      }
      // A batch is taken in pieces, each made into records before the next, so no step holds the window long.
      const batchRows = item.batch.rowIndex.length;
      for (let from = 0; from < batchRows; from += PIECE_ROWS) {
        assembler.addBatchRows(item.batch, from, Math.min(batchRows, from + PIECE_ROWS));
        if (!assembler.inOrder()) {
          if (plan !== null) return again;
          continue;
        }
        if (plan === null && assembler.heldRows() >= nextTry) {
          const seen = assembler.seenRange()!;
          const tried = reading.decide(assembler.peekSheet(seen), seen);
          if (tried === null) {
            nextTry = assembler.heldRows() * 2;
          } else {
            plan = tried;
            columns = seen;
          }
        }
        if (plan !== null && columns !== null) {
          const { rows, rowNumbers } = assembler.takeRows(columns);
          taken += rows.length;
          await reading.take(plan, rows, rowNumbers);
        }
        await windowTurn();
      }
      if (plan !== null) reading.onShare?.(item.progress);
    }
  } finally {
    stream.stop();
  }
}

/**
 * Every row from the sheet's first on, blank rows kept ("" cells), as wide
 * as the sheet: the rows of a ParsedSheet put back at their sheet row
 * numbers, as the imports that count rows from the sheet's first read them.
 */
export function rowsFromSheetStart(sheet: ParsedSheet, width = sheet.headers.length): SheetRow[] {
  const numbers = sheet.rowNumbers ?? sheet.fullSheet.map((_, i) => i + 1);
  const last = numbers.length > 0 ? numbers[numbers.length - 1] : 0;
  const out: SheetRow[] = new Array(last);
  let k = 0;
  for (let r = 0; r < last; r++) {
    // A row written twice keeps its last form.
    while (k + 1 < numbers.length && numbers[k + 1] === r + 1) k++;
    if (k < numbers.length && numbers[k] === r + 1) out[r] = sheet.fullSheet[k++];
    else out[r] = new Array<SheetRow[number]>(width).fill('');
  }
  return out;
}
