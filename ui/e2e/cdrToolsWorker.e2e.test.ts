// A CDR workbook of 25,000 rows in Chromium: the activity ranking, the
// pattern analyzer, the same-number view and the data quality check scan it
// on the tools' module worker (the real worker build), the advanced timeline
// orders its events there, and each view shows the worker's answer.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as XLSX from '@e965/xlsx';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, fileOf, XLSX_TYPE, zoneOf } from './dropFiles';

const ROWS = 25_000;
let session: BrowserSession;
const workers: string[] = [];

/** One subscriber over 60 contacts; every 50th call turns round, so numbers stand on both sides. */
function workbook(): Uint8Array {
  const pad = (n: number) => String(n).padStart(2, '0');
  const rows: unknown[][] = [['START_DTTIME', 'PROVIDER_NAME', 'APARTY', 'BPARTY', 'CALL_DURATION', 'USAGE_TYPE', 'NETWORK_TYPE', 'LACSTARTA', 'CISTARTA', 'IMEI', 'IMSI', 'ADDRESS']];
  for (let i = 0; i < ROWS; i++) {
    const other = `88017${String(10_000_000 + (i % 60)).padStart(8, '0')}`;
    const back = i % 50 === 0;
    rows.push([
      `2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`, 'GP', back ? other : '8801711223344', back ? '8801711223344' : other,
      String(i % 300), i % 3 === 0 ? 'SMSMO' : 'MOC', '4G', '1200', String(10_000 + (i % 5)), '356789010001', '470010000000001', '',
    ]);
  }
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), 'CDR');
  return new Uint8Array(XLSX.write(book, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer);
}

beforeAll(async () => {
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1400, height: 1000 },
    localStorage: { vantrelWelcomeSeen: 'true' },
  });
  const { page } = session;
  page.on('worker', (w) => workers.push(w.url()));
  await page.click('[data-section="cdr"] .sidebar-section-head');
  await page.locator('[data-upload-panel="cdr"]').getByText('Upload & Tag CDR Files').waitFor();
  await dropOnPage(page, zoneOf('cdr'), [fileOf('GP_CDR_big.xlsx', workbook(), XLSX_TYPE)]);
  await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (1)').waitFor({ timeout: 60_000 });
}, 120_000);

afterAll(async () => {
  await session?.close();
});

const scanWorkers = () => workers.filter((u) => u.includes('columnScanWorker')).length;

describe('CDR tools on the worker, in Chromium', () => {
  it.each([
    ['activityRanking', 'rank-most-calls', 'tbody tr', ''],
    ['communicationPatternAnalyzer', 'pattern-table', 'tbody tr', ''],
    ['cdrSameNumberABParty', 'snab-table', 'tbody tr', ''],
    ['dataQualityChecker', 'quality-issues', '[data-testid="quality-issue"]', 'Run Quality Check'],
    ['advancedTimeline', 'timeline-list', '[data-testid="timeline-group"]', ''],
  ])('%s answers from the worker', async (viewId, testId, row, button) => {
    const { page } = session;
    const before = scanWorkers();
    await page.click(`.ribbon [data-view-id="${viewId}"]`);
    if (button) await page.getByRole('button', { name: button }).click();
    await page.getByTestId(testId).locator(row).first().waitFor({ timeout: 60_000 });
    expect(scanWorkers()).toBeGreaterThan(before);
    if (viewId === 'cdrSameNumberABParty') {
      expect(await page.getByTestId(testId).locator('tbody tr').first().locator('td').first().textContent()).toBe('8801711223344');
    }
  }, 90_000);
});
