// The real window: the sample LAC dump dropped on the LAC/cell panel, then the
// same-number view finds the planted pair on the meeting cell.
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const app = desktopWindow('document.querySelector("[data-section=lac]")');

describe('LAC same-number view in the desktop window', () => {
  it('lists the two numbers that stood on both sides of the sample cell', async () => {
    await app.exec('document.querySelector("[data-section=lac] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=lac] .upload-dropzone")', 30_000);
    const file = sampleFile('lac/LAC_1200_14845_2026-03-07.xlsx');
    await dropInWindow(app, zoneOf('lac'), [file]);
    await app.waitFor('document.querySelector("main[data-content-view=lacDataView]")', 30_000);
    await app.exec('document.querySelector(".ribbon [data-view-id=lacSameNumberABParty]").click();');
    await app.waitFor('document.querySelectorAll("[data-testid=snab-table] .snab-number").length === 2', 30_000);
    const numbers = await app.exec<string[]>('return [...document.querySelectorAll("[data-testid=snab-table] .snab-number")].map((e) => e.textContent);');
    expect(numbers.sort()).toEqual(['8801711223344', '8801713667788']);
    expect(await app.exec('return document.querySelector("[data-testid=snab-count]").textContent')).toMatch(/^\d+ রেকর্ড এই ফিল্টারে$/);
  });
});
