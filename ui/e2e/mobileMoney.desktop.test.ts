// The real window: the sample Nagad and bKash statements dropped on their
// panels, then the Nagad dashboard with its charts and the bKash account
// network drawn by the graph library inside WebKitGTK. KESTRIUM_SHOT_DIR
// keeps screenshots for a look.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const shots = process.env.KESTRIUM_SHOT_DIR;
const app = desktopWindow('document.querySelector("[data-section=mfs]")');

const shot = async (name: string) => {
  await app.waitForPaint();
  const png = await app.screenshot();
  if (shots) writeFileSync(join(shots, name), png);
  return png;
};

const ribbon = async (group: string, id: string) => {
  await app.exec(`if (!document.querySelector(".ribbon [data-view-id=${id}]")) document.querySelector(".ribbon [data-view-id=${group}]").click();`);
  await app.waitFor(`document.querySelector(".ribbon [data-view-id=${id}]")`);
  await app.exec(`document.querySelector(".ribbon [data-view-id=${id}]").click();`);
};

describe('mobile-money views in the desktop window', () => {
  it('shows the Nagad dashboard of the sample statement', async () => {
    await app.exec('document.querySelector("[data-section=mfs] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=nagad] .upload-dropzone")', 30_000);
    await dropInWindow(app, zoneOf('nagad'), [sampleFile('mobile_money/Nagad_Statement_01711223344.xlsx')]);
    await app.waitFor('document.querySelector("[data-upload-panel=nagad] .upload-progress-item[data-status=success]")', 60_000);
    await dropInWindow(app, zoneOf('bkash'), [
      sampleFile('mobile_money/bKash_Statement_01713667788.xlsx'), sampleFile('mobile_money/bKash_Statement_01819556677.xlsx'),
    ]);
    await app.waitFor('document.querySelectorAll("[data-upload-panel=bkash] .upload-progress-item[data-status=success]").length === 2', 60_000);
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');

    await ribbon('nagadAnalysis', 'nagadTransactionDashboard');
    await app.waitFor('document.querySelectorAll("[data-testid=nagad-dashboard] .recharts-bar-rectangle").length > 0', 30_000);
    expect(await app.exec('return document.querySelector("[data-stat=\'Total Transactions\'] .mm-stat-value").textContent;')).toBe('26');
    expect(await app.exec<string>('return document.body.textContent;')).not.toContain('not available in this build yet');
    expect(await app.exec<number>('return document.querySelectorAll("[data-testid=nagad-dashboard] .recharts-pie-sector").length;')).toBeGreaterThan(1);
    expect(pngStats(await shot('nagad-dashboard-desktop.png')).distinctColors).toBeGreaterThan(20);
  });

  it('draws the bKash account network on the canvas', async () => {
    await ribbon('bkashAnalysis', 'bkashNetworkVisualizer');
    await app.waitFor('document.querySelector("[data-testid=bkash-network-canvas] canvas")', 30_000);
    const stat = (label: string) => app.exec<string>(
      `const dt = [...document.querySelectorAll("[data-testid=mm-graph-stats] dt")].find((d) => d.textContent === ${JSON.stringify(label)});
       return dt ? dt.nextElementSibling.textContent : "";`);
    expect(Number(await stat('নোড'))).toBeGreaterThan(5);
    expect(await stat('টপ হাব')).toMatch(/^01\d{9} \(\d+ txns\)$/);
    // The layout animates for 400 ms; then the canvas carries the drawing.
    await app.waitFor(
      `(() => { let n = 0;
        for (const c of document.querySelectorAll('[data-testid=bkash-network-canvas] canvas')) {
          const ctx = c.getContext('2d'); if (!ctx || !c.width) continue;
          const d = ctx.getImageData(0, 0, c.width, c.height).data;
          for (let i = 3; i < d.length; i += 16) if (d[i] > 0) n++;
        }
        return n > 2000; })()`, 30_000);
    expect(pngStats(await shot('bkash-network-desktop.png')).distinctColors).toBeGreaterThan(20);
  });
});
