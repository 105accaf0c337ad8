// What the LAC/cell panel does with a dropped dump, without React: the
// checks, then the streamed import (records made as the reader's batches
// arrive, the sheet never held whole; the sheets that continue the first
// read after it). Throws the text to show when a file fails; a file without
// records leaves the store as it was.
import { importLacStream, lacReaderOptions, type LacRecord } from '../location';
import { checkDroppedFile } from './dropChecks';
import { refuseWrongPanel } from './sheetKinds';
import { formatFileSize } from '../records/fileChecks';
import { withSheetNotes } from '../records/laterSheets';
import { readSheetRowsKeepingBlanks, streamExcelFileWithProgress, type ReadPhase } from '../records/readSpreadsheet';
import type { FileOutcome } from '../records/runSpreadsheetDrop';
import type { UploadedDataFile } from '../records/uploadedDataFile';

export const LAC_SIZE_LIMIT_MB = 50;
export const LAC_EXTENSIONS = ['.xlsx', '.xlsm', '.xls'] as const;
export const LAC_EMPTY_FILE_TEXT = 'File appears empty or invalid format.';

const phaseText = (phase: ReadPhase | string, percent: number) =>
  `${phase === 'reading' ? 'Reading file...' : phase === 'parsing' ? 'Parsing Excel...' : 'Processing...'} ${percent}%`;

async function readLacRecords(file: File, fileId: string, setMessage: (message: string) => void) {
  const progress = (phase: ReadPhase, percent: number) => setMessage(phaseText(phase, percent));
  const stream = await streamExcelFileWithProgress(file, progress, lacReaderOptions());
  return importLacStream(file, stream, {
    fileId,
    checkRows: (rows) => refuseWrongPanel('lac', rows),
    readAgain: () => readSheetRowsKeepingBlanks(file),
    onShare: (fraction) => progress('parsing', 45 + Math.round(fraction * 50)),
  });
}

/** Checks, reads and imports one LAC/cell dump into a new store file; throws the text to show on failure. */
export async function importLacUpload(
  file: File,
  sourceName: string,
  setMessage: (message: string) => void,
  addFile: (file: UploadedDataFile<LacRecord>) => void,
): Promise<FileOutcome & { added: boolean }> {
  await checkDroppedFile(file, LAC_SIZE_LIMIT_MB, LAC_EXTENSIONS);
  setMessage(`Reading ${formatFileSize(file.size)}...`);
  const id = crypto.randomUUID();
  const { records, headers, notes } = await readLacRecords(file, id, setMessage);
  // Nothing readable: say so instead of adding an empty file.
  if (records.length === 0) return { status: 'warning', message: withSheetNotes(LAC_EMPTY_FILE_TEXT, notes), added: false };
  addFile({ id, name: file.name, sourceName, records, headers });
  return { status: 'success', message: withSheetNotes(`${records.length} records added.`, notes), added: true };
}
