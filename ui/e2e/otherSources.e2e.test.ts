// Dropping the sample case's VoIP log, statements, chat export, IPDR, SMS and LAC dumps,
// and a tower list, on their sidebar panels in Chromium: each file gets its
// line and its records, and the frame moves to the source's view.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, fileOf, sampleFile, type DropFile } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

let session: BrowserSession;

beforeAll(async () => {
  if (!existsSync(join(samples, 'voip', 'VoIP_09638112233.xlsx'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  session = await startBrowser({ distDir: process.env.KESTRIUM_E2E_DIST, localStorage: { vantrelWelcomeSeen: 'true' } });
});

afterAll(async () => {
  await session?.close();
});


const sample = (path: string, type = XLSX_TYPE): DropFile => sampleFile(path, type);

async function dropFiles(selector: string, files: DropFile[]) {
  await dropOnPage(session.page, selector, files);
}

async function openSection(key: string) {
  const head = session.page.locator(`[data-section="${key}"] .sidebar-section-head`);
  if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
}

/** Status and message of every line of a panel's progress list, once none is still processing. */
async function finishedLines(panel: string, count: number) {
  const { page } = session;
  await page.waitForFunction(
    ([p, n]) => {
      const items = document.querySelectorAll(`[data-upload-panel="${p}"] .upload-progress-item`);
      return items.length === n && ![...items].some((el) => el.getAttribute('data-status') === 'processing');
    },
    [panel, count] as const,
    { timeout: 30_000 },
  );
  return page.locator(`[data-upload-panel="${panel}"] .upload-progress-item`).evaluateAll((els) =>
    els.map((el) => [el.querySelector('.upload-file-name')?.textContent, el.getAttribute('data-status'), el.querySelector('.upload-message')?.textContent]),
  );
}

describe('other source panels in the browser', () => {
  it('imports the VoIP sample and opens the VoIP grid', async () => {
    await openSection('voip');
    await session.page.getByText('Upload VoIP CDR').waitFor();
    await dropFiles('[data-upload-panel="voip"] .upload-dropzone', [sample('voip/VoIP_09638112233.xlsx')]);
    expect(await finishedLines('voip', 1)).toEqual([['VoIP_09638112233.xlsx', 'success', '40 records added.']]);
    await session.page.locator('main[data-content-view="voipDataGrid"]').waitFor();
    expect(await session.page.locator('[data-upload-panel="voip"] .upload-source-name').allTextContents()).toEqual(['VoIP Source 1']);
  });

  it('imports the Nagad and bKash statements and registers a Roket file', async () => {
    await openSection('mfs');
    await dropFiles('[data-upload-panel="nagad"] .upload-dropzone', [sample('mobile_money/Nagad_Statement_01711223344.xlsx')]);
    const nagad = await finishedLines('nagad', 1);
    expect(nagad[0][1]).toBe('success');
    expect(nagad[0][2]).toMatch(/^[1-9]\d* records added\.$/);
    await session.page.locator('main[data-content-view="nagadDataGrid"]').waitFor();

    await dropFiles('[data-upload-panel="bkash"] .upload-dropzone', [
      sample('mobile_money/bKash_Statement_01713667788.xlsx'),
      sample('mobile_money/bKash_Statement_01819556677.xlsx'),
    ]);
    const bkash = await finishedLines('bkash', 2);
    for (const line of bkash) expect(line.slice(1)).toEqual(['success', expect.stringMatching(/^[1-9]\d* records added\.$/)]);
    expect((await session.page.locator('[data-upload-panel="bkash"] .upload-source-name').allTextContents()).sort()).toEqual(['bKash Statement 1', 'bKash Statement 2']);
    await session.page.locator('main[data-content-view="bkashDataGrid"]').waitFor();

    // A Nagad statement is refused on the Roket panel; a sheet of no other source is registered.
    await dropFiles('[data-upload-panel="roket"] .upload-dropzone', [sample('mobile_money/Nagad_Statement_01711223344.xlsx')]);
    expect((await finishedLines('roket', 1))[0].slice(1)).toEqual(['error', 'This looks like a Nagad statement; drop it on the Nagad panel.']);
    await dropFiles('[data-upload-panel="roket"] .upload-dropzone', [
      fileOf('Roket_Statement.csv', new TextEncoder().encode('ID,Date,Type,Amount\r\nR1,2026-03-05 10:00,Cash In,500\r\n'), 'text/csv'),
    ]);
    await session.page.locator('[data-upload-panel="roket"] .upload-progress-item', { hasText: 'Roket_Statement.csv' }).waitFor();
    expect((await finishedLines('roket', 1))[0].slice(1)).toEqual(['success', '0 records added.']);
  });

  it('reads the WhatsApp export and opens the chat grid', async () => {
    await openSection('whatsapp');
    await dropFiles('[data-upload-panel="whatsapp"] .upload-dropzone', [sample('whatsapp/WhatsApp Chat with Karim.txt', 'text/plain')]);
    await session.page.locator('main[data-content-view="whatsappDataView"]').waitFor({ timeout: 30_000 });
    expect(await session.page.locator('[data-upload-panel="whatsapp"] [role="alert"]').count()).toBe(0);
  });

  it.each([
    ['ipdr', 'ipdr/IPDR_01711223344.xlsx', 'ipdrDataView'],
    ['sms', 'sms/SMS_01711223344.xlsx', 'smsDataView'],
  ])('imports the %s sample', async (key, path, view) => {
    await openSection(key);
    await dropFiles(`[data-upload-panel="${key}"] .upload-dropzone`, [sample(path)]);
    const lines = await finishedLines(key, 1);
    expect(lines[0].slice(1)).toEqual(['success', expect.stringMatching(/^[1-9]\d* records added\.$/)]);
    await session.page.locator(`main[data-content-view="${view}"]`).waitFor();
  });

  it('imports the LAC sample and replaces the tower database with a dropped tower list', async () => {
    await openSection('lac');
    await dropFiles('[data-upload-panel="lac"] [data-testid="lac-upload-panel"] .upload-dropzone', [sample('lac/LAC_1200_14845_2026-03-07.xlsx')]);
    const lac = await finishedLines('lac', 1);
    expect(lac[0].slice(1)).toEqual(['success', expect.stringMatching(/^[1-9]\d* records added\.$/)]);

    const list = 'LAC,CI,Latitude,Longitude,Address\n1200,14845,23.8103,90.4125,Kumarpara Haat\n1200,14846,23.8110,90.4130,Second site\n1200,14845,0,0,duplicate\n';
    await dropFiles('[data-testid="tower-list-zone"] .upload-dropzone', [{ name: 'towers.csv', base64: Buffer.from(list).toString('base64'), type: 'text/csv' }]);
    await session.page.waitForFunction(() => document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') === '2', null, { timeout: 30_000 });
    await session.page.locator('main[data-content-view="towerDatabase"]').waitFor();
    expect(session.pageErrors ?? []).toEqual([]);
  });
});
