// Case files and the watchlist in the browser build against the development
// service on loopback: what the page saves reaches the service under the
// page's device identifier, a colleague's shared suspect shows as shared and
// stays read-only, and with the service gone the page keeps working from
// local storage.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Route } from 'playwright-core';
import { startBrowser, type BrowserSession } from './browser';
import { startDevService, type DevServiceProcess } from './devService';

const SHOTS = process.env.KESTRIUM_SHOTS_DIR;

async function shot(name: string) {
  if (!SHOTS) return;
  await page.evaluate(() => {
    window.scrollTo(0, 0);
    document.querySelectorAll('*').forEach((e) => {
      if (e.scrollTop > 0) e.scrollTop = 0;
    });
  });
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

let service: DevServiceProcess;
let session: BrowserSession;
let page: Page;

// The service's secret of `device`: the page's own registration for the
// page's identifier, else one registered here (a colleague's device).
const secrets = new Map<string, string>();
async function secretOf(device: string): Promise<string> {
  const kept = await page.evaluate(() => localStorage.getItem('vantrel_device_secret')).catch(() => null);
  const pages = kept ? (JSON.parse(kept) as { deviceId: string; secret: string }) : null;
  if (pages?.deviceId === device) return pages.secret;
  if (!secrets.has(device)) {
    const r = await fetch(`${service.apiBase}/register-device.php`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ device_id: device }),
    });
    secrets.set(device, ((await r.json()) as { device_secret: string }).device_secret);
  }
  return secrets.get(device)!;
}

async function api(method: string, endpoint: string, body?: { device_id?: string; [member: string]: unknown }, device?: string) {
  const who = device ?? body?.device_id ?? '';
  const r = await fetch(`${service.apiBase}/${endpoint}`, {
    method,
    headers: { 'Content-Type': 'application/json', 'X-Device-Id': who, 'X-Device-Secret': await secretOf(who) },
    body: body && JSON.stringify(body),
  });
  return { status: r.status, body: await r.json() };
}

// The build's service address is the maker's host; its two endpoints are
// answered by the development service instead (with the CORS answer a
// deployed service gives the page's origin).
async function routeToService(route: Route) {
  const req = route.request();
  const origin = new URL(session.url).origin;
  const cors = {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Methods': 'GET, POST, PUT, DELETE, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type, X-Device-Id, X-Device-Secret',
  };
  if (req.method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
  const target = new URL(req.url());
  const url = `${service.apiBase}${target.pathname.replace(/^.*\/api/, '')}${target.search}`;
  try {
    const sent = req.headers();
    const headers: Record<string, string> = { 'Content-Type': 'application/json' };
    for (const name of ['x-device-id', 'x-device-secret']) if (sent[name]) headers[name] = sent[name];
    const r = await route.fetch({ url, headers });
    return route.fulfill({ status: r.status(), body: await r.body(), headers: { ...cors, 'Content-Type': 'application/json' } });
  } catch {
    return route.abort('connectionrefused');
  }
}

async function openFromMenu(label: string) {
  await page.click('button[aria-label="User Menu"]');
  await page.click(`[role="menu"] >> text="${label}"`);
}

beforeAll(async () => {
  service = await startDevService();
  session = await startBrowser({ localStorage: { vantrelWelcomeSeen: 'true' }, open: false });
  page = session.page;
  await page.route((u) => /\/api\/(watchlist|investigation-files|register-device)\.php$/.test(u.pathname) && u.port !== String(service.port), routeToService);
  // A colleague's device shares one suspect and keeps another private.
  for (const [id, shared] of [['colleague-shared', true], ['colleague-private', false]] as const) {
    const r = await api('POST', 'watchlist.php', {
      id, name: id === 'colleague-shared' ? '<b>Colleague</b> suspect' : 'Private', msisdns: ['01811111111'], imeis: [],
      notes: '', createdAt: '2026-12-01T08:00:00.000Z', isShared: shared, device_id: 'device-A',
    });
    expect(r.status).toBe(200);
  }
  await page.goto(session.url);
  await page.waitForSelector('nav[aria-label="Tabs"]');
});

afterAll(async () => {
  await session?.close();
  await service?.stop();
});

describe('case files and watchlist on the development service', () => {
  it('creates a case file with a suspect that the service keeps for this device', async () => {
    await openFromMenu('Investigation Files');
    await page.waitForSelector('h1:text("Investigation Files Management")');
    await page.click('.suspects-actions button:has-text("New Case File")');
    await page.waitForSelector('.case-entry .case-entry-title:text("New Case File")');
    await page.click('.case-entry');
    await page.click('.case-details button:has-text("Edit")');
    await page.fill('.case-edit label:has-text("Case Name") input', 'Operation <Kite>');
    await page.fill('.case-edit label:has-text("Assigned Officer") input', 'Insp. Rahman');
    await page.click('button:has-text("Add Suspect")');
    await page.fill('input[placeholder="Suspect Name/Alias"]', 'Rafiq');
    await page.fill('input[placeholder="Enter MSISDN"]', ' 01711234567 ');
    await page.click('[data-case-suspect="0"] .case-edit:has(input[placeholder="Enter MSISDN"]) button:has-text("Add")');
    await page.click('button:has-text("Save Changes")');
    await page.waitForSelector('.case-entry-title:text("Operation <Kite>")');
    await page.waitForSelector('text=By: Insp. Rahman');
    await shot('case-files');

    const device = await page.evaluate(() => localStorage.getItem('vantrel_device_id'));
    expect(device).toMatch(/^web_/);
    const files = await api('GET', 'investigation-files.php', undefined, device!);
    expect(files.body).toHaveLength(1);
    expect(files.body[0]).toMatchObject({ caseName: 'Operation <Kite>', isOwner: true, isShared: false });
    expect(files.body[0].suspects[0]).toMatchObject({ name: 'Rafiq', msisdns: ['01711234567'] });
    expect(files.body[0].activityTimeline.map((a: { action: string }) => a.action)).toEqual(['Case updated']);
    expect(await page.evaluate(() => localStorage.getItem('investigationFiles'))).toBeNull();
  });

  it('adds a suspect to the watchlist, checks the form, and shows a colleague\'s shared suspect read-only', async () => {
    await openFromMenu('Watchlist');
    await page.waitForSelector('h1:text("Suspect Watchlist Management")');
    await page.waitForSelector('td:text("<b>Colleague</b> suspect")');
    expect(await page.locator('text=Private').count()).toBe(0);
    expect(await page.locator('.suspects-table b').count()).toBe(0); // the name stays text
    const theirs = page.locator('tr[data-suspect-id="colleague-shared"]');
    expect(await theirs.locator('text=Shared by others').count()).toBe(1);
    expect(await theirs.locator('button[aria-label="Delete Suspect"]').isDisabled()).toBe(true);

    await page.click('button:has-text("Add New Suspect")');
    await page.fill('form input[name="name"]', 'Karim');
    await page.fill('form input[name="msisdns"]', '01711 234567');
    await page.click('button:has-text("Save Suspect")');
    await page.waitForSelector('[role="alert"]:text("Invalid MSISDN format. Ensure numbers are 11-15 digits.")');
    await page.fill('form input[name="msisdns"]', '01911223344, 8801711234567');
    await page.fill('form input[name="imeis"]', '356789012345678');
    await page.fill('form textarea[name="notes"]', 'Seen near the port');
    await page.check('form input[type="checkbox"]');
    await page.click('button:has-text("Save Suspect")');
    await page.waitForSelector('text=Suspect "Karim" added successfully.');
    await page.waitForSelector('td:text("Karim")');
    await shot('watchlist');
    if (SHOTS) {
      await page.click('button:has-text("Cards View")');
      await shot('watchlist-cards');
      await page.click('button:has-text("Table View")');
    }

    const device = await page.evaluate(() => localStorage.getItem('vantrel_device_id'));
    const mine = await api('GET', 'watchlist.php', undefined, device!);
    const karim = mine.body.find((r: { name: string }) => r.name === 'Karim');
    expect(karim).toMatchObject({ msisdns: ['01911223344', '8801711234567'], imeis: ['356789012345678'], notes: 'Seen near the port', isShared: true, isOwner: true });
    // The colleague's device sees it because it is shared, but cannot change it.
    const seen = await api('GET', 'watchlist.php', undefined, 'device-A');
    expect(seen.body.find((r: { id: string }) => r.id === karim.id)).toMatchObject({ isOwner: false });
    expect((await api('DELETE', 'watchlist.php', { id: karim.id, device_id: 'device-A' })).status).toBe(403);

    // A reload reads the list from the service again.
    await page.reload();
    await openFromMenu('Watchlist');
    await page.waitForSelector('td:text("Karim")');
    expect(await page.evaluate(() => localStorage.getItem('suspectWatchlist'))).toBeNull();
  });

  it('keeps working from local storage when the service is gone', async () => {
    await service.stop();
    await page.reload();
    await openFromMenu('Watchlist');
    await page.waitForSelector('text=No suspects currently in the watchlist.');
    await page.click('button:has-text("Add New Suspect")');
    await page.fill('form input[name="name"]', 'Offline');
    await page.fill('form input[name="imeis"]', '86123456789012');
    await page.click('button:has-text("Save Suspect")');
    await page.waitForSelector('td:text("Offline")');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('suspectWatchlist') ?? '[]'));
    expect(stored.map((s: { name: string }) => s.name)).toEqual(['Offline']);

    // The CSV the page exports reads back through its own import.
    await page.click('button:has-text("Export")');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=Export as CSV')]);
    expect(download.suggestedFilename()).toMatch(/^watchlist_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.csv$/);
    const csvPath = await download.path();
    await page.setInputFiles('[data-testid="watchlist-import"]', csvPath!);
    await page.waitForSelector('text=1 suspect(s) imported successfully.');
    const after = await page.evaluate(() => JSON.parse(localStorage.getItem('suspectWatchlist') ?? '[]'));
    expect(after.map((s: { name: string; imeis: string[] }) => [s.name, s.imeis])).toEqual([
      ['Offline', ['86123456789012']],
      ['Offline', ['86123456789012']],
    ]);
    expect(session.pageErrors).toEqual([]);
  });
});
