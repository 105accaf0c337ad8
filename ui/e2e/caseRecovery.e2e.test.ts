// A reload in Chromium: the dropped files come back with the user's rename,
// and the window says so.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, ensureSamples, sampleFile, zoneOf } from './dropFiles';

let s: BrowserSession;
let page: Page;

beforeAll(async () => {
  ensureSamples();
  s = await startBrowser({ distDir: process.env.KESTRIUM_E2E_DIST, viewport: { width: 1366, height: 850 } });
  page = s.page;
  await page.waitForSelector('nav[aria-label="Tabs"]');
  // Without the first-run tour over the frame.
  await page.evaluate(() => localStorage.setItem('vantrelWelcomeSeen', 'true'));
  await page.reload();
  await page.waitForSelector('nav[aria-label="Tabs"]');
});

afterAll(async () => {
  await s?.close();
});

const keptNames = () =>
  page.evaluate(() => new Promise<string[]>((done) => {
    const req = indexedDB.open('kestriumCase', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('files', { keyPath: 'key', autoIncrement: true });
    req.onsuccess = () => {
      const all = req.result.transaction('files').objectStore('files').getAll();
      all.onsuccess = () => done(all.result.filter((r) => r.fileId).map((r) => `${r.panel}:${r.sourceName}`));
    };
  }));

describe('the case across a reload', () => {
  it('imports the kept files again and says so', async () => {
    await page.click('[data-section="cdr"] .sidebar-section-head');
    await dropOnPage(page, zoneOf('cdr'), [sampleFile('cdr/GP_CDR_01711223344.xlsx')]);
    const panel = page.locator('[data-upload-panel="cdr"]');
    await panel.getByText('Uploaded Files: (1)').waitFor({ timeout: 30_000 });
    await panel.locator('.upload-source-name').click();
    await panel.locator('.upload-edit input').fill('Suspect A');
    await panel.locator('.upload-edit input').press('Enter');
    await expect.poll(keptNames, { timeout: 10_000 }).toEqual(['cdr:Suspect A']);

    await page.reload();
    const banner = page.locator('[data-case-recovery="restored"] .case-recovery-text');
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toBe('The view was reloaded. Your case was restored: 1 CDR file.');
    if ((await page.locator('[data-section="cdr"] .sidebar-section-head').getAttribute('aria-expanded')) !== 'true') {
      await page.click('[data-section="cdr"] .sidebar-section-head');
    }
    await panel.getByText('Uploaded Files: (1)').waitFor({ timeout: 30_000 });
    expect(await panel.locator('.upload-source-name').textContent()).toBe('Suspect A');
  });
});
