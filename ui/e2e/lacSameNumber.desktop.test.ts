// The real window: the sample LAC dump dropped on the LAC/cell panel, then the
// same-number view finds the planted pair on the meeting cell.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDesktop, type DesktopSession } from './desktop';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
let app: DesktopSession;

beforeAll(async () => {
  app = await startDesktop();
  await app.waitFor('document.readyState === "complete" && document.querySelector("[data-section=lac]")');
});

afterAll(async () => {
  await app?.close().catch((e) => console.warn('desktop session cleanup:', e));
});

describe('LAC same-number view in the desktop window', () => {
  it('lists the two numbers that stood on both sides of the sample cell', async () => {
    await app.exec('document.querySelector("[data-section=lac] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=lac] .upload-dropzone")', 30_000);
    const file = { name: 'LAC_1200_14845_2026-03-07.xlsx', base64: readFileSync(join(top, 'samples', 'lac', 'LAC_1200_14845_2026-03-07.xlsx')).toString('base64') };
    await app.exec(
      `const f = arguments[0];
       const dt = new DataTransfer();
       dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
       const zone = document.querySelector('[data-upload-panel=lac] .upload-dropzone');
       for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));`,
      [file],
    );
    await app.waitFor('document.querySelector("main[data-content-view=lacDataView]")', 30_000);
    await app.exec('document.querySelector(".ribbon [data-view-id=lacSameNumberABParty]").click();');
    await app.waitFor('document.querySelectorAll("[data-testid=snab-table] .snab-number").length === 2', 30_000);
    const numbers = await app.exec<string[]>('return [...document.querySelectorAll("[data-testid=snab-table] .snab-number")].map((e) => e.textContent);');
    expect(numbers.sort()).toEqual(['8801711223344', '8801713667788']);
    expect(await app.exec('return document.querySelector("[data-testid=snab-count]").textContent')).toMatch(/^\d+ রেকর্ড এই ফিল্টারে$/);
  });
});
