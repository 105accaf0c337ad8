// The sample case's LAC dump dropped on the LAC/cell panel in Chromium, then
// the same-number view: the planted pair shows on both sides, the place filter
// narrows, the detail dialog lists the records and the exports download. The
// sample SMS and IPDR workbooks go through their own panels.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
// Screenshots for a person to look at, only when asked for.
const shots = process.env.KESTRIUM_E2E_SHOTS;
let session: BrowserSession;

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1400, height: 1000 },
    localStorage: { vantrelWelcomeSeen: 'true' },
  });
});

afterAll(async () => {
  await session?.close();
});

async function drop(selector: string, rel: string) {
  await dropOnPage(session.page, selector, [sampleFile(rel)]);
}

describe('LAC same-number view in the browser', () => {
  it('finds the planted pair on the sample LAC dump, filters by place and exports', async () => {
    const { page } = session;
    await page.click('[data-section="lac"] .sidebar-section-head');
    const panel = page.locator('[data-upload-panel="lac"]');
    await panel.getByText('Upload LAC & Cell Data Files').waitFor();
    await drop('[data-upload-panel="lac"] .upload-dropzone', 'lac/LAC_1200_14845_2026-03-07.xlsx');
    await panel.locator('.upload-progress-item[data-status="success"]').waitFor({ timeout: 30_000 });
    expect(await panel.locator('.upload-message').textContent()).toMatch(/^\d+ records added\.$/);
    await page.waitForSelector('main[data-content-view="lacDataView"]');

    await page.click('.ribbon [data-group-id="lacPatternAnalysis"]').catch(() => {});
    await page.click('.ribbon [data-view-id="lacSameNumberABParty"]');
    const view = page.getByTestId('lac-same-number-view');
    await view.waitFor();
    expect(await page.getByTestId('snab-from').inputValue()).toBe('2026-03-07');
    expect(await page.getByTestId('snab-to').inputValue()).toBe('2026-03-07');
    const numbers = () => page.locator('[data-testid="snab-table"] .snab-number').allTextContents();
    expect((await numbers()).sort()).toEqual(['8801711223344', '8801713667788']);

    await page.getByTestId('snab-lac').fill('01200');
    await view.getByText('এই LAC-Cell এ কোন রেকর্ড নেই।').waitFor();
    expect(await page.getByTestId('snab-count').textContent()).toBe('0 রেকর্ড এই ফিল্টারে');
    await page.getByTestId('snab-lac').fill('1200');
    await page.getByTestId('snab-cell').fill('14845');
    expect((await numbers()).sort()).toEqual(['8801711223344', '8801713667788']);

    if (shots) await page.screenshot({ path: join(shots, 'lac-same-number.png'), fullPage: true });
    const csv = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name: 'CSV' }).click()]);
    expect(csv[0].suggestedFilename()).toBe('same_number_ab_party_detection.csv');

    await view.getByRole('button', { name: 'Details' }).first().click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText(/^Activity Records: 88017/).waitFor();
    expect(await dialog.locator('tbody tr').count()).toBe(6);
    await dialog.getByText(/A-Party এ 5 বার · B-Party তে 1 বার/).waitFor();
    const records = await Promise.all([page.waitForEvent('download'), dialog.getByRole('button', { name: 'Export Records' }).click()]);
    expect(records[0].suggestedFilename()).toMatch(/^same_number_records_88017\d{8}\.csv$/);
    if (shots) await page.screenshot({ path: join(shots, 'lac-same-number-detail.png') });
    await dialog.getByRole('button', { name: 'Close' }).click();
    expect(session.pageErrors ?? []).toEqual([]);
  }, 90_000);

  it.each([
    ['sms', 'sms/SMS_01711223344.xlsx', 'Upload SMS Data Files', 'smsDataView', '93 records added.'],
    ['ipdr', 'ipdr/IPDR_01711223344.xlsx', 'Upload IPDR Files', 'ipdrDataView', '300 records added.'],
  ])('imports the sample %s workbook through its panel', async (slot, rel, heading, view, message) => {
    const { page } = session;
    await page.click(`[data-section="${slot}"] .sidebar-section-head`);
    const panel = page.locator(`[data-upload-panel="${slot}"]`);
    await panel.getByText(heading).waitFor();
    await drop(`[data-upload-panel="${slot}"] .upload-dropzone`, rel);
    await panel.locator('.upload-progress-item[data-status="success"]').waitFor({ timeout: 30_000 });
    expect(await panel.locator('.upload-message').textContent()).toBe(message);
    await page.waitForSelector(`main[data-content-view="${view}"]`);
    expect(await panel.locator('.upload-source-name').allTextContents()).toEqual([slot === 'sms' ? 'SMS Data 1' : 'IPDR Source 1']);
  });
});
