// The sample LAC dump in Chromium, then every LAC analysis view with the
// planted findings: the grid, the co-location of Rahim and Jamal, the fourth
// man's SIM in Rahim's handset, the call between the two, the night slot and
// the AI review without an AI service.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const shots = process.env.KESTRIUM_E2E_SHOTS;
const RAHIM = '8801711223344';
const JAMAL = '8801713667788';
const FOURTH = '8801911000777';
let session: BrowserSession;

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1400, height: 1000 },
    localStorage: { vantrelWelcomeSeen: 'true' },
  });
  const { page } = session;
  await page.click('[data-section="lac"] .sidebar-section-head');
  await dropOnPage(page, zoneOf('lac'), [sampleFile('lac/LAC_1200_14845_2026-03-07.xlsx')]);
  await page.waitForSelector('main[data-content-view="lacDataView"]', { timeout: 30_000 });
}, 60_000);

afterAll(async () => {
  await session?.close();
});

async function open(viewId: string, testId: string) {
  const { page } = session;
  await page.click(`.ribbon [data-view-id="${viewId}"]`);
  await page.getByTestId(testId).waitFor();
  return page.getByTestId(testId);
}

const shot = async (name: string) => {
  if (shots) await session.page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
};

describe('LAC analysis views on the sample dump', () => {
  it('shows the dump in the data grid and exports it under the source name', async () => {
    const { page } = session;
    const grid = page.getByTestId('lac-grid');
    await grid.waitFor();
    expect(await grid.locator('h3').textContent()).toMatch(/^Displaying \d+ Records for LAC Source 1$/);
    expect(await grid.locator('tbody tr').count()).toBe(20);
    await shot('lac-workspace');
    await grid.getByRole('button', { name: 'Export' }).click();
    const [csv] = await Promise.all([page.waitForEvent('download'), page.getByRole('menuitem', { name: 'Export as CSV' }).click()]);
    expect(csv.suggestedFilename()).toBe('lac_source_1.csv');
  });

  it('finds Rahim and Jamal together on the meeting cell and frequently present there', async () => {
    const { page } = session;
    const view = await open('lacSameTimeSameTower', 'lac-colocation-view');
    expect(await page.getByTestId('coloc-from').inputValue()).toBe('2026-03-07');
    await view.getByRole('button', { name: 'Find Co-Location Events' }).click();
    const table = page.getByTestId('coloc-table');
    await table.waitFor();
    const together = await table.locator('tbody td[title]').evaluateAll((tds) =>
      tds.map((td) => td.getAttribute('title') ?? '').filter((t) => t.includes('8801711223344') && t.includes('8801713667788')));
    expect(together.length).toBeGreaterThan(0);
    await table.locator('tbody tr').first().click();
    await page.getByRole('dialog').getByText(/^Records for Event at 1200-14845$/).waitFor();
    await shot('lac-colocation');
    await page.keyboard.press('Escape');

    const freq = await open('lacFrequentPresence', 'lac-frequent-view');
    await page.getByTestId('freq-place-lac').selectOption('1200');
    await page.getByTestId('freq-place-cell').selectOption('14845');
    await freq.getByRole('button', { name: 'Find Frequent Visitors' }).click();
    await page.getByTestId('freq-table').waitFor();
    const numbers = await page.locator('[data-testid="freq-table"] tbody tr td:first-child').allTextContents();
    expect(numbers.slice(0, 3).sort()).toEqual([RAHIM, JAMAL, FOURTH].sort());
    const [csv] = await Promise.all([page.waitForEvent('download'), freq.getByRole('button', { name: 'CSV' }).click()]);
    expect(csv.suggestedFilename()).toBe('frequent_presence_LAC_1200_Cell_14845.csv');
  });

  it('links the fourth SIM to Rahim\'s handset and reports the handset change', async () => {
    const { page } = session;
    await open('lacMultiSimImei', 'lac-multisim-view');
    const rows = page.locator('[data-testid="multisim-table"] tbody tr');
    await rows.first().waitFor();
    expect(await rows.count()).toBe(1);
    expect(await rows.first().locator('td').allTextContents()).toEqual(expect.arrayContaining(['356789101234560', '2']));
    await rows.first().getByRole('button', { name: 'View MSISDNs' }).click();
    const dialog = page.getByRole('dialog');
    expect((await dialog.locator('tbody tr td:first-child').allTextContents()).sort()).toEqual([RAHIM, FOURTH]);
    await shot('lac-multisim');
    await dialog.getByRole('button', { name: 'Close' }).last().click();

    await open('lacImeiChangeDetect', 'lac-imei-change-view');
    const changes = page.locator('[data-testid="imei-change-table"] tbody tr');
    await changes.first().waitFor();
    expect(await changes.count()).toBe(1);
    expect((await changes.first().locator('td').allTextContents()).slice(0, 3)).toEqual([FOURTH, '358240051111110', '356789101234560']);
  });

  it('counts the call between Rahim and Jamal as made by Rahim and ranks talk statistics', async () => {
    const { page } = session;
    const view = await open('lacCallSmsLink', 'lac-call-link-view');
    await page.getByTestId('link-msisdn').selectOption(RAHIM);
    await view.getByRole('button', { name: 'Analyze Links' }).click();
    const jamal = page.locator('[data-testid="link-table"] tbody tr', { hasText: JAMAL });
    await jamal.waitFor();
    // Rahim's own MOC and Jamal's MTC of the same call: one outgoing call of Rahim's, in two records.
    expect((await jamal.locator('td').allTextContents()).slice(0, 6)).toEqual([JAMAL, '1', '0', '0', '0', '2']);
    await shot('lac-call-links');

    const stats = await open('lacCallStatistics', 'lac-call-stats-view');
    expect(await stats.getByTestId('stats-cards').locator('.lacv-stat').count()).toBe(4);
    expect(await stats.locator('h3').first().textContent()).toMatch(/^সমস্ত নম্বরের সারাংশ \(\d+ নম্বর\)$/);
    await stats.locator('[data-testid="stats-table"] tbody button', { hasText: RAHIM }).click();
    await page.getByRole('dialog').getByText(`বিস্তারিত: ${RAHIM}`).waitFor();
    // The number's records are found in slices: the table follows the progress notice.
    await page.getByTestId('stats-detail').waitFor();
    expect(await page.getByTestId('stats-detail').locator('tbody tr').count()).toBe(5);
    await shot('lac-call-stats');
    await page.keyboard.press('Escape');
  });

  it('keeps the night slot and says clearly that no AI service is reachable', async () => {
    const { page } = session;
    const view = await open('lacTimeBasedFilter', 'lac-time-filter-view');
    await page.getByTestId('tf-slot').selectOption('night');
    await view.getByRole('button', { name: 'Apply Time Filters' }).click();
    await page.getByTestId('tf-table').waitFor();
    const numbers = await page.locator('[data-testid="tf-table"] tbody tr td:first-child').allTextContents();
    expect(numbers).toEqual(expect.arrayContaining([RAHIM, FOURTH]));
    await shot('lac-time-filter');

    const ai = await open('lacSuspiciousPattern', 'lac-ai-view');
    await ai.getByRole('button', { name: 'Analyze Patterns with AI' }).click();
    await page.getByTestId('ai-error').waitFor({ timeout: 20_000 });
    expect(await page.getByTestId('ai-error').textContent()).toContain('API key not configured');
    await shot('lac-ai');
    expect(session.pageErrors ?? []).toEqual([]);
  });
});
