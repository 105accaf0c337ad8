// The standing check against outside writers: every file of
// records/testing/office/corpus (written by LibreOffice, Gnumeric, openpyxl
// and xlsxwriter, text files in the encodings and separators operators and
// Windows users send, chat exports in the four stamp styles; made by
// make_corpus.py) goes through the panel that takes it, and every field of
// every record must be what was written (corpus.json). The browser flows
// (e2e/officeCorpus.*) hold the window's reading to the same records.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { corpusView, importCorpusFile, type CorpusFile } from './testing/officeCorpus';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const folder = join(__dirname, '..', 'records', 'testing', 'office');
const corpus = (JSON.parse(readFileSync(join(folder, 'corpus.json'), 'utf8')) as { files: CorpusFile[] }).files;

describe('files written by outside writers, through their panels', () => {
  it('holds every writer and every panel', () => {
    const writers = new Set(corpus.map((f) => f.writer.split(' ')[0]));
    expect([...writers].sort()).toEqual(expect.arrayContaining(['Gnumeric', 'LibreOffice', 'openpyxl', 'xlsxwriter']));
    expect(new Set(corpus.map((f) => f.panel))).toEqual(new Set(['cdr', 'sms', 'bkash', 'nagad', 'whatsapp']));
  });

  it.each(corpus.map((f) => [f.file, f.writer, f] as const))('%s (%s)', async (_name, _writer, entry) => {
    const file = new File([readFileSync(join(folder, 'corpus', entry.file))], entry.file);
    const { records, dateOrder } = await importCorpusFile(entry, file);
    expect(corpusView(entry, records)).toEqual(entry.records);
    if (entry.dateOrder) expect(dateOrder).toBe(entry.dateOrder);
  });
});
