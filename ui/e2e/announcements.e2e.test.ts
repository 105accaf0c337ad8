import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startBrowser, type BrowserSession } from './browser';

// The maker's announcements, answered by a route so nothing leaves the machine.
const announcements = [
  { id: 7, type: 'warning', title: 'Scheduled maintenance', message: 'The service is down tonight\n22:00 - 23:00 UTC.', link_url: 'https://maker.example/status', link_label: 'Status page' },
  { id: 8, type: 'primary', title: 'New release', message: '<script>alert(1)</script> is shown as text' },
];

let s: BrowserSession;
let page: Page;
let requests = 0;

beforeAll(async () => {
  s = await startBrowser({ distDir: process.env.KESTRIUM_E2E_DIST, localStorage: { vantrelWelcomeSeen: 'true' }, open: false });
  page = s.page;
  await page.route('**/announcements.php', (route) => {
    requests += 1;
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(announcements) });
  });
  await page.goto(s.url);
  await page.waitForSelector('[data-announcements]');
});

afterAll(async () => {
  await s?.close();
});

describe('announcements banner in Chromium', () => {
  it('stands above the main tabs with every item as text', async () => {
    const order = await page.evaluate(() => {
      const banner = document.querySelector('[data-announcements]')!;
      const tabs = document.querySelector('nav[aria-label="Tabs"]')!;
      return banner.compareDocumentPosition(tabs) & Node.DOCUMENT_POSITION_FOLLOWING;
    });
    expect(order).toBeTruthy();
    expect(await page.locator('[data-announcement-id]').count()).toBe(2);
    expect(await page.locator('[data-announcement-id="8"] .announcement-message').textContent()).toBe(
      '<script>alert(1)</script> is shown as text',
    );
    expect(await page.locator('[data-announcement-id="7"] .announcement-link').textContent()).toBe('Status page');
  });

  it('dismisses one item and keeps it hidden when the window is shown again', async () => {
    await page.click('[data-announcement-id="7"] button[aria-label="Dismiss"]');
    expect(await page.locator('[data-announcement-id]').count()).toBe(1);
    const before = requests;
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await expect.poll(() => requests).toBeGreaterThan(before);
    await page.waitForTimeout(100);
    expect(await page.locator('[data-announcement-id]').count()).toBe(1);
    expect(s.pageErrors).toEqual([]);
  });
});
