// Upload panels of the IPDR, LAC/cell and SMS sources: one drop runs the
// shared drop steps with the source's parser and store. A file that yields
// no records is refused and leaves its store unchanged.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { Accept } from 'react-dropzone';
import { useIPDRContext } from '../ipdr/IPDRContext';
import { useLACContext } from '../location/LACContext';
import { useSMSContext } from '../sms/SMSContext';
import type { UploadPanelProps } from '../shell/viewTypes';
import { formatFileSize, getFileExtension, SPREADSHEET_AND_CSV_EXTENSIONS, validateFile, validateFileMagicBytes } from './fileChecks';
import { parseIpdrFile, type ParseResult } from './ipdrImport';
import { parseLACExcelFile } from './lacImport';
import { parseSMSExcelFile } from './smsImport';
import { runSpreadsheetDrop, type FileOutcome, type UploadProgressItem, type UploadStatus } from './runSpreadsheetDrop';
import { SPREADSHEET_ACCEPT, UploadDropZone, UploadedFileList, UploadError, UploadProgressList } from './UploadPanel';
import type { ImportedRow, UploadedDataFile } from './uploadedDataFile';

export const EMPTY_FILE_TEXT = 'File appears empty or invalid format.';

export interface SheetSource<R extends ImportedRow> {
  testId: string;
  heading: string;
  accept: Accept;
  extensions: readonly string[];
  sizeLimitMB: number;
  sourceNamePrefix: string;
  draggingText: string;
  idleText: string;
  parse: (file: File, setMessage: (m: string) => void) => Promise<ParseResult<R>>;
  target: [string, string];
}

/** Checks, parses and stamps one file; throws the text to show on failure. */
export async function importSheetUpload<R extends ImportedRow>(
  file: File,
  sourceName: string,
  source: Pick<SheetSource<R>, 'extensions' | 'sizeLimitMB' | 'parse'>,
  setMessage: (message: string) => void,
  addFile: (file: UploadedDataFile<R>) => void,
): Promise<FileOutcome & { recordCount: number }> {
  const check = validateFile(file, source.sizeLimitMB, source.extensions);
  if (!check.valid) throw new Error(check.error);
  const bytesCheck = await validateFileMagicBytes(file, getFileExtension(file.name));
  if (!bytesCheck.valid) throw new Error(bytesCheck.error);
  setMessage(`Reading ${formatFileSize(file.size)}...`);
  const { records, headers } = await source.parse(file, setMessage);
  // Nothing readable: say so instead of adding an empty file.
  if (records.length === 0) return { status: 'warning', message: EMPTY_FILE_TEXT, recordCount: 0 };
  const id = crypto.randomUUID();
  for (const r of records) {
    r.id = crypto.randomUUID();
    r.sourceFileId = id;
  }
  addFile({ id, name: file.name, sourceName, records, headers });
  return { status: 'success', message: `${records.length} records added.`, recordCount: records.length };
}

interface StoreBinding<R extends ImportedRow> {
  files: UploadedDataFile<R>[];
  add: (file: UploadedDataFile<R>) => void;
  remove: (id: string) => void;
  rename: (id: string, name: string) => void;
  error: string | null;
  setError: (e: string | null) => void;
  setIsLoading: (b: boolean) => void;
}

function SheetUploadPanel<R extends ImportedRow>({ source, store, onUploadSuccess }: {
  source: SheetSource<R>;
  store: StoreBinding<R>;
  onUploadSuccess: UploadPanelProps['onUploadSuccess'];
}) {
  const [progress, setProgress] = useState<UploadProgressItem[]>([]);
  const fileCount = useRef(0);
  fileCount.current = store.files.length;
  const { add, setError, setIsLoading } = store;
  const updateProgress = useCallback((tempId: string, status: UploadStatus, message: string) => {
    setProgress((items) => items.map((it) => (it.tempId === tempId ? { ...it, status, message } : it)));
  }, []);
  const onFiles = useCallback(
    (files: File[]) => {
      let added = 0;
      void runSpreadsheetDrop(files, {
        existingCount: fileCount.current,
        sourceNamePrefix: source.sourceNamePrefix,
        setIsLoading,
        setError,
        showProgress: setProgress,
        updateProgress,
        unknownErrorText: 'Unknown parsing error.',
        processFile: async (file, sourceName, setMessage) => {
          const outcome = await importSheetUpload(file, sourceName, source, setMessage, add);
          if (outcome.recordCount > 0) added++;
          return outcome;
        },
        onFinished: () => {
          if (added > 0) onUploadSuccess(source.target[0], source.target[1]);
        },
      });
    },
    [add, onUploadSuccess, setError, setIsLoading, source, updateProgress],
  );
  const entries = useMemo(
    () => store.files.map((f) => ({ id: f.id, name: f.name, sourceName: f.sourceName, recordCount: f.records.length })),
    [store.files],
  );
  return (
    <div className="upload-panel" data-testid={source.testId}>
      <h3>{source.heading}</h3>
      <UploadError error={store.error} />
      <UploadDropZone accept={source.accept} onFiles={onFiles} draggingText={source.draggingText} idleText={source.idleText} />
      <UploadProgressList items={progress} />
      <UploadedFileList files={entries} onRename={store.rename} onRemove={store.remove} />
    </div>
  );
}

const SPREADSHEET_EXTENSIONS = ['.xlsx', '.xls'] as const;
const phaseText = (phase: string, percent: number) =>
  `${phase === 'reading' ? 'Reading file...' : phase === 'parsing' ? 'Parsing Excel...' : 'Processing...'} ${percent}%`;

export const IPDR_SOURCE: SheetSource<import('../ipdr/ipdrRecord').IpdrRecord> = {
  testId: 'ipdr-upload-panel',
  heading: 'Upload IPDR Files',
  accept: SPREADSHEET_ACCEPT,
  extensions: SPREADSHEET_EXTENSIONS,
  sizeLimitMB: 100,
  sourceNamePrefix: 'IPDR Source ',
  draggingText: 'Drop IPDR files here ...',
  idleText: "Drag 'n' drop IPDR Excel files here, or click to select (.xlsx, .xls)",
  parse: (file, setMessage) => parseIpdrFile(file, (phase, percent) => setMessage(phaseText(phase, percent))),
  target: ['ipdrAnalysis', 'ipdrDataView'],
};

export const LAC_SOURCE: SheetSource<import('../location/lacRecord').LacRecord> = {
  testId: 'lac-upload-panel',
  heading: 'Upload LAC & Cell Data Files',
  accept: SPREADSHEET_ACCEPT,
  extensions: SPREADSHEET_EXTENSIONS,
  sizeLimitMB: 50,
  sourceNamePrefix: 'LAC Source ',
  draggingText: 'Drop LAC/Cell data files here ...',
  idleText: "Drag 'n' drop LAC/Cell Excel files here, or click to select (.xlsx, .xls)",
  parse: (file) => parseLACExcelFile(file),
  target: ['lacAnalysis', 'lacDataView'],
};

export const SMS_SOURCE: SheetSource<import('../sms/smsRecord').SmsRecord> = {
  testId: 'sms-upload-panel',
  heading: 'Upload SMS Data Files',
  accept: { ...SPREADSHEET_ACCEPT, 'text/csv': ['.csv'] },
  extensions: SPREADSHEET_AND_CSV_EXTENSIONS,
  sizeLimitMB: 50,
  sourceNamePrefix: 'SMS Data ',
  draggingText: 'Drop SMS files here ...',
  idleText: "Drag 'n' drop SMS Excel/CSV files here, or click to select",
  parse: (file) => parseSMSExcelFile(file),
  target: ['smsAnalysis', 'smsDataView'],
};

export function IpdrUploadPanel({ onUploadSuccess }: UploadPanelProps) {
  const s = useIPDRContext();
  const store = { files: s.uploadedIPDRFiles, add: s.addIPDRFile, remove: s.removeIPDRFile, rename: s.updateIPDRFileSourceName, error: s.error, setError: s.setError, setIsLoading: s.setIsLoading };
  return <SheetUploadPanel source={IPDR_SOURCE} store={store} onUploadSuccess={onUploadSuccess} />;
}

export function LacUploadPanel({ onUploadSuccess }: UploadPanelProps) {
  const s = useLACContext();
  const store = { files: s.uploadedLACFiles, add: s.addLACFile, remove: s.removeLACFile, rename: s.updateLACFileSourceName, error: s.error, setError: s.setError, setIsLoading: s.setIsLoading };
  return <SheetUploadPanel source={LAC_SOURCE} store={store} onUploadSuccess={onUploadSuccess} />;
}

export function SmsUploadPanel({ onUploadSuccess }: UploadPanelProps) {
  const s = useSMSContext();
  const store = { files: s.uploadedSMSFiles, add: s.addSMSFile, remove: s.removeSMSFile, rename: s.updateSMSFileSourceName, error: s.error, setError: s.setError, setIsLoading: s.setIsLoading };
  return <SheetUploadPanel source={SMS_SOURCE} store={store} onUploadSuccess={onUploadSuccess} />;
}
