// Dropping the sample case's CDR workbooks on the sidebar's CDR panel in
// Chromium: the embedded towers load, each file gets its line, the broken
// file fails alone, the grid opens, and files can be renamed and removed.
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';

const DROPPED = [
  'cdr/GP_CDR_01711223344.xlsx',
  'cdr/GP_CDR_01713667788_noheader.xlsx',
  'cdr/Robi_CDR_01819556677.xlsx',
  'bad/broken_CDR.xlsx',
];

let session: BrowserSession;

beforeAll(async () => {
  session = await startBrowser({ withTowers: true, localStorage: { vantrelWelcomeSeen: 'true' } });
});

afterAll(async () => {
  await session?.close();
});


describe('CDR upload panel in the browser', () => {
  it('loads the towers, imports the dropped workbooks and opens the CDR grid', async () => {
    const { page } = session;
    await page.click('[data-section="cdr"] .sidebar-section-head');
    const panel = page.locator('[data-upload-panel="cdr"]');
    await panel.getByText('Upload & Tag CDR Files').waitFor();

    const status = panel.getByTestId('tower-status');
    await page.waitForFunction(() => Number(document.querySelector('[data-testid="tower-status"]')?.getAttribute('data-tower-count')) > 0, null, { timeout: 30_000 });
    expect(Number(await status.getAttribute('data-tower-count'))).toBeGreaterThan(70_000);

    await dropOnPage(page, zoneOf('cdr'), DROPPED.map((p) => sampleFile(p)));

    await panel.getByText('Uploaded Files: (3)').waitFor({ timeout: 30_000 });
    await page.waitForFunction(() => !document.querySelector('[data-upload-panel="cdr"] [data-status="processing"]'));
    const lines = await panel.locator('.upload-progress-item').evaluateAll((els) =>
      els.map((el) => [el.querySelector('.upload-file-name')?.textContent, el.getAttribute('data-status'), el.querySelector('.upload-message')?.textContent]),
    );
    expect(lines.slice(0, 3).map((l) => l[1])).toEqual(['success', 'success', 'success']);
    for (const l of lines.slice(0, 3)) expect(l[2]).toMatch(/^\d+ records added\.$/);
    expect(lines[3]).toEqual(['broken_CDR.xlsx', 'error', expect.any(String)]);
    expect(await panel.getByRole('alert').textContent()).toMatch(/^broken_CDR\.xlsx: /);

    await page.locator('main[data-content-view="data"]').waitFor();
    expect(await panel.locator('.upload-source-name').allTextContents()).toEqual(
      expect.arrayContaining(['GP_CDR_01711223344', 'GP_CDR_01713667788_noheader', 'Robi_CDR_01819556677']),
    );
    await page.screenshot({ path: join(tmpdir(), 'kestrium-cdr-panel.png') });
  });

  it('renames a file and removes another', async () => {
    const { page } = session;
    const panel = page.locator('[data-upload-panel="cdr"]');
    const robi = panel.locator('li.upload-file', { hasText: 'Original: Robi_CDR_01819556677.xlsx' });
    await robi.locator('.upload-source-name').click();
    await panel.getByPlaceholder('Enter source name').fill('Karim (Robi)');
    await panel.getByPlaceholder('Enter source name').press('Enter');
    await robi.getByText('Karim (Robi)').waitFor();

    await panel.locator('li.upload-file', { hasText: 'Original: GP_CDR_01713667788_noheader.xlsx' }).getByTitle('Remove file').click();
    await panel.getByText('Uploaded Files: (2)').waitFor();
    expect(await panel.locator('.upload-file-meta', { hasText: 'Original:' }).allTextContents()).toEqual(
      expect.arrayContaining(['Original: GP_CDR_01711223344.xlsx', 'Original: Robi_CDR_01819556677.xlsx']),
    );
    expect(session.errors.filter((e) => !/broken_CDR|Upload of/.test(e))).toEqual([]);
  });
});
