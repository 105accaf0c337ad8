// The CDR analysis views on the sample case in Chromium: summary, inter-CDR
// links, tower activity with its map, device analysis, conversation chains,
// location timeline and duplicate removal.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const CDR_FILES = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];

let session: BrowserSession;
let servedDir: string;

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md')) || !existsSync(join(top, 'tower-database', 'GP-4G-01.json'))) {
    execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  }
  servedDir = mkdtempSync(join(tmpdir(), 'kestrium-cdrviews-e2e-'));
  const dist = process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST;
  for (const entry of readdirSync(dist)) symlinkSync(join(dist, entry), join(servedDir, entry));
  symlinkSync(join(top, 'tower-database'), join(servedDir, 'tower-database'));
  session = await startBrowser({ distDir: servedDir, viewport: { width: 1440, height: 900 }, localStorage: { vantrelWelcomeSeen: 'true' } });
  await session.page.route('**/watchlist.php**', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: '[]' }));
});

afterAll(async () => {
  await session?.close();
  if (servedDir) rmSync(servedDir, { recursive: true, force: true });
});

async function drop(paths: string[], expectCount: number) {
  const { page } = session;
  const files = paths.map((p) => ({ name: p.split('/').pop()!, base64: readFileSync(join(samples, p)).toString('base64') }));
  const transfer = await page.evaluateHandle((list) => {
    const dt = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0));
      dt.items.add(new File([bytes], f.name, { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
    }
    return dt;
  }, files);
  const zone = '[data-upload-panel="cdr"] .upload-dropzone';
  await page.dispatchEvent(zone, 'dragenter', { dataTransfer: transfer });
  await page.dispatchEvent(zone, 'drop', { dataTransfer: transfer });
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
  return { name: dl.suggestedFilename(), text: readFileSync((await dl.path())!, 'utf8') };
}

describe('CDR analysis views on the sample case', () => {
  it('loads the three sample CDR files', async () => {
    const { page } = session;
    await page.click('[data-section="cdr"] .sidebar-section-head');
    await page.locator('[data-upload-panel="cdr"]').getByText('Upload & Tag CDR Files').waitFor();
    await drop(CDR_FILES, 3);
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
});
