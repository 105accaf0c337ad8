// The real window: the sample case's CDRs dropped on the CDR panel, then the
// activity ranking lists the subscribers and opens a number's detail.
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const app = desktopWindow('document.querySelector("[data-section=cdr]")');

describe('activity ranking in the desktop window', () => {
  it('ranks the sample subscribers and opens the detail of the busiest', { timeout: 120_000 }, async () => {
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-dropzone")', 30_000);
    const files = ['GP_CDR_01711223344.xlsx', 'Robi_CDR_01819556677.xlsx'].map((name) => sampleFile(`cdr/${name}`));
    await dropInWindow(app, zoneOf('cdr'), files);
    await app.waitFor('document.querySelector("main[data-content-view=data]")', 60_000);
    // Both workbooks must be in before ranking, or the first one alone decides the order.
    await app.waitFor('document.querySelector("[data-upload-panel=cdr]").textContent.includes("Uploaded Files: (2)")', 60_000);
    await app.exec('document.querySelector(".ribbon [data-view-id=activityRanking]").click();');
    await app.waitFor('document.querySelector("[data-testid=rank-most-calls] tbody tr")', 60_000);
    const top3 = await app.exec<string[]>('return [...document.querySelectorAll("[data-testid=rank-most-calls] tbody tr")].slice(0, 3).map((tr) => tr.children[1].textContent);');
    expect(['01711223344', '01819556677']).toContain(top3[0]);
    await app.exec('document.querySelector("[data-testid=rank-most-calls] tbody tr").click();');
    await app.waitFor('document.querySelector("[data-testid=ranking-detail]")', 30_000);
    expect(await app.exec<string>('return document.querySelector("[role=dialog] h2").textContent')).toBe(`Detailed Activity: ${top3[0]}`);
  });
});
