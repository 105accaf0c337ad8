// The same-number module worker as Vite bundles it, run in Chromium: the page
// scans generated records on the worker and on its own thread and compares.
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { buildScriptPage } from './scriptPage';

const ui = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
let session: BrowserSession;
let work: string;

beforeAll(async () => {
  const piece = (f: string) => JSON.stringify(join(ui, 'location', f));
  const page = await buildScriptPage('kestrium-same-number-e2e-',
    `import { scanSameNumbers, LAC_SAME_NUMBER_FIELDS } from ${piece('sameNumber.ts')};
     import { scanSameNumbersOnWorker } from ${piece('sameNumberColumns.ts')};
     import { createTimeSlicer } from ${piece('timeSlicer.ts')};
     const warnings: string[] = [];
     const warn = console.warn.bind(console);
     console.warn = (...args: unknown[]) => { warnings.push(args.map(String).join(' ')); warn(...args); };
     const subscriber = (i: number) => '8801711' + String(100000 + (i % 300)).padStart(6, '0');
     const records = Array.from({ length: 60_000 }, (_, i) => ({
       MSISDN: subscriber(i), OTHER_PARTY_NUMBER: i % 7 === 0 ? subscriber(i * 13).slice(2) : '88018' + String(i).padStart(8, '0'),
       DATE_TIME: i % 11 === 0 ? new Date(Date.UTC(2026, 2, 1 + (i % 20))) : '2026-03-' + String(1 + (i % 28)).padStart(2, '0') + ' 10:00:00',
       USAGE_TYPE: ['MOC', 'MTC', 'SMSMO'][i % 3], LAC: String(100 + (i % 3)), CELL_ID: String(i % 5),
     }));
     (window as any).compare = async () => {
       const o = { ...LAC_SAME_NUMBER_FIELDS, placeValues: ['101', ''] as const, dateFrom: '2026-03-03', dateTo: '2026-03-25' };
       // Counts the workers the scan starts on its own.
       let workers = 0;
       const Native = window.Worker;
       (window as any).Worker = class extends Native {
         constructor(url: string | URL, options?: WorkerOptions) {
           super(url, options);
           workers++;
         }
       };
       const scan = await scanSameNumbersOnWorker(records, o, createTimeSlicer());
       (window as any).Worker = Native;
       const here = scanSameNumbers(records, o);
       const plain = (s: typeof here) => JSON.stringify({ ...s, entries: s.entries.map((e) => ({ ...e, records: e.records.map((r) => records.indexOf(r)) })) });
       return { workers, entries: scan.entries.length, same: plain(scan) === plain(here), warnings };
     };`,
  );
  work = page.work;
  session = await startBrowser({ distDir: page.dist });
}, 120_000);

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('same-number detection on the module worker in Chromium', () => {
  it('answers on the worker as the scan on the page thread', async () => {
    const answer = (await session.page.evaluate(() => (window as any).compare())) as Record<string, unknown>;
    expect(answer.warnings).toEqual([]);
    expect(answer.workers).toBe(1);
    expect(answer.entries).toBeGreaterThan(10);
    expect(answer.same).toBe(true);
    expect(session.pageErrors).toEqual([]);
  }, 120_000);
});
