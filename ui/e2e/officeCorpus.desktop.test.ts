// The office corpus and the edge archives through the desktop window's
// reading (WebKitGTK: its module worker, the WebAssembly reader from the
// embedded assets, WebKit's own inflater). Every corpus spreadsheet is
// dropped on its panel in one window; what the window's worker answered for
// each is then handed to the same panel import under Node, whose records
// must be what corpus.json says (the Node test's comparison). Each edge
// archive is read by a spreadsheet worker of the window and must give the
// rows or the refusal the Node path gives.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { corpusView, importCorpusFile } from '../import/testing/officeCorpus';
import { parseExcelInWorker } from '../records/largeFileReader';
import { EDGE_ARCHIVES } from '../records/testing/edgeArchives';
import { readOutcome } from '../records/testing/readOutcome';
import { desktopWindow } from './desktop';
import { dropInWindow, fileOf, zoneOf } from './dropFiles';
import { bytesKey, corpusBytes, corpusSheets, OFFICE, OFFICE_FIXTURES, READ_RECORDER, replayWindowReads, type RecordedRead } from './fixtures/windowReads';

const app = desktopWindow('window.__KESTRIUM__ && document.querySelector(\'[data-section="cdr"]\')');
const SECTION: Record<string, string> = { cdr: 'cdr', sms: 'sms', bkash: 'mfs', nagad: 'mfs' };
const sheets = corpusSheets();
let reads: Record<string, RecordedRead> = {};

/** True once the window's worker has answered for the bytes and the panel is no longer at work on them. */
const finished = (panel: string, bytes: Uint8Array) => {
  const read = `window.__sheetReads[${JSON.stringify(bytesKey(bytes))}]`;
  return `${read} && (${read}.reader || ${read}.error) && document.querySelector('[data-upload-panel=${panel}] .upload-progress-item') && !document.querySelector('[data-upload-panel=${panel}] .upload-progress-item[data-status=processing]')`;
};

/** Reads `bytes` on a spreadsheet worker of the window, as the panels start one, and waits for its last answer. */
const readOnWindowWorker = (bytes: Uint8Array) =>
  app.execAsync<boolean>(
    `const done = arguments[arguments.length - 1];
     const data = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const worker = new Worker(window.__sheetWorkerUrl, { type: 'module' });
     worker.onmessage = (e) => { if (e.data && (e.data.done === true || 'error' in e.data)) { worker.terminate(); done(true); } };
     worker.onerror = () => { worker.terminate(); done(false); };
     worker.postMessage({ buffer: data.buffer }, [data.buffer]);`,
    [Buffer.from(bytes).toString('base64')],
  );

describe('the office corpus through the desktop window\'s reading', () => {
  // One test per dropped file, each with its own bound: on a loaded machine
  // the whole corpus takes longer than any one bound should allow, while no
  // single file comes near it.
  const outcomes: string[] = [];
  it('watches the window\'s spreadsheet workers', async () => {
    // Worker is looked up when a file is read, so wrapping it now is early enough.
    await app.exec(READ_RECORDER);
    await app.exec(`const Recorded = window.Worker;
      window.Worker = class extends Recorded {
        constructor(url, options) { super(url, options); if (String(url).includes('spreadsheetWorker')) window.__sheetWorkerUrl = String(url); }
      };`);
  });

  it.each(sheets.map((f) => [f.file, f] as const))('%s dropped on its panel is read on the module worker', async (_name, entry) => {
    await app.exec(`const head = document.querySelector('[data-section=${SECTION[entry.panel]}] .sidebar-section-head');
      if (head && head.getAttribute('aria-expanded') !== 'true') head.click();`);
    const bytes = corpusBytes(entry.file);
    await dropInWindow(app, zoneOf(entry.panel), [fileOf(entry.file, bytes)]);
    await app.waitFor(finished(entry.panel, bytes), 100_000);
    const outcome = await app.exec<string[]>(
      `return [...document.querySelectorAll('[data-upload-panel=${entry.panel}] .upload-progress-item')].map((li) => li.getAttribute('data-status') + ': ' + li.textContent.trim());`,
    );
    outcomes.push(`${entry.file} -> ${outcome.join(' | ')}`);
  }, 120_000);

  it('reads the office fixtures and the edge archives on the window\'s worker; no dropped file was refused', async () => {
    for (const file of OFFICE_FIXTURES) expect(await readOnWindowWorker(readFileSync(join(OFFICE, file)))).toBe(true);
    for (const c of EDGE_ARCHIVES) expect(await readOnWindowWorker(new Uint8Array(c.bytes())), c.label).toBe(true);
    reads = await app.exec<Record<string, RecordedRead>>('return window.__sheetReads;');
    // Later files repeat the records of earlier ones, which the panels may point out; none is refused.
    expect(outcomes).toHaveLength(sheets.length);
    expect(outcomes.filter((o) => / error: /.test(o))).toEqual([]);
  }, 120_000);

  it('refuses on the panel a workbook whose sheet does not match its checksum, adding nothing', async () => {
    const damaged = new Uint8Array(EDGE_ARCHIVES.find((c) => c.label === 'a stored sheet with a digit changed after its checksum')!.bytes());
    const count = () => app.exec<number>(`return document.querySelectorAll('[data-upload-panel=cdr] .upload-source-name').length;`);
    const before = await count();
    await app.exec(`const head = document.querySelector('[data-section=cdr] .sidebar-section-head');
      if (head && head.getAttribute('aria-expanded') !== 'true') head.click();`);
    await dropInWindow(app, zoneOf('cdr'), [fileOf('GP_CDR_damaged.xlsx', damaged)]);
    await app.waitFor(`document.querySelector('[data-upload-panel=cdr] .upload-progress-item[data-status=error]')`, 60_000);
    const text = await app.exec<string>(`return document.querySelector('[data-upload-panel=cdr] .upload-progress-item[data-status=error]').textContent;`);
    expect(text).toContain('The workbook is damaged: its part xl/worksheets/sheet1.xml does not match the checksum the archive lists for it.');
    expect(await count()).toBe(before);
    if (process.env.KESTRIUM_SHOT_DIR) writeFileSync(join(process.env.KESTRIUM_SHOT_DIR, 'damaged-workbook-desktop.png'), await app.screenshot());
  }, 120_000);

  it.each(sheets.map((f) => [f.file, f.writer, f] as const))('%s (%s): its records as corpus.json says', async (_name, _writer, entry) => {
    const bytes = corpusBytes(entry.file);
    const read = reads[bytesKey(bytes)];
    expect(read, 'read by a spreadsheet worker of the window').toBeDefined();
    expect(read.error).toBeNull();
    expect(read.reader).toBe(entry.file.endsWith('.xls') ? 'general' : 'webassembly');
    if (entry.file.endsWith('.xlsx')) expect(read.platformInflater).toBe(true);
    const replay = replayWindowReads(reads);
    try {
      const { records } = await importCorpusFile(entry, new File([new Uint8Array(bytes)], entry.file));
      expect(corpusView(entry, records)).toEqual(entry.records);
      expect(replay.answered).toContain(bytesKey(bytes));
    } finally {
      replay.restore();
    }
  });

  it.each([
    ...OFFICE_FIXTURES.map((file) => [file, () => new Uint8Array(readFileSync(join(OFFICE, file)))] as const),
    ...EDGE_ARCHIVES.map((c) => [c.label, () => new Uint8Array(c.bytes())] as const),
  ])('%s: what the Node path gives', async (_label, make) => {
    const bytes = make();
    const inNode = await readOutcome(() => parseExcelInWorker(bytes.slice().buffer as ArrayBuffer));
    const replay = replayWindowReads(reads);
    try {
      expect(await readOutcome(() => parseExcelInWorker(bytes.slice().buffer as ArrayBuffer))).toEqual(inNode);
      expect(replay.answered).toEqual([bytesKey(bytes)]);
    } finally {
      replay.restore();
    }
  });
});
