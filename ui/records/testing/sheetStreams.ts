// Sheets as the reader's stream hands them on, made ahead for the tests of
// the streamed imports.
import type { SheetBatchStream, SheetStreamItem } from '../largeFileReader';
import { BatchBuilder, CellKind, SheetAssembler, type CellBatch, type SharedTexts, type SheetRange } from '../sheetCells';
import type { BatchMapper, BatchMappers } from '../sheetWorkerBody';
import type { ParsedSheet, SheetRow } from '../readSpreadsheet';

/** A stream over items made ahead; `failAt` rejects there with the reader's text. */
export function itemStream(items: readonly SheetStreamItem[], failAt = -1): SheetBatchStream & { stopped: () => boolean } {
  let at = 0;
  let stopped = false;
  return {
    async next() {
      if (stopped) throw new Error('stopped');
      if (at === failAt) throw new Error('The workbook is damaged: a part of it cannot be unpacked.');
      return items[at++];
    },
    stop: () => void (stopped = true),
    stopped: () => stopped,
  };
}

/** Batches of `rows` as the reader gives them (every cell present, "" as a blank cell), sheet rows from `rowNumbers`. */
export function batchesOf(rows: readonly SheetRow[], rowNumbers: readonly number[], batchRows: number): { items: SheetStreamItem[]; range: SheetRange } {
  const items: SheetStreamItem[] = [];
  let progressRows = 0;
  const builder = new BatchBuilder((batch: CellBatch) => {
    progressRows += batch.rowIndex.length;
    items.push({ batch, progress: progressRows / rows.length });
  }, batchRows);
  let lastCol = 0;
  rows.forEach((row, i) => {
    builder.startRow(rowNumbers[i] - 1);
    row.forEach((v, c) => {
      lastCol = Math.max(lastCol, c);
      if (v === '') builder.cell(c, CellKind.Blank, 0);
      else if (typeof v === 'string') builder.textCell(c, CellKind.Text, v);
      else if (typeof v === 'number') builder.cell(c, CellKind.Number, v);
      else if (typeof v === 'boolean') builder.cell(c, CellKind.Bool, v ? 1 : 0);
      else builder.cell(c, CellKind.Date, v.getTime());
    });
    builder.endRow();
  });
  builder.flush();
  const range = { firstRow: Math.min(...rowNumbers) - 1, lastRow: Math.max(...rowNumbers) - 1, firstCol: 0, lastCol };
  items.push({ end: true, range, sheet: true });
  return { items, range };
}


/**
 * A stream over items made ahead that hears the page's word as the reader's
 * worker does: once the page sends its plan, each later batch is handed on
 * in the form of the row mapper `name` of `mappers`. `mapped` counts those.
 */
export function mappingStream(items: readonly SheetStreamItem[], mappers: BatchMappers, name: string): SheetBatchStream & { mapped: () => number } {
  const base = itemStream(items);
  let mapper: BatchMapper | null = null;
  let shared: SharedTexts | null = null;
  let mapped = 0;
  return {
    ...base,
    async next() {
      const item = await base.next();
      if ('shared' in item) shared = item.shared;
      if (!mapper || !('batch' in item)) return item;
      const rows = item.batch.rowIndex;
      let inOrder = true;
      for (let i = 1; i < rows.length; i++) if (rows[i] <= rows[i - 1]) inOrder = false;
      mapped++;
      return { mapped: { firstRow: rows[0] ?? 0, lastRow: rows[rows.length - 1] ?? 0, inOrder, body: mapper.batch(item.batch).body }, progress: item.progress };
    },
    say(word) {
      if (mapper || !('plan' in word)) return;
      mapper = mappers[name](word.plan, word.columns);
      if (shared) mapper.shared(shared);
    },
    mapped: () => mapped,
  };
}

/** The sheet the whole-sheet reading assembles from the same items. */
export async function assembled(items: readonly SheetStreamItem[]): Promise<ParsedSheet> {
  const assembler = new SheetAssembler(false);
  for (const item of items) {
    if ('batch' in item) assembler.addBatch(item.batch);
    if ('end' in item) return assembler.finishSheet(item.range);
  }
  throw new Error('no end');
}
