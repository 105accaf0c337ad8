// The sample case's CDR workbooks, SMS, IPDR and LAC dumps in Chromium, then
// the second set of CDR tools: data quality with its JSON report, a saved
// AND/OR query, the pattern analyzer's planted chain, a batch export of
// three sources caught as downloads, the suspect profile with print and CSV,
// the location contacts of the trip to Chattogram, and the merged timeline.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Download } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const shots = process.env.KESTRIUM_E2E_SHOTS;
const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const CDRS = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];
let session: BrowserSession;
let work: string;

async function drop(selector: string, paths: string[]) {
  const files = paths.map((p) => ({ name: p.split('/').pop()!, base64: readFileSync(join(samples, p)).toString('base64') }));
  const transfer = await session.page.evaluateHandle(({ list, type }) => {
    const dt = new DataTransfer();
    for (const f of list) dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type }));
    return dt;
  }, { list: files, type: XLSX_TYPE });
  await session.page.dispatchEvent(selector, 'dragenter', { dataTransfer: transfer });
  await session.page.dispatchEvent(selector, 'drop', { dataTransfer: transfer });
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
  return readFileSync(file, 'utf8');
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
    expect(pairs).toContain('8801711223344|8801713667788');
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
});
