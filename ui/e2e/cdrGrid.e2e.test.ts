// The CDR data grid on the sample case in Chromium: file tabs, watch marks of
// a watched number, sorting, paging, the filter panel and the three exports.
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';
import { downloadedText } from './downloadedText';

const DROPPED = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];
const WATCHED = [{ id: 'w-rahim', name: 'Rahim', msisdns: ['01711223344'], imeis: [], createdAt: '2026-03-01T00:00:00.000Z' }];

let session: BrowserSession;

beforeAll(async () => {
  session = await startBrowser({
    withTowers: true,
    viewport: { width: 1440, height: 900 },
    localStorage: { vantrelWelcomeSeen: 'true' },
    open: false,
  });
  // The watchlist comes from the maker's service; answer it here with one watched number
  // (after the registration the service gives a browser on first contact).
  await session.page.route('**/register-device.php', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: '{"device_secret":"test-secret"}' }),
  );
  await session.page.route('**/watchlist.php**', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: route.request().method() === 'GET' ? JSON.stringify(WATCHED) : '{}' }),
  );
  await session.page.goto(session.url);
});

afterAll(async () => {
  await session?.close();
});

async function dropSamples() {
  const { page } = session;
  await page.click('[data-section="cdr"] .sidebar-section-head');
  await page.locator('[data-upload-panel="cdr"]').getByText('Upload & Tag CDR Files').waitFor();
  await dropOnPage(page, zoneOf('cdr'), DROPPED.map((p) => sampleFile(p)));
  await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (3)').waitFor({ timeout: 30_000 });
  await page.locator('main[data-content-view="data"] .cdr-grid').waitFor({ timeout: 30_000 });
}

const heading = () => session.page.locator('.cdr-grid-heading').textContent();
const column = (name: string) =>
  session.page.evaluate((n) => {
    const cols = [...document.querySelectorAll('.cdr-grid th')].map((th) => th.getAttribute('data-column'));
    const at = cols.indexOf(n);
    return [...document.querySelectorAll('.cdr-grid tbody tr')].map((tr) => tr.children[at]?.textContent ?? '');
  }, name);

async function download(item: string) {
  const { page } = session;
  await page.locator('.cdr-export > button').click();
  const [dl] = await Promise.all([page.waitForEvent('download'), page.getByRole('menuitem', { name: item }).click()]);
  const path = await dl.path();
  return { name: dl.suggestedFilename(), bytes: readFileSync(path!) };
}

describe('CDR data grid on the sample case', () => {
  it('shows a tab per file and the first file with its column titles, newest first', async () => {
    await dropSamples();
    const { page } = session;
    await page.getByText('Select File to View:').waitFor();
    expect(await page.locator('[data-file-tab]').count()).toBe(3);
    const active = await page.locator('[data-file-tab][aria-selected="true"]').textContent();
    expect(await heading()).toMatch(new RegExp(`^Displaying \\d+ Records for ${active}$`));
    const titles = await page.locator('.cdr-grid th').allTextContents();
    expect(titles.slice(0, 3)).toEqual(['START DTTIME ▼', 'PROVIDER NAME', 'APARTY']);
    expect(await page.locator('.cdr-grid tbody tr').count()).toBe(20);
    await page.screenshot({ path: join(tmpdir(), 'kestrium-cdr-grid.png') });
  });

  it('marks rows of the watched number and tells the suspect on hover', async () => {
    const { page } = session;
    const tabs = await page.locator('[data-file-tab]').all();
    for (const tab of tabs) {
      await tab.click();
      if ((await page.locator('.cdr-grid tbody tr[data-watch="watchlist"]').count()) > 0) break;
    }
    const marked = page.locator('.cdr-grid tbody tr[data-watch="watchlist"]').first();
    await marked.hover();
    const tip = page.getByRole('tooltip');
    await tip.waitFor();
    expect(await tip.innerText()).toBe('👤 Watchlist Suspect\nSuspect: Rahim');
    await page.screenshot({ path: join(tmpdir(), 'kestrium-cdr-grid-watch.png') });
    await page.mouse.move(5, 5);
  });

  it('sorts a column both ways and pages through the records', async () => {
    const { page } = session;
    await page.locator('[data-file-tab]').first().click();
    await page.click('.cdr-grid th[data-column="CALL_DURATION"]');
    const up = (await column('CALL_DURATION')).map((t) => parseInt(t, 10) || 0);
    expect(up).toEqual([...up].sort((a, b) => a - b));
    await page.click('.cdr-grid th[data-column="CALL_DURATION"]');
    const down = (await column('CALL_DURATION')).map((t) => parseInt(t, 10) || 0);
    expect(down).toEqual([...down].sort((a, b) => b - a));
    expect(await page.locator('.cdr-grid th[data-column="CALL_DURATION"]').getAttribute('aria-sort')).toBe('descending');

    const info = page.locator('.cdr-page-info');
    const total = Number(/Total: (\d+) records/.exec((await info.textContent())!)![1]);
    const pages = Math.ceil(total / 20);
    expect(await info.textContent()).toBe(`Page 1 of ${pages} (Total: ${total} records)`);
    expect(await page.getByRole('button', { name: 'Previous' }).isDisabled()).toBe(true);
    await page.getByRole('button', { name: 'Next' }).click();
    expect(await info.textContent()).toBe(`Page 2 of ${pages} (Total: ${total} records)`);
    // A new sort returns to the first page.
    await page.click('.cdr-grid th[data-column="APARTY"]');
    expect(await info.textContent()).toMatch(/^Page 1 of /);
  });

  it('filters by a search term and resets with every file selected', async () => {
    const { page } = session;
    // Search from a file the number does not own (file tabs come in the order the imports finish).
    const owns = async () => {
      const [a, b] = [await column('APARTY'), await column('BPARTY')];
      return a.every((x, i) => `${x} ${b[i]}`.includes('8801819556677'));
    };
    for (const tab of await page.locator('[data-file-tab]').all()) {
      await tab.click();
      if (!(await owns())) break;
    }
    const before = await heading();
    await page.getByRole('button', { name: 'Show Filters' }).click();
    await page.getByText('Filter Controls').waitFor();
    await page.getByPlaceholder('APARTY, BPARTY, Address etc.').fill('8801819556677');
    await page.getByRole('button', { name: 'Apply Filters' }).click();
    await page.waitForFunction((b) => document.querySelector('.cdr-grid-heading')?.textContent !== b, before);
    const a = await column('APARTY');
    const b = await column('BPARTY');
    expect(a.length).toBeGreaterThan(0);
    a.forEach((x, i) => expect(`${x} ${b[i]}`).toContain('8801819556677'));

    await page.getByRole('button', { name: 'Reset Filters' }).click();
    await page.waitForFunction((b) => document.querySelector('.cdr-grid-heading')?.textContent === b, before);
    expect(await page.locator('.cdr-filter-controls input[type="checkbox"]:checked').count()).toBeGreaterThanOrEqual(3);
    await page.screenshot({ path: join(tmpdir(), 'kestrium-cdr-grid-filters.png'), fullPage: true });
    await page.getByRole('button', { name: 'Hide Filters' }).click();
  });

  it('exports every row in grid order as CSV, Excel and PDF', async () => {
    const { page } = session;
    const total = Number(/Displaying (\d+) Records/.exec((await heading())!)![1]);
    const label = (await page.locator('[data-file-tab][aria-selected="true"]').textContent())!;
    const base = label.replace(/[^\p{L}\p{N}]/gu, '_').toLowerCase();

    await page.locator('.cdr-export > button').click();
    await page.screenshot({ path: join(tmpdir(), 'kestrium-cdr-export-menu.png') });
    await page.locator('.cdr-export > button').click();
    const csv = await download('Export as CSV');
    expect(csv.name).toBe(`${base}.csv`);
    const lines = downloadedText(csv.bytes).trimEnd().split('\r\n');
    expect(lines.length).toBe(total + 1);
    expect(lines[0].startsWith('START DTTIME,PROVIDER NAME,APARTY')).toBe(true);
    const shownFirst = (await page.locator('.cdr-grid tbody tr').first().locator('td').allTextContents()).join(',');
    expect(lines[1].replace(/"/g, '')).toBe(shownFirst);

    const xlsx = await download('Export as Excel');
    expect(xlsx.name).toBe(`${base}.xlsx`);
    expect(xlsx.bytes.subarray(0, 2).toString('latin1')).toBe('PK');
    const pdf = await download('Export as PDF');
    expect(pdf.name).toBe(`${base}.pdf`);
    expect(pdf.bytes.subarray(0, 5).toString('latin1')).toBe('%PDF-');
    expect(session.pageErrors).toEqual([]);
  });
});
