// The LAC network graph of a generated two-cell tower dump (194,675 records,
// about 300,000 numbers, handsets and towers) in Chromium: drawn by the
// point-cloud renderer, the canvas inked, a hover and a click on a node
// naming that node, a hover on one of its links naming both ends, that link
// hidden, the node hidden with its links, the PNG export, and the
// page's longest task from the click on the view to the settled layout
// (no drawing of the whole graph in one go).
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, fileOf, zoneOf } from './dropFiles';
import { pngStats } from './desktop';
import { towerDumpWorkbook } from '../graphs/testing/benchWorkbooks';
import { readFileSync } from 'node:fs';

const RECORDS = 194_675;
let session: BrowserSession;

// The page's longest task from the moment the probe is reset.
const PROBE = () => {
  const w = window as unknown as { __longest: number };
  w.__longest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) w.__longest = Math.max(w.__longest, e.duration);
  }).observe({ type: 'longtask', buffered: true });
};

interface Hook {
  counts(): { nodes: number; links: number };
  screenOf(i: number): { x: number; y: number };
  label(i: number): string;
}
const hook = `document.querySelector('[data-testid=graph-canvas]').kestriumPointCloud`;

beforeAll(async () => {
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1440, height: 950 },
    localStorage: { vantrelWelcomeSeen: 'true' },
    open: false,
  });
  await session.context.addInitScript(PROBE);
}, 120_000);

afterAll(async () => {
  await session?.close();
});

it('draws a tower dump as points, picks the node under the pointer and never holds the page long', async () => {
  const { page } = session;
  await page.goto(session.url);
  await page.click('[data-section="lac"] .sidebar-section-head');
  await dropOnPage(page, zoneOf('lac'), [fileOf('tower_dump.xlsx', towerDumpWorkbook(RECORDS))]);
  await page.locator('[data-upload-panel="lac"] .upload-progress-item[data-status="success"]').waitFor({ timeout: 300_000 });
  await page.evaluate(() => void ((window as unknown as { __longest: number }).__longest = 0));
  await page.click('.ribbon [data-group-id="lacAdvancedAnalysis"]').catch(() => {});
  await page.click('.ribbon [data-view-id="lacGraphAnalysis"]');
  await page.locator('[data-testid=lac-graph][data-renderer=points][data-graph-state=idle]').waitFor({ timeout: 120_000 });
  await page.locator('[data-testid=lac-graph][data-layout-state=settled]').waitFor({ timeout: 180_000 });
  const longest = await page.evaluate(() => (window as unknown as { __longest: number }).__longest);

  // Every number, handset and tower is drawn; the counts the view shows are the drawing's.
  const counts = await page.getByTestId('graph-counts').textContent();
  const [, nodes, links] = /^(\d+) nodes, (\d+) links$/.exec(counts ?? '') ?? [];
  expect(Number(nodes)).toBeGreaterThan(290_000);
  expect(await page.evaluate(`${hook}.counts()`)).toEqual({ nodes: Number(nodes), links: Number(links) });

  // The canvas is drawn: many pixels of the node colours over the background.
  const box = (await page.getByTestId('graph-canvas').boundingBox())!;
  const shot = pngStats(await page.screenshot({ clip: box }));
  expect(shot.inkFraction).toBeGreaterThan(0.02);
  // Some of it in the node colours (points of two pixels at this zoom), not only the grey of the links.
  expect(shot.colourFraction).toBeGreaterThan(0.001);

  // A node, zoomed in on with the wheel until it stands alone, named by a hover and selected by a click.
  // The first node from 4,321 on drawn well inside the drawing (a layout leaves room between its clusters).
  const node = (await page.evaluate(`(() => {
    const h = ${hook};
    const n = h.counts().nodes;
    for (let k = 0; k < n; k++) {
      const i = (4321 + k) % n;
      const s = h.screenOf(i);
      if (s.x > ${box.width * 0.1} && s.x < ${box.width * 0.9} && s.y > ${box.height * 0.1} && s.y < ${box.height * 0.9}) return i;
    }
    return -1;
  })()`)) as number;
  expect(node).toBeGreaterThanOrEqual(0);
  const label = (await page.evaluate(`${hook}.label(${node})`)) as string;
  const at = async () => {
    const s = (await page.evaluate(`${hook}.screenOf(${node})`)) as { x: number; y: number };
    return { x: box.x + s.x, y: box.y + s.y };
  };
  // Dragged to the middle of the drawing (a drag pans), then zoomed about the pointer.
  const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const zoomOn = async (steps: number) => {
    // Dragged again while it stands away from the middle (a press on a node just selected may take a
    // turn before the drag pans).
    for (let tries = 0; tries < 4; tries++) {
      const start = await at();
      if (tries > 0 && Math.abs(start.x - middle.x) + Math.abs(start.y - middle.y) < 40) break;
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(middle.x, middle.y, { steps: 8 });
      await page.mouse.up();
    }
    for (let k = 0; k < steps; k++) {
      const q = await at();
      await page.mouse.move(q.x, q.y);
      await page.mouse.wheel(0, -400);
      await page.waitForTimeout(50);
    }
  };
  await zoomOn(12);
  let p = await at();
  expect(Math.abs(p.x - middle.x) + Math.abs(p.y - middle.y)).toBeLessThan(40);
  await page.mouse.move(p.x + 1, p.y + 1);
  await page.mouse.move(p.x, p.y);
  await expect.poll(() => page.getByRole('tooltip').textContent(), { timeout: 10_000 }).toContain(label);
  expect(await page.getByRole('tooltip').textContent()).toMatch(/MSISDN|IMEI|Tower/);
  await page.mouse.click(p.x, p.y);

  // One of its links, pointed at away from every node: named by its ends, then hidden with "Hide Edge".
  // The point is one where the pixels around it pick the same link too (the pointer lands on whole
  // pixels of the page, the drawing may sit at a fraction of one).
  const findLink = async () => (await page.evaluate(`(() => {
    const h = ${hook};
    const clear = (x, y, k) => h.nodeAt(x, y) < 0 && [[0, 0], [1, 0], [-1, 0], [0, 1], [0, -1]].every(([dx, dy]) => h.linkAt(x + dx, y + dy) === k);
    for (const k of h.linksOf(${node})) {
      const [a, b] = h.ends(k);
      const p = h.screenOf(a), q = h.screenOf(b);
      const len = Math.hypot(q.x - p.x, q.y - p.y);
      if (len < 30) continue;
      // Whole pixels out from the node along the link (zoomed in, its far end is well off the drawing).
      for (let r = 12; r < Math.min(len - 12, 400); r += 4) {
        const x = Math.round(p.x + (r / len) * (q.x - p.x)), y = Math.round(p.y + (r / len) * (q.y - p.y));
        if (x < 5 || y < 5 || x > ${box.width - 5} || y > ${box.height - 5}) continue;
        if (clear(x, y, k)) return { k, x, y, source: h.label(a), target: h.label(b) };
      }
    }
    return null;
  })()`)) as { k: number; x: number; y: number; source: string; target: string } | null;
  const onLink = await findLink();
  expect(onLink).not.toBeNull();
  await page.mouse.move(box.x + onLink!.x + 1, box.y + onLink!.y);
  await page.mouse.move(box.x + onLink!.x, box.y + onLink!.y);
  // The tool tip of the first move (a pixel aside) may name a neighbouring link for a moment.
  await expect.poll(() => page.getByRole('tooltip').textContent(), { timeout: 10_000 }).toContain(`Source: ${onLink!.source}`);
  const linkTip = await page.getByRole('tooltip').textContent();
  expect(linkTip).toContain('Interactions:');
  expect(linkTip).toContain(`Target: ${onLink!.target}`);
  await page.mouse.click(box.x + onLink!.x, box.y + onLink!.y, { button: 'right' });
  await page.getByRole('menuitem', { name: 'Hide Edge' }).click();
  await expect.poll(() => page.getByTestId('graph-counts').textContent(), { timeout: 20_000 }).toBe(`${nodes} nodes, ${Number(links) - 1} links`);
  // Nor picked any more where it was.
  expect(await page.evaluate(`${hook}.linkAt(${onLink!.x}, ${onLink!.y})`)).not.toBe(onLink!.k);
  // The graph without it is laid out again, the view fitted to it.
  await page.locator('[data-testid=lac-graph][data-layout-state=laying]').waitFor({ timeout: 20_000 }).catch(() => {});
  await page.locator('[data-testid=lac-graph][data-layout-state=settled]').waitFor({ timeout: 180_000 });

  // Hidden from its menu: one node fewer, its links with it. The new layout may have taken the node
  // out of the zoomed view (the view keeps the investigator's zoom): zoomed out about the middle
  // until it is in the drawing again.
  for (let k = 0; k < 60; k++) {
    const q = await at();
    if (q.x > box.x + 20 && q.x < box.x + box.width - 20 && q.y > box.y + 20 && q.y < box.y + box.height - 20) break;
    await page.mouse.move(middle.x, middle.y);
    await page.mouse.wheel(0, 400);
    await page.waitForTimeout(50);
  }
  await zoomOn(12);
  // Pointed at where the node is drawn now, again until its tool tip shows (the picture follows the
  // last layout frame in steps).
  await expect.poll(async () => {
    p = await at();
    await page.mouse.move(p.x + 3, p.y + 3);
    await page.mouse.move(p.x, p.y);
    return page.getByRole('tooltip').textContent({ timeout: 1_000 }).catch(() => '');
  }, { timeout: 20_000 }).toContain(label);
  await page.mouse.click(p.x, p.y, { button: 'right' });
  await page.getByRole('menuitem', { name: 'Hide Node' }).click();
  await expect.poll(() => page.getByTestId('graph-counts').textContent(), { timeout: 20_000 }).toMatch(new RegExp(`^${Number(nodes) - 1} nodes, `));
  const after = /^(\d+) nodes, (\d+) links$/.exec((await page.getByTestId('graph-counts').textContent()) ?? '') ?? [];
  expect(Number(after[2])).toBeLessThan(Number(links));

  // The PNG export: the whole graph on its background.
  const [dl] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'PNG' }).click()]);
  expect(dl.suggestedFilename()).toBe('lac_graph.png');
  const png = pngStats(readFileSync((await dl.path())!));
  expect(png.width).toBe(Math.round(box.width * 2));
  expect(png.inkFraction).toBeGreaterThan(0.01);

  // No long page block from the click on the view to the settled layout: drawing the whole graph in one
  // go held the page for seconds. The goal itself (200 ms) is the benchmark's figure; this bound leaves
  // room for a loaded machine.
  expect(longest).toBeLessThan(1000);
}, 600_000);
