// Movement on the map in Chromium, on the sample case: the tower travel of
// Rahim in the meeting cell's LAC dump, the CDR movement map of Rahim and
// Jamal with its replay and KML, the tower table and the BTS search by code.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Download } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';
import { downloadedText } from './downloadedText';

const shots = process.env.KESTRIUM_E2E_SHOTS;
const RAHIM = '8801711223344';
const JAMAL = '8801713667788';
const CDR_FILES = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx'];
const LAC_FILE = 'lac/LAC_1200_14845_2026-03-07.xlsx';
const today = () => new Date().toISOString().slice(0, 10);

let session: BrowserSession;

async function drop(panel: 'cdr' | 'lac', paths: string[]) {
  const { page } = session;
  await page.click(`[data-section="${panel}"] .sidebar-section-head`);
  await dropOnPage(page, zoneOf(panel), paths.map((p) => sampleFile(p)));
  await page.locator(`[data-upload-panel="${panel}"]`).getByText(`Uploaded Files: (${paths.length})`).waitFor({ timeout: 30_000 });
}

beforeAll(async () => {
  session = await startBrowser({ withTowers: true, viewport: { width: 1440, height: 900 }, localStorage: { vantrelWelcomeSeen: 'true' } });
  await session.page.route('**/watchlist.php**', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: '[]' }));
  await drop('cdr', CDR_FILES);
  await drop('lac', [LAC_FILE]);
}, 90_000);

afterAll(async () => {
  await session?.close();
});

async function open(tab: string, viewId: string, testId: string) {
  const { page } = session;
  await page.click(`[data-tab-id="${tab}"]`);
  await page.click(`.ribbon [data-view-id="${viewId}"]`);
  await page.locator(`main[data-content-view="${viewId}"]`).waitFor();
  expect(await page.locator('main').getByText('not available in this build yet').count()).toBe(0);
  await page.getByTestId(testId).waitFor();
  return page.getByTestId(testId);
}

const shot = async (name: string) => {
  if (shots) await session.page.screenshot({ path: join(shots, `${name}.png`) });
};

async function textOf(download: Download): Promise<string> {
  return downloadedText(readFileSync((await download.path())!));
}

async function waitForTowers() {
  // The embedded towers load shortly after start; the banner goes once they are in.
  await session.page.waitForFunction(() => !document.querySelector('[data-tower-banner]'), undefined, { timeout: 30_000 });
}

describe('movement on the map, sample case', () => {
  it('tracks Rahim through the meeting cell and exports the travel path as KML', async () => {
    const { page } = session;
    const view = await open('lacAnalysis', 'lacTowerTravelPattern', 'tower-travel-view');
    await waitForTowers();
    await page.getByTestId('travel-msisdn').selectOption(RAHIM);
    expect(await page.getByTestId('travel-span').textContent()).toMatch(/^এই MSISDN এর ডেটা: 07\/03\/2026 \d\d:\d\d:\d\d থেকে 07\/03\/2026/);
    await view.getByRole('button', { name: 'Track Movement' }).click();
    const stops = page.getByTestId('travel-stops');
    await stops.waitFor();
    expect(await view.locator('h3').first().textContent()).toMatch(/^Travel Path \(\d+ stops\)$/);
    expect(await stops.locator('li').first().textContent()).toContain('1200-14845');
    // The dump carries no address column: a stop takes its tower's address from the tower database.
    expect(await stops.locator('li').first().textContent()).toContain('Kumarpara');
    expect(await stops.locator('li').first().textContent()).not.toContain('Address not available');
    await page.locator('[data-testid="tower-travel-view"] [data-map][data-marker-count="1"]').waitFor();
    await shot('movement-tower-travel');

    await view.getByRole('button', { name: 'পুরো পেজে দেখুন' }).click();
    const full = page.getByRole('dialog', { name: 'LAC Tower Travel Pattern - পুরো পেজ ভিউ' });
    await full.waitFor();
    const [kml] = await Promise.all([page.waitForEvent('download'), full.getByRole('button', { name: 'KML' }).click()]);
    expect(kml.suggestedFilename()).toBe(`LAC_Tower_Travel_${RAHIM}_${today()}.kml`);
    const text = await textOf(kml);
    expect(text).toContain(`<name>${RAHIM}</name>`);
    expect(text).toMatch(/<name>#1 1200-14845<\/name><description>[^<]*Kumarpara[^<]*<\/description>/);
    expect(text).toContain('<coordinates>90.417445,23.750022,0</coordinates>');
    await page.keyboard.press('Escape');
    await full.waitFor({ state: 'detached' });
  });

  it('draws Rahim and Jamal on the movement map, replays the events and exports KML', async () => {
    const { page } = session;
    const view = await open('data', 'cdrMovementMap', 'movement-map-view');
    expect(await view.getByText('নম্বর যোগ করুন।').count()).toBe(1);
    await page.getByTestId('movement-add').selectOption(RAHIM);
    await page.getByTestId('movement-add').selectOption(JAMAL);
    const count = page.getByTestId('movement-count');
    await page.waitForFunction(() => /\((\d+) stops\)/.test(document.querySelector('[data-testid="movement-count"]')?.textContent ?? '') &&
      !/\(0 stops\)/.test(document.querySelector('[data-testid="movement-count"]')?.textContent ?? ''));
    const stops = Number(/\((\d+) stops\)/.exec((await count.textContent()) ?? '')![1]);
    expect(stops).toBeGreaterThan(10);
    expect(await page.getByTestId('movement-number-legend').textContent()).toBe(RAHIM + JAMAL);
    const map = page.locator('[data-testid="movement-map-view"] .mv-map');
    const markers = Number(await map.getAttribute('data-marker-count'));
    const k = Math.ceil(stops / 150);
    expect(markers).toBe(stops <= 150 ? stops : Math.ceil(stops / k) + ((stops - 1) % k === 0 ? 0 : 1));
    await page.getByTestId('movement-by-type').check();
    await page.getByTestId('movement-usage-legend').waitFor();
    await shot('movement-map');

    await view.getByRole('button', { name: 'টাইমলাইন অ্যানিমেশন' }).click();
    const now = page.getByTestId('movement-now');
    await now.waitFor();
    const first = await now.textContent();
    expect(first).toMatch(/^এই স্থানে পৌঁছানো: \d\d\/\d\d\/2026 \d\d:\d\d:\d\d$/);
    await page.waitForFunction((t) => document.querySelector('[data-testid="movement-now"]')?.textContent !== t, first, { timeout: 5_000 });
    await page.locator('[data-testid="movement-map-view"] .mv-map[data-current-marker]').waitFor();
    // Under the pointer the Stop button keeps its colour (white text on the danger red, darker).
    const stop = view.getByRole('button', { name: 'স্টপ' });
    // The painted colour as RGB (computed colours may be written in other spaces).
    const painted = () => stop.evaluate((el) => {
      const c = document.createElement('canvas').getContext('2d')!;
      c.fillStyle = getComputedStyle(el).backgroundColor;
      c.fillRect(0, 0, 1, 1);
      return [...c.getImageData(0, 0, 1, 1).data].slice(0, 3).join(',');
    });
    const still = await painted();
    await stop.hover();
    // The colour eases over to its hover form: read once it has moved.
    await expect.poll(painted, { timeout: 5_000 }).not.toBe(still);
    const hovered = await painted();
    const [r, g, b] = hovered.split(',').map(Number);
    expect({ hovered, red: r > g + 60 && r > b + 60 }).toEqual({ hovered, red: true });
    await stop.click();
    await now.waitFor({ state: 'detached' });
    expect(await page.locator('[data-testid="movement-map-view"] .mv-map[data-current-marker]').count()).toBe(0);

    await view.getByRole('button', { name: 'পুরো পেজে দেখুন' }).click();
    const full = page.getByRole('dialog', { name: 'CDR Movement Map - পুরো পেজ ভিউ' });
    await full.waitFor();
    const [kml] = await Promise.all([page.waitForEvent('download'), full.getByRole('button', { name: 'KML' }).click()]);
    expect(kml.suggestedFilename()).toBe(`CDR_Movement_${RAHIM}_${JAMAL}_${today()}.kml`);
    const text = await textOf(kml);
    expect(text).toContain(`<name>${RAHIM}_${JAMAL}</name>`);
    expect(text).toContain('<color>ffeb6325</color>');
    expect(text).toContain('<color>ff2626dc</color>');
    // Rahim's trip to Chattogram on 11 March is on the path.
    expect(text).toMatch(/Chattogram/);
    const placemarks = text.match(/<Placemark><name>#\d+ /g) ?? [];
    expect(placemarks.length).toBe(stops);
    const [png] = await Promise.all([page.waitForEvent('download'), full.getByRole('button', { name: 'PNG' }).click()]);
    expect(png.suggestedFilename()).toBe(`CDR_Movement_Map_${RAHIM}_${JAMAL}_${today()}.png`);
    await full.getByRole('button', { name: 'বন্ধ করুন' }).click();
  });

  it('searches and sorts the tower table', async () => {
    const { page } = session;
    const view = await open('lacAnalysis', 'towerDatabase', 'tower-table-view');
    expect(await view.locator('h3').first().textContent()).toMatch(/^Loaded Tower Data \(\d+ entries\)$/);
    await page.getByTestId('tower-search').fill('kumarpara haat, ward no. 17');
    const rows = page.locator('[data-testid="tower-table"] tbody tr');
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="tower-table"] tbody tr')].every((r) => r.textContent?.includes('Kumarpara Haat, Ward No. 17')));
    expect(await rows.count()).toBeGreaterThan(0);
    await view.getByRole('columnheader', { name: 'Cell ID' }).click();
    await view.getByRole('columnheader', { name: /Cell ID ▲/ }).waitFor();
    const cells = await page.locator('[data-testid="tower-table"] tbody tr td:nth-child(2)').allTextContents();
    expect(cells).toEqual([...cells].sort());
    expect(await view.getByText(/^Page 1 of \d+ \(Total: \d+ towers\)$/).count()).toBe(1);
    await shot('movement-tower-table');
  });

  it('finds the meeting cell by LAC and cell id and centres the map on it', async () => {
    const { page } = session;
    const view = await open('lacAnalysis', 'btsLocationSearch', 'bts-search-view');
    expect(await view.getByText('খোঁজার জন্য প্রস্তুত').count()).toBe(1);
    await page.getByTestId('bts-lac').fill(' 01200 ');
    await page.getByTestId('bts-cell').fill('14845');
    await page.getByTestId('bts-cell').press('Enter');
    const result = page.getByTestId('bts-result');
    await result.getByText('লোকেশন পাওয়া গেছে:').waitFor();
    expect(await result.textContent()).toContain('Kumarpara Haat, Ward No. 17, Dhaka');
    expect(await result.textContent()).toContain('23.750022, 90.417445');
    expect(await result.textContent()).toContain('LAC-Cell: 01200-14845');
    await page.locator('[data-testid="bts-search-view"] [data-map][data-marker-count="1"]').waitFor();
    await shot('movement-bts-search');

    await page.getByTestId('bts-cell').fill('99999');
    await view.getByRole('button', { name: 'খোঁজুন' }).click();
    expect(await page.getByTestId('bts-message').textContent()).toBe(
      'Tower Database এ LAC 01200 ও Cell 99999 খুঁজে পাওয়া যায়নি। public/tower-database/ ফোল্ডারে JSON ফাইল চেক করুন।',
    );
    // Offline, place search says so and the code search keeps working.
    await view.getByRole('tab', { name: 'ঠিকানা দিয়ে খোঁজা' }).click();
    await page.getByTestId('bts-place').fill('Mirpur');
    await view.getByRole('button', { name: 'খোঁজুন' }).click();
    await page.getByTestId('bts-message').waitFor();
    expect(await page.getByTestId('bts-message').textContent()).toBe('খোঁজার সময় ত্রুটি হয়েছে। ইন্টারনেট সংযোগ চেক করুন।');
    expect(session.pageErrors).toEqual([]);
  });
});
