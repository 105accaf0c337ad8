// Upload panels of the IPDR, LAC/cell and SMS sources: one drop runs the
// shared drop steps with the source's parser and store. A file that yields
// no records is refused and leaves its store unchanged.
import { useIPDRContext, ipdrReading, parseIpdrRows, type IpdrRecord } from '../ipdr';
import { useLACContext, parseLacRows } from '../location';
import { useSMSContext, parseSmsRows, smsReading, type SmsRecord } from '../sms';
import { parseExcelFileWithProgress, readSheetRowsKeepingBlanks } from '../records/readSpreadsheet';
import { checkDroppedFile } from './dropChecks';
import { withLaterSheets, withSheetNotes } from '../records/laterSheets';
import { refuseWrongPanel, type SourceKind } from './sheetKinds';
import { formatFileSize, SPREADSHEET_AND_CSV_EXTENSIONS } from '../records/fileChecks';
import type { FileOutcome } from '../records/runSpreadsheetDrop';
import { storeUploadPanel } from './StoreUploadPanel';
import { importLacUpload, LAC_EXTENSIONS, LAC_SIZE_LIMIT_MB } from './lacUpload';
import type { UploadSource } from './uploadSource';
import { SPREADSHEET_ACCEPT } from './UploadPanel';
import type { ParseResult } from '../records/sheetHeaders';
import type { SheetRow } from '../records/readSpreadsheet';
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';
import { giveFileIds, readStreamedUpload, type StreamedUpload } from './streamedUploads';

export const EMPTY_FILE_TEXT = 'File appears empty or invalid format.';

/** A sheet source: its reader of one file's records; the import around it is the same for all. */
export interface SheetSource<R extends ImportedRow> extends UploadSource<R> {
  parse: (file: File, setMessage: (m: string) => void) => Promise<ParseResult<R>>;
}

/** Checks, parses and stamps one file; throws the text to show on failure. */
export async function importSheetUpload<R extends ImportedRow>(
  file: File,
  sourceName: string,
  source: Pick<SheetSource<R>, 'extensions' | 'sizeLimitMB' | 'parse'>,
  setMessage: (message: string) => void,
  addFile: (file: UploadedDataFile<R>) => void,
): Promise<FileOutcome & { recordCount: number }> {
  await checkDroppedFile(file, source.sizeLimitMB, source.extensions);
  setMessage(`Reading ${formatFileSize(file.size)}...`);
  const { records: read, headers, notes } = await source.parse(file, setMessage);
  // Nothing readable: say so instead of adding an empty file.
  if (read.length === 0) return { status: 'warning', message: withSheetNotes(EMPTY_FILE_TEXT, notes), recordCount: 0 };
  const id = crypto.randomUUID();
  const records = await giveFileIds(read, id);
  addFile({ id, name: file.name, sourceName, records, headers });
  return { status: 'success', message: withSheetNotes(`${records.length} records added.`, notes), recordCount: records.length };
}

// Sheet sources count a file as added when it brought records.
function sheetSource<R extends ImportedRow>(recipe: Omit<SheetSource<R>, 'importFile'>): SheetSource<R> {
  return {
    ...recipe,
    importFile: async (file, sourceName, setMessage, add) => {
      const outcome = await importSheetUpload(file, sourceName, recipe, setMessage, add);
      return { ...outcome, added: outcome.recordCount > 0 };
    },
  };
}

/** A parse of the sheet's rows as read (blanks kept), after the check that the file is not another panel's. */
const rowsParse = <R extends ImportedRow>(panel: SourceKind, parseRows: (rows: SheetRow[], file: File) => Promise<ParseResult<R>>) =>
  async (file: File) => {
    const first = await readSheetRowsKeepingBlanks(file);
    refuseWrongPanel(panel, first);
    // Sheets that continue the first are read after it; their rows are numbered on from its last.
    const { rows, notes } = await withLaterSheets(file, first);
    return { ...(await parseRows(rows, file)), notes };
  };

const SPREADSHEET_EXTENSIONS = ['.xlsx', '.xlsm', '.xls'] as const;
const phaseText = (phase: string, percent: number) =>
  `${phase === 'reading' ? 'Reading file...' : phase === 'parsing' ? 'Parsing Excel...' : 'Processing...'} ${percent}%`;

/** The IPDR panel's import of a file at once (the sheet whole, then the sheets continuing it). */
async function ipdrAtOnce(file: File, setMessage: (m: string) => void = () => {}): Promise<ParseResult<IpdrRecord>> {
  const sheet = await parseExcelFileWithProgress(file, (phase, percent) => setMessage(phaseText(phase, percent)));
  refuseWrongPanel('ipdr', sheet.fullSheet);
  const { rows, rowNumbers, notes } = await withLaterSheets(file, sheet.fullSheet, sheet.rowNumbers);
  return { ...(await parseIpdrRows(rows, file, rowNumbers)), notes };
}

/** The SMS panel's import of a file at once (every row of the first sheet, blanks kept, then the sheets continuing it). */
export const smsAtOnce: (file: File) => Promise<ParseResult<SmsRecord>> = rowsParse('sms', parseSmsRows);

export const IPDR_STREAMED: StreamedUpload<IpdrRecord> = {
  panel: 'ipdr',
  reading: (file, rows) => ipdrReading(rows, file),
  atOnce: (file) => ipdrAtOnce(file),
};

// The first sheet's rows are numbered by their place in it, blank rows counted; the sheets continuing it on from there.
export const SMS_STREAMED: StreamedUpload<SmsRecord> = {
  panel: 'sms',
  reading: (file, rows) => smsReading(rows, file),
  atOnce: smsAtOnce,
  laterRowsNumberedOn: true,
};

export const IPDR_SOURCE: SheetSource<IpdrRecord> = sheetSource({
  testId: 'ipdr-upload-panel',
  heading: 'Upload IPDR Files',
  accept: SPREADSHEET_ACCEPT,
  extensions: SPREADSHEET_EXTENSIONS,
  sizeLimitMB: 100,
  sourceNamePrefix: 'IPDR Source ',
  draggingText: 'Drop IPDR files here ...',
  idleText: "Drag 'n' drop IPDR Excel files here, or click to select (.xlsx, .xls)",
  parse: (file, setMessage) => readStreamedUpload(file, IPDR_STREAMED, (phase, percent) => setMessage(phaseText(phase, percent))),
  target: ['ipdrAnalysis', 'ipdrDataView'],
});

// The LAC panel streams its dumps (lacUpload.ts); `parse` is the same reading of a whole sheet.
export const LAC_SOURCE: SheetSource<import('../location').LacRecord> = { ...sheetSource({
  testId: 'lac-upload-panel',
  heading: 'Upload LAC & Cell Data Files',
  accept: SPREADSHEET_ACCEPT,
  extensions: LAC_EXTENSIONS,
  sizeLimitMB: LAC_SIZE_LIMIT_MB,
  sourceNamePrefix: 'LAC Source ',
  draggingText: 'Drop LAC/Cell data files here ...',
  idleText: "Drag 'n' drop LAC/Cell Excel files here, or click to select (.xlsx, .xls)",
  parse: rowsParse('lac', parseLacRows),
  target: ['lacAnalysis', 'lacDataView'],
}), importFile: importLacUpload };

export const SMS_SOURCE: SheetSource<SmsRecord> = sheetSource({
  testId: 'sms-upload-panel',
  heading: 'Upload SMS Data Files',
  accept: { ...SPREADSHEET_ACCEPT, 'text/csv': ['.csv'] },
  extensions: SPREADSHEET_AND_CSV_EXTENSIONS,
  sizeLimitMB: 50,
  sourceNamePrefix: 'SMS Data ',
  draggingText: 'Drop SMS files here ...',
  idleText: "Drag 'n' drop SMS Excel/CSV files here, or click to select",
  parse: (file, setMessage) => readStreamedUpload(file, SMS_STREAMED, (phase, percent) => setMessage(phaseText(phase, percent))),
  target: ['smsAnalysis', 'smsDataView'],
});

export const IpdrUploadPanel = storeUploadPanel('IPDR', IPDR_SOURCE, useIPDRContext);
export const LacUploadPanel = storeUploadPanel('LAC', LAC_SOURCE, useLACContext);
export const SmsUploadPanel = storeUploadPanel('SMS', SMS_SOURCE, useSMSContext);
