// The standing check against outside writers: every file of
// records/testing/office/corpus (written by LibreOffice, Gnumeric, openpyxl
// and xlsxwriter, text files in the encodings and separators operators and
// Windows users send, chat exports in the four stamp styles; made by
// make_corpus.py) goes through the panel that takes it, and every field of
// every record must be what was written (corpus.json).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { parseDate } from '../base/dateUtils';
import { importCdrUpload } from './CdrUploadPanel';
import { BKASH_UPLOAD, importSourceUpload, NAGAD_UPLOAD, readWhatsAppDrop } from './otherSourceUploads';
import { importSheetUpload, SMS_SOURCE } from './SheetUploadPanel';
import type { UploadedDataFile } from '../records/uploadedDataFile';

vi.spyOn(console, 'warn').mockImplementation(() => {});

interface CorpusFile {
  file: string;
  writer: string;
  panel: 'cdr' | 'sms' | 'bkash' | 'nagad' | 'whatsapp';
  records: Record<string, string | number>[];
  dateOrder?: string;
}

const folder = join(__dirname, '..', 'records', 'testing', 'office');
const corpus = (JSON.parse(readFileSync(join(folder, 'corpus.json'), 'utf8')) as { files: CorpusFile[] }).files;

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

async function importThroughPanel(entry: CorpusFile): Promise<{ records: Record<string, unknown>[]; dateOrder?: string }> {
  const file = new File([readFileSync(join(folder, 'corpus', entry.file))], entry.file);
  if (entry.panel === 'whatsapp') {
    const { files, refused } = await readWhatsAppDrop([file]);
    expect(refused).toEqual([]);
    return { records: files[0].messages as unknown as Record<string, unknown>[], dateOrder: files[0].dateOrder };
  }
  const add = vi.fn<(f: UploadedDataFile<never>) => void>();
  const setMessage = () => {};
  if (entry.panel === 'cdr') await importCdrUpload(file, 'Case File 1', setMessage, add as never);
  else if (entry.panel === 'sms') await importSheetUpload(file, 'SMS Data 1', SMS_SOURCE, setMessage, add as never);
  else if (entry.panel === 'bkash') await importSourceUpload(file, 'bKash Statement 1', BKASH_UPLOAD, setMessage, add as never);
  else await importSourceUpload(file, 'Nagad Statement 1', NAGAD_UPLOAD, setMessage, add as never);
  expect(add).toHaveBeenCalledTimes(1);
  return { records: add.mock.calls[0][0].records as unknown as Record<string, unknown>[] };
}

describe('files written by outside writers, through their panels', () => {
  it('holds every writer and every panel', () => {
    const writers = new Set(corpus.map((f) => f.writer.split(' ')[0]));
    expect([...writers].sort()).toEqual(expect.arrayContaining(['Gnumeric', 'LibreOffice', 'openpyxl', 'xlsxwriter']));
    expect(new Set(corpus.map((f) => f.panel))).toEqual(new Set(['cdr', 'sms', 'bkash', 'nagad', 'whatsapp']));
  });

  it.each(corpus.map((f) => [f.file, f.writer, f] as const))('%s (%s)', async (_name, _writer, entry) => {
    const { records, dateOrder } = await importThroughPanel(entry);
    const got = records.map((record, i) => {
      const wanted = entry.records[i] ?? {};
      const view: Record<string, unknown> = {};
      for (const [key, value] of Object.entries(record)) {
        if (IDENTITY.has(key)) continue;
        // A key the writer did not write must hold nothing.
        if (!(key in wanted) && (value === '' || value === undefined)) continue;
        view[key] = TIME_FIELDS.has(key) ? wallClock(value) : value;
      }
      return view;
    });
    expect(got).toEqual(entry.records);
    if (entry.dateOrder) expect(dateOrder).toBe(entry.dateOrder);
  });
});
