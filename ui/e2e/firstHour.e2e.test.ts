// What a new user sees first: the served page itself shows the program's name
// and "Starting…" while the interface's scripts load, and the frame replaces it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';

let s: BrowserSession;

beforeAll(async () => {
  s = await startBrowser({ open: false, localStorage: { vantrelWelcomeSeen: 'true' } });
});

afterAll(async () => {
  await s?.close();
});

describe('first screen', () => {
  it('shows the name and "Starting…" until the interface has mounted', async () => {
    const page = s.page;
    // Hold the interface's scripts back, as a slow start does.
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    await page.route(/\/assets\/.*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(s.url, { waitUntil: 'commit' });
    await page.waitForSelector('.boot-screen');
    expect(await page.locator('#root').innerText()).toMatch(/Kestrium\s+Starting…/);
    release();
    await page.waitForSelector('nav[aria-label="Tabs"]');
    expect(await page.locator('.boot-screen').count()).toBe(0);
    await page.unroute(/\/assets\/.*\.js$/);
  });
});
