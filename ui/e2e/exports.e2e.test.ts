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
import { downloadedText } from './downloadedText';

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
  it('CSV: the byte-order mark, then exact bytes, formulas neutralised', async () => {
    const { name, bytes } = await download('#csv');
    expect(name).toBe('calls.csv');
    // The byte-order mark first, so the spreadsheet program on Windows reads UTF-8.
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(bytes.subarray(3).toString('utf8')).toBe(
      'Number,Text,Count,Note\r\n01711000001,বাংলা,0,\'=1+2\r\n+8801711000002,plain,42,-5\r\n',
    );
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

  it('PDF: the header, the title and "Page i of n" on every page, every row once', async () => {
    const { name, bytes } = await download('#pdf');
    expect(name).toBe('latin.pdf');
    const file = join(out, name);
    writeFileSync(file, bytes);
    const pages = execFileSync('pdftotext', ['-layout', file, '-']).toString('utf8').split('\f').filter((p) => p.trim() !== '');
    pages.forEach((page, i) => {
      expect(page).toContain('Calls');
      expect(page).toMatch(/Name\s+Index/);
      expect(page).toContain(`Page ${i + 1} of ${pages.length}`);
    });
    const names = pages.join('\n').match(/\br\d+\b/g);
    expect(names).toEqual(Array.from({ length: 30 }, (_, i) => `r${i}`));
    // A Latin table embeds no font.
    expect(execFileSync('pdffonts', [file]).toString('utf8')).not.toMatch(/\byes\b/);
  });

  it('PDF: the sample CDR reads as a table, no text over other text, each row on its line', async () => {
    const sample = resolve(here, '..', '..', 'samples', 'cdr', 'GP_CDR_01711223344.xlsx');
    const book = XLSX.read(readFileSync(sample), { type: 'buffer' });
    const [headers, ...rows] = XLSX.utils.sheet_to_json<string[]>(book.Sheets[book.SheetNames[0]], { header: 1, defval: '', raw: false });
    const [dl] = await Promise.all([
      s.page.waitForEvent('download'),
      s.page.evaluate(
        ([r, h]) => (window as unknown as { kestriumExport: { exportPDF: (...a: unknown[]) => Promise<void> } }).kestriumExport.exportPDF('cdr', r, h, 'CDR Data Export - gp'),
        [rows, headers] as const,
      ),
    ]);
    const file = join(out, 'cdr.pdf');
    writeFileSync(file, readFileSync(await dl.path()));
    // Word boxes of the first pages: none overlaps another.
    const html = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '3', file, '-']).toString('utf8');
    const pages = html.split('<page').slice(1).map((p) =>
      [...p.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
        x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4], text: m[5],
      })),
    );
    expect(pages).toHaveLength(3);
    for (const words of pages) {
      expect(words.length).toBeGreaterThan(100);
      for (let i = 0; i < words.length; i++) {
        for (let j = i + 1; j < words.length; j++) {
          const a = words[i];
          const b = words[j];
          const overlap = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0) > 0.5 && Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0) > 0.5;
          if (overlap) throw new Error(`"${a.text}" overlaps "${b.text}"`);
        }
      }
    }
    // In the layout text each record's leading cells stay apart on one line, in column order.
    const layout = execFileSync('pdftotext', ['-layout', '-f', '1', '-l', '1', file, '-']).toString('utf8');
    const [first] = rows;
    expect(layout).toMatch(new RegExp(first.slice(0, 8).map((c) => c.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('\\s+')));
    execFileSync('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '1', file, join(out, 'cdr')]);
  });

  it('PDF: Bengali text is drawn as shaped images with the same text under them; search finds Bengali and Latin in reading order', async () => {
    const { name, bytes } = await download('#pdf-bn');
    expect(name).toBe('bengali.pdf');
    const file = join(out, name);
    writeFileSync(file, bytes);
    const lines = execFileSync('pdftotext', ['-layout', file, '-']).toString('utf8').split('\n').filter((l) => l.trim() !== '');
    // Each line as written: Bengali and Latin cells in column order, a mixed cell in its own order.
    expect(lines[0]).toMatch(/^লেনদেন রিপোর্ট\s+Exported /);
    expect(lines[1]).toMatch(/^নাম\s+বিবরণ\s+Latin\s+Address$/);
    expect(lines[2]).toMatch(/^কর্মকর্তা\s+ক্ষতিগ্রস্ত স্বাক্ষর\s+ok 12\s+House 12, মিরপুর রোড$/);
    // title, two Bengali headers, three Bengali cells
    const images = execFileSync('pdfimages', ['-list', file]).toString('utf8').trim().split('\n').slice(2);
    expect(images.filter((l) => l.trim().split(/\s+/)[2] === 'image').length).toBe(6);
    // The page renders without errors.
    execFileSync('pdftoppm', ['-r', '100', '-png', '-f', '1', '-l', '1', file, join(out, 'bengali')]);
  });

  it('PDF: a Bengali header is drawn on every page; a Bengali text that repeats is one image placed again', async () => {
    const rows = Array.from({ length: 120 }, (_, i) => [`r${i}`, i % 10 ? 'plain' : 'কর্মকর্তা']);
    const [dl] = await Promise.all([
      s.page.waitForEvent('download'),
      s.page.evaluate(
        (r) => (window as unknown as { kestriumExport: { exportPDF: (...a: unknown[]) => Promise<void> } }).kestriumExport.exportPDF('repeat', r, ['নাম', 'Text'], 'Repeats'),
        rows,
      ),
    ]);
    const file = join(out, 'repeat.pdf');
    writeFileSync(file, readFileSync(await dl.path()));
    const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [file]).toString('utf8'))![1]);
    expect(pages).toBeGreaterThan(1);
    const placed = execFileSync('pdfimages', ['-list', file]).toString('utf8').trim().split('\n').slice(2)
      .map((l) => l.trim().split(/\s+/))
      .filter((f) => f[2] === 'image');
    // the header on every page and twelve cells, from two images
    expect(placed).toHaveLength(pages + 12);
    expect(new Set(placed.map((f) => f[10])).size).toBe(2);
    expect(new Set(placed.map((f) => f[0])).size).toBe(pages);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-f', String(pages), '-l', String(pages), file, join(out, 'repeat')]);
  });

  it('PDF: a CDR table with Bengali and emoji: every IMEI, IMSI and number found whole, emoji as their placeholders', async () => {
    const headers = ['START DTTIME', 'PROVIDER NAME', 'APARTY', 'BPARTY', 'CALL DURATION', 'USAGE TYPE', 'NETWORK TYPE', 'MCCSTARTA',
      'MNCSTARTA', 'LACSTARTA', 'CISTARTA', 'IMEI', 'IMSI', 'ADDRESS', 'START 2', 'NOTE'];
    const rows = Array.from({ length: 300 }, (_, i) => [
      '08/03/2026 20:38:46', 'Grameenphone', `88017110${String(i).padStart(5, '0')}`, `88018120${String(i).padStart(5, '0')}`, '125', 'MOC', '4G',
      '470', '01', '50100', '51521283', String(356938035643809 + i * 7919), String(470011234567890 + i), i % 2 ? 'মিরপুর-১০, ঢাকা' : '08/03/2026 20:38:46',
      '09/03/2026 20:38:46', i % 3 ? '📞 call 🎉 done' : 'plain',
    ]);
    const [dl] = await Promise.all([
      s.page.waitForEvent('download'),
      s.page.evaluate(
        ([r, h]) => (window as unknown as { kestriumExport: { exportPDF: (...a: unknown[]) => Promise<void> } }).kestriumExport.exportPDF('ids', r, h, 'CDR 📞'),
        [rows, headers] as const,
      ),
    ]);
    const file = join(out, 'ids.pdf');
    writeFileSync(file, readFileSync(await dl.path()));
    const text = execFileSync('pdftotext', [file, '-']).toString('utf8');
    const missing = rows.flatMap((r) => [r[2], r[3], r[11], r[12]]).filter((id) => !text.includes(id));
    expect(missing).toEqual([]);
    expect(text).toMatch(/\[U\+1F4DE\]\s+call\s+\[U\+1F389\]\s+done/);
    expect(text).toContain('CDR [U+1F4DE]');
    expect(text).toContain('মিরপুর');
    expect(text).not.toMatch(/Ø=/);
    execFileSync('pdftoppm', ['-r', '60', '-png', '-f', '1', '-l', '1', file, join(out, 'ids')]);
  }, 60_000);

  describe('large tables', () => {
    type Page = typeof s.page;
    const large = (page: Page, kind: string, n: number) =>
      page.evaluate(([k, c]) => (window as unknown as { kestriumExport: { large: (k: string, n: number) => void } }).kestriumExport.large(k, c), [kind, n] as const);
    const longestGap = (page: Page) =>
      page.evaluate(() => (window as unknown as { kestriumExport: { longestGap: () => number } }).kestriumExport.longestGap());

    it.each([
      ['csv', 100_000],
      ['xlsx', 100_000],
    ] as const)('%s of %i rows: a progress card, the window answering, one download', async (kind, n) => {
      const [dl] = await Promise.all([
        s.page.waitForEvent('download', { timeout: 240_000 }),
        (async () => {
          await large(s.page, kind, n);
          await s.page.waitForSelector('[data-testid="export-progress"]', { timeout: 10_000 });
        })(),
      ]);
      expect(dl.suggestedFilename()).toBe(`large_${n}.${kind}`);
      await s.page.waitForSelector('[data-testid="export-progress"]', { state: 'detached' });
      const bytes = readFileSync(await dl.path());
      if (kind === 'csv') {
        const lines = downloadedText(bytes).split('\r\n');
        expect(lines).toHaveLength(n + 2);
        expect(lines[n]).toMatch(/^12\/03\/2026 10:39:00,/);
      } else {
        const sheet = XLSX.read(bytes, { type: 'buffer', cellNF: true }).Sheets.Sheet1;
        expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })).toHaveLength(n + 1);
        // The time crossed to the worker as a date and is a date cell (row n + 1 holds record n - 1).
        const last = sheet[`A${n + 1}`];
        expect({ t: last.t, z: last.z, w: last.w }).toEqual({ t: 'n', z: 'dd/mm/yyyy hh:mm:ss', w: '12/03/2026 10:39:00' });
      }
      // A busy machine stretches every task; a frozen page would stop the timer for seconds.
      expect(await longestGap(s.page)).toBeLessThan(1_000);
    }, 300_000);

    it('a PDF of 100,000 rows asks first; declined, nothing is built; accepted, it finishes with progress, the window answering; it can be cancelled', async () => {
      const asked: string[] = [];
      let answer = false;
      const onDialog = (d: import('playwright-core').Dialog) => {
        asked.push(d.message());
        void (answer ? d.accept() : d.dismiss());
      };
      s.page.on('dialog', onDialog);
      const n = 100_000;
      try {
        await large(s.page, 'pdf', n);
        await expect.poll(() => asked.length, { timeout: 30_000 }).toBe(1);
        expect(asked[0]).toMatch(/^This PDF would hold 100,000 rows \(about 3,334 pages\).*CSV or Excel export/s);
        // Declined: no card comes up and nothing is built.
        await s.page.waitForTimeout(300);
        expect(await s.page.$('[data-testid="export-progress"]')).toBeNull();

        answer = true;
        const counts: string[] = [];
        const [dl] = await Promise.all([
          s.page.waitForEvent('download', { timeout: 300_000 }),
          (async () => {
            await large(s.page, 'pdf', n);
            const card = await s.page.waitForSelector('[data-testid="export-progress"]', { timeout: 30_000 });
            // The card counts the rows as they go.
            await expect.poll(async () => {
              const text = (await card.textContent().catch(() => '')) ?? '';
              if (/of 100,000 rows/.test(text)) counts.push(text);
              return counts.length;
            }, { timeout: 120_000, interval: 50 }).toBeGreaterThan(0);
          })(),
        ]);
        expect(asked).toHaveLength(2);
        expect(dl.suggestedFilename()).toBe('large_100000.pdf');
        const file = join(out, 'large.pdf');
        writeFileSync(file, readFileSync(await dl.path()));
        const info = execFileSync('pdfinfo', [file]).toString('utf8');
        expect(Number(/Pages:\s+(\d+)/.exec(info)?.[1])).toBeGreaterThan(2_500);
        // The last row is on the last page.
        const pages = Number(/Pages:\s+(\d+)/.exec(info)![1]);
        const last = execFileSync('pdftotext', ['-layout', '-f', String(pages), '-l', String(pages), file, '-']).toString('utf8');
        expect(last).toContain(`8801910099999`);
        expect(last).toContain(`Page ${pages} of ${pages}`);
        // A busy machine stretches every frame; a frozen page would stop them for many seconds.
        expect(await longestGap(s.page)).toBeLessThan(2_000);

        // Cancelled while building: the card goes and nothing is downloaded.
        let downloads = 0;
        const count = () => downloads++;
        s.page.on('download', count);
        await large(s.page, 'pdf', n);
        await s.page.click('[data-testid="export-progress"] button', { timeout: 30_000 });
        await s.page.waitForSelector('[data-testid="export-progress"]', { state: 'detached', timeout: 30_000 });
        await s.page.waitForTimeout(1_000);
        s.page.off('download', count);
        expect(downloads).toBe(0);
      } finally {
        s.page.off('dialog', onDialog);
      }
    }, 480_000);
  });
});
