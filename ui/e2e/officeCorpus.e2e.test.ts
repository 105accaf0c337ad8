// The office corpus and the edge archives through the window's reading in
// Chromium: each file goes through its panel's import in the page, where the
// spreadsheet module worker, the WebAssembly reader and the platform's
// inflater read it, and every record must be what corpus.json says (the same
// comparison as the Node test); each edge archive must give the rows or the
// refusal the Node path gives.
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { parseExcelInWorker } from '../records/largeFileReader';
import { EDGE_ARCHIVES } from '../records/testing/edgeArchives';
import { readOutcome, type ReadOutcome } from '../records/testing/readOutcome';
import { startBrowser, type BrowserSession } from './browser';
import { TOP } from './dropFiles';
import { buildScriptPage } from './scriptPage';
import { bytesKey, corpusBytes, corpusFiles, OFFICE, OFFICE_FIXTURES, READ_RECORDER, type RecordedRead } from './fixtures/windowReads';

const ui = join(TOP, 'ui');
let session: BrowserSession;
let work: string;

beforeAll(async () => {
  const piece = (f: string) => JSON.stringify(join(ui, f));
  const page = await buildScriptPage('kestrium-corpus-e2e-',
    `import { corpusView, importCorpusFile } from ${piece('import/testing/officeCorpus.ts')};
     import { parseExcelInWorker } from ${piece('records/largeFileReader.ts')};
     import { readOutcome } from ${piece('records/testing/readOutcome.ts')};
     const bytesOf = (b64: string) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
     (window as any).importCorpus = async (entry: any, b64: string) => {
       try {
         const { records, dateOrder } = await importCorpusFile(entry, new File([bytesOf(b64)], entry.file));
         return { view: corpusView(entry, records), dateOrder };
       } catch (err) {
         return { error: String((err as Error).message) };
       }
     };
     (window as any).readArchive = (b64: string) => readOutcome(() => parseExcelInWorker(bytesOf(b64).buffer as ArrayBuffer));
     (window as any).ready = true;`,
  );
  work = page.work;
  session = await startBrowser({ distDir: page.dist, open: false });
  await session.context.addInitScript(READ_RECORDER);
  await session.page.goto(session.url);
  await session.page.waitForFunction(() => (window as any).ready === true);
}, 120_000);

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const windowRead = async (bytes: Uint8Array): Promise<RecordedRead | undefined> =>
  session.page.evaluate((k) => (window as any).__sheetReads[k], bytesKey(bytes));

describe('the office corpus through the window\'s reading, in Chromium', () => {
  const files = corpusFiles();

  it.each(files.map((f) => [f.file, f.writer, f] as const))('%s (%s)', async (_name, _writer, entry) => {
    const bytes = corpusBytes(entry.file);
    const got = (await session.page.evaluate(([e, b64]) => (window as any).importCorpus(e, b64), [entry, bytes.toString('base64')] as const)) as {
      view?: unknown[];
      dateOrder?: string;
      error?: string;
    };
    expect(got.error).toBeUndefined();
    expect(got.view).toEqual(entry.records);
    if (entry.dateOrder) expect(got.dateOrder).toBe(entry.dateOrder);
    if (entry.panel === 'whatsapp') return;
    // Read on the module worker (not on the page's thread), by the WebAssembly reader where it reads the form.
    const read = await windowRead(bytes);
    expect(read, 'read by the spreadsheet worker').toBeDefined();
    expect(read!.error).toBeNull();
    expect(read!.reader).toBe(entry.file.endsWith('.xls') ? 'general' : 'webassembly');
    if (entry.file.endsWith('.xlsx')) expect(read!.platformInflater).toBe(true);
  });

  it.each(OFFICE_FIXTURES)('%s: the same sheet as the Node path', async (file) => {
    const bytes = readFileSync(join(OFFICE, file));
    const inWindow = await session.page.evaluate((b64) => (window as any).readArchive(b64), bytes.toString('base64'));
    expect(inWindow).toEqual(await readOutcome(() => parseExcelInWorker(new Uint8Array(bytes).buffer as ArrayBuffer)));
    expect((await windowRead(bytes))?.reader).toBe('webassembly');
  });
});

describe('edge and damaged archives through the window\'s reading, in Chromium', () => {
  it.each(EDGE_ARCHIVES.map((c) => [c.label, c] as const))('%s: what the Node path gives', async (_label, c) => {
    const bytes = new Uint8Array(c.bytes());
    const inWindow = (await session.page.evaluate((b64) => (window as any).readArchive(b64), Buffer.from(bytes).toString('base64'))) as ReadOutcome;
    const inNode = await readOutcome(() => parseExcelInWorker(bytes.slice().buffer as ArrayBuffer));
    expect(inWindow).toEqual(inNode);
    if (c.outcome instanceof RegExp) expect('refused' in inWindow ? inWindow.refused : 'read without complaint').toMatch(c.outcome);
    else expect('headers' in inWindow && inWindow.headers).toEqual(c.outcome.headers);
    expect((await windowRead(bytes))?.platformInflater).toBe(true);
  });

  it('left no page errors', () => {
    expect(session.pageErrors).toEqual([]);
  });
});
