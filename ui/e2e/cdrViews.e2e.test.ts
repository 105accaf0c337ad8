// The CDR analysis views on the sample case in Chromium: summary, inter-CDR
// links, tower activity with its map, device analysis, conversation chains,
// location timeline and duplicate removal.
import { readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';
import { downloadedText } from './downloadedText';

const CDR_FILES = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];

let session: BrowserSession;

beforeAll(async () => {
  session = await startBrowser({ withTowers: true, viewport: { width: 1440, height: 900 }, localStorage: { vantrelWelcomeSeen: 'true' } });
  await session.page.route('**/watchlist.php**', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: '[]' }));
});

afterAll(async () => {
  await session?.close();
});

async function drop(paths: string[], expectCount: number) {
  const { page } = session;
  await dropOnPage(page, zoneOf('cdr'), paths.map((p) => sampleFile(p)));
  await page.locator('[data-upload-panel="cdr"]').getByText(`Uploaded Files: (${expectCount})`).waitFor({ timeout: 30_000 });
}

async function open(viewId: string) {
  const { page } = session;
  await page.click('[data-tab-id="data"]');
  await page.click(`.ribbon [data-view-id="${viewId}"]`);
  await page.locator(`main[data-content-view="${viewId}"]`).waitFor();
  expect(await page.locator('main').getByText('not available in this build yet').count()).toBe(0);
}

async function download(click: () => Promise<unknown>) {
  const [dl] = await Promise.all([session.page.waitForEvent('download'), click()]);
  return { name: dl.suggestedFilename(), text: downloadedText(readFileSync((await dl.path())!)) };
}

describe('CDR analysis views on the sample case', () => {
  it('loads the three sample CDR files', async () => {
    const { page } = session;
    await page.click('[data-section="cdr"] .sidebar-section-head');
    await page.locator('[data-upload-panel="cdr"]').getByText('Upload & Tag CDR Files').waitFor();
    await drop(CDR_FILES, 3);
  });

  it('summary: key figures, peak hours, comparison, CSV and PDF', async () => {
    const { page } = session;
    await open('summary');
    const view = page.locator('[data-view="summary"]');
    await view.getByText('Total Records Analyzed').waitFor();
    expect(await view.locator('h2').first().textContent()).toMatch(/^Summary for: /);
    expect(await view.locator('[data-peak-hours]').textContent()).toMatch(/^Peak Activity Hours: \d\d:00/);
    await view.getByRole('button', { name: 'Compare' }).click();
    await view.locator('[data-summary-compare] input[type="date"]').first().fill('2026-03-06');
    await view.locator('[data-summary-compare] input[type="date"]').nth(1).fill('2026-03-06');
    await view.getByText('Comparison Records').waitFor();
    expect(await view.locator('[data-summary-compare]').textContent()).toMatch(/\d+\.\d% of current/);
    await page.screenshot({ path: join(tmpdir(), 'kestrium-cdr-summary.png') });
    const csv = await download(() => view.getByRole('button', { name: 'Export Key Metrics (CSV)' }).click());
    expect(csv.name).toMatch(/^summary_key_metrics_[a-z0-9_]+\.csv$/);
    expect(csv.text.split('\r\n')[1]).toMatch(/^Total Records Analyzed,\d+$/);
    const pdf = await download(() => view.getByRole('button', { name: 'Export Dashboard (PDF)' }).click());
    expect(pdf.name).toMatch(/^dashboard_summary_[a-z0-9_]+\.pdf$/);
    expect(pdf.text.startsWith('%PDF')).toBe(true);
  });

  it('inter-CDR links: numbers common to the three files with their per-file detail', async () => {
    const { page } = session;
    await open('interMatch');
    const view = page.locator('[data-view="interMatch"]');
    await view.getByText('Inter-CDR Link Analysis Results').waitFor();
    expect(await view.getByText(/^Found \d+ number\(s\) with notable links across 3 file\(s\)$/).count()).toBe(1);
    const common = view.locator('[data-link-section="common"] li[data-link]');
    expect(await common.count()).toBeGreaterThan(0);
    await common.first().locator('.cdrv-expander').click();
    expect(await common.first().locator('.cdrv-sub').count()).toBe(3);
    await common.first().locator('.cdrv-sub .cdrv-expander').first().click();
    await common.first().getByText('Contacts Made By').waitFor();
    const csv = await download(() => view.getByRole('button', { name: 'Export Summary' }).click());
    expect(csv.name).toMatch(/_\.csv$/);
    expect(csv.text.split('\r\n')[0]).toBe('Linked Number,Total Occurrences,Present in Files Count,Is Common in All Selected');
  });

  it('tower activity: table, a tower detail with its hourly chart and its place on the map', async () => {
    const { page } = session;
    await open('towerActivity');
    await page.getByText('Tower Activity Analysis').waitFor();
    const rows = page.locator('table[data-table="towers"] tbody tr');
    expect(await rows.count()).toBe(10);
    const records = await page.locator('table[data-table="towers"] tbody tr td:nth-child(3)').allTextContents();
    expect(records.map(Number)).toEqual([...records.map(Number)].sort((a, b) => b - a));
    await rows.first().click();
    await page.locator('[data-tower-detail]').waitFor();
    expect(await page.locator('[data-tower-detail]').getByText(/Peak Activity:/).count()).toBe(1);
    const map = page.locator('[data-tower-detail] [data-map]');
    await map.waitFor();
    await page.locator('[data-tower-detail] [data-map][data-base-layer="drawn"]').waitFor({ timeout: 10_000 });
    await page.waitForTimeout(300);
    await page.locator('[data-tower-detail]').screenshot({ path: join(tmpdir(), 'kestrium-tower-activity.png') });
    const csv = await download(() => page.getByRole('button', { name: 'Export Towers List' }).click());
    expect(csv.name).toBe('tower_activity_summary.csv');
    expect(csv.text.split('\r\n')[0]).toBe('Tower ID (LAC-CID),Address,Records,Total Duration (min),Unique A-Parties,Unique B-Parties,First Seen,Last Seen');
  });

  it('device analysis: the SIM used in two handsets shows its changes', async () => {
    const { page } = session;
    await open('deviceAnalysis');
    const view = page.locator('[data-view="deviceAnalysis"]');
    await view.getByText('Device (IMEI) Analysis').waitFor();
    await view.locator('table[data-table="devices"] tbody tr', { hasText: '352468091357920' }).click();
    const detail = view.locator('[data-device-detail="352468091357920"]');
    await detail.waitFor();
    expect(await detail.locator('[data-sim-changes]').textContent()).toMatch(/\d+ changes? detected/);
    expect(await detail.getByText('470011234567890').count()).toBeGreaterThan(0);
  });

  it('conversation chains: a chain replays call by call', async () => {
    const { page } = session;
    await open('conversationChains');
    const view = page.locator('[data-view="conversationChains"]');
    await view.getByRole('heading', { name: 'Conversation Chain Analysis' }).waitFor();
    const first = view.locator('li[data-chain]').first();
    await first.locator('.cdrv-expander').click();
    await first.getByRole('button', { name: 'Playback' }).click();
    const position = first.locator('[data-playback-position]');
    expect(await position.textContent()).toMatch(/^Call 1 of \d+$/);
    await page.waitForFunction((el) => el?.textContent?.startsWith('Call 2 of'), await position.elementHandle(), { timeout: 5000 });
    await first.getByRole('button', { name: 'Pause' }).first().click();
    const csv = await download(() => first.getByRole('button', { name: 'Export Calls' }).click());
    expect(csv.name).toMatch(/^chain_calls_[A-Za-z0-9_]+_vs_[A-Za-z0-9_]+_[a-z0-9_]+\.csv$/);
  });

  it('location timeline: the events of one A party', async () => {
    const { page } = session;
    await open('locationTimeline');
    const view = page.locator('[data-view="locationTimeline"]');
    await view.getByText('Please select an AParty to view their location timeline.').waitFor();
    const option = await view.locator('select').first().locator('option').nth(1).getAttribute('value');
    await view.locator('select').first().selectOption(option!);
    expect(await view.locator('table[data-table="timeline"] tbody tr').count()).toBe(15);
    expect(await view.getByText(/^Page 1 of \d+ \(Total: \d+ records\)$/).count()).toBe(1);
  });

  it('duplicate removal: a file loaded twice is found and removed, the sides of each call stay', async () => {
    const { page } = session;
    await open('duplicateRemoval');
    const view = page.locator('[data-view="duplicateRemoval"]');
    await view.getByRole('button', { name: 'Scan for Duplicates' }).click();
    await view.getByText('No Duplicates Found').waitFor();
    await drop([CDR_FILES[0]], 4);
    await open('duplicateRemoval');
    await view.getByRole('button', { name: 'Scan for Duplicates' }).click();
    const summary = view.locator('[data-duplicate-summary]');
    await summary.waitFor();
    const [, sets, deleted] = /^Found (\d+) set\(s\) of duplicates\. A total of (\d+) record\(s\)/.exec((await summary.textContent())!)!;
    expect(Number(sets)).toBe(744);
    expect(Number(deleted)).toBe(744);
    expect(await view.getByText('Duplicate Set (2 records)').count()).toBe(50);
    await view.getByRole('button', { name: 'Delete Duplicates (Keep Selected)' }).click();
    await page.getByRole('dialog', { name: 'Confirm Deletion' }).getByRole('button', { name: 'Yes, Delete Duplicates' }).click();
    await view.getByText('Successfully deleted duplicate records. The view has been updated.').waitFor();
    await view.getByText('No Duplicates Found').waitFor();
    await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (3)').waitFor();
  });
});
