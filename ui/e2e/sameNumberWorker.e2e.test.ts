// A LAC dump and an SMS workbook of 25,000 rows each in Chromium: their
// same-number views scan them on the same-number module worker (the real
// worker build) and show the worker's answer.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import * as XLSX from '@e965/xlsx';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, fileOf, XLSX_TYPE, zoneOf } from './dropFiles';

const ROWS = 25_000;
let session: BrowserSession;
const workers: string[] = [];
const pad = (n: number) => String(n).padStart(2, '0');
const contact = (i: number) => `88017${String(10_000_000 + (i % 60)).padStart(8, '0')}`;

function book(name: string, rows: unknown[][]): Uint8Array {
  const b = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(b, XLSX.utils.aoa_to_sheet(rows), name);
  return new Uint8Array(XLSX.write(b, { type: 'array', bookType: 'xlsx' }) as ArrayBuffer);
}

/** One subscriber over 60 contacts on one cell; every 50th record turns round, so numbers stand on both sides. */
function lacWorkbook(): Uint8Array {
  const rows: unknown[][] = [['DATE_TIME', 'MSISDN', 'OTHER_PARTY_NUMBER', 'USAGE_TYPE', 'CALL_DURATION', 'LAC', 'CELL_ID', 'IMEI']];
  for (let i = 0; i < ROWS; i++) {
    const back = i % 50 === 0;
    rows.push([`2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`, back ? contact(i) : '8801711223344', back ? '8801711223344' : contact(i),
      i % 3 === 0 ? 'SMSMO' : 'MOC', String(i % 300), '1200', '14845', '356789010001']);
  }
  return book('LAC', rows);
}

function smsWorkbook(): Uint8Array {
  const rows: unknown[][] = [['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content']];
  for (let i = 0; i < ROWS; i++) {
    rows.push([`2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`, '8801811223344', contact(i), i % 50 === 0 ? 'SMSMT' : 'SMSMO', 'Ami ashchi']);
  }
  return book('SMS', rows);
}

beforeAll(async () => {
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1400, height: 1000 },
    localStorage: { vantrelWelcomeSeen: 'true' },
  });
  session.page.on('worker', (w) => workers.push(w.url()));
}, 60_000);

afterAll(async () => {
  await session?.close();
});

const scanWorkers = () => workers.filter((u) => u.includes('sameNumberWorker')).length;

describe('LAC and SMS same-number views on the worker, in Chromium', () => {
  it.each([
    ['lac', 'LAC_big.xlsx', lacWorkbook, 'lacSameNumberABParty', 'lac-same-number-view', '8801711223344'],
    ['sms', 'SMS_big.xlsx', smsWorkbook, 'smsSameNumberABParty', 'sms-same-number-view', '8801811223344'],
  ])('%s answers from the worker', async (slot, name, make, viewId, testId, number) => {
    const { page } = session;
    await page.click(`[data-section="${slot}"] .sidebar-section-head`);
    const panel = page.locator(`[data-upload-panel="${slot}"]`);
    await dropOnPage(page, zoneOf(slot), [fileOf(name, make(), XLSX_TYPE)]);
    await panel.locator('.upload-progress-item[data-status="success"]').waitFor({ timeout: 60_000 });
    const before = scanWorkers();
    if (slot === 'lac') await page.click('.ribbon [data-group-id="lacPatternAnalysis"]').catch(() => {});
    await page.click(`.ribbon [data-view-id="${viewId}"]`);
    await page.getByTestId(testId).waitFor();
    await page.locator('[data-testid="snab-table"] tbody tr').first().waitFor({ timeout: 60_000 });
    expect(scanWorkers()).toBeGreaterThan(before);
    expect(await page.locator('[data-testid="snab-table"] .snab-number').first().textContent()).toBe(number);
    expect(session.pageErrors ?? []).toEqual([]);
  }, 120_000);
});
