// The office corpus (records/testing/office/corpus and corpus.json): each
// file imported through the panel that takes it, and its records put in the
// form corpus.json writes them. Used by the unit test under Node and by the
// browser flows, which run the same import in the page (the module worker,
// the WebAssembly reader, the platform's inflater), so it needs nothing of
// Node or of the test runner.
import { parseDate } from '../../base/dateUtils';
import { importCdrUpload } from '../CdrUploadPanel';
import { BKASH_UPLOAD, importSourceUpload, NAGAD_UPLOAD, readWhatsAppDrop } from '../otherSourceUploads';
import { importSheetUpload, SMS_SOURCE } from '../SheetUploadPanel';
import type { UploadedDataFile } from '../../records/uploadedDataFile';

export interface CorpusFile {
  file: string;
  writer: string;
  panel: 'cdr' | 'sms' | 'bkash' | 'nagad' | 'whatsapp';
  records: Record<string, string | number>[];
  dateOrder?: string;
}

/** Fields holding a time, compared as the local wall clock they stand for. */
const TIME_FIELDS = new Set(['START_DTTIME', 'Call Date', 'Timestamp', 'transactionDate', 'TXN_DATE_TIME', 'timestamp']);
const IDENTITY = new Set(['id', 'sourceFileId', 'fileName']);

const pad2 = (n: number) => String(n).padStart(2, '0');
function wallClock(value: unknown): string {
  const text = String(value);
  const when = /T.*Z$/.test(text) ? new Date(text) : parseDate(text);
  if (!when || Number.isNaN(when.getTime())) return `unreadable: ${text}`;
  return `${when.getFullYear()}-${pad2(when.getMonth() + 1)}-${pad2(when.getDate())} ${pad2(when.getHours())}:${pad2(when.getMinutes())}:${pad2(when.getSeconds())}`;
}

export interface CorpusImport {
  records: Record<string, unknown>[];
  dateOrder?: string;
}

/**
 * The file through its panel's check, read and import steps, as a drop does;
 * throws with the panel's last words when the panel refuses it or adds other
 * than one file.
 */
export async function importCorpusFile(entry: CorpusFile, file: File): Promise<CorpusImport> {
  if (entry.panel === 'whatsapp') {
    const { files, refused } = await readWhatsAppDrop([file]);
    if (refused.length > 0 || files.length !== 1) throw new Error(`${entry.file} refused: ${refused.join('; ')}`);
    return { records: files[0].messages as unknown as Record<string, unknown>[], dateOrder: files[0].dateOrder };
  }
  const added: UploadedDataFile<never>[] = [];
  const messages: string[] = [];
  const add = (f: UploadedDataFile<never>) => void added.push(f);
  const setMessage = (m: string) => void messages.push(m);
  if (entry.panel === 'cdr') await importCdrUpload(file, 'Case File 1', setMessage, add as never);
  else if (entry.panel === 'sms') await importSheetUpload(file, 'SMS Data 1', SMS_SOURCE, setMessage, add as never);
  else if (entry.panel === 'bkash') await importSourceUpload(file, 'bKash Statement 1', BKASH_UPLOAD, setMessage, add as never);
  else await importSourceUpload(file, 'Nagad Statement 1', NAGAD_UPLOAD, setMessage, add as never);
  if (added.length !== 1) throw new Error(`${entry.file}: ${added.length} files added (${messages.at(-1) ?? 'no message'})`);
  return { records: added[0].records as unknown as Record<string, unknown>[] };
}

/**
 * The records as corpus.json writes them: identity fields left out, times
 * as the local wall clock, and a field the writer did not write left out
 * where it holds nothing (where it holds something, it stays and differs).
 */
export function corpusView(entry: CorpusFile, records: Record<string, unknown>[]): Record<string, unknown>[] {
  return records.map((record, i) => {
    const wanted = entry.records[i] ?? {};
    const view: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(record)) {
      if (IDENTITY.has(key)) continue;
      if (!(key in wanted) && (value === '' || value === undefined)) continue;
      view[key] = TIME_FIELDS.has(key) ? wallClock(value) : value;
    }
    return view;
  });
}
