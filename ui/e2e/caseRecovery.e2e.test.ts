// A reload in Chromium: the dropped files come back with the user's rename,
// and the window says so; a chat export and a tower list come back too, the
// records on the dropped list's towers and the chat's dates read as before;
// a file the user removed stays removed.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, ensureSamples, sampleFile, zoneOf } from './dropFiles';
import { CHAT, CHAT_TOAST, DROPPED_ONLY_SITES, PLACED_CDR, TOWER_LIST, TOWER_ZONE } from './recoveryCase';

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
    const req = indexedDB.open('kestriumCase');
    req.onupgradeneeded = () => req.result.createObjectStore('files', { keyPath: 'key', autoIncrement: true });
    req.onsuccess = () => {
      const all = req.result.transaction('files').objectStore('files').getAll();
      all.onsuccess = () => {
        req.result.close();
        done(all.result.filter((r) => r.fileId).map((r) => `${r.panel}:${r.sourceName}`).sort());
      };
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

  it('offers a restore the page did not finish instead of running it again', async () => {
    // The mark a restore leaves while it reads a file, as a page that stopped there left it.
    const keys = await page.evaluate(() => new Promise<number[]>((done) => {
      const req = indexedDB.open('kestriumCase');
      req.onsuccess = () => {
        const all = req.result.transaction('files').objectStore('files').getAll();
        all.onsuccess = () => {
          req.result.close();
          done(all.result.map((r) => r.key as number));
        };
      };
    }));
    const longName = 'GP_CDR_' + '0'.repeat(10_000) + '.xlsx';
    await page.evaluate(([k, name]) => localStorage.setItem('kestrium_restoreInProgress', JSON.stringify({ keys: k, name })),
      [keys, longName] as const);
    await page.reload();
    const banner = page.locator('[data-case-recovery="interrupted"]');
    await banner.waitFor({ timeout: 30_000 });
    const text = (await banner.locator('.case-recovery-text').textContent()) ?? '';
    expect(text.startsWith('Restoring your case stopped while it was reading GP_CDR_000')).toBe(true);
    expect(text.endsWith('000.xlsx.')).toBe(true);
    expect(text.length).toBeLessThan(200);
    // Nothing was imported unasked.
    await openSection('cdr');
    expect(await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (1)').count()).toBe(0);
    await banner.getByRole('button', { name: 'Restore all again' }).click();
    const restored = page.locator('[data-case-recovery="restored"] .case-recovery-text');
    await restored.waitFor({ timeout: 30_000 });
    expect(await restored.textContent()).toBe('The view was reloaded. Your case was restored: 1 CDR file.');
    expect(await page.evaluate(() => localStorage.getItem('kestrium_restoreInProgress'))).toBeNull();
  });
});

const openSection = async (key: string) => {
  const head = page.locator(`[data-section="${key}"] .sidebar-section-head`);
  if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
};

const cdrGridText = async () => {
  await page.click('[data-tab-id="data"]');
  await page.click('.ribbon [data-view-id="data"]');
  await page.locator('main[data-content-view="data"] .cdr-grid').waitFor({ timeout: 30_000 });
  return (await page.locator('main[data-content-view="data"] .cdr-grid').textContent()) ?? '';
};

const toastSeen = (text: string) => page.locator('.toast-message', { hasText: text }).first().waitFor({ timeout: 30_000 });

describe('a case with a chat export and a tower list across a reload', () => {
  it('restores them in drop order, on the same towers and with the same date order, without a removed file', async () => {
    // The last case goes first, with "Clear all" of the banner.
    await page.locator('[data-case-recovery="restored"] button', { hasText: 'Clear all' }).click();
    await expect.poll(keptNames, { timeout: 10_000 }).toEqual([]);

    await openSection('cdr');
    await dropOnPage(page, zoneOf('cdr'), [PLACED_CDR]);
    const cdr = page.locator('[data-upload-panel="cdr"]');
    await cdr.getByText('Uploaded Files: (1)').waitFor({ timeout: 30_000 });
    await cdr.getByText('Records: 3').waitFor();
    await openSection('whatsapp');
    await dropOnPage(page, zoneOf('whatsapp'), [CHAT]);
    await toastSeen(CHAT_TOAST);
    await openSection('lac');
    await dropOnPage(page, TOWER_ZONE, [TOWER_LIST]);
    await page.waitForFunction(() => document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') === '2', null, { timeout: 30_000 });
    // The records sit on the dropped list's towers: their cells are nowhere else.
    const before = await cdrGridText();
    for (const site of DROPPED_ONLY_SITES) expect(before).toContain(site);
    // The duplicate row removed by the user, then a rename after everything was loaded.
    await page.click('[data-tab-id="data"]');
    await page.click('.ribbon [data-view-id="duplicateRemoval"]');
    const dupes = page.locator('[data-view="duplicateRemoval"]');
    await dupes.getByRole('button', { name: 'Scan for Duplicates' }).click();
    await dupes.getByRole('button', { name: 'Delete Duplicates (Keep Selected)' }).click();
    await page.getByRole('dialog', { name: 'Confirm Deletion' }).getByRole('button', { name: 'Yes, Delete Duplicates' }).click();
    await dupes.getByText('No Duplicates Found').waitFor();
    await openSection('cdr');
    await cdr.getByText('Records: 2').waitFor();
    await cdr.locator('.upload-source-name').click();
    await cdr.locator('.upload-edit input').fill('Placed A');
    await cdr.locator('.upload-edit input').press('Enter');
    await expect.poll(keptNames, { timeout: 10_000 }).toEqual(['cdr:Placed A', 'towers:towers.csv', 'whatsapp:WhatsApp 1']);

    await page.reload();
    const banner = page.locator('[data-case-recovery="restored"] .case-recovery-text');
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toBe('The view was reloaded. Your case was restored: 1 CDR file, 1 WhatsApp file, 1 tower list file.');
    await toastSeen(CHAT_TOAST);
    await openSection('lac');
    await page.waitForFunction(() => document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') === '2', null, { timeout: 30_000 });
    const after = await cdrGridText();
    for (const site of DROPPED_ONLY_SITES) expect(after).toContain(site);
    await openSection('cdr');
    expect(await cdr.locator('.upload-source-name').textContent()).toBe('Placed A');
    // The removed duplicate stays removed.
    await cdr.getByText('Records: 2').waitFor();
    await page.click('[data-tab-id="whatsappAnalysis"]');
    await page.click('.ribbon [data-view-id="whatsappDataView"]');
    await page.getByText('happy new year').first().waitFor({ timeout: 30_000 });
    await expect.poll(keptNames, { timeout: 10_000 }).toEqual(['cdr:Placed A', 'towers:towers.csv', 'whatsapp:WhatsApp 1']);

    // A file removed by the user does not come back.
    await cdr.getByRole('button', { name: /remove/i }).first().click();
    await cdr.getByText('Uploaded Files: (1)').waitFor({ state: 'detached', timeout: 10_000 });
    await expect.poll(keptNames, { timeout: 10_000 }).toEqual(['towers:towers.csv', 'whatsapp:WhatsApp 1']);
    await page.reload();
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toBe('The view was reloaded. Your case was restored: 1 WhatsApp file, 1 tower list file.');
  }, 180_000);
});

describe('a new case instead of the offered one', () => {
  it('replaces the kept copies, so a reload brings back the new case alone', async () => {
    // A new start (not a reload): the last case is only offered.
    await page.goto(page.url());
    const offer = page.locator('[data-case-recovery="offer"] .case-recovery-text');
    await offer.waitFor({ timeout: 30_000 });
    expect(await offer.textContent()).toBe('Your last case is kept: 1 WhatsApp file, 1 tower list file.');
    await openSection('cdr');
    await dropOnPage(page, zoneOf('cdr'), [sampleFile('cdr/GP_CDR_01711223344.xlsx')]);
    await toastSeen("A new case was started: the last case's kept copies were removed.");
    await offer.waitFor({ state: 'detached' });
    await expect.poll(keptNames, { timeout: 20_000 }).toEqual(['cdr:GP_CDR_01711223344']);
    await page.reload();
    const banner = page.locator('[data-case-recovery="restored"] .case-recovery-text');
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toBe('The view was reloaded. Your case was restored: 1 CDR file.');
  }, 120_000);
});

describe('a tower database the user cleared', () => {
  // A session of its own, serving the built-in towers: they are what must not come back.
  let t: BrowserSession;
  beforeAll(async () => {
    t = await startBrowser({ withTowers: true, viewport: { width: 1366, height: 850 }, localStorage: { vantrelWelcomeSeen: 'true' } });
    await t.page.waitForSelector('nav[aria-label="Tabs"]');
  });
  afterAll(async () => {
    await t?.close();
  });
  const towerCount = () => t.page.evaluate(() => document.querySelector('[data-testid="tower-status"]')?.getAttribute('data-tower-count'));
  const kept = () => t.page.evaluate(() => new Promise<string[]>((done) => {
    const req = indexedDB.open('kestriumCase');
    req.onsuccess = () => {
      const all = req.result.transaction('files').objectStore('files').getAll();
      all.onsuccess = () => {
        req.result.close();
        done(all.result.map((r) => (r.cleared ? `${r.panel}:cleared` : `${r.panel}:${r.sourceName}`)));
      };
    };
  }));

  it('stays cleared across a reload: the built-in towers do not come back', async () => {
    const p = t.page;
    await p.click('[data-section="cdr"] .sidebar-section-head');
    // The built-in towers are in; how long they took sets how long to wait for them later.
    const started = Date.now();
    await expect.poll(async () => Number(await towerCount()), { timeout: 60_000 }).toBeGreaterThan(0);
    const loadTook = Date.now() - started;
    await dropOnPage(p, zoneOf('cdr'), [sampleFile('cdr/GP_CDR_01711223344.xlsx')]);
    await p.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (1)').waitFor({ timeout: 30_000 });
    await p.click('[data-tab-id="lacAnalysis"]');
    await p.click('.ribbon [data-view-id="towerDatabase"]');
    await p.locator('[data-testid="tower-table-view"]').waitFor({ timeout: 30_000 });
    p.once('dialog', (d) => void d.accept());
    await p.getByRole('button', { name: 'Clear Database' }).click();
    await expect.poll(towerCount, { timeout: 10_000 }).toBe('0');
    await expect.poll(kept, { timeout: 10_000 }).toEqual(['cdr:GP_CDR_01711223344', 'towers:cleared']);

    await p.reload();
    const banner = p.locator('[data-case-recovery="restored"] .case-recovery-text');
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toBe(
      'The view was reloaded. Your case was restored: 1 CDR file. The tower database stays cleared, as you left it.',
    );
    if ((await p.locator('[data-section="cdr"] .sidebar-section-head').getAttribute('aria-expanded')) !== 'true') {
      await p.click('[data-section="cdr"] .sidebar-section-head');
    }
    await p.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (1)').waitFor({ timeout: 30_000 });
    // Well past the automatic load's start and twice the first load's time: it stays out.
    await p.waitForTimeout(Math.max(3_000, 2 * loadTook));
    expect(await towerCount()).toBe('0');
    expect(await kept()).toEqual(['cdr:GP_CDR_01711223344', 'towers:cleared']);
  }, 180_000);
});
