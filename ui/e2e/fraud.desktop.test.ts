// The real window: the sample statements loaded, the money-flow trace of the
// planted chain generated and drawn as a Sankey diagram (SVG ribbons in the
// role colours), as a Cytoscape graph and through WebGL, and the fraud hub's tabs.
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { dropInWindow, ensureSamples, sampleFile, zoneOf } from './dropFiles';

beforeAll(() => ensureSamples());
const app = desktopWindow('document.querySelector("[data-section=mfs]")');

const click = (selector: string) => app.exec(`document.querySelector(${JSON.stringify(selector)}).click();`);
const clickButton = (text: string) => app.exec(`[...document.querySelectorAll('button')].find((b) => b.textContent === ${JSON.stringify(text)}).click();`);

async function openView(group: string, viewId: string, testId: string) {
  await app.exec(`if (!document.querySelector('.ribbon [data-view-id=${viewId}]')) document.querySelector('.ribbon [data-view-id=${group}]').click();`);
  await app.waitFor(`document.querySelector('.ribbon [data-view-id=${viewId}]')`);
  await click(`.ribbon [data-view-id=${viewId}]`);
  await app.waitFor(`document.querySelector('[data-testid=${testId}]')`, 30_000);
  expect(await app.exec<string>('return document.body.textContent;')).not.toContain('not available in this build yet');
}

// The money-flow trace from the account in the middle of the planted chain.
async function traceFromHub() {
  await openView('nagadAnalysis', 'nagadMoneyFlowTrace', 'money-flow-trace');
  await app.exec(
    `const input = document.querySelector('input[placeholder="017XXXXXXXX"]');
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '01819556677');
     input.dispatchEvent(new Event('input', { bubbles: true }));`,
  );
  await clickButton('Generate Trace');
}

describe('fraud views in the desktop window', () => {
  it('loads the sample statements', async () => {
    await click('[data-section=mfs] .sidebar-section-head');
    await app.waitFor('document.querySelector("[data-upload-panel=nagad] .upload-dropzone") && document.querySelector("[data-upload-panel=bkash] .upload-dropzone")', 30_000);
    await dropInWindow(app, zoneOf('nagad'), [sampleFile('mobile_money/Nagad_Statement_01711223344.xlsx')]);
    await dropInWindow(app, zoneOf('bkash'), ['bKash_Statement_01713667788.xlsx', 'bKash_Statement_01819556677.xlsx'].map((n) => sampleFile(`mobile_money/${n}`)));
    await app.waitFor('document.querySelectorAll("[data-upload-panel=bkash] [data-status=success]").length === 2 && document.querySelector("[data-upload-panel=nagad] [data-status=success]")', 60_000);
  });

  it('draws the trace of the money chain as a Sankey diagram and as a graph', async () => {
    await traceFromHub();
    await app.waitFor('document.querySelector("[data-testid=trace-paths]")?.textContent.includes("01819556677 → 01713667788 → 01911000777")', 30_000);
    await app.waitFor('document.querySelector("[data-testid=trace-canvas] canvas")', 30_000);
    await clickButton('Sankey');
    await app.waitFor('document.querySelectorAll("[data-testid=trace-sankey] svg path").length > 3', 30_000);
    const sankey = await app.exec<{ ribbons: number; colours: string[]; labels: string[]; height: number }>(
      `const svg = document.querySelector('[data-testid=trace-sankey] svg');
       const paths = [...svg.querySelectorAll('path')];
       return { ribbons: paths.length, colours: [...new Set(paths.map((p) => p.getAttribute('stroke')))],
         labels: [...svg.querySelectorAll('text')].map((t) => t.textContent), height: svg.getBoundingClientRect().height };`,
    );
    expect(sankey.height).toBe(500);
    expect(sankey.labels).toContain('01911000777');
    expect(sankey.colours.every((c) => ['#6366F1', '#B91C1C', '#BE185D', '#0D9488'].includes(c))).toBe(true);
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click(); document.querySelector("[data-testid=trace-sankey]").scrollIntoView();');
    await app.waitForPaint();
    const shot = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-fraud-sankey-desktop.png'), shot);
    expect(pngStats(shot).distinctColors).toBeGreaterThan(20);
  });

  it('draws the trace through WebGL with the accounts apart, in the drawing\'s own box', async () => {
    await app.exec('localStorage.setItem("kestriumGraphRenderer", "webgl");');
    try {
      await openView('mfsOverview', 'mfsUnifiedDashboard', 'mfs-dashboard');
      await traceFromHub();
      await app.waitFor('document.querySelector("[data-testid=trace-canvas][data-renderer=webgl] canvas")', 30_000);
      await app.exec('document.querySelector("[data-testid=trace-canvas]").scrollIntoView({ block: "center" });');
      await new Promise((r) => setTimeout(r, 2000));
      await app.waitForPaint();
      const box = await app.exec<{ x: number; y: number; width: number; height: number }>(
        // What the sticky ribbon and the floating buttons' strip leave of the drawing.
        `const r = document.querySelector("[data-testid=trace-canvas]").getBoundingClientRect();
         const top = Math.max(r.top, document.querySelector(".ribbon").getBoundingClientRect().bottom);
         const bottom = Math.min(r.bottom, document.querySelector(".content-column").getBoundingClientRect().bottom);
         return { x: r.left, y: top, width: r.width, height: bottom - top };`);
      const shot = await app.screenshot();
      writeFileSync(join(tmpdir(), 'kestrium-fraud-trace-webgl-desktop.png'), shot);
      // On the white drawing the twelve accounts and their links take a small share (one
      // node drawn over the whole drawing took all of it).
      const drawn = pngStats(shot, { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) });
      expect(drawn.distinctColors).toBeGreaterThan(10);
      expect(drawn.inkFraction).toBeGreaterThan(0.02);
      expect(drawn.inkFraction).toBeLessThan(0.5);
    } finally {
      await app.exec('localStorage.removeItem("kestriumGraphRenderer");');
    }
  });

  it('opens the hub on its layered tab and fills the detector tabs', async () => {
    await openView('bkashAnalysis', 'bkashFraudHub', 'fraud-hub');
    await app.waitFor('/মোট \\d+ ট্রানজেকশন, \\d+ অ্যাকাউন্ট/.test(document.querySelector(".fraud-counts")?.textContent || "")', 30_000);
    for (const [tab, id] of [['Network Linkage', 'hub-network'], ['Behavioural Timeline', 'hub-timeline'], ['Agent Risk', 'hub-agent']]) {
      await app.exec(`[...document.querySelectorAll('[role=tab]')].find((b) => b.textContent === ${JSON.stringify(tab)}).click();`);
      await app.waitFor(`document.querySelector('[data-testid=${id}]')`, 30_000);
    }
    expect(await app.exec<string>('return document.querySelector("[data-testid=hub-network]")?.textContent || document.body.textContent;')).not.toContain('not available');
  });
});
