import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startBrowser, type BrowserSession } from './browser';

let s: BrowserSession;
let page: Page;

const contentView = () => page.getAttribute('main.content-area', 'data-content-view');

beforeAll(async () => {
  s = await startBrowser({ localStorage: { vantrelWelcomeSeen: 'true' } });
  page = s.page;
  await page.waitForSelector('nav[aria-label="Tabs"]');
});

afterAll(async () => {
  await s?.close();
});

describe('frame in Chromium', () => {
  it('starts on the dashboard with the sidebar sections and eight tabs', async () => {
    expect(await contentView()).toBe('dashboard');
    await page.waitForSelector('h1:text("Dashboard")');
    expect(await page.locator('[data-tab-id]').count()).toBe(8);
    expect(await page.locator('.sidebar-section-head').allTextContents()).toEqual([
      'CDR', 'IPDR', 'LAC/Cell', 'SMS', 'IP Number (VoIP)', 'Mobile Finance', 'WhatsApp',
    ]);
    expect(await page.locator('.sidebar-title').textContent()).toContain('File Management');
  });

  it('reaches every view of every tab by tab and ribbon', async () => {
    const tabIds = await page.locator('[data-tab-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-tab-id')!));
    let visited = 0;
    for (const tabId of tabIds) {
      await page.click(`[data-tab-id="${tabId}"]`);
      expect(await page.getAttribute(`[data-tab-id="${tabId}"]`, 'aria-current')).toBe('page');
      const targets = await page.locator('.ribbon [data-view-id]').evaluateAll((els) => els.map((e) => e.getAttribute('data-view-id')!));
      for (const target of targets) {
        await page.click(`.ribbon [data-view-id="${target}"]`);
        expect(await contentView()).toBe(target);
        // Either the view itself, its loading state, or the plain not-yet-built panel: never "View Not Found".
        expect(await page.locator('main h2:text("View Not Found")').count()).toBe(0);
        visited++;
      }
    }
    expect(visited).toBe(101);
  });

  it('operator groups carry their Bengali headings', async () => {
    await page.click('[data-tab-id="mobileFinanceAnalysis"]');
    expect(await page.locator('.ribbon-group-heading').allTextContents()).toEqual(['MFS Overview', 'নগদ', 'বিকাশ', 'রকেট']);
    await page.click('.ribbon [data-view-id="bkashCashFlow"]');
    const bg = await page.$eval('.ribbon [data-view-id="bkashCashFlow"]', (e) => getComputedStyle(e).backgroundColor);
    expect(bg).toBe('rgb(219, 39, 119)');
  });

  it('navigates by keyboard', async () => {
    await page.click('[data-tab-id="dashboard"]');
    await page.keyboard.press('Alt+ArrowLeft');
    expect(await contentView()).toBe('dashboard');
    await page.keyboard.press('Control+3');
    expect(await contentView()).toBe('ipdrAnalysis');
    await page.keyboard.press('Alt+ArrowRight');
    expect(await contentView()).toBe('lacAnalysis');
    await page.keyboard.press('Control+6');
    expect(await contentView()).toBe('voipDataGrid');
    await page.keyboard.press('Control+a');
    expect(await contentView()).toBe('entityProfiler');
    await page.keyboard.press('F1');
    await page.waitForSelector('h2:text("Keyboard Shortcuts")');
    await page.keyboard.press('Escape');
    expect(await page.locator('[role="dialog"]').count()).toBe(0);
  });

  it('reaches the stand-alone views from the header menu', async () => {
    for (const [label, id] of [['Watchlist', 'watchlist'], ['Face Matching', 'faceMatching'], ['Entity Profiler', 'entityProfiler']]) {
      await page.click('button[aria-label="User Menu"]');
      await page.click(`[role="menu"] >> text="${label}"`);
      expect(await contentView()).toBe(id);
    }
  });

  it('switches the theme at once and keeps it after a reload', async () => {
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    await page.keyboard.press('Control+,');
    await page.click('[role="dialog"] button:text-is("Dark")');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    const bg = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--bg-page').trim());
    expect(bg).toBe('#0b1020');
    await page.click('[role="dialog"] button:text-is("Cancel")');
    await page.reload();
    await page.waitForSelector('nav[aria-label="Tabs"]');
    expect(await page.evaluate(() => localStorage.getItem('vantrel_theme'))).toBe('dark');
    expect(await page.evaluate(() => document.body.classList.contains('dark'))).toBe(true);
  });

  it('keeps the Bengali operator headings readable in both themes', async () => {
    await page.click('[data-tab-id="mobileFinanceAnalysis"]');
    const ratios = () =>
      page.evaluate(() => {
        const rgb = (c: string) => c.match(/\d+(\.\d+)?/g)!.slice(0, 3).map(Number);
        const lum = (c: number[]) => {
          const [r, g, b] = c.map((v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const bg = rgb(getComputedStyle(document.querySelector('.ribbon')!).backgroundColor);
        return [...document.querySelectorAll('.ribbon-group-heading[lang="bn"]')].map((h) => {
          const [a, b] = [lum(rgb(getComputedStyle(h).color)), lum(bg)];
          return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        });
      });
    const setDark = (on: boolean) => page.evaluate((d) => {
      document.documentElement.classList.toggle('dark', d);
      document.body.classList.toggle('dark', d);
    }, on);
    const wasDark = await page.evaluate(() => document.documentElement.classList.contains('dark'));
    for (const dark of [false, true]) {
      await setDark(dark);
      const r = await ratios();
      expect(r).toHaveLength(3);
      for (const x of r) expect(x).toBeGreaterThanOrEqual(4.5);
    }
    await setDark(wasDark);
  });

  it('scrolls the tab bar and the ribbon sideways with the mouse wheel, not the page', async () => {
    await page.setViewportSize({ width: 1024, height: 700 });
    try {
      await page.click('[data-tab-id="data"]');
      for (const sel of ['.ribbon-strip', 'nav[aria-label="Tabs"]']) {
        const box = (await page.locator(sel).boundingBox())!;
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.wheel(0, 300);
        await page.waitForFunction((q) => document.querySelector(q)!.scrollLeft > 0, sel);
        expect(await page.evaluate(() => document.querySelector('.content-column')!.scrollTop)).toBe(0);
      }
      // A tab chosen by keyboard on the hidden part is brought into view.
      await page.evaluate(() => { document.querySelector('nav[aria-label="Tabs"]')!.scrollLeft = 0; });
      await page.click('[data-tab-id="whatsappAnalysis"]');
      const inView = await page.evaluate(() => {
        const bar = document.querySelector('nav[aria-label="Tabs"]')!.getBoundingClientRect();
        const tab = document.querySelector('[data-tab-id="whatsappAnalysis"]')!.getBoundingClientRect();
        return tab.left >= bar.left && tab.right <= bar.right;
      });
      expect(inView).toBe(true);
    } finally {
      await page.setViewportSize({ width: 1366, height: 850 });
    }
  });

  it('keeps the first tab clear of the sidebar button on a small window', async () => {
    await page.setViewportSize({ width: 700, height: 700 });
    try {
      await page.click('[aria-label="Close sidebar"]');
      await page.waitForSelector('.sidebar-open-button');
      await page.evaluate(() => { document.querySelector('nav[aria-label="Tabs"]')!.scrollLeft = 0; });
      await page.waitForTimeout(300); // the sidebar slides out
      const hit = await page.evaluate(() => {
        const r = document.querySelector('[data-tab-id="dashboard"]')!.getBoundingClientRect();
        return [r.left + 4, r.left + r.width / 2].map((x) => !!document.elementFromPoint(x, r.top + r.height / 2)?.closest('[data-tab-id="dashboard"]'));
      });
      expect(hit).toEqual([true, true]);
      await page.click('.sidebar-open-button');
      await page.waitForSelector('[aria-label="Close sidebar"]');
    } finally {
      await page.setViewportSize({ width: 1366, height: 850 });
    }
  });

  it('restores the saved view after a reload once auto-save is saved on', async () => {
    await page.keyboard.press('Control+,');
    await page.click('[role="dialog"] button:text-is("Save Settings")');
    await page.waitForSelector('[role="alert"]:has-text("Settings saved successfully")');
    await page.click('[data-tab-id="smsAnalysis"]');
    await page.click('.ribbon [data-view-id="smsContentSearch"]');
    await page.reload();
    await page.waitForSelector('nav[aria-label="Tabs"]');
    expect(await contentView()).toBe('smsContentSearch');
    expect(await page.getAttribute('[data-tab-id="smsAnalysis"]', 'aria-current')).toBe('page');
  });

  it('keeps the tab bar and ribbon over scrolled content; modals rise above them', async () => {
    await page.click('[data-tab-id="smsAnalysis"]');
    await page.evaluate(() => {
      const tall = document.createElement('div');
      tall.id = 'e2e-tall';
      tall.style.cssText = 'height:2000px;position:relative;z-index:5000';
      const modal = document.createElement('div');
      modal.id = 'e2e-modal';
      modal.className = 'e2e-modal-box';
      modal.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:30px;z-index:1010';
      document.querySelector('main')!.append(tall, modal);
      document.querySelector('.content-column')!.scrollBy(0, 600);
    });
    const hitAt = (sel: string) =>
      page.evaluate((q) => {
        const r = document.querySelector(q)!.getBoundingClientRect();
        const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height - 4);
        return !!e && !!e.closest(q);
      }, sel);
    expect(await page.evaluate(() => document.querySelector('.ribbon')!.getBoundingClientRect().height)).toBeGreaterThan(50);
    expect(await hitAt('nav[aria-label="Tabs"]')).toBe(true);
    expect(await hitAt('.ribbon')).toBe(true);
    expect(await page.evaluate(() => document.elementFromPoint(640, 10)?.id)).toBe('e2e-modal');
    await page.evaluate(() => {
      document.getElementById('e2e-tall')!.remove();
      document.getElementById('e2e-modal')!.remove();
    });
  });

  it('drew everything without uncaught page errors', () => {
    expect(s.pageErrors).toEqual([]);
  });
});
