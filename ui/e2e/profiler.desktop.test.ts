// The real window: the entity profiler on a dropped sample CDR (its search
// history kept by the host's database), and the case report of a case file
// downloaded from the WebKitGTK window into the downloads folder.
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { checkReport, sampleCase } from './caseReportCheck';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

beforeAll(async () => {
  // The case file is put where an earlier version kept it, in local storage;
  // at start the window moves it into the host's database, which the view reads.
  await app.exec(
    `localStorage.setItem('investigationFiles', arguments[0]); localStorage.setItem('vantrelWelcomeSeen', 'true'); window.__beforeReload = true; location.reload();`,
    [JSON.stringify([sampleCase()])],
  );
  // The marker is gone only once the reloaded page runs.
  await app.waitFor('!window.__beforeReload && document.readyState === "complete" && document.querySelector("[data-section=cdr] .sidebar-section-head")', 60_000);
}, 120_000);

const openFromMenu = async (label: string) => {
  await app.exec('document.querySelector("button[aria-label=\'User Menu\']").click();');
  await app.waitFor(`[...document.querySelectorAll("[role=menu] *")].some((el) => el.textContent === ${JSON.stringify(label)})`);
  await app.exec(`[...document.querySelectorAll("[role=menu] button, [role=menu] [role=menuitem]")].find((el) => el.textContent.includes(${JSON.stringify(label)})).click();`);
};

describe('entity profiler and case report in the desktop window', () => {
  it('profiles the sample suspect and keeps the search in the host history', async () => {
    await app.exec('const head = document.querySelector("[data-section=cdr] .sidebar-section-head"); if (head.getAttribute("aria-expanded") !== "true") head.click();');
    await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-dropzone")');
    const file = { name: 'GP_CDR_01711223344.xlsx', base64: readFileSync(join(top, 'samples', 'cdr', 'GP_CDR_01711223344.xlsx')).toString('base64') };
    await app.exec(
      `const dt = new DataTransfer();
       const f = arguments[0];
       dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name));
       const zone = document.querySelector('[data-upload-panel="cdr"] .upload-dropzone');
       zone.dispatchEvent(new DragEvent('dragenter', { bubbles: true, cancelable: true, dataTransfer: dt }));
       zone.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));`,
      [file],
    );
    await app.waitFor('document.querySelector("[data-upload-panel=cdr] [data-status=success]")', 60_000);
    await openFromMenu('Entity Profiler');
    await app.waitFor('document.querySelector("main[data-content-view=entityProfiler] input[placeholder=\'Enter MSISDN or IMEI...\']")');
    await app.exec(
      `const input = document.querySelector("input[placeholder='Enter MSISDN or IMEI...']");
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '01711223344');
       input.dispatchEvent(new Event('input', { bubbles: true }));
       input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
    );
    await app.waitFor('document.querySelector("[aria-label=\'General Information\']")', 60_000);
    expect(await app.exec<string[]>('return [...document.querySelectorAll("[aria-label=\'Data Sources\'] .badge")].map((b) => b.textContent);')).toEqual(['CDR']);
    await app.waitFor('document.querySelector("[aria-label=\'Recent Searches\']")');
    // Inside the host the history lives in its database, not in local storage.
    expect(await app.exec<string | null>('return localStorage.getItem("entityProfilerSearchHistory");')).toBeNull();
    const stored = await app.execAsync<unknown>(
      `const done = arguments[arguments.length - 1];
       window.__KESTRIUM__.invoke('db_get_entity_profiler_history', {}).then(done, (e) => done('error: ' + e));`,
    );
    expect(stored).toEqual(['01711223344']);
    await app.waitForPaint();
    writeFileSync(join(tmpdir(), 'kestrium-profiler-desktop.png'), await app.screenshot());
  }, 180_000);

  it('writes the case report into the downloads folder', async () => {
    await openFromMenu('Investigation Files');
    await app.waitFor('[...document.querySelectorAll(".case-entry")].some((e) => e.textContent.includes("Kumarpara money chain"))');
    await app.exec('[...document.querySelectorAll(".case-entry")].find((e) => e.textContent.includes("Kumarpara money chain")).click();');
    await app.waitFor('[...document.querySelectorAll("button")].some((b) => b.textContent.includes("Case Report PDF"))');
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent.includes("Case Report PDF")).click();');
    const pdfOf = () => (existsSync(app.dirs.downloads) ? readdirSync(app.dirs.downloads).find((n) => /^Case_Report_Kumarpara_money_chain_\d{4}-\d{2}-\d{2}\.pdf$/.test(n)) : undefined);
    for (let i = 0; i < 600 && !pdfOf(); i++) await new Promise((r) => setTimeout(r, 100));
    const name = pdfOf();
    expect(name).toBeDefined();
    const path = join(app.dirs.downloads, name!);
    // The download may still be being written when it first appears.
    let size = -1;
    for (let i = 0; i < 100; i++) {
      const now = statSync(path).size;
      if (now > 0 && now === size && readFileSync(path).subarray(-6).toString('latin1').includes('%%EOF')) break;
      size = now;
      await new Promise((r) => setTimeout(r, 100));
    }
    await app.waitFor('document.body.textContent.includes("Case Report PDF generated successfully.")', 30_000);
    checkReport(path);
  }, 180_000);
});
