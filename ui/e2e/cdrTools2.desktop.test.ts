// The real window: the sample case's CDRs and SMS dropped on their panels,
// then the advanced timeline draws its groups and scrolls, and the batch
// export writes CDR and SMS as CSV and JSON into the downloads folder.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { downloadedText } from './downloadedText';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

const drop = (panel: string, files: { name: string; base64: string }[]) => app.exec(
  `const dt = new DataTransfer();
   for (const f of arguments[0]) dt.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));
   const zone = document.querySelector('[data-upload-panel=${panel}] .upload-dropzone');
   for (const t of ['dragenter', 'drop']) zone.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: dt }));`,
  [files],
);
const sample = (dir: string, name: string) => ({ name, base64: readFileSync(join(top, 'samples', dir, name)).toString('base64') });
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

beforeAll(async () => {
  await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
  await app.waitFor('document.querySelector("[data-upload-panel=cdr] .upload-dropzone")', 30_000);
  await drop('cdr', [sample('cdr', 'GP_CDR_01711223344.xlsx'), sample('cdr', 'Robi_CDR_01819556677.xlsx')]);
  await app.waitFor('document.querySelector("[data-upload-panel=cdr]").textContent.includes("Uploaded Files: (2)")', 60_000);
  await app.exec('const h = document.querySelector("[data-section=sms] .sidebar-section-head"); if (h.getAttribute("aria-expanded") !== "true") h.click();');
  await app.waitFor('document.querySelector("[data-upload-panel=sms] .upload-dropzone")', 30_000);
  await drop('sms', [sample('sms', 'SMS_01711223344.xlsx')]);
  await app.waitFor('[...document.querySelectorAll("[data-upload-panel=sms] .upload-progress-item")].some((el) => el.getAttribute("data-status") === "success")', 60_000);
}, 180_000);

const openView = async (id: string) => {
  await app.exec(`if (!document.querySelector('.ribbon [data-view-id=${id}]')) document.querySelector('[data-tab-id=data]').click();`);
  await app.waitFor(`document.querySelector('.ribbon [data-view-id=${id}]')`, 10_000);
  await app.exec(`document.querySelector('.ribbon [data-view-id=${id}]').click();`);
};

describe('second set of CDR tools in the desktop window', () => {
  it('draws the merged timeline and keeps only the groups in sight', { timeout: 120_000 }, async () => {
    await openView('advancedTimeline');
    await app.waitFor('document.querySelector("[data-testid=timeline-group]")', 60_000);
    const events = Number(await app.exec<string>('return document.querySelector("[data-testid=timeline-stats] .tools-stat-value").textContent;'));
    expect(events).toBeGreaterThan(1000);
    // Event by event: one group per event, yet only a screenful is drawn.
    for (let i = 0; i < 2; i++) await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Zoom In").click();');
    await app.waitFor(`document.querySelectorAll("[data-testid=timeline-stats] .tools-stat-value")[2].textContent === "${events}"`, 10_000);
    expect(await app.exec<number>('return document.querySelectorAll("[data-testid=timeline-group]").length;')).toBeLessThan(60);
    await app.exec('const el = document.querySelector("[data-testid=timeline-list]"); el.scrollTop = el.scrollHeight / 2; el.dispatchEvent(new Event("scroll"));');
    await app.waitFor('document.querySelector("[data-testid=timeline-group]").style.top !== "0px"', 10_000);
    // The welcome tour opens over the first run's window.
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.waitForPaint();
    const png = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-cdr-tools2-desktop-timeline.png'), png);
    expect(pngStats(png).distinctColors).toBeGreaterThan(8);
  });

  it('writes CDR and SMS as CSV and JSON into the downloads folder', { timeout: 120_000 }, async () => {
    await openView('batchExportManager');
    await app.waitFor('document.querySelector("[data-testid=export-source-cdr] input:not([disabled])")', 30_000);
    await app.exec('document.querySelector("[data-testid=export-source-cdr] input").click(); document.querySelector("[data-testid=export-source-sms] input").click();');
    await app.exec('document.querySelector("[data-testid=export-format-json] input").click();');
    await app.waitFor('[...document.querySelectorAll("button")].some((b) => b.textContent === "Export 4 File(s)")', 10_000);
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Export 4 File(s)").click();');
    await app.waitFor('document.querySelector("[data-testid=batch-export-message]")', 60_000);
    expect(await app.exec<string>('return document.querySelector("[data-testid=batch-export-message]").textContent;')).toBe('Successfully exported 4 file(s)!');
    const day = new Date().toISOString().slice(0, 10);
    const wanted = [`cdr_data_${day}.csv`, `cdr_data_${day}.json`, `sms_data_${day}.csv`, `sms_data_${day}.json`];
    const present = () => (existsSync(app.dirs.downloads) ? readdirSync(app.dirs.downloads) : []);
    for (let i = 0; i < 100 && !wanted.every((n) => present().includes(n)); i++) await pause(100);
    expect(present().sort()).toEqual(wanted);
    // A download may still be being written when it first appears.
    let json: unknown[] = [];
    for (let i = 0; i < 50; i++) {
      try {
        json = JSON.parse(downloadedText(readFileSync(join(app.dirs.downloads, `sms_data_${day}.json`))));
        break;
      } catch {
        await pause(100);
      }
    }
    expect(json.length).toBeGreaterThan(10);
    const csv = downloadedText(readFileSync(join(app.dirs.downloads, `cdr_data_${day}.csv`)));
    expect(csv.split('\r\n')[0]).toContain('APARTY');
    expect(await app.exec<string>('return document.querySelector("[data-testid=export-history]").textContent;')).toContain('Formats: CSV, JSON');
  });
});
