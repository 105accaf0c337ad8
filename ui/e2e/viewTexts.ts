// The view-text walk: loads a case into the built interface in Chromium,
// opens every view of every tab's ribbon, the header menu's views and the two
// reached by quick action, presses the buttons that make a view's findings
// (Find, Run Analysis, ...) and chooses a number where a view asks for one,
// and writes what each view shows (the main
// area's text, with the clock's and the run's own marks taken out) to one
// JSON file per case. Two trees that give the same files show the same
// figures in every view. Run through scripts/view-texts.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { startBrowser } from './browser';
import { dropOnPage, zoneOf } from './dropFiles';
import { TOWER_ZONE } from './recoveryCase';
import { buildCase, CASE_NAMES, type CaseName, type ViewTextCase } from './viewTextCases';
import { normaliseViewText } from './viewTextNormalise';

/** One step of a view's working: a button pressed, or a list's option chosen. */
type Step =
  | { click: string }
  /** The `select`-th list of the main area set to its first option matching `option` (a pattern), or to the option at that index. */
  | { select: number; option: string | number }
  /** The `pick`-th searchable list (a button opening a list box) set to its option at index `option`. */
  | { pick: number; option: number }
  /** The `fill`-th text or search field typed into: the case's subject number or its SMS keyword. */
  | { fill: number; text: 'subject' | 'keyword' };

/**
 * What is done in a view once it has settled, each entry in turn: its steps,
 * then the text once settled again is kept as "<view> after <label>". A
 * step the view cannot take is noted in place of the text (a view that lost
 * a button or a list is a difference too).
 */
const NUMBER = '^\\+?8801\\d{9}$';
const STEPS: Record<string, Array<{ label: string; steps: Step[] }>> = {
  // CDR analysis
  graph: [{ label: 'Centrality', steps: [{ click: 'Centrality' }] }],
  suspectProfiling: [{ label: 'Generate Profile', steps: [{ select: 0, option: NUMBER }, { click: 'Generate Profile' }] }],
  anomalyDetection: [{ label: 'Run AI Detection', steps: [{ click: 'Run AI Detection' }] }],
  locationContactAnalysis: [{ label: 'a number', steps: [{ select: 0, option: NUMBER }] }],
  locationTimeline: [{ label: 'a number', steps: [{ select: 0, option: NUMBER }] }],
  cdrMovementMap: [{ label: 'a number', steps: [{ select: 0, option: NUMBER }] }],
  behavioralMatching: [{ label: 'Compare Profiles', steps: [{ select: 0, option: 1 }, { select: 1, option: 2 }, { click: 'Compare Profiles' }] }],
  dataQualityChecker: [{ label: 'Run Quality Check', steps: [{ click: 'Run Quality Check' }] }],
  duplicateRemoval: [{ label: 'Scan for Duplicates', steps: [{ click: 'Scan for Duplicates' }] }],
  // IPDR
  ipdrUserActivity: [{ label: 'a user', steps: [{ pick: 0, option: 1 }] }],
  ipdrIpProfiler: [{ label: 'an address', steps: [{ pick: 0, option: 1 }] }],
  ipdrDeviceLinkage: [{ label: 'a handset', steps: [{ pick: 0, option: 1 }, { click: 'Search' }] }],
  // LAC & cell
  lacSameTimeSameTower: [{ label: 'Find Co-Location Events', steps: [{ click: 'Find Co-Location Events' }] }],
  lacFrequentPresence: [{ label: 'Find Frequent Visitors', steps: [{ select: 0, option: 1 }, { select: 1, option: 1 }, { click: 'Find Frequent Visitors' }] }],
  lacCallSmsLink: [{ label: 'Analyze Links', steps: [{ select: 0, option: NUMBER }, { click: 'Analyze Links' }] }],
  lacTimeBasedFilter: [{ label: 'Apply Time Filters', steps: [{ click: 'Apply Time Filters' }] }],
  lacTowerTravelPattern: [{ label: 'Track Movement', steps: [{ select: 0, option: NUMBER }, { click: 'Track Movement' }] }],
  // SMS
  smsContentSearch: [{ label: 'Search Content', steps: [{ fill: 0, text: 'keyword' }, { click: 'Search Content' }] }],
  // VoIP
  voipIpProfiler: [{ label: 'an address', steps: [{ select: 0, option: 1 }] }],
  // Mobile finance
  mfsDataQualityChecker: [{ label: 'the check', steps: [{ click: 'কোয়ালিটি চেক চালান' }] }],
  nagadFraudHub: [{ label: 'Run Analysis', steps: [{ click: 'Run Analysis' }] }],
  bkashFraudHub: [
    { label: 'Run Analysis', steps: [{ click: 'Run Analysis' }] },
    ...['Network Linkage', 'Mule Detection', 'Fraud Typology', 'AML Dashboard', 'Behavioural Timeline', 'Agent Risk']
      .map((tab) => ({ label: tab, steps: [{ click: tab }] })),
  ],
  roketFraudHub: [{ label: 'Run Analysis', steps: [{ click: 'Run Analysis' }] }],
  // Across the sources
  entityProfiler: [{ label: 'Generate Profile', steps: [{ fill: 0, text: 'subject' }, { click: 'Generate Profile' }] }],
};

/** Tabs whose ribbon views are walked, in the frame's order (read from the page). */
const MENU_VIEWS = ['entityProfiler', 'watchlist', 'investigationFiles', 'faceMatching', 'imageForensics'];
const QUICK_VIEWS = ['watchlistManagement', 'suspectRecognition'];

const SETTLE_MS = Number(process.env.VIEW_TEXTS_SETTLE_MS ?? 60_000);
const LOAD_MS = Number(process.env.VIEW_TEXTS_LOAD_MS ?? 300_000);

interface Capture {
  text: string;
  settled: boolean;
  ms: number;
}

/**
 * Waits until the main area shows `id` with no spinner, progress bar or
 * busy line, and its text has stayed the same over a second; answers the text
 * (or what is shown after the bound, marked unsettled).
 */
async function settle(page: Page, id: string): Promise<Capture> {
  return page.evaluate(async ({ id, bound }) => {
    const busyLine = /(^|\n)[^\n]*\b(Loading|Computing|Analy[sz]ing|Calculating|Processing|Preparing|Reading|Searching|Scanning|Counting|Building|Laying out|Finding|Matching|Drawing|Placing)\b[^\n]*(\.\.\.|…)/;
    const busy = (m: HTMLElement) => !!m.querySelector('.loading-spinner, [role=progressbar], progress, [aria-busy=true]') || busyLine.test(m.innerText);
    const start = performance.now();
    let last: string | null = null;
    let same = 0;
    for (;;) {
      await new Promise((r) => setTimeout(r, 250));
      const m = document.querySelector<HTMLElement>('main.content-area');
      const ms = Math.round(performance.now() - start);
      if (m && m.dataset.contentView === id && m.firstElementChild && !busy(m)) {
        const t = m.innerText;
        if (t === last) same++;
        else {
          same = 0;
          last = t;
        }
        if (same >= 4) return { text: t, settled: true, ms };
      } else {
        same = 0;
        last = null;
      }
      if (ms > bound) return { text: m?.innerText ?? '', settled: false, ms };
    }
  }, { id, bound: SETTLE_MS });
}

/** Takes one step in the main area; answers what stopped it, or '' when taken. */
async function take(page: Page, step: Step, c: ViewTextCase): Promise<string> {
  if ('fill' in step) {
    const field = page.locator('main.content-area input[type=search], main.content-area input[type=text], main.content-area input:not([type])').nth(step.fill);
    if ((await field.count()) === 0) return `no field ${step.fill + 1}`;
    await field.fill(c[step.text]);
    return '';
  }
  if ('click' in step) {
    return page.evaluate((label) => {
      const b = [...document.querySelectorAll<HTMLButtonElement>('main.content-area button')].find((x) => x.textContent?.trim() === label && !x.disabled);
      if (!b) return `no button "${label}"`;
      b.click();
      return '';
    }, step.click);
  }
  if ('pick' in step) {
    const opener = page.locator('main.content-area button[aria-haspopup=listbox]').nth(step.pick);
    if ((await opener.count()) === 0) return `no searchable list ${step.pick + 1}`;
    await opener.click();
    const option = page.locator('main.content-area [role=listbox] [role=option]').nth(step.option);
    if ((await option.count()) === 0) return `no option ${step.option} in searchable list ${step.pick + 1}`;
    await option.click();
    return '';
  }
  const list = page.locator('main.content-area select').nth(step.select);
  if ((await list.count()) === 0) return `no list ${step.select + 1}`;
  const options = await list.evaluate((s: HTMLSelectElement) => [...s.options].map((o) => o.textContent?.trim() ?? ''));
  const index = typeof step.option === 'number' ? step.option : options.findIndex((o) => new RegExp(step.option as string).test(o));
  if (index < 0 || index >= options.length) return `no option ${step.option} in list ${step.select + 1}`;
  await list.selectOption({ index });
  return '';
}

async function loadCase(page: Page, c: ViewTextCase, log: (s: string) => void): Promise<void> {
  await page.waitForSelector('[data-section="cdr"]', { timeout: 60_000 });
  await page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Skip tour')?.click());
  for (const k of ['cdr', 'ipdr', 'lac', 'sms', 'voip', 'mfs', 'whatsapp']) {
    await page.click(`[data-section="${k}"] .sidebar-section-head`);
  }
  await page.waitForFunction(() => Number(document.querySelector<HTMLElement>('[data-testid=tower-status]')?.dataset.towerCount) > 0, null, { timeout: 120_000 });
  if (c.towers) {
    const count = c.towers && Buffer.from(c.towers.base64, 'base64').toString('utf8').trim().split('\n').length - 1;
    await dropOnPage(page, TOWER_ZONE, [c.towers]);
    await page.waitForFunction((n) => document.querySelector('[data-testid="tower-list-zone"]')?.getAttribute('data-tower-count') === String(n), count, { timeout: 60_000 });
  }
  // One panel after the other, so sources are numbered in the same order on every run.
  for (const [panel, files] of c.drops) {
    log(`${c.name}: dropping ${files.map((f) => f.name).join(', ')} on ${panel}`);
    await dropOnPage(page, zoneOf(panel), files);
    if (panel === 'whatsapp') {
      await page.waitForSelector('main[data-content-view=whatsappDataView]', { timeout: LOAD_MS });
    } else {
      // Each file's line in the panel's progress list says it was added (a failed one ends the walk).
      await page.waitForFunction(({ panel, names }) => {
        const items = [...document.querySelectorAll<HTMLElement>(`[data-upload-panel=${panel}] .upload-progress-item`)];
        const of = (name: string) => items.find((i) => i.textContent?.includes(name));
        const failed = names.map(of).find((i) => i?.dataset.status === 'error');
        if (failed) throw new Error(`${panel}: ${failed.textContent}`);
        return names.every((n) => of(n)?.dataset.status === 'success');
      }, { panel, names: files.map((f) => f.name) }, { timeout: LOAD_MS, polling: 250 });
    }
  }
}

export interface ViewTextFile {
  case: string;
  about: string;
  /** View (or view after a press) -> its text, lines normalised. */
  views: Record<string, string[]>;
}

async function walk(c: ViewTextCase, out: string, log: (s: string) => void): Promise<ViewTextFile> {
  const session = await startBrowser({ withTowers: true, viewport: { width: 1400, height: 1000 }, localStorage: { vantrelWelcomeSeen: 'true' } });
  const { page } = session;
  const views: Record<string, string[]> = {};
  const keep = (key: string, cap: Capture) => {
    views[key] = normaliseViewText(cap.text);
    if (!cap.settled) views[key].unshift(`[not settled after ${Math.round(SETTLE_MS / 1000)} s]`);
    log(`${c.name}: ${key} ${cap.ms} ms${cap.settled ? '' : ' (not settled)'}`);
  };
  const visit = async (id: string, open: () => Promise<void>) => {
    await open();
    keep(id, await settle(page, id));
    for (const { label, steps } of STEPS[id] ?? []) {
      const key = `${id} after ${label}`;
      let stopped = '';
      for (const step of steps) {
        stopped = await take(page, step, c);
        if (stopped) break;
        await page.waitForTimeout(100);
      }
      if (stopped) views[key] = [`[${stopped}]`];
      else keep(key, await settle(page, id));
    }
  };
  try {
    const t0 = performance.now();
    await loadCase(page, c, log).catch(async (e) => {
      // What the window showed when the case did not load, beside the files.
      await page.screenshot({ path: join(out, `${c.name}-not-loaded.png`), fullPage: true }).catch(() => {});
      throw new Error(`${c.name}: the case did not load: ${e instanceof Error ? e.message : e}`);
    });
    log(`${c.name}: loaded in ${Math.round(performance.now() - t0)} ms`);
    const clickTab = async (tab: string) => {
      await page.click(`[data-tab-id="${tab}"]`);
      await page.waitForSelector(`[data-tab-id="${tab}"][aria-current="page"], [data-tab-id="${tab}"].tab-button-active`, { state: 'attached' });
    };
    await clickTab('dashboard');
    await visit('dashboard', async () => {});
    const tabs = await page.evaluate(() => [...document.querySelectorAll<HTMLElement>('[data-tab-id]')].map((b) => b.dataset.tabId!));
    for (const tab of tabs) {
      if (tab === 'dashboard') continue;
      await clickTab(tab);
      const ids = await page.evaluate(() => [...document.querySelectorAll<HTMLElement>('.ribbon [data-view-id]')].map((b) => b.dataset.viewId!));
      for (const id of ids) {
        if (id in views) continue;
        await visit(id, () => page.click(`.ribbon [data-view-id="${id}"]`));
      }
    }
    for (const id of MENU_VIEWS) {
      await visit(id, async () => {
        await page.click('button[aria-label="User Menu"]');
        const items = page.locator('.header-menu-list button[role=menuitem]');
        await items.first().waitFor();
        await items.nth(MENU_VIEWS.indexOf(id)).click();
      });
    }
    for (const id of QUICK_VIEWS) {
      await visit(id, () => page.evaluate((id) => {
        window.dispatchEvent(new CustomEvent('vantrelQuickAction', { detail: { id: 'open', viewId: id } }));
      }, id));
    }
    // The sidebar's own figures (sources, records per panel, towers).
    views.sidebar = normaliseViewText(await page.locator('aside.sidebar').innerText());
    if (session.pageErrors.length) views['page errors'] = session.pageErrors.map((e) => normaliseViewText(e).join(' '));
  } finally {
    await session.close();
  }
  return { case: c.name, about: c.about, views };
}

async function main() {
  const args = process.argv.slice(2);
  const opt = (name: string) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : undefined;
  };
  const out = resolve(opt('--out') ?? 'view-texts');
  const bundle = resolve(opt('--bundle') ?? '.');
  const cases = (opt('--cases')?.split(',') ?? [...CASE_NAMES]) as CaseName[];
  for (const n of cases) if (!CASE_NAMES.includes(n)) throw new Error(`unknown case ${n} (cases: ${CASE_NAMES.join(', ')})`);
  const parallel = Math.max(1, Number(opt('--jobs') ?? cases.length));
  const quiet = args.includes('--quiet');
  mkdirSync(out, { recursive: true });
  const queue = [...cases];
  const started = performance.now();
  const worker = async () => {
    for (let name = queue.shift(); name; name = queue.shift()) {
      const t0 = performance.now();
      const file = await walk(buildCase(name, bundle), out, (s) => { if (!quiet) console.log(s); });
      const path = join(out, `${name}.json`);
      writeFileSync(path, JSON.stringify(file, null, 1) + '\n');
      console.log(`${name}: ${Object.keys(file.views).length} views in ${((performance.now() - t0) / 1000).toFixed(0)} s -> ${path}`);
    }
  };
  await Promise.all(Array.from({ length: Math.min(parallel, cases.length) }, worker));
  console.log(`done in ${((performance.now() - started) / 1000).toFixed(0)} s`);
}

await main();
