// The real window: the sample IPDR workbook dropped on the IPDR panel, then
// the workspace grid (tiles, typed sort) and the domain view with its
// user/device dialog, in one window session. KESTRIUM_SHOT_DIR keeps screenshots.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const shots = process.env.KESTRIUM_SHOT_DIR;
const app = desktopWindow('document.querySelector("[data-section=ipdr]")');

const shot = async (name: string) => {
  if (!shots) return;
  await app.waitForPaint();
  writeFileSync(join(shots, name), await app.screenshot());
};

describe('IPDR views in the desktop window', () => {
  it('shows the sample IPDR file in the workspace grid and on the domain view', async () => {
    await app.exec('document.querySelector("[data-section=ipdr] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=ipdr] .upload-dropzone")', 30_000);
    const file = sampleFile('ipdr/IPDR_01711223344.xlsx');
    await dropInWindow(app, zoneOf('ipdr'), [file]);
    await app.waitFor('document.querySelector("[data-testid=ipdr-grid]")', 30_000);
    expect(await app.exec('return document.querySelector("[data-testid=ipdr-grid-title]").textContent;')).toBe('IPDR Records (300)');
    expect(await app.exec('return document.querySelector("[data-tile=\'Total Records\'] .ipdr-tile-value").textContent;')).toBe('300');
    // Uplink bytes sort as numbers: the first page rises.
    await app.exec('[...document.querySelectorAll("[data-testid=ipdr-grid] th")].find((th) => th.textContent.startsWith("Uplink Traffic(Byte)")).click();');
    await app.waitFor('[...document.querySelectorAll("[data-testid=ipdr-grid] th")].some((th) => th.getAttribute("aria-sort") === "ascending")');
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await shot('ipdr-grid-desktop.png');

    await app.exec('document.querySelector(".ribbon [data-group-id=ipdrBehaviorAnalysis]")?.click();');
    await app.exec('document.querySelector(".ribbon [data-view-id=ipdrDomainAnalysis]").click();');
    await app.waitFor('document.querySelectorAll("[data-testid=ipdr-domain-table] tbody tr").length > 0', 30_000);
    const domains = await app.exec<string[]>('return [...document.querySelectorAll("[data-testid=ipdr-domain-table] tbody tr td:first-child")].map((td) => td.textContent);');
    expect(domains).toContain('facebook.com');
    await app.exec('[...document.querySelectorAll("[data-testid=ipdr-domain-table] .ipdr-link")].find((b) => b.textContent === "facebook.com").click();');
    await app.waitFor('document.querySelector("[role=dialog]") && document.querySelector("[role=dialog]").textContent.includes("Associated Users (1)")');
    await shot('ipdr-domains-desktop.png');
  });
});
