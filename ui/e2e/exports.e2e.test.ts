// Downloads of the shared export functions in a real browser, through a
// small fixture page built from e2e/fixtures.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { build } from 'vite';
import * as XLSX from '@e965/xlsx';
import { startBrowser, type BrowserSession } from './browser';

const here = fileURLToPath(new URL('.', import.meta.url));
let out: string;
let s: BrowserSession;

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), 'kestrium-export-page-'));
  await build({
    root: resolve(here, 'fixtures'),
    base: './',
    logLevel: 'silent',
    configFile: false,
    build: { outDir: out, emptyOutDir: true, rollupOptions: { input: resolve(here, 'fixtures/exportPage.html') } },
  });
  s = await startBrowser({ distDir: out, open: false });
  await s.page.goto(s.url + 'exportPage.html');
  await s.page.waitForSelector('#csv');
}, 120_000);

afterAll(async () => {
  await s?.close();
  // KESTRIUM_E2E_KEEP=1 keeps the downloads for a look (e.g. the pdftoppm rendering).
  if (out && !process.env.KESTRIUM_E2E_KEEP) rmSync(out, { recursive: true, force: true });
  else if (out) console.log('downloads kept in', out);
});

async function download(button: string): Promise<{ name: string; bytes: Buffer }> {
  const [dl] = await Promise.all([s.page.waitForEvent('download'), s.page.click(button)]);
  const path = await dl.path();
  return { name: dl.suggestedFilename(), bytes: readFileSync(path) };
}

describe('exports as downloads', () => {
  it('CSV: exact bytes, formulas neutralised', async () => {
    const { name, bytes } = await download('#csv');
    expect(name).toBe('calls.csv');
    expect(bytes.toString('utf8')).toBe(
      'Number,Text,Count,Note\r\n01711000001,বাংলা,0,\'=1+2\r\n+8801711000002,plain,42,-5\r\n',
    );
    expect(bytes[0]).not.toBe(0xef); // no byte-order mark
  });

  it('Excel: reads back with typed cells, texts as written', async () => {
    const { name, bytes } = await download('#xlsx');
    expect(name).toBe('calls.xlsx');
    const book = XLSX.read(bytes, { type: 'buffer' });
    expect(XLSX.utils.sheet_to_json(book.Sheets.Sheet1, { header: 1 })).toEqual([
      ['Number', 'Text', 'Count', 'Note'],
      ['01711000001', 'বাংলা', 0, '=1+2'],
      ['+8801711000002', 'plain', 42, -5],
    ]);
    expect(book.Sheets.Sheet1.D2.t).toBe('s');
  });

  it('PDF: 23 rows under header and title on page 1, 7 on page 2', async () => {
    const { name, bytes } = await download('#pdf');
    expect(name).toBe('latin.pdf');
    const file = join(out, name);
    writeFileSync(file, bytes);
    const pages = execFileSync('pdftotext', ['-layout', file, '-']).toString('utf8').split('\f');
    expect(pages[0]).toContain('Calls');
    expect(pages[0]).toContain('r22');
    expect(pages[0]).not.toContain('r23');
    expect(pages[1]).toContain('Calls');
    expect(pages[1]).toContain('r23');
    expect(pages[1]).toContain('r29');
  });

  it('PDF: Bengali text is drawn as shaped images, Latin stays text', async () => {
    const { name, bytes } = await download('#pdf-bn');
    expect(name).toBe('bengali.pdf');
    const file = join(out, name);
    writeFileSync(file, bytes);
    const text = execFileSync('pdftotext', [file, '-']).toString('utf8');
    expect(text).toContain('Latin');
    expect(text).toContain('ok 12');
    // title, two Bengali headers, two Bengali cells
    const images = execFileSync('pdfimages', ['-list', file]).toString('utf8').trim().split('\n').slice(2);
    expect(images.filter((l) => l.trim().split(/\s+/)[2] === 'image').length).toBe(5);
    // The page renders without errors.
    execFileSync('pdftoppm', ['-r', '100', '-png', '-f', '1', '-l', '1', file, join(out, 'bengali')]);
  });
});
