// The sample case's three CDR workbooks in Chromium, then the CDR tools:
// activity ranking with its detail dialog (print stubbed) and the jump to
// behavioural matching, the planted SIM in two handsets among the swaps, and
// the same-number view over CDRs with its Bengali PDF.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const shots = process.env.KESTRIUM_E2E_SHOTS;
const DROPPED = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];
let session: BrowserSession;
let work: string;

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  work = mkdtempSync(join(tmpdir(), 'cdr-tools-'));
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1400, height: 1000 },
    localStorage: { vantrelWelcomeSeen: 'true' },
  });
  const { page } = session;
  await page.evaluate(() => {
    (window as unknown as { printed: number }).printed = 0;
    window.print = () => { (window as unknown as { printed: number }).printed++; };
  });
  await page.click('[data-section="cdr"] .sidebar-section-head');
  await page.locator('[data-upload-panel="cdr"]').getByText('Upload & Tag CDR Files').waitFor();
  await dropOnPage(page, zoneOf('cdr'), DROPPED.map((p) => sampleFile(p)));
  await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (3)').waitFor({ timeout: 30_000 });
}, 90_000);

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const shot = async (name: string) => {
  if (shots) await session.page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
};

describe('CDR tools on the sample case', () => {
  it('ranks the numbers, opens a detail, prints and jumps to behavioural matching', async () => {
    const { page } = session;
    await page.click('.ribbon [data-view-id="activityRanking"]');
    const most = page.getByTestId('rank-most-calls');
    await most.locator('tbody tr').first().waitFor({ timeout: 30_000 });
    const first = await most.locator('tbody tr').first().locator('td').allTextContents();
    // The ranking lists numbers in one spelling, whatever the files write.
    expect(['01711223344', '01713667788', '01819556677']).toContain(first[1]);
    await shot('cdr-ranking');
    await most.locator('tbody tr').first().click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText(`Detailed Activity: ${first[1]}`).waitFor();
    expect(await page.getByTestId('detail-outgoing').textContent()).toMatch(/^Outgoing Calls: \d+ \(/);
    await dialog.getByRole('button', { name: 'Print Details' }).click();
    expect(await page.evaluate(() => (window as unknown as { printed: number }).printed)).toBe(1);
    await shot('cdr-ranking-detail');
    await dialog.getByRole('button', { name: 'View Behavioral Profile' }).click();
    await page.getByTestId('behavioral-matching-view').waitFor();
    // The profile comparison is handed the number as the files write it.
    expect(await page.getByTestId('profile-a').inputValue()).toBe(`88${first[1]}`);
    const other = first[1] === '01713667788' ? '8801711223344' : '8801713667788';
    await page.getByTestId('profile-b').selectOption(other);
    await page.getByRole('button', { name: 'Compare Profiles' }).click();
    expect(await page.getByTestId('similarity-result').textContent()).toMatch(/\d+\.\d% Similar/);
    await shot('cdr-behavioral');
  });

  it('lists the planted SIM in two handsets', async () => {
    const { page } = session;
    await page.click('.ribbon [data-view-id="deviceSwaps"]');
    const row = page.locator('[data-testid="swap-sims"] tbody tr', { hasText: '470011234567890' });
    await row.waitFor({ timeout: 30_000 });
    expect((await row.locator('td').allTextContents()).slice(0, 4)).toEqual(['470011234567890', 'IMSI', expect.any(String), '2']);
    await row.click();
    await page.getByText('IMEI Change History').waitFor();
    await shot('cdr-swaps');
  });

  it('says clearly that no AI service is reachable for the anomaly review', async () => {
    const { page } = session;
    await page.click('.ribbon [data-view-id="anomalyDetection"]');
    const view = page.getByTestId('anomaly-view');
    await view.getByText(/^Ready to analyze: \d+ numbers, 0 handsets with several SIMs, 1 SIM in several handsets$/).waitFor({ timeout: 30_000 });
    await view.getByRole('button', { name: 'Run AI Detection' }).click();
    const box = page.getByTestId('anomaly-error');
    await box.waitFor({ timeout: 20_000 });
    expect(await box.textContent()).toContain('API key not configured');
    expect(await box.textContent()).toContain('GEMINI_API_KEY=your_key');
  });

  it('finds both planted numbers on both sides and writes a Bengali PDF', async () => {
    const { page } = session;
    await page.click('.ribbon [data-view-id="cdrSameNumberABParty"]');
    const view = page.getByTestId('cdr-same-number-view');
    await view.waitFor();
    const numbers = await view.locator('[data-testid="snab-table"] .snab-number').allTextContents();
    expect(numbers).toEqual(expect.arrayContaining(['8801711223344', '8801713667788']));
    const [pdf] = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name: 'PDF রিপোর্ট' }).click()]);
    expect(pdf.suggestedFilename()).toBe('cdr_investigation_report_all_all.pdf');
    const file = join(work, 'report.pdf');
    await pdf.saveAs(file);
    execFileSync('pdftoppm', ['-png', '-r', '60', '-f', '1', '-l', '1', file, join(work, 'page')]);
    expect(existsSync(join(work, 'page-1.png'))).toBe(true);
    if (shots) execFileSync('cp', [join(work, 'page-1.png'), join(shots, 'cdr-same-number-pdf.png')]);
    expect(session.pageErrors ?? []).toEqual([]);
  });
});
