// The sample case's statements in Chromium, then the fraud views: the hub's
// eight tabs, the money-flow trace along the planted money chain (graph and
// Sankey) and the MFS overview views. The AI is not configured here, so the
// layered run must say that the AI failed and score on the rules alone.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { pageCase } from './pageCase';
import { dropOnPage, sampleFile, zoneOf } from './dropFiles';
import { pngStats } from './desktop';

const cs = pageCase('fraud');
const { download, shot } = cs;

async function drop(panel: string, rels: string[]) {
  await dropOnPage(cs.session.page, zoneOf(panel), rels.map((rel) => sampleFile(rel)));
  await cs.session.page.waitForFunction(
    ([p, n]) => document.querySelectorAll(`[data-upload-panel="${p}"] .upload-progress-item[data-status="success"]`).length === n,
    [panel, rels.length] as const, { timeout: 30_000 },
  );
}

async function open(group: string, viewId: string, testId: string) {
  const { page } = cs.session;
  if ((await page.locator(`.ribbon [data-view-id="${viewId}"]`).count()) === 0) await page.click(`.ribbon [data-view-id="${group}"]`);
  await page.click(`.ribbon [data-view-id="${viewId}"]`);
  await page.getByTestId(testId).waitFor();
  expect(await page.getByText('not available in this build yet').count()).toBe(0);
}

const today = () => new Date().toISOString().slice(0, 10);

describe('fraud intelligence in the browser', () => {
  it('loads the sample statements', async () => {
    await cs.session.page.click('[data-section="mfs"] .sidebar-section-head');
    await drop('nagad', ['mobile_money/Nagad_Statement_01711223344.xlsx']);
    await drop('bkash', ['mobile_money/bKash_Statement_01713667788.xlsx', 'mobile_money/bKash_Statement_01819556677.xlsx']);
  });

  it('shows the hub over all statements, with every tab', async () => {
    const { page } = cs.session;
    await open('bkashAnalysis', 'bkashFraudHub', 'fraud-hub');
    // 58 statement rows, 57 transfers: Karim -> Jamal is in both bKash statements (the account count
    // shows "…" until the pool is made).
    await expect.poll(() => page.getByTestId('fraud-hub').locator('.fraud-counts').textContent(), { timeout: 20_000 })
      .toMatch(/^মোট 57 ট্রানজেকশন, \d+ অ্যাকাউন্ট$/);
    for (const [tab, id] of [['Network Linkage', 'hub-network'], ['Mule Detection', 'hub-mule'], ['Fraud Typology', 'hub-typology'],
      ['AML Dashboard', 'hub-aml'], ['Behavioural Timeline', 'hub-timeline'], ['Agent Risk', 'hub-agent'], ['Court Report', 'hub-report']] as const) {
      await page.getByRole('tab', { name: tab }).click();
      await page.getByTestId(id).waitFor();
    }
    expect(await page.getByTestId('hub-timeline').count()).toBe(0);
    await page.getByRole('tab', { name: 'Network Linkage' }).click();
    expect(await page.getByTestId('hub-network').textContent()).toMatch(/\d+ nodes, \d+ edges/);
    await shot('fraud-hub-network');
    await page.getByRole('tab', { name: 'Layered Fraud Detection' }).click();
    await page.getByRole('button', { name: 'Run Analysis' }).click();
    await page.getByTestId('ai-failed').waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('ai-failed').textContent()).toContain('rules only');
    // The planted chain: a rule signal, and a score that does not say all is well.
    const layered = await page.getByTestId('hub-layered').textContent();
    expect(layered).toContain('Pass-through Chain');
    expect(layered).toContain('01711223344 → 01819556677 → 01713667788 → 01911000777');
    expect(layered).not.toContain('No immediate action required.');
    expect(Number(await page.getByTestId('risk-score').textContent())).toBeGreaterThanOrEqual(40);
    await shot('fraud-hub-layered');
    // The typology counts only what fired: the chain's accounts, not the origin's cash-ins.
    await page.getByRole('tab', { name: 'Fraud Typology' }).click();
    const typology = await page.getByTestId('hub-typology').textContent();
    expect(typology).toContain('Mule Account pattern detected for account 01819556677');
    expect(typology).not.toContain('account 01711223344');
    await shot('fraud-hub-typology');
  });

  it('follows the planted money chain forward as a graph and a Sankey diagram', async () => {
    const { page } = cs.session;
    await open('nagadAnalysis', 'nagadMoneyFlowTrace', 'money-flow-trace');
    await page.getByPlaceholder('017XXXXXXXX').fill('01819556677');
    await page.getByRole('button', { name: 'Generate Trace' }).click();
    const paths = await page.getByTestId('trace-paths').textContent();
    expect(paths).toContain('01819556677 → 01713667788 → 01911000777');
    await page.locator('[data-testid="trace-canvas"] canvas').first().waitFor();
    await page.waitForTimeout(800);
    await shot('fraud-trace-graph');
    const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
    expect(png.name).toBe(`money_flow_trace_01819556677_${today()}.png`);
    expect(readFileSync(png.path).subarray(1, 4).toString()).toBe('PNG');
    // Full screen covers the frame: its own toolbar takes the click, not the header or sidebar under it.
    await page.getByRole('button', { name: 'Full Screen', exact: true }).click();
    const exit = page.getByRole('button', { name: 'Exit Full Screen' });
    expect(await exit.evaluate((el) => {
      const r = el.getBoundingClientRect();
      return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
    })).toBe(true);
    // Nothing of the frame (tab bar, ribbon, sidebar, floating buttons' strip aside) lies over the drawing.
    const covered = await page.getByTestId('trace-graph').evaluate((box) => [0.2, 0.5, 0.8].flatMap((fx) => [0.15, 0.5, 0.8].map((fy) =>
      box.contains(document.elementFromPoint(innerWidth * fx, innerHeight * fy)))));
    expect(covered).toEqual(Array(9).fill(true));
    await shot('fraud-trace-fullscreen');
    await exit.click({ timeout: 5000 });
    await page.getByRole('button', { name: 'Full Screen', exact: true }).waitFor();
    await page.getByRole('button', { name: 'Sankey' }).click();
    const sankey = page.getByTestId('trace-sankey');
    await sankey.locator('svg path').first().waitFor();
    expect(await sankey.locator('svg text', { hasText: '01911000777' }).count()).toBe(1);
    await shot('fraud-trace-sankey');
  });

  it('draws the money-flow trace through WebGL when the setting asks for it, and exports its picture', async () => {
    const { page } = cs.session;
    await page.evaluate(() => localStorage.setItem('kestriumGraphRenderer', 'webgl'));
    try {
      await open('mfsOverview', 'mfsUnifiedDashboard', 'mfs-dashboard');
      await open('nagadAnalysis', 'nagadMoneyFlowTrace', 'money-flow-trace');
      await page.getByPlaceholder('017XXXXXXXX').fill('01819556677');
      await page.getByRole('button', { name: 'Generate Trace' }).click();
      await page.locator('[data-testid="trace-canvas"][data-renderer=webgl] canvas').first().waitFor();
      await page.waitForTimeout(1000);
      // The accounts lie apart on the white drawing (laid out in a box of no size they
      // were drawn on top of each other, one node filling the whole drawing).
      // Whatever floats over it is left out of the picture.
      const drawn = async () => pngStats(await page.getByTestId('trace-canvas').screenshot({ mask: [page.locator('.qa-anchor, .support-widget')], maskColor: '#ffffff' }));
      const first = await drawn();
      expect(first.distinctColors).toBeGreaterThan(10);
      expect(first.inkFraction).toBeGreaterThan(0.02);
      expect(first.inkFraction).toBeLessThan(0.5);
      await shot('fraud-trace-webgl');
      // The drawing follows its own box, not only the window's size.
      const width = () => page.evaluate(() => document.querySelector<HTMLElement>('[data-testid="trace-canvas"]')!.offsetWidth);
      const before = await width();
      await page.getByRole('button', { name: 'Collapse for more space' }).click();
      try {
        await page.waitForFunction((w) => {
          const canvases = [...document.querySelectorAll<HTMLCanvasElement>('[data-testid="trace-canvas"] canvas')];
          const box = canvases[0].parentElement!.offsetWidth;
          return box > w && canvases.every((c) => c.style.width === `${box}px`);
        }, before, { timeout: 5000 });
        await page.waitForTimeout(400);
        expect((await drawn()).inkFraction).toBeLessThan(0.5);
      } finally {
        await page.getByRole('button', { name: 'Expand File Management' }).click();
      }
      const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
      expect(png.name).toBe(`money_flow_trace_01819556677_${today()}.png`);
      expect(pngStats(readFileSync(png.path)).distinctColors).toBeGreaterThan(10);
      expect(cs.session.pageErrors).toEqual([]);
    } finally {
      await page.evaluate(() => localStorage.removeItem('kestriumGraphRenderer'));
    }
  });

  it('links, checks, totals and queries the pool in the MFS overview', async () => {
    const { page } = cs.session;
    await open('mfsOverview', 'mfsCrossOperatorLinkage', 'mfs-linkage');
    expect(await page.getByTestId('mfs-linkage').locator('tbody').textContent()).toContain('01819556677');
    const csv = await download(() => page.getByRole('button', { name: 'CSV এক্সপোর্ট' }).click());
    expect(csv.name).toBe(`mfs_cross_operator_linkage_${today()}.csv`);
    await open('mfsOverview', 'mfsDataQualityChecker', 'mfs-quality');
    await page.getByRole('button', { name: 'কোয়ালিটি চেক চালান' }).click();
    await page.getByText('কোয়ালিটি স্কোর').waitFor();
    await open('mfsOverview', 'mfsUnifiedDashboard', 'mfs-dashboard');
    expect(await page.getByTestId('mfs-dashboard').textContent()).toContain('প্রথম ট্রানজেকশন:');
    await open('mfsOverview', 'mfsAdvancedQueryBuilder', 'mfs-query');
    await page.getByPlaceholder('প্রেরক/প্রাপক নম্বর').fill('01911000777');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="query-results"] tbody tr').length >= 1);
    await shot('fraud-query');
  });
});
