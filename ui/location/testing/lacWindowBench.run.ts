// The tower-dump co-location in Chromium (bench/lac-analyses-window): a
// generated dump of LAC_WINDOW_ROWS rows (default 88,294; a quarter as many numbers,
// 4 cells, 2 hours) dropped on the LAC panel as a workbook, then "Find
// Co-Location Events" from the click to the event table, and the first
// opening of Call/SMS Link Analysis to its filled number list, each with the
// longest task the page ran meanwhile.
import { describe, it } from 'vitest';
import * as XLSX from '@e965/xlsx';
import { DEFAULT_DIST, startBrowser } from '../../e2e/browser';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { zoneOf } from '../../e2e/dropFiles';

const rows = Number(process.env.LAC_WINDOW_ROWS ?? 88_294);
const numbers = Math.round(rows / 4);

function dumpWorkbook(): Uint8Array {
  let seed = 20261217;
  const rand = () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x7fffffff;
  };
  const start = Date.UTC(2026, 2, 7, 4, 0, 0);
  const usage = ['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS'];
  const lines: Array<Array<string | number>> = [['Date Time', 'MSISDN', 'Other Party Number', 'Usage Type', 'Duration', 'LAC', 'Cell ID', 'IMEI']];
  for (let i = 0; i < rows; i++) {
    const t = new Date(start + Math.floor(rand() * 7200) * 1000).toISOString().replace('T', ' ').slice(0, 19);
    const a = `88017${String(10_000_000 + Math.floor(rand() * numbers))}`;
    const b = `88018${String(10_000_000 + Math.floor(rand() * numbers))}`;
    lines.push([t, a, b, usage[Math.floor(rand() * 5)], Math.floor(rand() * 600), '1200', String(14845 + Math.floor(rand() * 4)), `35${100_000_000_000 + Math.floor(rand() * numbers)}`]);
  }
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(lines), 'LAC');
  return XLSX.write(book, { type: 'buffer', bookType: 'xlsx', compression: true }) as Uint8Array;
}

describe('LAC tower dump in Chromium', () => {
  it('finds the co-location events and opens the number views', async () => {
    // The workbook is served beside the interface and fetched by the page: tens of MB are too much for one protocol message.
    const dist = process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST;
    const served = join(dist, 'bench-tower-dump.xlsx');
    writeFileSync(served, dumpWorkbook());
    const session = await startBrowser({ distDir: dist, viewport: { width: 1400, height: 1000 }, localStorage: { vantrelWelcomeSeen: 'true' } });
    const { page } = session;
    try {
      await page.evaluate(() => {
        const w = window as unknown as { longest: number };
        w.longest = 0;
        new PerformanceObserver((list) => { for (const e of list.getEntries()) w.longest = Math.max(w.longest, e.duration); }).observe({ type: 'longtask', buffered: false });
      });
      const longest = async (reset = false) => page.evaluate((r) => {
        const w = window as unknown as { longest: number };
        const v = w.longest;
        if (r) w.longest = 0;
        return v;
      }, reset);
      await page.click('[data-section="lac"] .sidebar-section-head');
      const zone = zoneOf('lac');
      await page.waitForSelector(zone, { state: 'attached', timeout: 30_000 });
      const t0 = Date.now();
      await page.evaluate(async (selector) => {
        const blob = await (await fetch('/bench-tower-dump.xlsx')).blob();
        const dt = new DataTransfer();
        dt.items.add(new File([blob], 'tower_dump.xlsx', { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
        const target = document.querySelector(selector)!;
        for (const t of ['dragenter', 'drop']) target.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));
      }, zone);
      await page.waitForSelector('main[data-content-view="lacDataView"]', { timeout: Number(process.env.LAC_WINDOW_WAIT_MS ?? 600_000) });
      await page.getByTestId('lac-grid').waitFor({ timeout: Number(process.env.LAC_WINDOW_WAIT_MS ?? 600_000) });
      console.log(`${rows.toLocaleString('en')} rows dropped to the grid: ${((Date.now() - t0) / 1000).toFixed(1)} s, longest task ${(await longest(true)).toFixed(0)} ms (the import, not this work's)`);
      await page.click('.ribbon [data-view-id="lacSameTimeSameTower"]');
      await page.getByTestId('lac-colocation-view').waitFor();
      // The view reads the record columns once it opens; the investigator sets the inputs meanwhile.
      await page.waitForTimeout(Number(process.env.LAC_WINDOW_PAUSE_MS ?? 3000));
      await longest(true);
      const t1 = Date.now();
      await page.getByRole('button', { name: 'Find Co-Location Events' }).click();
      await page.getByTestId('coloc-table').waitFor({ timeout: Number(process.env.LAC_WINDOW_WAIT_MS ?? 600_000) });
      const heading = await page.locator('.lacv-view h3', { hasText: 'Found Co-Location Events' }).first().textContent();
      console.log(`co-location Find: ${((Date.now() - t1) / 1000).toFixed(2)} s to "${heading}", longest task ${(await longest(true)).toFixed(0)} ms`);
      const t2 = Date.now();
      await page.click('.ribbon [data-view-id="lacCallSmsLink"]');
      await page.getByTestId('lac-call-link-view').waitFor();
      await page.waitForFunction(() => {
        const s = document.querySelector('[data-testid="link-msisdn"]') as HTMLSelectElement | null;
        return s && !s.disabled && s.options.length > 1;
      }, undefined, { timeout: Number(process.env.LAC_WINDOW_WAIT_MS ?? 600_000) });
      console.log(`Call/SMS Link first opening: ${((Date.now() - t2) / 1000).toFixed(2)} s to the number list, longest task ${(await longest(true)).toFixed(0)} ms`);
    } finally {
      await session.close();
      rmSync(served, { force: true });
    }
  });
});
