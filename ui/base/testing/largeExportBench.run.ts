// Large-export figures, printed by bench/large-exports:
//  - PDF of 5,000, 20,000 and 100,000 CDR rows built as the export worker
//    builds it (this process): time, peak memory, longest stretch between two
//    yields, size;
//  - in Chromium through the shared helpers, the rows made from records as a
//    view's export makes them: CSV and Excel of 100,000 rows and the PDFs
//    (wall time to the download, longest gap between two animation frames).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { it } from 'vitest';
import { build } from 'vite';
import { buildPdf } from '../exportUtils';
import { startBrowser } from '../../e2e/browser';

const here = fileURLToPath(new URL('.', import.meta.url));
const HEADERS = ['START_DTTIME', 'PROVIDER_NAME', 'APARTY', 'BPARTY', 'CALL_DURATION', 'USAGE_TYPE', 'NETWORK_TYPE', 'MCCSTARTA', 'MNCSTARTA', 'LACSTARTA', 'CISTARTA', 'IMEI', 'IMSI', 'ADDRESS'];
function cdrTable(n: number): string[][] {
  const out: string[][] = [];
  for (let i = 0; i < n; i++) {
    out.push([
      `2026-03-${String(1 + (i % 28)).padStart(2, '0')} 10:${String(i % 60).padStart(2, '0')}:00`, 'Grameenphone', '8801711223344',
      `88019${String(10_000_000 + i)}`, String(i % 600), i % 3 ? 'MOC' : 'SMSMT', '4G', '470', '01', '50100', String(51_000_000 + i),
      '356789101234560', '470011234567890', i % 5 ? '' : 'Hazipur Bus Stand, Ward No. 5, Dhaka',
    ]);
  }
  return out;
}
const mb = (b: number) => `${(b / 1024 / 1024).toFixed(0)} MB`;

it('PDF in this process', async () => {
  await buildPdf(cdrTable(50), HEADERS, 'warm-up');
  for (const n of [5_000, 20_000, 100_000]) {
    const rows = cdrTable(n);
    global.gc?.();
    let peak = process.memoryUsage().rss;
    let longest = 0;
    let last = performance.now();
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      peak = Math.max(peak, process.memoryUsage().rss);
    }, 5);
    const started = performance.now();
    const doc = await buildPdf(rows, HEADERS, 'CDR Data Export - bench');
    const bytes = doc.output('arraybuffer');
    const ms = performance.now() - started;
    clearInterval(timer);
    console.log(
      `large export: PDF ${n.toLocaleString('en-US')} rows x 14 -> ${doc.getNumberOfPages().toLocaleString('en-US')} pages, ` +
        `${mb(bytes.byteLength)} in ${(ms / 1000).toFixed(1)} s; peak RSS ${mb(peak)}; longest block ${longest.toFixed(0)} ms (worker thread)`,
    );
  }
}, 900_000);

it('in Chromium', async () => {
  const out = mkdtempSync(join(tmpdir(), 'kestrium-export-bench-'));
  try {
    await build({
      root: resolve(here, '../../e2e/fixtures'), base: './', logLevel: 'silent', configFile: false,
      build: { outDir: out, emptyOutDir: true, rollupOptions: { input: resolve(here, '../../e2e/fixtures/exportPage.html') } },
    });
    const s = await startBrowser({ distDir: out, open: false });
    try {
      await s.page.goto(s.url + 'exportPage.html');
      await s.page.waitForSelector('#csv');
      s.page.on('dialog', (d) => void d.accept());
      for (const [kind, n] of [['csv', 100_000], ['xlsx', 100_000], ['pdf', 5_000], ['pdf', 20_000], ['pdf', 100_000]] as const) {
        const started = performance.now();
        const [dl] = await Promise.all([
          s.page.waitForEvent('download', { timeout: 900_000 }),
          s.page.evaluate(([k, c]) => (window as unknown as { kestriumExport: { large: (k: string, n: number) => Promise<void> } }).kestriumExport.large(k, c), [kind, n] as const),
        ]);
        await dl.path();
        const ms = performance.now() - started;
        const gap = await s.page.evaluate(() => (window as unknown as { kestriumExport: { longestGap: () => number } }).kestriumExport.longestGap());
        console.log(`large export: Chromium ${kind.toUpperCase()} ${n.toLocaleString('en-US')} rows x 14 -> download after ${(ms / 1000).toFixed(1)} s; longest page stall (animation frames) ${gap.toFixed(0)} ms`);
      }
    } finally {
      await s.close();
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}, 1_800_000);
