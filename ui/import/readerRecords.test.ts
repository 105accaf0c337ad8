// The records imported from the sample case's CDR and LAC workbooks are the
// same whether the WebAssembly reader or the general reader read the sheet.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { importCdrFile } from '../cdr';
import { parseLacRows } from '../location';
import { parseExcelInWorker, readRowsInWorker } from '../records/largeFileReader';
import { parseExcelFromBuffer } from '../records/readSpreadsheet';
import { readRowsKeepingBlanks } from '../records/sheetHeaders';

const top = resolve(__dirname, '..', '..');
const samples = join(top, 'samples');
const bytesOf = (rel: string) => new Uint8Array(readFileSync(join(samples, rel))).buffer as ArrayBuffer;
const files = (dir: string) => readdirSync(join(samples, dir)).filter((f) => f.endsWith('.xlsx')).map((f) => join(dir, f));
const withoutIds = (records: object[]) => records.map((r) => ({ ...r, id: undefined, sourceFileId: undefined }));

beforeAll(() => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
}, 60_000);

describe('records from either reader', () => {
  it('CDR workbooks', async () => {
    expect(files('cdr').length).toBeGreaterThan(1);
    for (const rel of files('cdr')) {
      const file = { name: rel };
      const mine = await importCdrFile(file, await parseExcelInWorker(bytesOf(rel)), 'CDR 1');
      const theirs = await importCdrFile(file, parseExcelFromBuffer(bytesOf(rel)), 'CDR 1');
      expect(mine.records.length, rel).toBeGreaterThan(0);
      expect(withoutIds(mine.records), rel).toEqual(withoutIds(theirs.records));
      expect(mine.headers, rel).toEqual(theirs.headers);
    }
  }, 60_000);

  it('LAC workbooks', async () => {
    for (const rel of files('lac')) {
      const file = { name: rel };
      const mine = await parseLacRows(await readRowsInWorker(bytesOf(rel)), file);
      expect(mine.records.length, rel).toBeGreaterThan(0);
      expect(mine, rel).toEqual(await parseLacRows(readRowsKeepingBlanks(bytesOf(rel)), file));
    }
  }, 60_000);
});
