// The real window with the whole sample case loaded: every view of every tab's
// ribbon, the header menu's views and the two reached only by quick action
// are opened in turn, then the dashboard again. The first walk loads every
// view's code and the engine's caches for it; the heaviest views opened
// again after it must not add to the web process: a closed view holds nothing.
// The resident sizes (after loading, after the walk, after the second round)
// are printed, with what they are made of. Opened here, the heaviest views
// may add no more than a quarter. Under Xvfb the walk itself ends near 1.7x
// the loaded size, most of it the compositor's drawing on the software GL
// renderer (without compositing both sizes are about half; with the engine's
// CPU painting about 420 -> 620 MB); the page's own heap, seen in Chromium
// over the same walk, grows by some 10 MB of compiled code.
import { readFileSync, readdirSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, type DesktopSession } from './desktop';
import { dropInWindow, SAMPLE_CASE, sampleFile, zoneOf } from './dropFiles';

let app: DesktopSession;

beforeAll(async () => {
  app = await startDesktop();
  await app.waitFor('document.readyState === "complete" && document.querySelector("[data-section=cdr]")');
});

afterAll(async () => {
  await app?.close().catch((e) => console.warn('desktop session cleanup:', e));
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** This session's web process (the one whose data folder is the session's), or 0. */
function webProcessPid(dataDir: string): number {
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`XDG_DATA_HOME=${dataDir}`)) return Number(pid);
    } catch {
      // a process that ended while being read
    }
  }
  return 0;
}

/** Resident size in MB of this session's web process. */
function webProcessMb(dataDir: string): number {
  const pid = webProcessPid(dataDir);
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
  } catch {
    return 0;
  }
}

/**
 * The resident size read a few times a second apart, the middle one: a busy
 * machine evicts and reloads the process's shared library pages, which moves
 * a single reading by tens of MB.
 */
async function settledMb(dataDir: string): Promise<number> {
  const readings: number[] = [];
  for (let i = 0; i < 3; i++) {
    if (i) await sleep(1000);
    readings.push(webProcessMb(dataDir));
  }
  return readings.sort((a, b) => a - b)[1];
}

/** What the resident size is made of (MB): memory of its own (anonymous) and pages shared with the host's other processes. */
function breakdown(dataDir: string): string {
  try {
    const t = readFileSync(`/proc/${webProcessPid(dataDir)}/smaps_rollup`, 'utf8');
    const mb = (k: string) => Math.round(Number(new RegExp(`^${k}:\\s+(\\d+)`, 'm').exec(t)?.[1] ?? 0) / 1024);
    return `anonymous ${mb('Anonymous')}, shared ${mb('Shared_Clean') + mb('Shared_Dirty')}, proportional ${mb('Pss')}`;
  } catch {
    return 'no breakdown';
  }
}

// Opens a view by the click `click` and resolves once it has drawn
// something other than a spinner (or after 10 s: a slow view is not this check's fault).
// The click is part of the script the driver runs: the page's policy refuses
// text turned into code (no eval, no new Function).
const settle = (click: string) => `
  const id = arguments[0];
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  ${click}
  const tick = () => {
    const main = document.querySelector('main.content-area');
    const settled = main && main.dataset.contentView === id && main.firstElementChild && !main.querySelector('.loading-spinner');
    if (settled || performance.now() - start > 10000) {
      requestAnimationFrame(() => requestAnimationFrame(() => done({ ms: Math.round(performance.now() - start), failed: !!(main && main.querySelector('.error-panel')) })));
    } else setTimeout(tick, 50);
  };
  tick();`;

async function open(id: string, click: string): Promise<{ ms: number; failed: boolean }> {
  return app.execAsync(settle(click), [id]);
}

describe('memory over a walk through every view', () => {
  // Three steps of one walk in one window, each with its own bound: the walk
  // slows with the machine's load, and no step should be cut short by the
  // time the steps before it took.
  let loaded = 0;
  let loadedParts = '';
  let walked = 0;
  const visited: string[] = [];
  const ribbonTab = new Map<string, string>();
  const failed: string[] = [];
  let slowest = ['', 0] as [string, number];
  // Growth of the resident size while each view was open, to name the views behind a failure.
  const growth: Array<[string, number]> = [];
  let last = 0;
  let peak = 0;
  const visit = async (id: string, click: string) => {
    const r = await open(id, click);
    visited.push(id);
    if (r.failed) failed.push(id);
    if (r.ms > slowest[1]) slowest = [id, r.ms];
    const now = webProcessMb(app.dirs.data);
    growth.push([id, now - last]);
    last = now;
    peak = Math.max(peak, now);
  };

  it('loads the sample case', async () => {
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.exec('for (const k of ["cdr", "ipdr", "lac", "sms", "voip", "mfs", "whatsapp"]) document.querySelector("[data-section=" + k + "] .sidebar-section-head").click();');
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    for (const [panel, files] of SAMPLE_CASE) {
      await dropInWindow(app, zoneOf(panel), files.map((f) => sampleFile(f)));
      // The chat panel shows its import by opening the chat's grid.
      await app.waitFor(
        panel === 'whatsapp'
          ? 'document.querySelector("main[data-content-view=whatsappDataView]")'
          : `document.querySelectorAll('[data-upload-panel=${panel}] .upload-progress-item[data-status=success]').length === ${files.length}`,
        60_000,
      );
    }
    await open('dashboard', 'document.querySelector("[data-tab-id=dashboard]").click();');
    await sleep(3000);
    loaded = await settledMb(app.dirs.data);
    loadedParts = breakdown(app.dirs.data);
    last = loaded;
    peak = loaded;
    expect(loaded).toBeGreaterThan(0);
  }, 300_000);

  it('opens every view', async () => {
    expect(loaded, 'the case was loaded').toBeGreaterThan(0);
    const tabs = await app.exec<string[]>('return [...document.querySelectorAll("[data-tab-id]")].map((b) => b.dataset.tabId);');
    for (const tab of tabs) {
      if (tab === 'dashboard') continue;
      await app.exec(`document.querySelector('[data-tab-id="${tab}"]').click();`);
      await app.waitFor(`document.querySelector('[data-tab-id="${tab}"][aria-current="page"]') || document.querySelector('[data-tab-id="${tab}"].tab-button-active')`);
      const ids = await app.exec<string[]>('return [...document.querySelectorAll(".ribbon [data-view-id]")].map((b) => b.dataset.viewId);');
      for (const id of ids) ribbonTab.set(id, tab);
      for (const id of ids) await visit(id, `document.querySelector('.ribbon [data-view-id="${id}"]').click();`);
    }
    const menu = await app.exec<string[]>(
      'document.querySelector("button[aria-label=\'User Menu\']").click(); const l = [...document.querySelectorAll(".header-menu-list button[role=menuitem]")].slice(0, 5).map((b) => b.textContent); document.querySelector("button[aria-label=\'User Menu\']").click(); return l;',
    );
    for (const [i, label] of menu.entries()) {
      const id = ['entityProfiler', 'watchlist', 'investigationFiles', 'faceMatching', 'imageForensics'][i];
      await visit(id, `document.querySelector("button[aria-label='User Menu']").click();
        [...document.querySelectorAll(".header-menu-list button[role=menuitem]")].find((b) => b.textContent === ${JSON.stringify(label)}).click();`);
    }
    for (const id of ['watchlistManagement', 'suspectRecognition']) {
      await visit(id, `window.dispatchEvent(new CustomEvent('vantrelQuickAction', { detail: { id: 'open', viewId: '${id}' } }));`);
    }
    await open('dashboard', 'document.querySelector("[data-tab-id=dashboard]").click();');

    // Memory given back shows in the resident size once the collector and
    // the allocator's scavenger have run: allow them a few seconds.
    await sleep(5000);
    walked = await settledMb(app.dirs.data);
    const top = growth.sort((a, b) => b[1] - a[1]).slice(0, 12).map(([id, mb]) => `${id} +${mb.toFixed(0)}`);
    console.log(`web process: ${loaded.toFixed(0)} MB after loading (${loadedParts}), ${walked.toFixed(0)} MB after ${visited.length} views` +
      ` (${breakdown(app.dirs.data)}; ${(walked / loaded).toFixed(2)}x; peak ${peak.toFixed(0)} MB); slowest ${slowest[0]} ${slowest[1]} ms; most growth: ${top.join(', ')}`);

    expect(failed).toEqual([]);
  }, 600_000);

  it('closed views hold nothing: the views that grew it most, opened twice more, add nothing', async () => {
    expect(walked, 'the walk was made').toBeGreaterThan(0);
    // The views that grew it most, opened twice more each. The collector's
    // timing moves the resident size by some tens of MB either way; a view
    // that kept what it made would add its share on every opening.
    const heavy = growth.slice(0, 8).map(([id]) => id).filter((id) => ribbonTab.has(id));
    for (let round = 0; round < 2; round++) {
      for (const id of heavy) {
        await app.exec(`document.querySelector('[data-tab-id="${ribbonTab.get(id)}"]').click();`);
        await app.waitFor(`document.querySelector('.ribbon [data-view-id="${id}"]')`);
        await visit(id, `document.querySelector('.ribbon [data-view-id="${id}"]').click();`);
      }
    }
    await open('dashboard', 'document.querySelector("[data-tab-id=dashboard]").click();');
    let again = webProcessMb(app.dirs.data);
    for (let waited = 0; again > walked * 1.25 && waited < 30_000; waited += 2000) {
      await sleep(2000);
      again = webProcessMb(app.dirs.data);
    }
    console.log(`web process: ${again.toFixed(0)} MB after ${heavy.join(', ')} twice more`);
    // Every ribbon view of the eight tabs, the five menu views and the two quick-action ones.
    expect(visited.length).toBeGreaterThanOrEqual(100 + 2 * heavy.length);
    expect(heavy.length).toBeGreaterThan(3);
    expect(failed).toEqual([]);
    expect(again).toBeLessThanOrEqual(walked * 1.25);
  }, 300_000);
});
