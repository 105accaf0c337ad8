// The sample case's CDR workbooks, SMS, IPDR and LAC dumps in Chromium, then
// the second set of CDR tools: data quality with its JSON report, a saved
// AND/OR query, the pattern analyzer's planted chain, a batch export of
// three sources caught as downloads, the suspect profile with print and CSV,
// the location contacts after the last home activity, and the merged timeline.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Download } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile } from './dropFiles';
import { downloadedText } from './downloadedText';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const shots = process.env.KESTRIUM_E2E_SHOTS;
const CDRS = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];
let session: BrowserSession;
let work: string;

async function drop(selector: string, paths: string[]) {
  await dropOnPage(session.page, selector, paths.map((p) => sampleFile(p)));
}

async function openSection(key: string) {
  const head = session.page.locator(`[data-section="${key}"] .sidebar-section-head`);
  if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
}

async function waitLines(panel: string, n: number) {
  await session.page.waitForFunction(([p, count]) => {
    const items = document.querySelectorAll(`[data-upload-panel="${p}"] .upload-progress-item`);
    return items.length === count && ![...items].some((el) => el.getAttribute('data-status') === 'processing');
  }, [panel, n] as const, { timeout: 30_000 });
}

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  work = mkdtempSync(join(tmpdir(), 'cdr-tools2-'));
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST, viewport: { width: 1400, height: 1000 }, localStorage: { vantrelWelcomeSeen: 'true' },
  });
  const { page } = session;
  await page.evaluate(() => {
    const w = window as unknown as { alerts: string[]; confirm: () => boolean; alert: (m: string) => void };
    w.alerts = [];
    w.alert = (m: string) => { w.alerts.push(m); };
    w.confirm = () => true;
  });
  await openSection('cdr');
  await page.locator('[data-upload-panel="cdr"]').getByText('Upload & Tag CDR Files').waitFor();
  await drop('[data-upload-panel="cdr"] .upload-dropzone', CDRS);
  await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (3)').waitFor({ timeout: 30_000 });
  for (const [key, path] of [['sms', 'sms/SMS_01711223344.xlsx'], ['ipdr', 'ipdr/IPDR_01711223344.xlsx']] as const) {
    await openSection(key);
    await drop(`[data-upload-panel="${key}"] .upload-dropzone`, [path]);
    await waitLines(key, 1);
  }
}, 120_000);

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const shot = async (name: string) => {
  if (shots) await session.page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
};
async function openView(id: string) {
  const button = session.page.locator(`.ribbon [data-view-id="${id}"]`);
  if ((await button.count()) === 0) await session.page.click('[data-tab-id="data"]');
  await button.click();
}
const saved = async (d: Download, name: string) => {
  const file = join(work, name);
  await d.saveAs(file);
  return downloadedText(readFileSync(file));
};

describe('CDR tools, second set, on the sample case', () => {
  it('checks data quality and exports the whole report as JSON', async () => {
    const { page } = session;
    await openView('dataQualityChecker');
    const view = page.getByTestId('data-quality-view');
    await view.getByText(/^Click "Run Quality Check" to analyze \d+ records$/).waitFor();
    await view.getByRole('button', { name: 'Start Analysis' }).click();
    await page.getByTestId('quality-score').waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('quality-score').textContent()).toMatch(/^Quality Score\d+(\.\d)?%$/);
    await shot('cdr-quality');
    const [d] = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name: 'Export Report' }).click()]);
    expect(d.suggestedFilename()).toBe('data_quality_report.json');
    const report = JSON.parse(await saved(d, 'quality.json'));
    expect(report.totalRecords).toBeGreaterThan(100);
    expect(Array.isArray(report.issues)).toBe(true);
    expect(report.validRecords + report.invalidRecords).toBe(report.totalRecords);
  });

  it('runs and saves an OR query over the planted call chain', async () => {
    const { page } = session;
    await openView('advancedQueryBuilder');
    const view = page.getByTestId('query-builder-view');
    await view.getByRole('button', { name: 'Add Condition' }).click();
    await view.getByRole('button', { name: 'Add Condition' }).click();
    const rows = view.getByTestId('query-condition');
    await rows.nth(0).getByLabel('Field').selectOption('BPARTY');
    await rows.nth(0).getByLabel('Value').fill('8801911000777');
    await rows.nth(1).getByLabel('Logic').selectOption('OR');
    await rows.nth(1).getByLabel('Field').selectOption('APARTY');
    await rows.nth(1).getByLabel('Operator').selectOption('in');
    await rows.nth(1).getByLabel('Value').fill(' 8801911000777 , 000');
    await view.getByRole('button', { name: 'Execute Query' }).click();
    const results = page.getByTestId('query-results');
    await results.waitFor();
    expect(await results.locator('h3').textContent()).toMatch(/^Query Results: [1-9]\d* record\(s\) found$/);
    const bParties = await results.locator('tbody tr td:nth-child(3)').allTextContents();
    expect(bParties).toContain('8801911000777');
    await view.getByLabel('Query name').fill('Chain end');
    await view.getByRole('button', { name: 'Save Query' }).click();
    await view.getByRole('button', { name: 'Saved Queries (1)' }).click();
    await page.getByTestId('saved-queries').getByText('2 condition(s) • Created:', { exact: false }).waitFor();
    await shot('cdr-query');
    const [d] = await Promise.all([page.waitForEvent('download'), results.getByRole('button', { name: 'Export' }).click()]);
    expect(d.suggestedFilename()).toBe('query_results.json');
    expect(JSON.parse(await saved(d, 'query.json')).length).toBe(Number(/(\d+) record/.exec((await results.locator('h3').textContent())!)![1]));
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('savedQueries')))!)[0].name).toBe('Chain end');
  });

  it('grades the planted pairs and draws their cluster', async () => {
    const { page } = session;
    await openView('communicationPatternAnalyzer');
    const table = page.getByTestId('pattern-table');
    await table.locator('tbody tr').first().waitFor({ timeout: 30_000 });
    const pairs = await table.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll('td')].slice(0, 2).map((td) => td.textContent).join('|')));
    expect(pairs).toContain('01711223344|01713667788');
    expect(await page.getByTestId('pattern-cluster').count()).toBeGreaterThan(0);
    await shot('cdr-patterns');
    const [d] = await Promise.all([page.waitForEvent('download'), page.getByTestId('pattern-analyzer-view').getByRole('button', { name: 'Export' }).click()]);
    expect(d.suggestedFilename()).toBe('communication_patterns.csv');
    expect((await saved(d, 'patterns.csv')).split('\r\n')[0]).toBe('A-Party,B-Party,Call Count,SMS Count,Total Interactions,Avg Call Duration,First Contact,Last Contact,Relationship Strength,Frequency');
  });

  it('exports three sources as downloads and keeps the run in its history', async () => {
    const { page } = session;
    await openView('batchExportManager');
    const view = page.getByTestId('batch-export-view');
    await view.getByTestId('export-source-cdr').locator('input').check();
    await view.getByTestId('export-source-sms').locator('input').check();
    await view.getByTestId('export-source-ipdr').locator('input').check();
    expect(await view.getByTestId('export-source-lac').textContent()).toContain('No data');
    const downloads: Download[] = [];
    page.on('download', (d) => downloads.push(d));
    await view.getByRole('button', { name: 'Export 3 File(s)' }).click();
    await page.getByTestId('batch-export-message').waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('batch-export-message').textContent()).toBe('Successfully exported 3 file(s)!');
    const day = new Date().toISOString().slice(0, 10);
    expect(downloads.map((d) => d.suggestedFilename())).toEqual([`cdr_data_${day}.csv`, `sms_data_${day}.csv`, `ipdr_data_${day}.csv`]);
    const cdrCsv = await saved(downloads[0], 'cdr.csv');
    expect(cdrCsv.split('\r\n')[0]).toContain('APARTY');
    expect(cdrCsv).toContain('8801711223344');
    await page.getByTestId('export-history').getByText('Sources: CDR Data, SMS Data, IPDR Data • Formats: CSV').waitFor();
    await shot('cdr-batch-export');
    page.removeAllListeners('download');
  });

  it('profiles Rahim across every record, prints a copy of the panel and exports the CSV', async () => {
    const { page } = session;
    await openView('suspectProfiling');
    const view = page.getByTestId('suspect-profiling-view');
    await view.getByRole('combobox').selectOption('8801711223344');
    const profile = page.getByTestId('suspect-profile');
    await profile.waitFor({ timeout: 30_000 });
    expect(await profile.locator('h3').first().textContent()).toBe('Suspect Profile: 8801711223344 Number');
    expect(await profile.textContent()).toContain('356789101234560');
    expect(await profile.textContent()).toContain('352468091357920');
    // No AI service in the browser flow: the view says so.
    await page.getByTestId('ai-summary').getByText('API key not configured', { exact: false }).waitFor({ timeout: 20_000 });
    await shot('cdr-suspect-profile');
    const [popup] = await Promise.all([page.waitForEvent('popup'), profile.getByRole('button', { name: 'Print' }).click()]);
    await popup.waitForFunction(() => document.title === 'Suspect Profile');
    expect(await popup.evaluate(() => [document.querySelectorAll('link, script').length, document.body.textContent?.includes('8801711223344')])).toEqual([0, true]);
    expect(await popup.evaluate(() => getComputedStyle(document.querySelector('.no-print')!).display)).toBe('none');
    await popup.close();
    const [d] = await Promise.all([page.waitForEvent('download'), profile.getByRole('button', { name: 'Export CSV' }).click()]);
    expect(d.suggestedFilename()).toBe('suspect_profile_8801711223344.csv');
    const csv = await saved(d, 'profile.csv');
    expect(csv.split('\r\n')[0]).toBe('Category,Metric,Value');
    expect(csv).toContain('Device Associations,Associated Entities,');
  });

  it('suggests the towers used after the last home activity and splits the contacts there', async () => {
    const { page } = session;
    await openView('locationContactAnalysis');
    const view = page.getByTestId('location-contact-view');
    await view.getByLabel('Target Number').selectOption('8801711223344');
    const first = page.getByTestId('location-suggestion').first();
    await first.waitFor({ timeout: 30_000 });
    expect(await first.textContent()).toMatch(/^🥇 .+\d+-\d+ · \d+ records?First seen: \d\d\/\d\d\/\d{4} /);
    await first.click();
    const analysis = page.getByTestId('location-analysis');
    await analysis.waitFor({ timeout: 30_000 });
    const counts = await analysis.locator('.tools-stat-value').allTextContents();
    expect(Number(counts[0]) + Number(counts[1])).toBeGreaterThan(0);
    await page.getByTestId('ai-summary').getByText('API key not configured', { exact: false }).waitFor({ timeout: 20_000 });
    await shot('cdr-location-contacts');
    const table = Number(counts[0]) > 0 ? page.getByTestId('new-contacts') : page.getByTestId('maintained-contacts');
    const [d] = await Promise.all([page.waitForEvent('download'), table.getByRole('button', { name: 'Export CSV' }).click()]);
    expect(d.suggestedFilename()).toMatch(/^location_contact_analysis_(new|maintained)_8801711223344\.csv$/);
    expect((await saved(d, 'contacts.csv')).split('\r\n')[0]).toBe('CONTACT NUMBER,CALL COUNT (NEW LOC),"TOTAL DURATION (NEW LOC, S)",FIRST CALL (NEW LOC),LAST CALL (NEW LOC)');
    // The open tower closes on a second click.
    await first.click();
    expect(await analysis.count()).toBe(0);
  });

  it('merges calls, SMS and IPDR into one timeline, zooms and exports it', async () => {
    const { page } = session;
    await openView('advancedTimeline');
    const view = page.getByTestId('advanced-timeline-view');
    const stats = page.getByTestId('timeline-stats');
    await stats.waitFor({ timeout: 30_000 });
    const total = async () => Number((await stats.locator('.tools-stat-value').first().textContent()) ?? '0');
    const all = await total();
    expect(all).toBeGreaterThan(2000);
    const days = Number(await stats.locator('.tools-stat-value').nth(2).textContent());
    await view.getByRole('button', { name: 'Zoom In' }).click();
    expect(Number(await stats.locator('.tools-stat-value').nth(2).textContent())).toBeGreaterThan(days);
    await view.getByRole('button', { name: 'Zoom In' }).click();
    expect(Number(await stats.locator('.tools-stat-value').nth(2).textContent())).toBe(all);
    // Only the groups in sight are drawn.
    expect(await page.getByTestId('timeline-group').count()).toBeLessThan(60);
    await page.getByTestId('timeline-list').evaluate((el) => { el.scrollTop = el.scrollHeight / 2; el.dispatchEvent(new Event('scroll')); });
    await page.getByTestId('timeline-group').first().waitFor();
    await view.getByRole('button', { name: 'Zoom Out' }).click();
    await shot('cdr-advanced-timeline-zoom');
    await view.getByRole('group', { name: 'Event Types' }).getByLabel('CDR').uncheck();
    const withoutCdr = await total();
    expect(withoutCdr).toBeLessThan(all);
    expect(withoutCdr).toBeGreaterThan(0);
    await shot('cdr-advanced-timeline');
    await view.getByRole('button', { name: 'Fullscreen' }).click();
    await shot('cdr-advanced-timeline-full');
    await view.getByRole('button', { name: 'Exit Fullscreen' }).click({ timeout: 5000 });
    const [d] = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name: 'Export' }).click()]);
    expect(d.suggestedFilename()).toBe('advanced_timeline.csv');
    const lines = (await saved(d, 'timeline.csv')).trimEnd().split('\r\n');
    expect(lines[0]).toBe('Timestamp,Type,Title,Description,A-Party,B-Party,Location');
    expect(lines).toHaveLength(withoutCdr + 1);
    expect(session.pageErrors ?? []).toEqual([]);
  });
});
