// The entity profiler on the sample case's planted suspect, and the case
// report of a case file with a long note and Bengali text, rendered by
// pdftoppm: no text past the page edge, the Bengali drawn. Case files stay
// in local storage (the maker's service is refused).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage } from './dropFiles';
import { checkReport, sampleCase } from './caseReportCheck';


const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const SHOTS = process.env.KESTRIUM_SHOTS_DIR;

let session: BrowserSession;
let out: string;

beforeAll(async () => {
  if (!existsSync(join(samples, 'cdr', 'GP_CDR_01711223344.xlsx'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  out = mkdtempSync(join(tmpdir(), 'kestrium-profiler-'));
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST,
    open: false,
    localStorage: { vantrelWelcomeSeen: 'true', investigationFiles: JSON.stringify([sampleCase()]) },
  });
  await session.page.route(/\/(watchlist|investigation-files)\.php/, (r) => r.abort('connectionrefused'));
  await session.page.goto(session.url);
  await session.page.waitForSelector('nav[aria-label="Tabs"]');
}, 60_000);

afterAll(async () => {
  await session?.close();
  if (process.env.KESTRIUM_E2E_KEEP) console.log('report kept in', out);
  else if (out) rmSync(out, { recursive: true, force: true });
});

const sample = (path: string) => ({ name: path.split('/').pop()!, base64: readFileSync(join(samples, path)).toString('base64'), type: XLSX_TYPE });

async function drop(panel: string, paths: string[], zone = '.upload-dropzone') {
  const { page } = session;
  const head = page.locator(`[data-section="${panel === 'nagad' || panel === 'bkash' ? 'mfs' : panel}"] .sidebar-section-head`);
  if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
  await dropOnPage(page, `[data-upload-panel="${panel}"] ${zone}`, paths.map(sample));
  await page.waitForFunction(
    ([p, n]) => {
      const items = [...document.querySelectorAll(`[data-upload-panel="${p}"] .upload-progress-item`)];
      return items.length >= n && !items.some((el) => el.getAttribute('data-status') === 'processing');
    },
    [panel, paths.length] as const,
    { timeout: 60_000 },
  );
}

async function openFromMenu(label: string) {
  await session.page.click('button[aria-label="User Menu"]');
  await session.page.click(`[role="menu"] >> text="${label}"`);
}

async function shot(name: string) {
  if (SHOTS) await session.page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true });
}

describe('entity profiler on the sample case', () => {
  it('follows the planted suspect through CDR, SMS, IPDR, LAC and Nagad', async () => {
    const { page } = session;
    await drop('cdr', ['cdr/GP_CDR_01711223344.xlsx', 'cdr/Robi_CDR_01819556677.xlsx']);
    await drop('sms', ['sms/SMS_01711223344.xlsx']);
    await drop('ipdr', ['ipdr/IPDR_01711223344.xlsx']);
    await drop('lac', ['lac/LAC_1200_14845_2026-03-07.xlsx'], '[data-testid="lac-upload-panel"] .upload-dropzone');
    await drop('nagad', ['mobile_money/Nagad_Statement_01711223344.xlsx']);
    await drop('bkash', ['mobile_money/bKash_Statement_01819556677.xlsx']);

    await openFromMenu('Entity Profiler');
    await page.locator('main[data-content-view="entityProfiler"]').waitFor();
    await page.fill('input[placeholder="Enter MSISDN or IMEI..."]', '01711223344');
    await page.keyboard.press('Enter');
    await page.getByRole('region', { name: 'General Information' }).waitFor({ timeout: 30_000 });
    const sources = await page.locator('[aria-label="Data Sources"] .badge').allTextContents();
    // Rahim is not in Karim's bKash statement: the chain goes on from Karim to Jamal.
    expect(sources).toEqual(['CDR', 'IPDR', 'LAC', 'Nagad', 'SMS']);
    const cdr = await page.getByRole('region', { name: 'CDR Summary' }).textContent();
    expect(cdr).toContain('Top Call Contacts:');
    expect(cdr).toMatch(/8801819556677\s*\d+ calls/);
    // The money chain of 5 March: Tk 25,000 from Rahim's Nagad to Karim.
    const nagad = (await page.getByRole('region', { name: 'Nagad Summary' }).textContent())!;
    expect(Number(/Total Sent([\d,.]+)/.exec(nagad)![1].replace(/,/g, ''))).toBeGreaterThanOrEqual(25_000);
    // The timeline draws 200 events at a time; its type chips name every source present.
    expect(await page.locator('[data-testid="entity-timeline"] [data-event-type]').count()).toBe(200);
    await page.click('button:has-text("Filters")');
    expect(await page.locator('.profiler-filters .profiler-chip').allTextContents()).toEqual(['Call', 'CDR SMS', 'SMS', 'Nagad', 'Location', 'IPDR']);
    await page.click('button:has-text("Show more")');
    expect(await page.locator('[data-testid="entity-timeline"] [data-event-type]').count()).toBe(400);
    expect(await page.locator('[aria-label="Recent Searches"] .profiler-chip').allTextContents()).toEqual(['01711223344']);
    await shot('entity-profiler');

    // The handset of planted finding 6 carries two numbers.
    await page.fill('input[placeholder="Enter MSISDN or IMEI..."]', '356789101234560');
    await page.click('button:has-text("Generate Profile")');
    await page.waitForFunction(() => document.querySelector('[aria-label="General Information"]')?.textContent?.includes('IMEI'), null, { timeout: 30_000 });
    const general = await page.getByRole('region', { name: 'General Information' }).textContent();
    expect(general).toContain('356789101234560');
    await page.click('button:has-text("Filters")');
    const chips = page.locator('.profiler-filters .profiler-chip');
    expect(await chips.allTextContents()).toEqual(expect.arrayContaining(['Call', 'Location']));
    await page.click('.profiler-filters .profiler-chip:text-is("Location")');
    const left = await page.locator('[data-testid="entity-timeline"] [data-event-type]').evaluateAll((els) => [...new Set(els.map((e) => e.getAttribute('data-event-type')))]);
    expect(left).not.toContain('LAC_EVENT');
    expect(await page.locator('[aria-label="Recent Searches"] .profiler-chip').allTextContents()).toEqual(['356789101234560', '01711223344']);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('entityProfilerSearchHistory')))!)).toEqual(['356789101234560', '01711223344']);
    expect(session.pageErrors).toEqual([]);
  }, 180_000);
});

describe('case report of the sample case', () => {
  it('downloads an A4 report whose text stays on its pages, with the Bengali drawn', async () => {
    const { page } = session;
    await openFromMenu('Investigation Files');
    await page.click('.case-entry:has-text("Kumarpara money chain")');
    const [dl] = await Promise.all([page.waitForEvent('download', { timeout: 60_000 }), page.click('button:has-text("Case Report PDF")')]);
    expect(dl.suggestedFilename()).toMatch(/^Case_Report_Kumarpara_money_chain_\d{4}-\d{2}-\d{2}\.pdf$/);
    await page.getByText('Case Report PDF generated successfully.').waitFor();
    const file = join(out, 'report.pdf');
    writeFileSync(file, readFileSync((await dl.path())!));
    checkReport(file);
  }, 120_000);
});
