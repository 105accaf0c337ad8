// The real window: the sample LAC dump dropped on the LAC/cell panel, then
// co-location finds Rahim and Jamal together on the meeting cell, and the
// device linkage views show the fourth man's SIM in Rahim's handset.
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const app = desktopWindow('document.querySelector("[data-section=lac]")');

const rows = (table: string) =>
  app.exec<string[][]>(`return [...document.querySelectorAll("[data-testid=${table}] tbody tr")].map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent));`);

describe('LAC co-location and device linkage in the desktop window', () => {
  it('finds the planted meeting and the shared handset on the sample dump', { timeout: 120_000 }, async () => {
    await app.exec('document.querySelector("[data-section=lac] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=lac] .upload-dropzone")', 30_000);
    const file = sampleFile('lac/LAC_1200_14845_2026-03-07.xlsx');
    await dropInWindow(app, zoneOf('lac'), [file]);
    await app.waitFor('document.querySelector("[data-testid=lac-grid]")', 30_000);

    await app.exec('document.querySelector(".ribbon [data-view-id=lacSameTimeSameTower]").click();');
    // The button waits while the store is busy (the tower database loads at start).
    await app.waitFor('[...document.querySelectorAll("[data-testid=lac-colocation-view] button")].some((b) => b.textContent === "Find Co-Location Events" && !b.disabled)', 60_000);
    await app.exec('[...document.querySelectorAll("[data-testid=lac-colocation-view] button")].find((b) => b.textContent === "Find Co-Location Events").click();');
    await app.waitFor('document.querySelector("[data-testid=coloc-table] tbody tr")', 30_000);
    const together = await app.exec<number>(
      'return [...document.querySelectorAll("[data-testid=coloc-table] td[title]")].filter((td) => td.title.includes("8801711223344") && td.title.includes("8801713667788")).length;',
    );
    expect(together).toBeGreaterThan(0);
    expect((await rows('coloc-table')).every((r) => r[0] === '1200-14845')).toBe(true);

    await app.exec('document.querySelector(".ribbon [data-view-id=lacMultiSimImei]").click();');
    await app.waitFor('document.querySelector("[data-testid=multisim-table] tbody tr")', 30_000);
    expect((await rows('multisim-table')).map((r) => r.slice(0, 3))).toEqual([['356789101234560', '2', '7']]);

    await app.exec('document.querySelector(".ribbon [data-view-id=lacImeiChangeDetect]").click();');
    await app.waitFor('document.querySelector("[data-testid=imei-change-table] tbody tr")', 30_000);
    expect((await rows('imei-change-table')).map((r) => r.slice(0, 3))).toEqual([['8801911000777', '358240051111110', '356789101234560']]);
  });
});
