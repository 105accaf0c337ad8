// The link graphs on the sample case in Chromium: the call network of the
// three sample CDRs drawn, a layout change, find and path on the planted call
// chain, the PNG and JSON exports, the AI review without an AI service, and
// the LAC network graph of the sample dump.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DEFAULT_DIST, startBrowser, type BrowserSession } from './browser';
import { dropOnPage, fileOf, sampleFile, zoneOf } from './dropFiles';
import { cdrCaseWorkbook } from '../graphs/testing/benchWorkbooks';
import { pngStats } from './desktop';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const samples = join(top, 'samples');
const shots = process.env.KESTRIUM_E2E_SHOTS;
const CDRS = ['cdr/GP_CDR_01711223344.xlsx', 'cdr/GP_CDR_01713667788_noheader.xlsx', 'cdr/Robi_CDR_01819556677.xlsx'];
let session: BrowserSession;

beforeAll(async () => {
  if (!existsSync(join(samples, 'README.md'))) execFileSync(join(top, 'scripts', 'gen-demo-data'), { stdio: 'ignore' });
  session = await startBrowser({
    distDir: process.env.KESTRIUM_E2E_DIST ?? DEFAULT_DIST,
    viewport: { width: 1440, height: 950 },
    localStorage: { vantrelWelcomeSeen: 'true' },
  });
});

afterAll(async () => {
  await session?.close();
});

async function drop(slot: string, rels: string[]) {
  await dropOnPage(session.page, zoneOf(slot), rels.map((rel) => sampleFile(rel)));
}

async function download(click: () => Promise<void>) {
  const [dl] = await Promise.all([session.page.waitForEvent('download'), click()]);
  return { name: dl.suggestedFilename(), bytes: readFileSync((await dl.path())!) };
}

/** How many pixels of the graph canvas differ from its background: a drawn graph has many. */
const inkedPixels = () =>
  session.page.evaluate(() => {
    const canvases = [...document.querySelectorAll<HTMLCanvasElement>('[data-testid="graph-canvas"] canvas')];
    let inked = 0;
    for (const c of canvases) {
      const ctx = c.getContext('2d');
      if (!ctx || c.width === 0) continue;
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      for (let i = 3; i < d.length; i += 16) if (d[i] > 0) inked++;
    }
    return inked;
  });

describe('link graphs on the sample case', () => {
  it('draws the call network of the sample CDRs and lays it out again', async () => {
    const { page } = session;
    await page.click('[data-section="cdr"] .sidebar-section-head');
    await drop('cdr', CDRS);
    await page.locator('[data-upload-panel="cdr"]').getByText('Uploaded Files: (3)').waitFor({ timeout: 30_000 });
    await page.click('.ribbon [data-view-id="graph"]');
    const view = page.getByTestId('cdr-graph');
    await view.waitFor();
    expect(await page.getByText('not available in this build yet').count()).toBe(0);
    const counts = await page.getByTestId('graph-counts').textContent();
    const [, nodes, links] = /^(\d+) nodes, (\d+) links$/.exec(counts ?? '') ?? [];
    expect(Number(nodes)).toBeGreaterThan(10);
    expect(Number(links)).toBeGreaterThan(10);
    await expect.poll(inkedPixels, { timeout: 15_000 }).toBeGreaterThan(2000);
    if (shots) await page.screenshot({ path: join(shots, 'cdr-graph.png') });

    await page.getByRole('button', { name: /^Layout:/ }).click();
    await page.getByRole('menuitem', { name: 'Circle' }).click();
    expect(await page.getByRole('button', { name: /^Layout:/ }).textContent()).toBe('Layout: Circle');
    // One storage write once the layout has settled: the positions are kept.
    await expect.poll(() => page.evaluate(() => JSON.parse(localStorage.getItem('kestriumNodePositions') ?? '[]').length), { timeout: 10_000 })
      .toBe(Number(nodes));
  });

  it('finds a number and the planted call chain as a directed path', async () => {
    const { page } = session;
    await page.getByLabel('Find Node').fill('8801713667788');
    await page.getByLabel('Find Node').press('Enter');
    expect(await page.getByTestId('find-message').textContent()).toBe('1 node(s) found.');
    await page.getByLabel('Find Node').fill('99999');
    await page.getByLabel('Find Node').press('Enter');
    expect(await page.getByTestId('find-message').textContent()).toBe('Node "99999" not found.');

    await page.getByRole('button', { name: 'Path', exact: true }).click();
    await page.getByLabel('Source Node ID').fill('8801711223344');
    await page.getByLabel('Target Node ID').fill('8801911000777');
    await page.getByRole('button', { name: 'Find', exact: true }).click();
    expect(await page.getByTestId('path-message').textContent()).toMatch(/^Path found with [57] elements\.$/);
    await page.getByLabel('Source Node ID').fill('8801911000777');
    await page.getByLabel('Target Node ID').fill('8801711223344');
    await page.getByRole('button', { name: 'Find', exact: true }).click();
    expect(await page.getByTestId('path-message').textContent()).toBe('No directed path found between Source and Target.');
    if (shots) await page.screenshot({ path: join(shots, 'cdr-graph-path.png') });
    await page.getByRole('button', { name: 'Clear Path' }).click();
  });

  it('exports the whole graph as PNG and as the graph document with positions', async () => {
    const { page } = session;
    const date = new Date().toISOString().slice(0, 10);
    const png = await download(async () => {
      await page.getByTestId('cdr-graph').getByRole('button', { name: 'Export', exact: true }).click();
      await page.getByRole('menuitem', { name: 'PNG' }).click();
    });
    expect(png.name).toBe(`cdr_graph_${date}.png`);
    expect(png.bytes.subarray(1, 4).toString()).toBe('PNG');
    const json = await download(async () => {
      await page.getByTestId('cdr-graph').getByRole('button', { name: 'Export', exact: true }).click();
      await page.getByRole('menuitem', { name: 'JSON' }).click();
    });
    expect(json.name).toBe(`cdr_graph_data_${date}.json`);
    const doc = JSON.parse(json.bytes.toString('utf8'));
    expect(doc.elements.nodes.length).toBeGreaterThan(10);
    expect(doc.elements.nodes[0]).toMatchObject({ data: { type: 'phoneNumber' }, position: { x: expect.any(Number), y: expect.any(Number) } });
    expect(doc).toHaveProperty('zoom');
    expect(doc).toHaveProperty('style');
  });

  it('thins the graph by the zoom in performance mode and keeps its tools in a narrow window', async () => {
    const { page } = session;
    const perf = page.getByRole('button', { name: 'Perf', exact: true });
    await perf.click();
    // Zoomed far out after the mode was switched on (through the library, as its own wheel and pinch zoom do): the level follows.
    await page.evaluate(() => {
      const cy = (document.querySelector('[data-testid=graph-canvas]') as unknown as { _cyreg: { cy: { zoom(z: number): void } } })._cyreg.cy;
      cy.zoom(0.05);
    });
    await expect.poll(() => page.evaluate(() => document.querySelector('.graph-perf-level')?.textContent ?? null), { timeout: 5000 }).toBe('⚡ low');
    await perf.click();
    await page.getByRole('button', { name: 'Fit', exact: true }).click();

    await page.setViewportSize({ width: 860, height: 950 });
    try {
      for (const name of ['Edge Color', 'Node Icon', 'Clear Selection']) {
        expect(await page.getByTestId('cdr-graph').getByRole('button', { name, exact: true }).isVisible(), name).toBe(true);
      }
    } finally {
      await page.setViewportSize({ width: 1440, height: 950 });
    }
  });

  it('says clearly that the AI review needs an AI service', async () => {
    const { page } = session;
    await page.getByRole('button', { name: 'AI Insights' }).click();
    const dialog = page.getByRole('dialog', { name: 'AI SNA Insights' });
    await dialog.getByRole('button', { name: 'Find Leaders' }).click();
    await expect.poll(() => dialog.getByRole('alert').textContent()).toBe(
      '❌ API key not configured. Please add your Gemini API key in Settings > API Configuration.',
    );
    await page.keyboard.press('Escape');
    expect(await dialog.count()).toBe(0);
  });

  it('draws the call network through WebGL when the setting asks for it, with the same counts, tools and exports', async () => {
    const { page } = session;
    const canvasCounts = await page.getByTestId('graph-counts').textContent();
    await page.evaluate(() => localStorage.setItem('kestriumGraphRenderer', 'webgl'));
    try {
      await page.click('.ribbon [data-view-id="cdrSameNumberABParty"]');
      await page.click('.ribbon [data-view-id="graph"]');
      await page.waitForSelector('[data-testid=cdr-graph][data-renderer=webgl][data-graph-state=idle]', { timeout: 30_000 });
      expect(await page.getByTestId('graph-counts').textContent()).toBe(canvasCounts);
      await page.waitForTimeout(500);
      expect(pngStats(await page.getByTestId('graph-canvas').screenshot()).distinctColors).toBeGreaterThan(20);
      if (shots) await page.screenshot({ path: join(shots, 'cdr-graph-webgl.png') });
      // Pointer over the drawing until a tool tip shows, then its menu.
      const box = (await page.getByTestId('graph-canvas').boundingBox())!;
      const findHit = async () => {
        for (let y = box.y + box.height * 0.2; y < box.y + box.height * 0.8; y += 37) {
          for (let x = box.x + 20; x < box.x + box.width - 20; x += 4) {
            await page.mouse.move(x, y);
            if (await page.locator('.graph-tooltip').count()) return { x, y };
          }
        }
        return null;
      };
      let hit = await findHit();
      expect(hit).not.toBeNull();
      expect(await page.locator('.graph-tooltip').textContent()).toMatch(/\d{6}/);
      // Leaving the drawing straight from a node takes its tool tip along.
      await page.mouse.move(5, 5);
      await expect.poll(() => page.locator('.graph-tooltip').count()).toBe(0);
      await page.mouse.move(box.x + 3, box.y + 3);
      await page.mouse.move(hit!.x, hit!.y);
      await expect.poll(() => page.locator('.graph-tooltip').count()).toBe(1);
      await page.mouse.click(hit!.x, hit!.y, { button: 'right' });
      await expect.poll(() => page.locator('[role=menu][aria-label="Node menu"], [role=menu][aria-label="Edge menu"]').count()).toBe(1);
      await page.keyboard.press('Escape');
      // A link is found under the pointer too (its picking drawn apart from the paint): the middle of the longest one.
      const linkAtMiddle = await page.evaluate(() => {
        type Shown = { x: number; y: number };
        const sigma = (document.querySelector('[data-testid=graph-canvas]') as HTMLElement & { kestriumSigma?: {
          getGraph(): { forEachEdge(f: (e: string, a: unknown, s: string, t: string) => void): void };
          getNodeDisplayData(n: string): Shown | undefined; framedGraphToViewport(p: Shown): Shown; getEdgeAtPoint(x: number, y: number): string | null;
        } }).kestriumSigma!;
        let best = { x: 0, y: 0, length: 0, edge: '' };
        sigma.getGraph().forEachEdge((edge, _a, s, t) => {
          const a = sigma.framedGraphToViewport(sigma.getNodeDisplayData(s)!), b = sigma.framedGraphToViewport(sigma.getNodeDisplayData(t)!);
          const length = Math.hypot(a.x - b.x, a.y - b.y);
          if (length > best.length) best = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2, length, edge };
        });
        return { longest: best.edge, found: sigma.getEdgeAtPoint(best.x, best.y) };
      });
      expect(linkAtMiddle.found).toBe(linkAtMiddle.longest);
      await page.getByLabel('Find Node').fill('8801713667788');
      await page.getByLabel('Find Node').press('Enter');
      expect(await page.getByTestId('find-message').textContent()).toBe('1 node(s) found.');
      await page.getByRole('button', { name: 'Path', exact: true }).click();
      await page.getByLabel('Source Node ID').fill('8801711223344');
      await page.getByLabel('Target Node ID').fill('8801911000777');
      await page.getByRole('button', { name: 'Find', exact: true }).click();
      expect(await page.getByTestId('path-message').textContent()).toMatch(/^Path found with [57] elements\.$/);
      await page.getByRole('button', { name: 'Clear Path' }).click();
      const date = new Date().toISOString().slice(0, 10);
      for (const [item, name] of [['PNG', `cdr_graph_${date}.png`], ['SVG', `cdr_graph_${date}.svg`], ['JSON', `cdr_graph_data_${date}.json`]]) {
        const file = await download(async () => {
          await page.getByTestId('cdr-graph').getByRole('button', { name: 'Export', exact: true }).click();
          await page.getByRole('menuitem', { name: item }).click();
        });
        expect(file.name).toBe(name);
        if (item === 'PNG') expect(pngStats(file.bytes).distinctColors).toBeGreaterThan(10);
        if (item === 'SVG') expect(file.bytes.toString('utf8')).toMatch(/^<svg[^>]*>[\s\S]*<circle[\s\S]*<\/svg>$/);
        if (item === 'JSON') {
          const doc = JSON.parse(file.bytes.toString('utf8'));
          expect(doc.elements.nodes.length).toBe(Number(/^(\d+) nodes/.exec(canvasCounts ?? '')?.[1]));
          expect(doc.elements.nodes[0]).toMatchObject({ data: { type: 'phoneNumber' }, position: { x: expect.any(Number), y: expect.any(Number) } });
        }
      }
      // A node dragged on WebGL moves alone; a pan would have moved none of the exported positions.
      const positions = async () => {
        const file = await download(async () => {
          await page.getByTestId('cdr-graph').getByRole('button', { name: 'Export', exact: true }).click();
          await page.getByRole('menuitem', { name: 'JSON' }).click();
        });
        const doc = JSON.parse(file.bytes.toString('utf8')) as { elements: { nodes: Array<{ data: { id: string }; position: { x: number; y: number } }> } };
        return new Map(doc.elements.nodes.map((n) => [n.data.id, n.position]));
      };
      await page.getByRole('button', { name: 'Fit', exact: true }).click();
      await page.waitForTimeout(800);
      hit = await findHit();
      expect(hit).not.toBeNull();
      const before = await positions();
      await page.mouse.move(hit!.x, hit!.y);
      await page.mouse.down();
      await page.mouse.move(hit!.x + 40, hit!.y + 25, { steps: 8 });
      await page.mouse.up();
      const after = await positions();
      const moved = [...before].filter(([id, p]) => after.get(id)!.x !== p.x || after.get(id)!.y !== p.y);
      expect(moved).toHaveLength(1);
      expect(session.pageErrors).toEqual([]);
    } finally {
      await page.evaluate(() => localStorage.removeItem('kestriumGraphRenderer'));
    }
  });

  it('draws the LAC network graph of the sample dump', async () => {
    const { page } = session;
    await page.click('[data-section="lac"] .sidebar-section-head');
    await drop('lac', ['lac/LAC_1200_14845_2026-03-07.xlsx']);
    await page.locator('[data-upload-panel="lac"] .upload-progress-item[data-status="success"]').waitFor({ timeout: 30_000 });
    await page.waitForSelector('main[data-content-view="lacDataView"]');
    await page.click('.ribbon [data-group-id="lacAdvancedAnalysis"]').catch(() => {});
    await page.click('.ribbon [data-view-id="lacGraphAnalysis"]');
    await page.getByTestId('lac-graph').waitFor();
    expect(await page.getByText('not available in this build yet').count()).toBe(0);
    expect(await page.getByTestId('graph-counts').textContent()).toMatch(/^\d+ nodes, \d+ links$/);
    await expect.poll(inkedPixels, { timeout: 15_000 }).toBeGreaterThan(2000);
    if (shots) await page.screenshot({ path: join(shots, 'lac-graph.png') });
    // Labels by zoom: at the zoom that shows the whole graph, labels of the largest nodes show at a readable size on screen.
    const labels = await page.evaluate(() => {
      type Node = { hasClass(c: string): boolean; numericStyle(k: string): number; data(k: string): unknown };
      const cy = (document.querySelector('[data-testid=graph-canvas]') as unknown as { _cyreg: { cy: { zoom(): number; nodes(): Node[] & { toArray(): Node[] } } } })._cyreg.cy;
      const nodes = cy.nodes().toArray();
      const shown = nodes.filter((n) => !n.hasClass('unlabelled'));
      const size = (n: Node) => Number(n.data('size'));
      return {
        all: nodes.length,
        shown: shown.length,
        smallestScreenFont: Math.min(...shown.map((n) => n.numericStyle('font-size') * cy.zoom())),
        largestShown: shown.some((n) => size(n) === Math.max(...nodes.map(size))),
      };
    });
    expect(labels.shown).toBeGreaterThan(5);
    expect(labels.smallestScreenFont).toBeGreaterThanOrEqual(10);
    expect(labels.largestShown).toBe(true);
    const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
    expect(png.name).toBe('lac_graph.png');
    // Away while its force layout moves, then back.
    await page.getByRole('button', { name: 'Rerun Layout' }).click();
    await page.click('.ribbon [data-view-id="lacSameNumberABParty"]');
    await page.waitForTimeout(1500);
    expect(session.pageErrors).toEqual([]);
  });

  it('draws the LAC network graph through WebGL when the setting asks for it, with the same counts and export', async () => {
    const { page } = session;
    await page.click('.ribbon [data-view-id="lacGraphAnalysis"]');
    await page.waitForSelector('[data-testid=lac-graph][data-renderer=canvas]');
    const canvasCounts = await page.getByTestId('graph-counts').textContent();
    await page.evaluate(() => localStorage.setItem('kestriumGraphRenderer', 'webgl'));
    try {
      await page.click('.ribbon [data-view-id="lacSameNumberABParty"]');
      await page.click('.ribbon [data-view-id="lacGraphAnalysis"]');
      await page.waitForSelector('[data-testid=lac-graph][data-renderer=webgl]');
      expect(await page.getByTestId('graph-counts').textContent()).toBe(canvasCounts);
      await page.waitForTimeout(1000);
      expect(pngStats(await page.getByTestId('graph-canvas').screenshot()).distinctColors).toBeGreaterThan(20);
      if (shots) await page.screenshot({ path: join(shots, 'lac-graph-webgl.png') });
      const png = await download(() => page.getByRole('button', { name: 'PNG' }).click());
      expect(png.name).toBe('lac_graph.png');
      expect(pngStats(png.bytes).distinctColors).toBeGreaterThan(10);
      expect(session.pageErrors).toEqual([]);
    } finally {
      await page.evaluate(() => localStorage.removeItem('kestriumGraphRenderer'));
    }
  });

  // Last: it adds a large file to the case.
  it('builds a large case in slices, lays it out without its links and draws every link once it settles', async () => {
    const { page } = session;
    // The CDR panel is open after the first check's drop; run alone, this check opens it.
    if ((await page.locator(zoneOf('cdr')).count()) === 0) await page.click('[data-section="cdr"] .sidebar-section-head');
    await dropOnPage(page, zoneOf('cdr'), [fileOf('large_case.xlsx', cdrCaseWorkbook(5000))]);
    await page.locator('[data-upload-panel="cdr"] .upload-progress-item[data-status="success"]').last().waitFor({ timeout: 120_000 });
    await page.evaluate(() => localStorage.setItem('kestriumGraphRenderer', 'webgl'));
    try {
      await page.click('.ribbon [data-view-id="cdrSameNumberABParty"]');
      await page.click('.ribbon [data-view-id="graph"]');
      await page.waitForSelector('[data-testid=cdr-graph][data-renderer=webgl][data-graph-state=idle]', { timeout: 120_000 });
      const drawn = () => page.evaluate(() => {
        const sigma = (document.querySelector('[data-testid=graph-canvas]') as HTMLElement & { kestriumSigma?: { getGraph(): { order: number; size: number } } }).kestriumSigma!;
        return { nodes: sigma.getGraph().order, links: sigma.getGraph().size, counts: document.querySelector('[data-testid=graph-counts]')!.textContent };
      });
      const settled = await drawn();
      const [, nodes, links] = /^(\d+) nodes, (\d+) links$/.exec(settled.counts ?? '')!.map(Number);
      expect(nodes).toBeGreaterThanOrEqual(5000);
      expect(settled).toMatchObject({ nodes, links });
      // Drawn again from elements the view makes itself (links per type and back): the same graph.
      for (const _ of [0, 1]) await page.getByRole('button', { name: 'Per type' }).click();
      await expect.poll(async () => (await drawn()).counts).toBe(settled.counts);
      // A large graph is drawn again in slices: the view says so until it is.
      await page.waitForSelector('[data-testid=cdr-graph][data-graph-state=idle]', { timeout: 120_000 });
      expect(await drawn()).toEqual(settled);
      // Sigma was given the graph again in slices (its indexing and processing done a share at a time):
      // what it holds is what its own processing of the same graph writes.
      const written = () => page.evaluate(() => {
        type Program = { made?: Program | null; array?: Float32Array; programs?: Program[] };
        const sigma = (document.querySelector('[data-testid=graph-canvas]') as HTMLElement & { kestriumSigma?: unknown }).kestriumSigma as {
          nodeIndices: object; edgeIndices: object; nodeProgramIndex: object; edgeProgramIndex: object; nodePrograms: Record<string, Program>; edgePrograms: Record<string, Program>;
          labelGrid: { cells: object }; normalizationFunction: { ratio: number };
        };
        const buffers = (p: Program | null | undefined): number[][] => (!p ? [] : p.made !== undefined ? buffers(p.made) : [...(p.array ? [Array.from(p.array)] : []), ...(p.programs ?? []).flatMap(buffers)]);
        return JSON.stringify({
          indices: [sigma.nodeIndices, sigma.edgeIndices, sigma.nodeProgramIndex, sigma.edgeProgramIndex],
          buffers: [...Object.values(sigma.nodePrograms), ...Object.values(sigma.edgePrograms)].map(buffers),
          labels: sigma.labelGrid.cells,
          ratio: sigma.normalizationFunction.ratio,
        });
      });
      const sliced = await written();
      await page.evaluate(() => ((document.querySelector('[data-testid=graph-canvas]') as HTMLElement & { kestriumSigma?: { refresh(): void } }).kestriumSigma!).refresh());
      const whole = await written();
      expect(sliced.length).toBeGreaterThan(100_000);
      expect(sliced === whole).toBe(true);
      expect(session.pageErrors).toEqual([]);
    } finally {
      await page.evaluate(() => localStorage.removeItem('kestriumGraphRenderer'));
    }
  });
});
