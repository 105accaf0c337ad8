// The real window: the CDR summary over the sample case, and the tower map of
// tower activity with its offline base layer drawn (no tile host is reachable
// under the test policy, so what shows is the local layer).
import { writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const DROPPED = ['GP_CDR_01711223344.xlsx', 'GP_CDR_01713667788_noheader.xlsx', 'Robi_CDR_01819556677.xlsx'];
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

const openView = async (id: string) => {
  await app.exec('document.querySelector(`[data-tab-id="data"]`).click();');
  await app.waitFor(`document.querySelector('.ribbon [data-view-id="${id}"]')`);
  await app.exec(`document.querySelector('.ribbon [data-view-id="${id}"]').click();`);
  await app.waitFor(`document.querySelector('main[data-content-view="${id}"] [data-view="${id}"]')`, 30_000);
};

describe('CDR analysis views in the desktop window', () => {
  it('summarises the sample case', async () => {
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    const files = DROPPED.map((name) => sampleFile(`cdr/${name}`));
    await dropInWindow(app, zoneOf('cdr'), files);
    await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item[data-status=success]").length === 3', 60_000);
    await openView('summary');
    await app.waitFor('document.querySelector("[data-peak-hours]")', 30_000);
    const total = await app.exec<string>(
      'return [...document.querySelectorAll(".cdrv-stat")].find((c) => c.textContent.includes("Total Records Analyzed")).querySelector(".cdrv-stat-value").textContent;',
    );
    expect(Number(total.replace(/,/g, ''))).toBe(744 + 755 + 709);
    expect(await app.exec<number>('return document.querySelectorAll("[data-view=summary] .recharts-surface").length;')).toBeGreaterThanOrEqual(4);
    await app.waitForPaint();
    writeFileSync(join(tmpdir(), 'kestrium-cdr-summary-desktop.png'), await app.screenshot());
  });

  it('draws the tower map with its base layer', async () => {
    await openView('towerActivity');
    await app.exec('document.querySelector("table[data-table=towers] tbody tr").click();');
    await app.waitFor('document.querySelector("[data-tower-detail] [data-map][data-base-layer=drawn]")', 30_000);
    await app.exec('document.querySelector("[data-tower-detail] [data-map]").scrollIntoView({ block: "center" });');
    // Zoomed out, the map shows land, sea, borders and towns.
    await app.exec(
      `const el = document.querySelector("[data-tower-detail] [data-map]");
       el.querySelector(".leaflet-control-zoom-out").click();
       setTimeout(() => el.querySelector(".leaflet-control-zoom-out").click(), 400);
       setTimeout(() => el.querySelector(".leaflet-control-zoom-out").click(), 800);
       setTimeout(() => el.querySelector(".leaflet-control-zoom-out").click(), 1200);
       setTimeout(() => el.querySelector(".leaflet-control-zoom-out").click(), 1600);
       setTimeout(() => el.querySelector(".leaflet-control-zoom-out").click(), 2000);`,
    );
    await new Promise((r) => setTimeout(r, 3000));
    await app.waitForPaint();
    const rect = await app.exec<{ x: number; y: number; width: number; height: number }>(
      'const r = document.querySelector("[data-tower-detail] [data-map]").getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };',
    );
    const png = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-tower-map-desktop.png'), png);
    const stats = pngStats(png, rect);
    expect(stats.distinctColors).toBeGreaterThan(3);
  });
});
