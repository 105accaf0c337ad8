// The frame's layout in the real window at two common sizes: every ribbon
// button and every main tab can be reached through the strips' scroll
// buttons, group headings are whole, and the floating buttons, in their strip
// along the bottom, cover no cell, button or sidebar file at any scroll
// position of several views.
// Screenshots go to the temporary folder as kestrium-layout-<size>-<what>.png.
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, type DesktopSession } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

let app: DesktopSession;

beforeAll(async () => {
  app = await startDesktop();
  await app.waitFor('document.readyState === "complete" && document.querySelector("[data-section=cdr]")');
  await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
});

afterAll(async () => {
  await app?.close().catch((e) => console.warn('desktop session cleanup:', e));
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function shot(size: string, what: string): Promise<void> {
  await app.waitForPaint();
  writeFileSync(join(tmpdir(), `kestrium-layout-${size}-${what}.png`), await app.screenshot());
}

async function openView(tab: string, id: string): Promise<void> {
  await app.exec(`document.querySelector('[data-tab-id="${tab}"]').click();`);
  await app.waitFor(`document.querySelector('.ribbon [data-view-id="${id}"]')`);
  await app.exec(`document.querySelector('.ribbon [data-view-id="${id}"]').click();`);
  await app.waitFor(`document.querySelector('main[data-content-view="${id}"]') && !document.querySelector('main .loading-spinner')`, 30_000);
}

/**
 * Pages the strip `strip` (inside `frame`) from its start to its end with its
 * end button and returns the items (`item`, named by `key`) never wholly shown.
 */
const UNREACHED = `
  const [frame, strip, item, key] = arguments;
  const done = arguments[arguments.length - 1];
  const box = document.querySelector(frame + ' ' + strip);
  const seen = new Set();
  const look = () => {
    const r = box.getBoundingClientRect();
    for (const el of box.querySelectorAll(item)) {
      const b = el.getBoundingClientRect();
      if (b.width > 0 && b.left >= r.left - 1 && b.right <= r.right + 1) seen.add(el.getAttribute(key));
    }
  };
  box.scrollLeft = 0;
  // A smooth scroll may start late on a busy machine: wait until the position has held for 400 ms.
  // The buttons follow the strip's size a frame or more after new contents:
  // while part of the strip still lies hidden, give the end button up to 3 s.
  let waited = 0;
  let pages = 0;
  const step = (left, still) => {
    if (box.scrollLeft !== left) return setTimeout(() => step(box.scrollLeft, 0), 100);
    if (still < 4) return setTimeout(() => step(left, still + 1), 100);
    look();
    const next = document.querySelector(frame + ' .strip-scroll-end');
    if (next && !next.disabled) {
      waited = 0;
      pages++;
      const from = box.scrollLeft;
      next.click();
      // The page's scroll may start well after the click on a busy machine: a
      // look before it moved would take the old page for the next one.
      let moving = 0;
      const started = () => {
        if (box.scrollLeft === from && moving < 3000) {
          moving += 100;
          return setTimeout(started, 100);
        }
        step(-1, 0);
      };
      return setTimeout(started, 120);
    }
    if (box.scrollLeft < box.scrollWidth - box.clientWidth - 1 && waited < 3000) {
      waited += 200;
      return setTimeout(() => step(box.scrollLeft, 4), 200);
    }
    const unreached = [...box.querySelectorAll(item)].map((el) => el.getAttribute(key)).filter((k) => !seen.has(k));
    // On a failure, say how the strip stood (a strip replaced under the check reads as all zeros).
    if (unreached.length > 0) {
      const live = document.querySelector(frame + ' ' + strip);
      unreached.push('strip: ' + JSON.stringify({ pages, connected: box.isConnected, replaced: live !== box, left: box.scrollLeft,
        width: box.scrollWidth, client: box.clientWidth, end: next ? (next.disabled ? 'disabled' : 'enabled') : 'missing' }));
    }
    done(unreached);
  };
  setTimeout(() => step(-1, 0), 60);`;

const SIZES: Array<[string, number, number]> = [['1400x900', 1400, 900], ['1024x768', 1024, 768]];

/**
 * What lies under the floating buttons (the quick-actions button, the support
 * button and its hint): every interactive element, grid cell, drawing and
 * sidebar file row of the column and the sidebar, as much of it as its
 * scrolling boxes leave on screen. Also where the buttons and the column end.
 */
const UNDER_FLOATING = `
  const floats = [...document.querySelectorAll('.qa-toggle, .support-toggle, .support-hint')]
    .map((e) => e.getBoundingClientRect()).filter((r) => r.width > 0 && r.height > 0);
  const shown = (e) => {
    const r = e.getBoundingClientRect();
    let box = { l: r.left, t: r.top, r: r.right, b: r.bottom };
    for (let p = e.parentElement; p && p !== document.documentElement; p = p.parentElement) {
      const st = getComputedStyle(p);
      if (st.overflowX !== 'visible' || st.overflowY !== 'visible') {
        const c = p.getBoundingClientRect();
        box = { l: Math.max(box.l, c.left), t: Math.max(box.t, c.top), r: Math.min(box.r, c.right), b: Math.min(box.b, c.bottom) };
      }
      if (st.position === 'fixed') break;
    }
    return box;
  };
  const kinds = 'button, a[href], input, select, textarea, [role=button], [role=tab], [role=menuitem], td, th, canvas, svg';
  const els = [...document.querySelectorAll('.content-column :is(' + kinds + '), .app-footer, .sidebar :is(' + kinds + ', li)')];
  const clash = [];
  for (const e of els) {
    if (getComputedStyle(e).visibility === 'hidden') continue;
    const b = shown(e);
    if (b.r - b.l < 1 || b.b - b.t < 1) continue;
    if (floats.some((f) => b.l < f.right - 0.5 && b.r > f.left + 0.5 && b.t < f.bottom - 0.5 && b.b > f.top + 0.5)) {
      clash.push(e.tagName.toLowerCase() + '.' + String(e.className.baseVal ?? e.className).split(' ')[0] + ':' + (e.textContent || '').trim().slice(0, 30));
    }
  }
  const qa = document.querySelector('.qa-toggle').getBoundingClientRect();
  const support = document.querySelector('.support-toggle').getBoundingClientRect();
  return {
    clash, floats: floats.length,
    qaLeft: Math.round(qa.left), supportRight: Math.round(window.innerWidth - support.right),
    bottoms: [qa.bottom, support.bottom].map((v) => Math.round(window.innerHeight - v)),
    columnEnd: Math.round(document.querySelector('.content-column').getBoundingClientRect().bottom),
    sidebarEnd: Math.round(document.querySelector('.sidebar').getBoundingClientRect().bottom),
    floatTop: Math.min(...floats.map((f) => f.top)), height: window.innerHeight, width: window.innerWidth,
  };`;

// A common laptop window and two smaller ones (the last with the sidebar beside a narrow column).
const FLOAT_SIZES: Array<[string, number, number]> = [['1280x800', 1280, 800], ['1024x768', 1024, 768], ['900x640', 900, 640]];
// The grid, a long table view, a chart view and the call network's drawing and toolbar.
const FLOAT_VIEWS = ['data', 'summary', 'towerActivity', 'graph'];

describe('frame layout in the desktop window', () => {
  it('loads the sample CDRs', async () => {
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await dropInWindow(app, zoneOf('cdr'), ['GP_CDR_01711223344.xlsx', 'GP_CDR_01713667788_noheader.xlsx', 'Robi_CDR_01819556677.xlsx'].map((n) => sampleFile(`cdr/${n}`)));
    await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item[data-status=success]").length === 3', 60_000);
  });

  for (const [size, width, height] of SIZES) {
    it(`at ${size} every tab and ribbon button is reachable and every heading whole`, async () => {
      await app.setWindowSize(width, height);
      await app.waitFor(`Math.abs(window.outerWidth - ${width}) < 40`, 10_000);
      await sleep(500);
      const tabs = await app.exec<string[]>('return [...document.querySelectorAll("[data-tab-id]")].map((b) => b.dataset.tabId);');
      expect(await app.execAsync<string[]>(UNREACHED, ['.main-tabs', '.main-tabs-strip', '[data-tab-id]', 'data-tab-id'])).toEqual([]);
      for (const tab of tabs) {
        if (tab === 'dashboard') continue;
        await app.exec(`document.querySelector('[data-tab-id="${tab}"]').click();`);
        await app.waitFor(`document.querySelector('[data-tab-id="${tab}"]').getAttribute('aria-current') === 'page' && document.querySelector('.ribbon [data-view-id]')`);
        await sleep(200);
        expect({ tab, unreached: await app.execAsync<string[]>(UNREACHED, ['.ribbon', '.ribbon-strip', '[data-view-id]', 'data-view-id']) }).toEqual({ tab, unreached: [] });
        const cut = await app.exec<string[]>(
          'return [...document.querySelectorAll(".ribbon-group-heading")].filter((h) => h.scrollWidth > h.clientWidth + 1 || h.getBoundingClientRect().right > h.closest(".ribbon-group").getBoundingClientRect().right + 1).map((h) => h.textContent);',
        );
        expect({ tab, cut }).toEqual({ tab, cut: [] });
        if (tab === 'data' || tab === 'lacAnalysis') {
          await app.exec('const s = document.querySelector(".ribbon-strip"); s.scrollLeft = s.scrollWidth;');
          await shot(size, `ribbon-${tab}-end`);
          await app.exec('document.querySelector(".ribbon-strip").scrollLeft = 0;');
          await shot(size, `ribbon-${tab}`);
        }
      }
    }, 240_000);
  }

  for (const [size, width, height] of FLOAT_SIZES) {
    it(`at ${size} the floating buttons cover no cell, button or sidebar file at any scroll position`, async () => {
      await app.setWindowSize(width, height);
      await app.waitFor(`Math.abs(window.outerWidth - ${width}) < 40`, 10_000);
      await sleep(500);
      // The sample's three CDR files listed in the sidebar, long enough to scroll at the smaller sizes.
      await app.exec('const s = document.querySelector("[data-section=cdr]"); if (!s.querySelector(".upload-file")) s.querySelector(".sidebar-section-head").click();');
      await app.waitFor('document.querySelectorAll(".sidebar .upload-file").length === 3');
      for (const id of FLOAT_VIEWS) {
        await openView('data', id);
        await sleep(800);
        for (const at of [0, 0.5, 1]) {
          await app.exec(`for (const el of document.querySelectorAll('.content-column, .sidebar')) el.scrollTop = (el.scrollHeight - el.clientHeight) * ${at};`);
          await sleep(300);
          const seen = await app.exec<{ clash: string[]; floats: number; qaLeft: number; supportRight: number; bottoms: number[]; columnEnd: number; sidebarEnd: number; floatTop: number; height: number; width: number }>(UNDER_FLOATING);
          if (at === 0.5) await shot(size, `floating-${id}`);
          expect({ id, at, clash: seen.clash }).toEqual({ id, at, clash: [] });
          // The buttons keep their corners: quick actions at the left (beside a shown sidebar below
          // 1024 px), support at the right, both in the strip the column and the sidebar end above.
          expect(seen.floats).toBeGreaterThanOrEqual(2);
          expect(seen.qaLeft).toBe(seen.width >= 1024 ? 24 : 300);
          expect(seen.supportRight).toBe(24);
          for (const b of seen.bottoms) expect(b).toBeLessThanOrEqual(12);
          expect(seen.columnEnd).toBeLessThanOrEqual(Math.ceil(seen.floatTop));
          expect(seen.sidebarEnd).toBeLessThanOrEqual(Math.ceil(seen.floatTop));
        }
      }
    }, 240_000);
  }

  it('writes dates in date inputs day first, as the grids do', async () => {
    await app.setWindowSize(1400, 900);
    await openView('data', 'summary');
    await app.exec('[...document.querySelectorAll("main button")].find((b) => b.textContent.trim() === "Compare").click();');
    await app.waitFor('document.querySelector("main input[type=date]")');
    await app.exec(
      `const input = document.querySelector("main input[type=date]");
       input.scrollIntoView({ block: "center" });
       const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
       set.call(input, "2026-03-25");
       input.dispatchEvent(new Event("input", { bubbles: true }));
       input.dispatchEvent(new Event("change", { bubbles: true }));`,
    );
    // The web view's own language sets the order inside date inputs and the page's locale defaults.
    expect(await app.exec<string[]>('return [document.documentElement.lang, navigator.language, new Date(2026, 2, 25, 14, 5).toLocaleString()];'))
      .toEqual(['en-GB', 'en-GB', '25/03/2026, 14:05:00']);
    await shot('1400x900', 'date-input');
  });
});
