// The reading of a dropped sheet for the IPDR, SMS and VoIP panels: streamed
// from the reader's worker, records made batch by batch, refused when its
// first rows are another source's. No React here.
import { streamExcelFileWithProgress, type ReadPhase, type SheetRow } from '../records/readSpreadsheet';
import { importSheetStream, type SheetReading, type SheetStreamResult } from '../records/streamedSheet';
import { messageTurn } from '../base/slicedWork';
import type { ImportedRow } from '../records/uploadedDataFile';
import { withFileIds } from '../records/rowColumnsFill';
import type { ParseResult } from '../records/sheetHeaders';
import { refuseWrongPanel, type SourceKind } from './sheetKinds';

export interface StreamedUpload<R> {
  panel: SourceKind;
  /** The source's reading of a sheet (see `SheetStreamSource.reading`). */
  reading: (file: File, rows: readonly SheetRow[], rowNumbers: readonly number[]) => SheetReading<R>;
  /** The panel's import of the file at once: the same records, for the sheets a stream cannot settle. */
  atOnce: (file: File) => Promise<ParseResult<R>>;
  laterRowsNumberedOn?: boolean;
}

/** The records of a dropped file, made as the reader's batches arrive. */
export async function readStreamedUpload<R>(
  file: File,
  upload: StreamedUpload<R>,
  onProgress?: (phase: ReadPhase, percent: number) => void,
): Promise<SheetStreamResult<R>> {
  const stream = await streamExcelFileWithProgress(file, onProgress);
  const result = await importSheetStream(stream, {
    file,
    check: (rows) => refuseWrongPanel(upload.panel, rows),
    reading: (rows, rowNumbers) => upload.reading(file, rows, rowNumbers),
    atOnce: () => upload.atOnce(file),
    laterRowsNumberedOn: upload.laterRowsNumberedOn,
    onShare: (fraction) => onProgress?.('parsing', 45 + Math.round(fraction * 50)),
  });
  onProgress?.('done', 100);
  return result;
}

/** Records stamped in one step; the window paints between steps. */
const STAMP_STEP = 4_000;

/**
 * Gives every record a fresh id and the new file's id: a file kept as
 * columns gets a list over the same columns whose rows carry 16 random bytes
 * each as their UUID (no record made); plain records are stamped in steps
 * with a turn for the window between them (half a million ids made at once
 * held the window for a second). Use the list handed back.
 */
export async function giveFileIds<R extends ImportedRow>(records: R[], fileId: string): Promise<R[]> {
  const named = withFileIds(records, fileId);
  if (named) return named;
  for (let from = 0; from < records.length; from += STAMP_STEP) {
    if (from > 0) await messageTurn();
    const to = Math.min(records.length, from + STAMP_STEP);
    for (let i = from; i < to; i++) {
      const r = records[i];
      r.id = crypto.randomUUID();
      r.sourceFileId = fileId;
    }
  }
  return records;
}
