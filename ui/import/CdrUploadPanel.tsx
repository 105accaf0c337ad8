// The sidebar's CDR panel: checks, reads and imports dropped CDR workbooks
// into the CDR store and moves the frame to the CDR grid.
import { useCallback, useEffect } from 'react';
import { useCDRContext, type CdrFile, type CdrRecord, cdrReaderOptions, importCdrFile, importCdrStream } from '../cdr';
import { useLACContext } from '../location';
import { formatFileSize } from '../records/fileChecks';
import { checkDroppedFile } from './dropChecks';
import { refuseWrongPanel } from './sheetKinds';
import { sheetNamesOf, withLaterSheets, withSheetNotes } from '../records/laterSheets';
import { parseExcelFileWithProgress, streamExcelFileWithProgress, type ReadPhase } from '../records/readSpreadsheet';
import type { FileOutcome } from '../records/runSpreadsheetDrop';
import { useSpreadsheetDrop, useUploadedFileEntries } from './StoreUploadPanel';
import { SPREADSHEET_ACCEPT, UploadDropZone, UploadedFileList, UploadError, UploadProgressList } from './UploadPanel';
import type { UploadPanelProps } from '../base/viewTypes';
import type { UploadSource } from './uploadSource';

const CDR_SIZE_LIMIT_MB = 100;
// Operators send CDRs as CSV as often as as workbooks.
const CDR_EXTENSIONS = ['.xlsx', '.xlsm', '.xls', '.csv'] as const;

export const NO_CDR_RECORDS_TEXT =
  'No CDR records found: no row has a readable time, a party number and a usage type. Nothing was added.';
export const EMPTY_SHEET_TEXT = 'File appears to be empty.';

const PHASE_LABEL: Record<string, string> = { reading: 'Reading file...', parsing: 'Parsing Excel...' };
const phaseLabel = (phase: ReadPhase | string) => PHASE_LABEL[phase] ?? 'Processing...';

/**
 * The CDR records of a file. A workbook of one sheet (and every text file)
 * is streamed: its rows become records as the reader hands them on, so the
 * sheet is never held whole. A workbook of several sheets is read whole, with
 * the sheets that continue the first after it.
 */
async function readCdrSheets(file: File, sourceName: string, setMessage: (message: string) => void, progress: (phase: ReadPhase, percent: number) => void) {
  if ((await sheetNamesOf(file)).length > 1) {
    const sheet = await parseExcelFileWithProgress(file, progress);
    refuseWrongPanel('cdr', sheet.fullSheet);
    const { rows, rowNumbers, notes } = await withLaterSheets(file, sheet.fullSheet, sheet.rowNumbers);
    const whole = { headers: sheet.headers, fullSheet: rows, records: rows.slice(1), rowNumbers };
    return { file: await importCdrFile(file, whole, sourceName, (message) => setMessage(message)), rowCount: rows.length, notes };
  }
  const stream = await streamExcelFileWithProgress(file, progress, cdrReaderOptions());
  const read = await importCdrStream(file, stream, sourceName, {
    checkRows: (rows) => refuseWrongPanel('cdr', rows),
    readAgain: () => parseExcelFileWithProgress(file, progress),
    onShare: (fraction) => progress('parsing', 45 + Math.round(fraction * 50)),
    onProgress: (message) => setMessage(message),
  });
  return { ...read, notes: [] as string[] };
}

/**
 * Checks, reads and imports one CDR workbook; throws the text to show on
 * failure. A workbook of another source or one without records is refused
 * and the store is left as it was.
 */
export async function importCdrUpload(
  file: File,
  sourceName: string,
  setMessage: (message: string) => void,
  addFile: (file: CdrFile) => void,
): Promise<FileOutcome & { recordCount: number }> {
  await checkDroppedFile(file, CDR_SIZE_LIMIT_MB, CDR_EXTENSIONS);

  setMessage(`Reading ${formatFileSize(file.size)}...`);
  const progress = (phase: ReadPhase, percent: number) => setMessage(`${phaseLabel(phase)} ${percent}%`);
  const { file: imported, rowCount, notes } = await readCdrSheets(file, sourceName, setMessage, progress);

  const n = imported.records.length;
  if (n === 0) {
    return { status: 'warning', message: withSheetNotes(rowCount > 0 ? NO_CDR_RECORDS_TEXT : EMPTY_SHEET_TEXT, notes), recordCount: 0 };
  }
  addFile(imported);
  return { status: 'success', message: withSheetNotes(`${n} records added.`, notes), recordCount: n };
}

export const CDR_SOURCE: UploadSource<CdrRecord> = {
  testId: 'cdr-upload-panel',
  heading: 'Upload & Tag CDR Files',
  accept: { ...SPREADSHEET_ACCEPT, 'text/csv': ['.csv'] },
  draggingText: 'Drop the files here ...',
  idleText: "Drag 'n' drop Excel or CSV files here, or click to select (.xlsx, .xls, .csv)",
  // Named as the investigator knows them (a file name, else "File 3"), never
  // "Case File", the name of Investigation Files' cases.
  sourceNamePrefix: 'File ',
  namedByFile: true,
  target: ['data', 'data'],
  sizeLimitMB: CDR_SIZE_LIMIT_MB,
  extensions: CDR_EXTENSIONS,
  importFile: async (file, sourceName, setMessage, add) => {
    const outcome = await importCdrUpload(file, sourceName, setMessage, add);
    return { ...outcome, added: outcome.recordCount > 0 };
  },
};

export function CdrUploadPanel({ onUploadSuccess }: UploadPanelProps) {
  const source = CDR_SOURCE;
  const { uploadedFiles, addFile, removeFile, updateFileSourceName, error, setError, setIsLoading } = useCDRContext();
  const { towerDatabase, isLoading: towersLoading } = useLACContext();
  const { progress, runDrop } = useSpreadsheetDrop({
    panel: 'cdr',
    fileCount: uploadedFiles.length,
    sourceNamePrefix: source.sourceNamePrefix,
    namedByFile: source.namedByFile,
    setIsLoading,
    setError,
  });

  const onFiles = useCallback(
    (files: File[]) => {
      let switched = false;
      const switchToGrid = () => {
        if (switched) return;
        switched = true;
        onUploadSuccess(source.target[0], source.target[1]);
      };
      runDrop(files, async (file, sourceName, setMessage, inDropOrder) => {
        const outcome = await source.importFile(file, sourceName, setMessage, (f) => inDropOrder(() => addFile(f)));
        // The grid opens as soon as one file brought records, not after the whole drop.
        if (outcome.added) switchToGrid();
        return outcome;
      });
    },
    [addFile, onUploadSuccess, runDrop, source],
  );

  const entries = useUploadedFileEntries(uploadedFiles);
  // The reader's module is fetched while the panel is open: fetched at the drop, it waited
  // seconds behind the kept copy of a large file going to the page's storage.
  useEffect(() => {
    void import('../records/largeFileReader').catch(() => {});
  }, []);

  return (
    <div className="upload-panel" data-testid={source.testId}>
      <h3>{source.heading}</h3>
      <UploadError error={error} />
      <UploadDropZone accept={source.accept} onFiles={onFiles} draggingText={source.draggingText} idleText={source.idleText} />
      <p className="upload-tower-status" data-testid="tower-status" data-tower-count={towerDatabase.length}>
        {towerDatabase.length > 0
          ? `Tower database: ${towerDatabase.length.toLocaleString('en-US')} towers`
          : towersLoading
            ? 'Tower database: loading...'
            : 'Tower database: not loaded'}
      </p>
      <UploadProgressList items={progress} />
      <UploadedFileList files={entries} onRename={updateFileSourceName} onRemove={removeFile} />
    </div>
  );
}
