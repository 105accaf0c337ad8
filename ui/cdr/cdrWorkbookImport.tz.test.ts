// The CDR import on its worker must give the very records the page's own
// path gave (the sheet read by the spreadsheet worker, mapped here): every
// field, its key order, rowIndex, the dropped rows and the store's columns,
// for every CDR file written by outside writers and the sample workbooks.
// The worker's messages cross a structured clone as between threads.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { parseExcelFile } from '../records/readSpreadsheet';
import type { SheetWorker } from '../records/largeFileReader';
import { importCdrFile } from './cdrImport';
import { createCdrSheetResponder } from './cdrSheetWorkerBody';
import { importCdrWorkbook } from './cdrWorkbookImport';
import { decodeRecords, encodeRecords } from './recordBatches';
import { recordColumns } from './recordColumns';
import type { CdrRecord } from './cdrRecord';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const top = resolve(__dirname, '..', '..');
const office = join(__dirname, '..', 'records', 'testing', 'office');
const samples = join(top, 'samples');
const corpus = (JSON.parse(readFileSync(join(office, 'corpus.json'), 'utf8')) as { files: { file: string; panel: string }[] }).files;

beforeAll(() => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
}, 60_000);

const files = (): [string, string][] => [
  ...corpus.filter((f) => f.panel === 'cdr').map((f): [string, string] => [f.file, join(office, 'corpus', f.file)]),
  ...readdirSync(join(samples, 'cdr')).filter((f) => /\.(xlsx|xls|csv)$/.test(f)).map((f): [string, string] => [`samples/${f}`, join(samples, 'cdr', f)]),
];

/** The CDR worker's responder behind a real thread hop: every message structured-cloned, buffers moved. */
function cloningWorker(): SheetWorker {
  const worker: SheetWorker = {
    onmessage: null,
    onerror: null,
    postMessage(message, transfer) {
      const sent = structuredClone(message, { transfer });
      const respond = createCdrSheetResponder((reply, moved) => {
        const data = structuredClone(reply, { transfer: moved });
        setTimeout(() => worker.onmessage?.({ data } as MessageEvent), 0);
      });
      void respond(sent);
    },
    terminate() {},
  };
  return worker;
}

/** Record and file ids counted from one, so two imports of a file can be compared field by field. */
function countedIds() {
  let n = 0;
  return vi.spyOn(crypto, 'randomUUID').mockImplementation(() => `00000000-0000-4000-8000-${String(++n).padStart(12, '0')}` as `${string}-${string}-${string}-${string}-${string}`);
}

const keyed = (records: readonly CdrRecord[]) => records.map((r) => Object.entries(r));

describe('the CDR import on its worker', () => {
  it.each(files())('%s gives the records of the page path', async (_name, path) => {
    const bytes = readFileSync(path);
    const name = path.split('/').pop()!;

    const ids = countedIds();
    const sheet = await parseExcelFile(new File([bytes], name));
    const before = await importCdrFile({ name }, sheet, 'Case File 1');
    ids.mockRestore();

    const again = countedIds();
    const after = await importCdrWorkbook(new File([bytes], name), 'Case File 1', { createWorker: cloningWorker });
    again.mockRestore();

    expect(after.file.records.length).toBeGreaterThan(0);
    expect(keyed(after.file.records)).toEqual(keyed(before.records));
    expect({ ...after.file, records: [] }).toEqual({ ...before, records: [] });
    expect(after.sheetRows).toBe(sheet.fullSheet.length);
    const [a, b] = [recordColumns(after.file.records), recordColumns(before.records)];
    expect(Array.from(a.time)).toEqual(Array.from(b.time));
    expect(Array.from(a.valid)).toEqual(Array.from(b.valid));
  });

  it('carries records of differing shape or value types as they are', () => {
    const cases: [string, Record<string, unknown>[]][] = [
      ['one shape', [{ A: 'x', n: 1 }, { A: 'y', n: -0 }, { A: 'x', n: Number.NaN }]],
      ['a key more', [{ A: 'x' }, { A: 'y', B: 'z' }]],
      ['a key fewer', [{ A: 'x', B: 'z' }, { A: 'y' }]],
      ['a number where a text stood', [{ A: 'x' }, { A: 2 }]],
      ['a value neither text nor number', [{ A: null }, { A: 'y' }]],
      ['texts beyond ASCII and empty', [{ A: 'ঢাকা', B: '' }, { A: '😀', B: 'ঢাকা' }]],
    ];
    for (const [label, records] of cases) {
      const out: unknown[] = [];
      const extra: number[] = [];
      const batch = structuredClone(encodeRecords(records, records.map((_, i) => i * 1.5), 0, records.length));
      decodeRecords(batch, out, extra);
      expect(out.map((r) => Object.entries(r as object)), label).toEqual(records.map((r) => Object.entries(r)));
      expect(extra, label).toEqual(records.map((_, i) => i * 1.5));
    }
  });
});
