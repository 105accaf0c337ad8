// The real window: the sample CDR workbooks in the data grid (tower addresses
// filled from the embedded tower database, sorting, CSV export), and the
// graph-metrics module worker started by the CDR store inside the web view.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { desktopWindow } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';
import { downloadedText } from './downloadedText';

const DROPPED = ['GP_CDR_01711223344.xlsx', 'GP_CDR_01713667788_noheader.xlsx', 'Robi_CDR_01819556677.xlsx'];
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

/** Cell texts of one grid column on the page shown. */
const column = (name: string) =>
  app.exec<string[]>(
    `const cols = [...document.querySelectorAll('.cdr-grid th')].map((th) => th.getAttribute('data-column'));
     const at = cols.indexOf(arguments[0]);
     return [...document.querySelectorAll('.cdr-grid tbody tr')].map((tr) => tr.children[at]?.textContent ?? '');`,
    [name],
  );

describe('CDR data grid and graph metrics in the desktop window', () => {
  it('shows the dropped sample files with tower addresses and sorts a column both ways', async () => {
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    // Addresses come from the tower list, which loads by itself after start.
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    const files = DROPPED.map((name) => sampleFile(`cdr/${name}`));
    await dropInWindow(app, zoneOf('cdr'), files);
    await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item[data-status=success]").length === 3', 60_000);
    await app.waitFor('document.querySelector("main[data-content-view=data] .cdr-grid tbody tr")', 30_000);
    expect(await app.exec<number>('return document.querySelectorAll("[data-file-tab]").length;')).toBe(3);

    // The headerless file has no addresses of its own: every one shown is the tower's.
    const tabs = await app.exec<string[]>('return [...document.querySelectorAll("[data-file-tab]")].map((t) => t.dataset.fileTab);');
    let found = false;
    for (const id of tabs) {
      await app.exec('document.querySelector(`[data-file-tab="${arguments[0]}"]`).click();', [id]);
      await app.waitFor(`document.querySelector('[data-file-tab="${id}"]').getAttribute('aria-selected') === 'true'`);
      if ((await column('APARTY')).every((a) => a === '8801713667788')) {
        found = true;
        break;
      }
    }
    expect(found).toBe(true);
    expect(await app.exec<number>('return document.querySelectorAll(".cdr-grid tbody tr").length;')).toBe(20);
    const addresses = await column('ADDRESS');
    const placed = addresses.filter((a) => a.trim() !== '' && !a.startsWith('N/A'));
    expect(placed.length).toBeGreaterThan(addresses.length / 2);

    await app.exec('document.querySelector(".cdr-grid th[data-column=CALL_DURATION]").click();');
    await app.waitFor('document.querySelector(".cdr-grid th[data-column=CALL_DURATION]").getAttribute("aria-sort") === "ascending"');
    const up = (await column('CALL_DURATION')).map((t) => parseInt(t, 10) || 0);
    expect(up).toEqual([...up].sort((a, b) => a - b));
    await app.exec('document.querySelector(".cdr-grid th[data-column=CALL_DURATION]").click();');
    await app.waitFor('document.querySelector(".cdr-grid th[data-column=CALL_DURATION]").getAttribute("aria-sort") === "descending"');
    const down = (await column('CALL_DURATION')).map((t) => parseInt(t, 10) || 0);
    expect(down).toEqual([...down].sort((a, b) => b - a));
    expect(down[0]).toBeGreaterThan(down[down.length - 1]);

    // For the screenshots: the welcome tour aside, then the address column brought into view.
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.waitForPaint();
    writeFileSync(join(tmpdir(), 'kestrium-cdr-grid-desktop.png'), await app.screenshot());
    await app.exec('document.querySelector(".cdr-grid th[data-column=ADDRESS]").scrollIntoView({ inline: "end", block: "nearest" });');
    await app.waitForPaint();
    writeFileSync(join(tmpdir(), 'kestrium-cdr-grid-desktop-addresses.png'), await app.screenshot());
  });

  it('exports the file shown as CSV into the downloads folder', async () => {
    const total = Number(/Displaying (\d+) Records/.exec(await app.exec<string>('return document.querySelector(".cdr-grid-heading").textContent;'))![1]);
    await app.exec('document.querySelector(".cdr-export > button").click();');
    await app.waitFor('[...document.querySelectorAll("[role=menuitem]")].some((b) => b.textContent.includes("Export as CSV"))');
    await app.exec('[...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent.includes("Export as CSV")).click();');
    const label = await app.exec<string>('return document.querySelector("[data-file-tab][aria-selected=true]").textContent;');
    const csvOf = () => (existsSync(app.dirs.downloads) ? readdirSync(app.dirs.downloads).find((n) => n.endsWith('.csv')) : undefined);
    for (let i = 0; i < 100 && !csvOf(); i++) await new Promise((r) => setTimeout(r, 100));
    const name = csvOf();
    expect(name).toBe(`${label.replace(/[^\p{L}\p{N}]/gu, '_').toLowerCase()}.csv`);
    const path = join(app.dirs.downloads, name!);
    // The download may still be being written when it first appears.
    let lines: string[] = [];
    for (let i = 0; i < 50; i++) {
      lines = existsSync(path) ? downloadedText(readFileSync(path)).trimEnd().split('\r\n') : [];
      if (lines.length === total + 1) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(lines.length).toBe(total + 1);
    expect(lines[0].startsWith('START DTTIME,PROVIDER NAME,APARTY')).toBe(true);
  });

  it('runs the graph-metrics worker of the CDR store and keeps its answer', async () => {
    // The store's value is read from the provider above the data view; nothing global is added for tests.
    const storeOf = `
      const el = document.querySelector('main[data-content-view=data]');
      const key = Object.keys(el).find((k) => k.startsWith('__reactFiber$'));
      const store = () => {
        let f = el[key];
        while (f && typeof f.memoizedProps?.value?.requestGraphMetrics !== 'function') f = f.return;
        return f?.memoizedProps.value;
      };`;
    const result = await app.execAsync<{ error?: string; nodes: number; degree: number; communities: number; members: number; kept: boolean}>(
      `const done = arguments[arguments.length - 1];
       ${storeOf}
       const before = store();
       if (!before) return done({ error: 'no CDR store above the data view' });
       if (before.graphMetrics !== null) return done({ error: 'answer before asking' });
       before.requestGraphMetrics().then(
         (answer) => setTimeout(() => done({
           nodes: before.graphData.nodes.length,
           degree: Object.keys(answer.metrics.degree).length,
           communities: answer.communities.length,
           members: answer.communities.reduce((n, c) => n + c.size, 0),
           kept: store().graphMetrics === answer,
         }), 200),
         (e) => done({ error: String(e) }),
       );`,
    );
    expect(result.error).toBeUndefined();
    expect(result.nodes).toBeGreaterThan(3);
    expect(result.degree).toBe(result.nodes);
    expect(result.communities).toBeGreaterThan(0);
    expect(result.members).toBe(result.nodes);
    expect(result.kept).toBe(true);
  });
});
