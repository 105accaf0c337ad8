// What the VoIP, statement, tower-list and WhatsApp panels do with a dropped
// file, without React: checks, reading, stamping and the final line of the
// progress list. Each throws the text to show when a file fails.
import { buildVoipRecords, voipReading, dateOrderNote, readWhatsAppChat, type WhatsAppFile, type VoipRecord } from '../chat_voip';
import { decodeTextFile } from '../records/textEncoding';
import { bindKeptCopies, type StoreFileView } from '../records/caseKeeper';
import { dedupeTowers, parseTowerListFile, type TowerRecord } from '../location';
import { formatFileSize, getFileExtension, validateFile, validateFileMagicBytes, type FileCheckResult } from '../records/fileChecks';
import type { FileOutcome } from '../records/runSpreadsheetDrop';
import { parseExcelFileWithProgress, type ReadPhase } from '../records/readSpreadsheet';
import { checkDroppedFile } from './dropChecks';
import { withLaterSheets, withSheetNotes } from '../records/laterSheets';
import { refuseWrongPanel, wrongPanelRefusal, type SourceKind } from './sheetKinds';
import type { ImportedRow, UploadedDataFile } from '../records/uploadedDataFile';
import { giveFileIds, readStreamedUpload, type StreamedUpload } from './streamedUploads';
import { bkashFromRows, bkashReading, nagadFromRows, nagadReading, type BkashRecord, type NagadRecord, type RoketRecord } from '../mobile_money';

export const EMPTY_OR_INVALID_TEXT = 'File appears empty or invalid format.';
export const NO_TOWERS_TEXT = 'No valid tower data extracted. Check file format and headers (LAC, CI, Latitude, Longitude).';
export const ROKET_HEADERS = ['ID', 'Date', 'Type', 'Amount'];

/** The drop zones that had no checks of their own: a tower list up to this size, a chat text up to the next. */
export const TOWER_LIST_SIZE_LIMIT_MB = 100;
export const WHATSAPP_TEXT_SIZE_LIMIT_MB = 50;
export const WHATSAPP_OTHER_SIZE_LIMIT_MB = 100;
export const TOWER_LIST_EXTENSIONS = ['.xlsx', '.xlsm', '.xls', '.csv'] as const;
export const WHATSAPP_EXTENSIONS = ['.txt', '.zip', '.xlsx', '.xlsm', '.xls'] as const;

const phaseText = (phase: ReadPhase | string, percent: number) =>
  `${phase === 'reading' ? 'Reading file...' : phase === 'parsing' ? 'Parsing Excel...' : 'Processing...'} ${percent}%`;

async function checkFile(file: File, sizeLimitMB: number, extensions: readonly string[]): Promise<void> {
  await checkDroppedFile(file, sizeLimitMB, extensions);
  const bytes = await validateContent(file);
  if (!bytes.valid) throw new Error(bytes.error);
}

/** The first sheet's rows, refused when they are another source's. */
async function readCheckedRows(file: File, kind: SourceKind, onProgress?: (phase: ReadPhase, percent: number) => void) {
  const sheet = await parseExcelFileWithProgress(file, onProgress);
  refuseWrongPanel(kind, sheet.fullSheet);
  // Sheets that continue the first are read after it.
  const { rows, rowNumbers, notes } = await withLaterSheets(file, sheet.fullSheet, sheet.rowNumbers);
  return { fullSheet: rows, rowNumbers, notes };
}

export const NO_CHAT_MESSAGES_TEXT =
  'No chat messages found: this does not read like a WhatsApp chat export (lines such as "3/5/26, 1:45 PM - Name: text").';

/** The magic-byte check, extended to the chat zone's .zip and .txt files. */
export async function validateContent(file: File): Promise<FileCheckResult> {
  const ext = getFileExtension(file.name);
  if (ext === '.xlsx' || ext === '.xlsm' || ext === '.xls') return validateFileMagicBytes(file, ext);
  if (ext === '.zip') return validateFileMagicBytes(file, '.xlsx').then((r) => (r.valid ? r : { valid: false, error: 'File content does not match .zip format.' }));
  if (ext === '.txt') {
    let head: Uint8Array;
    try {
      head = new Uint8Array(await file.slice(0, 4096).arrayBuffer());
    } catch {
      return { valid: false, error: 'Could not read file for validation.' };
    }
    // A chat export is text; NUL bytes mean a binary file under a .txt name.
    if (head.includes(0)) return { valid: false, error: 'File content does not look like a text chat export.' };
  }
  return { valid: true };
}

export type Outcome = FileOutcome & { added: boolean };

interface SpreadsheetUpload<R extends ImportedRow> {
  sizeLimitMB: number;
  extensions: readonly string[];
  parse: (file: File, onProgress: (phase: ReadPhase, percent: number) => void) => Promise<{ records: R[]; headers: string[]; notes?: string[] }>;
}

export async function importSourceUpload<R extends ImportedRow>(
  file: File,
  sourceName: string,
  source: SpreadsheetUpload<R>,
  setMessage: (message: string) => void,
  addFile: (file: UploadedDataFile<R>) => void,
): Promise<Outcome> {
  await checkFile(file, source.sizeLimitMB, source.extensions);
  setMessage(`Reading ${formatFileSize(file.size)}...`);
  const { records, headers, notes } = await source.parse(file, (phase, percent) => setMessage(phaseText(phase, percent)));
  // A file that brings no records is refused: the store keeps what it had.
  if (records.length === 0) return { status: 'warning', message: withSheetNotes(EMPTY_OR_INVALID_TEXT, notes), added: false };
  const id = crypto.randomUUID();
  addFile({ id, name: file.name, sourceName, records: await giveFileIds(records, id), headers });
  return { status: 'success', message: withSheetNotes(`${records.length} records added.`, notes), added: true };
}

const SPREADSHEETS = ['.xlsx', '.xlsm', '.xls'] as const;
const SPREADSHEETS_AND_CSV = ['.xlsx', '.xlsm', '.xls', '.csv'] as const;

/** The VoIP panel's import of a file at once (the sheet whole, then the sheets continuing it). */
async function voipAtOnce(file: File, onProgress?: (phase: ReadPhase, percent: number) => void) {
  const sheet = await readCheckedRows(file, 'voip', onProgress);
  return { ...buildVoipRecords(file.name, sheet.fullSheet, sheet.rowNumbers), notes: sheet.notes };
}

export const VOIP_STREAMED: StreamedUpload<VoipRecord> = {
  panel: 'voip',
  reading: (file, rows) => voipReading(file.name, rows, true),
  atOnce: (file) => voipAtOnce(file),
};

export const VOIP_UPLOAD: SpreadsheetUpload<VoipRecord> = {
  sizeLimitMB: 50, extensions: SPREADSHEETS,
  parse: (file, onProgress) => readStreamedUpload(file, VOIP_STREAMED, onProgress),
};
/** The statement panels' imports of a file at once (the sheet whole, then the sheets continuing it). */
async function nagadAtOnce(file: File, onProgress?: (phase: ReadPhase, percent: number) => void) {
  const sheet = await readCheckedRows(file, 'nagad', onProgress);
  return { ...(await nagadFromRows(file.name, sheet.fullSheet, sheet.rowNumbers)), notes: sheet.notes };
}
async function bkashAtOnce(file: File, onProgress?: (phase: ReadPhase, percent: number) => void) {
  const sheet = await readCheckedRows(file, 'bkash', onProgress);
  return { ...(await bkashFromRows(file.name, sheet.fullSheet, sheet.rowNumbers)), notes: sheet.notes };
}

export const NAGAD_STREAMED: StreamedUpload<NagadRecord> = {
  panel: 'nagad',
  reading: (file, rows) => nagadReading(file.name, rows),
  atOnce: (file) => nagadAtOnce(file),
};
export const BKASH_STREAMED: StreamedUpload<BkashRecord> = {
  panel: 'bkash',
  reading: (file, rows) => bkashReading(file.name, rows),
  atOnce: (file) => bkashAtOnce(file),
};

export const NAGAD_UPLOAD: SpreadsheetUpload<NagadRecord> = {
  sizeLimitMB: 50, extensions: SPREADSHEETS_AND_CSV,
  parse: (file, onProgress) => readStreamedUpload(file, NAGAD_STREAMED, onProgress),
};
export const BKASH_UPLOAD: SpreadsheetUpload<BkashRecord> = {
  sizeLimitMB: 50, extensions: SPREADSHEETS_AND_CSV,
  parse: (file, onProgress) => readStreamedUpload(file, BKASH_STREAMED, onProgress),
};

/** The Roket panel's checks (it reads no records). */
export const ROKET_UPLOAD = { sizeLimitMB: 50, extensions: SPREADSHEETS_AND_CSV } as const;

/** No Roket statement reader exists: an accepted file is registered without records. */
export async function importRoketUpload(
  file: File,
  sourceName: string,
  setMessage: (message: string) => void,
  addFile: (file: UploadedDataFile<RoketRecord>) => void,
): Promise<Outcome> {
  await checkFile(file, ROKET_UPLOAD.sizeLimitMB, ROKET_UPLOAD.extensions);
  setMessage('Processing file...');
  // No rows are read into records, but a file of another source is still refused.
  const rows = (await readCheckedRows(file, 'roket')).fullSheet;
  if (rows.length === 0) return { status: 'warning', message: EMPTY_OR_INVALID_TEXT, added: false };
  addFile({ id: crypto.randomUUID(), name: file.name, sourceName, records: [], headers: [...ROKET_HEADERS] });
  return { status: 'success', message: '0 records added.', added: true };
}

export interface TowerListDrop {
  /** Every tower of the lists read, first of each LAC-cell pair. */
  towers: TowerRecord[];
  /** "<file name>: <reason>" for each list that could not be read; the others still load. */
  skipped: string[];
  /** The files whose towers are in the list, in drop order. */
  read: File[];
}

/** The kept copies a dropped tower list stands for (one per file it was read from). */
export function tieTowerListToDrop(towers: object, read: readonly File[]): { drop: string; copies: StoreFileView[] } {
  const drop = crypto.randomUUID();
  const copies = read.map((f, i) => ({ id: `${drop}:${i}`, name: f.name, sourceName: f.name }));
  bindKeptCopies(towers, copies);
  return { drop, copies };
}

/** The towers of the dropped lists; throws (with every file's reason) when none is usable. */
export async function readTowerLists(files: readonly File[]): Promise<TowerListDrop> {
  const all: TowerRecord[] = [];
  const skipped: string[] = [];
  const read: File[] = [];
  for (const file of files) {
    try {
      await checkFile(file, TOWER_LIST_SIZE_LIMIT_MB, TOWER_LIST_EXTENSIONS);
      const { towers } = await parseTowerListFile(file);
      for (const t of towers) all.push(t);
      if (towers.length > 0) read.push(file);
    } catch (err) {
      const reason = err instanceof Error && err.message ? err.message : 'Unknown error loading Tower Database.';
      skipped.push(`${file.name}: ${reason}`);
    }
  }
  const towers = dedupeTowers(all);
  if (towers.length === 0) throw new Error([...skipped, NO_TOWERS_TEXT].join('\n'));
  return { towers, skipped, read };
}

export interface WhatsAppDropResult {
  files: WhatsAppFile[];
  /** "<file name>: <reason>" for each file the checks refused. */
  refused: string[];
  /** "<file name>: <what was decided>" for each chat whose date order was decided (day or month first). */
  notes: string[];
  /** The dropped file of each entry of `files`. */
  sources: File[];
}

/** The toast after a drop of chats whose date order was decided: 02/01/2025 is a different day in each order. */
export function chatLoadedToast(notes: readonly string[]): string {
  return `Chat loaded: ${notes.join('; ')}`;
}

/** The chat files of one drop, named "WhatsApp <position in the drop>". */
export async function readWhatsAppDrop(files: readonly File[]): Promise<WhatsAppDropResult> {
  const out: WhatsAppFile[] = [];
  const refused: string[] = [];
  const notes: string[] = [];
  const sources: File[] = [];
  for (let i = 0; i < files.length; i++) {
    const file = files[i];
    const txt = file.name.toLowerCase().endsWith('.txt');
    try {
      await checkFile(file, txt ? WHATSAPP_TEXT_SIZE_LIMIT_MB : WHATSAPP_OTHER_SIZE_LIMIT_MB, WHATSAPP_EXTENSIONS);
    } catch (err) {
      refused.push(`${file.name}: ${(err as Error).message}`);
      continue;
    }
    const entry: WhatsAppFile = { id: crypto.randomUUID(), name: file.name, sourceName: `WhatsApp ${i + 1}`, messages: [], headers: [] };
    if (txt) {
      try {
        // Exports saved again on Windows come in UTF-16 or the system code page.
        const text = decodeTextFile(new Uint8Array(await file.arrayBuffer())) ?? '';
        const chat = readWhatsAppChat(text);
        entry.messages = chat.messages;
        entry.rawText = text;
        if (chat.dateOrder) entry.dateOrder = chat.dateOrder;
        const note = dateOrderNote(chat.dateOrder);
        if (note && chat.messages.length > 0) notes.push(`${file.name}: ${note}`);
      } catch (err) {
        console.error(`Could not read the chat export ${file.name}:`, err);
      }
      // Text without a single stamped line is no chat export, whatever its name.
      if (!entry.messages.some((m) => m.timestamp !== undefined)) {
        refused.push(`${file.name}: ${NO_CHAT_MESSAGES_TEXT}`);
        continue;
      }
    } else if (!file.name.toLowerCase().endsWith('.zip')) {
      // A workbook of one of the record sources belongs on that source's panel.
      try {
        const sheet = await parseExcelFileWithProgress(file);
        const refusal = wrongPanelRefusal('whatsapp', sheet.fullSheet);
        if (refusal) {
          refused.push(`${file.name}: ${refusal}`);
          continue;
        }
      } catch (err) {
        refused.push(`${file.name}: ${err instanceof Error ? err.message : String(err)}`);
        continue;
      }
    }
    out.push(entry);
    sources.push(file);
  }
  return { files: out, refused, notes, sources };
}
