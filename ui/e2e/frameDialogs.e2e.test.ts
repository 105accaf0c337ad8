// The frame's own pieces on the sample case in Chromium: the first-run tour,
// the dashboard, global search, export and report downloads, bookmarks
// exported and imported again, the connection badges, and the settings rows
// of the desktop host (on a page with a stand-in host object).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Download, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';
import { downloadedText } from './downloadedText';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');

let s: BrowserSession;
let page: Page;

beforeAll(async () => {
  if (!existsSync(join(samples, 'sms', 'SMS_01711223344.xlsx'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  s = await startBrowser({ distDir: process.env.KESTRIUM_E2E_DIST, viewport: { width: 1366, height: 850 } });
  page = s.page;
  await page.waitForSelector('nav[aria-label="Tabs"]');
});

afterAll(async () => {
  await s?.close();
});

async function drop(panel: string, paths: string[]) {
  await dropOnPage(page, zoneOf(panel), paths.map((p) => sampleFile(p)));
}

async function downloadText(d: Download): Promise<string> {
  const path = await d.path();
  return downloadedText(readFileSync(path!));
}

/** The cells of each CSV line (quoted cells may hold commas and doubled quotes). */
function csvRows(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (cell += '"'), i++;
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') (row.push(cell), (cell = ''));
    else if (c === '\r' && text[i + 1] === '\n') (row.push(cell), rows.push(row), (row = []), (cell = ''), i++);
    else cell += c;
  }
  return rows;
}

const today = () => new Date().toISOString().slice(0, 10);

describe('frame pieces in Chromium', () => {
  it('shows the tour on the first start, four steps, and not again', async () => {
    const tour = page.locator('[data-tour-step]');
    await tour.waitFor();
    expect(await tour.textContent()).toContain('Step 1 of 4');
    for (const n of [2, 3, 4]) {
      await tour.getByRole('button', { name: 'Next' }).click();
      await page.waitForSelector(`[data-tour-step="${n}"]`);
    }
    expect(await tour.textContent()).toContain('100% Complete');
    await tour.getByRole('button', { name: 'Get Started' }).click();
    expect(await page.evaluate(() => localStorage.getItem('vantrelWelcomeSeen'))).toBe('true');
    await page.reload();
    await page.waitForSelector('nav[aria-label="Tabs"]');
    await page.waitForTimeout(300);
    expect(await page.locator('[data-tour-step]').count()).toBe(0);
  });

  it('the dashboard follows the loaded files', async () => {
    await page.waitForSelector('h1:text("Dashboard")');
    expect(await page.textContent('[data-fact="sources"] + dd')).toBe('0 of 7 sources have data');
    expect(await page.locator('text=No files uploaded yet').count()).toBe(1);
    await page.click('[data-section="cdr"] .sidebar-section-head');
    await drop('cdr', ['cdr/GP_CDR_01711223344.xlsx', 'cdr/Robi_CDR_01819556677.xlsx']);
    await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (2)').waitFor({ timeout: 30_000 });
    await page.click('[data-section="sms"] .sidebar-section-head');
    await drop('sms', ['sms/SMS_01711223344.xlsx']);
    await page.waitForSelector('main[data-content-view="smsDataView"]', { timeout: 30_000 });
    await page.click('[data-tab-id="dashboard"]');
    await page.waitForSelector('h1:text("Dashboard")');
    expect(await page.textContent('[data-fact="sources"] + dd')).toBe('2 of 7 sources have data');
    expect(await page.textContent('[data-fact="files"]')).toBe('3');
    // The two CDR workbooks are read side by side: either may finish first.
    expect((await page.locator('.dashboard-recent-name').allTextContents()).sort()).toEqual(['GP_CDR_01711223344.xlsx', 'Robi_CDR_01819556677.xlsx', 'SMS_01711223344.xlsx']);
    const cdrCount = Number((await page.textContent('[data-card-view="data"] .dashboard-count'))!.replace(/,/g, ''));
    expect(cdrCount).toBeGreaterThan(50);
  });

  it('searches all sources and exports all data as CSV with the union of columns', async () => {
    await page.keyboard.press('Control+k');
    const box = page.getByRole('dialog', { name: 'Global Search' });
    await box.getByText('Start typing to search across all data sources').waitFor();
    await box.getByRole('searchbox').fill('8801711223344');
    await box.locator('.global-search-count').waitFor();
    // Grouped per source with counts, CDR first; the matching field shown with the query marked.
    const groups = await box.locator('.global-search-group-head').allTextContents();
    expect(groups[0]).toMatch(/^CDR \([\d,]+/);
    expect(await box.locator('.global-search-count').textContent()).toMatch(/^Found [\d,]+ results?$/);
    expect(await box.locator('.global-search-fields mark').first().textContent()).toBe('8801711223344');
    await box.getByRole('searchbox').fill('no-such-text-anywhere');
    await box.getByText('No results found').waitFor();
    await page.mouse.click(5, 845); // outside the dialog
    expect(await page.getByRole('dialog', { name: 'Global Search' }).count()).toBe(0);

    await page.keyboard.press('Control+e');
    const exp = page.getByRole('dialog', { name: 'Export Data' });
    await exp.getByLabel('All Data').check();
    const [download] = await Promise.all([page.waitForEvent('download'), exp.getByRole('button', { name: 'Export' }).click()]);
    expect(download.suggestedFilename()).toBe(`all_data_${today()}.csv`);
    await exp.getByText('Export successful!').waitFor();
    const [header, ...rows] = csvRows(await downloadText(download));
    for (const col of ['APARTY', 'BPARTY', 'Content', '_source']) expect(header).toContain(col);
    for (const r of rows) expect(r).toHaveLength(header.length);
    const tags = rows.map((r) => r[header.indexOf('_source')]);
    expect(new Set(tags)).toEqual(new Set(['CDR', 'SMS']));
    await page.waitForFunction(() => !document.querySelector('[role="dialog"][aria-labelledby]'), undefined, { timeout: 3000 });
  });

  it('generates the forensic report with the SHA-256 of the detailed CSV', async () => {
    await page.click('[data-tab-id="data"]');
    await page.keyboard.press('Control+r');
    const rep = page.getByRole('dialog', { name: 'Generate Report' });
    await rep.getByRole('radio', { name: 'Detailed' }).click();
    const [csv] = await Promise.all([page.waitForEvent('download'), rep.getByRole('button', { name: 'Generate' }).click()]);
    expect(csv.suggestedFilename()).toBe(`cdr_report_detailed_${today()}.csv`);
    const bytes = readFileSync((await csv.path())!);
    await page.keyboard.press('Control+r');
    await rep.getByRole('radio', { name: 'Forensic' }).click();
    const [txt] = await Promise.all([page.waitForEvent('download'), rep.getByRole('button', { name: 'Generate' }).click()]);
    expect(txt.suggestedFilename()).toBe(`cdr_report_${today()}.txt`);
    const text = await downloadText(txt);
    const sha = execFileSync('sha256sum', { input: bytes }).toString().split(' ')[0];
    expect(text).toContain(`SHA-256: ${sha}`);
    expect(text).not.toContain('Verified');
  });

  it('exports bookmarks and imports them again', async () => {
    page.on('dialog', (d) => void d.accept());
    await page.click('button[aria-label="Quick Actions"]');
    await page.getByRole('dialog', { name: 'Quick Actions' }).locator('.qa-all').getByText('View Bookmarks').click();
    const dlg = page.getByRole('dialog', { name: 'Bookmark Management' });
    await dlg.getByText('No bookmarks yet').waitFor();
    await dlg.getByRole('button', { name: 'Bookmark Current View' }).first().click();
    await dlg.getByPlaceholder('tag1, tag2, tag3').fill('case, ,calls,');
    await dlg.getByRole('button', { name: 'Add Bookmark' }).click();
    await dlg.locator('.bookmark-entry').waitFor();
    const [file] = await Promise.all([page.waitForEvent('download'), dlg.getByRole('button', { name: 'Export Bookmarks' }).click()]);
    expect(file.suggestedFilename()).toBe('bookmarks.json');
    const saved = JSON.parse(await downloadText(file));
    expect(saved).toHaveLength(1);
    expect(saved[0]).toMatchObject({ view: 'data', title: 'CDR Analysis', tags: ['case', 'calls'] });

    await dlg.getByRole('button', { name: 'Delete Bookmark' }).click();
    await dlg.getByText('No bookmarks yet').waitFor();
    await dlg.locator('input[data-bookmark-import]').setInputFiles((await file.path())!);
    await dlg.locator('.bookmark-entry').waitFor();
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('bookmarkedViews')))!)).toEqual(saved);
    await dlg.getByRole('button', { name: 'Close' }).click();
    await page.click('[data-tab-id="dashboard"]');
    await page.click('button[aria-label="Quick Actions"]');
    await page.getByRole('dialog', { name: 'Quick Actions' }).locator('.qa-all').getByText('View Bookmarks').click();
    await dlg.getByRole('button', { name: 'Navigate to View' }).click();
    expect(await page.getAttribute('main.content-area', 'data-content-view')).toBe('data');
  });

  it('the connection badges follow the network state', async () => {
    await page.click('[data-tab-id="dashboard"]');
    await page.waitForSelector('[data-dashboard-connection]');
    await s.context.setOffline(true);
    await page.waitForSelector('.header-bar .badge-offline:text("Offline")');
    await page.waitForSelector('[data-dashboard-connection]:text("Offline")');
    await s.context.setOffline(false);
    await page.waitForSelector('.header-bar .badge-online:text("Online")');
  });

  it('inside a host the settings test the update server and report an unreachable one', async () => {
    const p = await s.context.newPage();
    await p.addInitScript(() => {
      const answers: Record<string, unknown> = {
        get_app_version: '1.0.2',
        get_gemini_key_status: { configured: false, masked: null },
        db_get_visibility_config: { visibility: 'private', shared_db_path: '' },
      };
      (window as unknown as Record<string, unknown>).__KESTRIUM__ = {
        invoke: async (cmd: string) => {
          if (cmd in answers) return answers[cmd];
          throw `command ${cmd} not found`;
        },
        event: { listen: async () => () => {}, once: async () => () => {}, unlisten() {}, emit: async () => {} },
        app: { getName: async () => 'Kestrium', getVersion: async () => '1.0.2', identifier: 'com.vantrel.kestrium', serviceBaseUrl: 'http://127.0.0.1:9/api' },
      };
      localStorage.setItem('vantrelWelcomeSeen', 'true');
    });
    await p.goto(s.url);
    await p.waitForSelector('nav[aria-label="Tabs"]');
    await p.keyboard.press('Control+,');
    const dlg = p.getByRole('dialog', { name: 'Settings' });
    await dlg.getByText('Version 1.0.2 • Customize your experience').waitFor();
    await dlg.getByText('Gemini API Key (Optional)').waitFor();
    await s.context.setOffline(true);
    try {
      await dlg.getByRole('button', { name: 'Test Connection' }).click();
      const line = await dlg.locator('.settings-test-result').textContent({ timeout: 10_000 });
      expect(line).toMatch(/^Error: .+/);
    } finally {
      await s.context.setOffline(false);
    }
    await p.close();
  });
});
