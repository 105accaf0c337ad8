// The real window: the call network of the sample CDRs drawn with Cytoscape
// inside WebKitGTK (layout settled, positions stored, nodes on the canvas),
// the layout worker at work on a larger graph, and the PNG export in the
// downloads folder.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { utils, write } from '@e965/xlsx';
import { desktopWindow, pngStats } from './desktop';
import { dropInWindow, fileOf, sampleFile, zoneOf } from './dropFiles';

/** One number calling `count` others: 700 are enough for the layout to run on its worker, 1,200 more draw through WebGL. */
function wideCdrWorkbook(count = 700, caller = '8801799000001', prefix = '88015'): string {
  const rows: unknown[][] = [['Start Time', 'Provider', 'A Party', 'B Party', 'Duration', 'Usage Type']];
  for (let i = 0; i < count; i++) rows.push([`2026-03-0${1 + (i % 9)} 10:${String(i % 60).padStart(2, '0')}:00`, 'GP', caller, `${prefix}${String(10_000_000 + i)}`, 30, 'MOC']);
  const book = utils.book_new();
  utils.book_append_sheet(book, utils.aoa_to_sheet(rows), 'CDR');
  return (write(book, { type: 'buffer', bookType: 'xlsx' }) as Buffer).toString('base64');
}

const DROPPED = ['GP_CDR_01711223344.xlsx', 'GP_CDR_01713667788_noheader.xlsx', 'Robi_CDR_01819556677.xlsx'];
const app = desktopWindow('document.querySelector("[data-section=cdr]")');

/** Canvas pixels that are not transparent: a drawn graph has many. */
const inked = () =>
  app.exec<number>(
    `let n = 0;
     for (const c of document.querySelectorAll('[data-testid=graph-canvas] canvas')) {
       const ctx = c.getContext('2d');
       if (!ctx || !c.width) continue;
       const d = ctx.getImageData(0, 0, c.width, c.height).data;
       for (let i = 3; i < d.length; i += 16) if (d[i] > 0) n++;
     }
     return n;`,
  );

describe('link graphs in the desktop window', () => {
  it('draws the call network of the sample case and stores its settled layout', async () => {
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    const files = DROPPED.map((name) => sampleFile(`cdr/${name}`));
    await dropInWindow(app, zoneOf('cdr'), files);
    await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item[data-status=success]").length === 3', 60_000);
    await app.exec('document.querySelector(".ribbon [data-view-id=graph]").click();');
    await app.waitFor('document.querySelector("[data-testid=cdr-graph][data-graph-state=idle]")', 60_000);
    expect(await app.exec<string>('return document.body.textContent;')).not.toContain('not available in this build yet');
    const counts = await app.exec<string>('return document.querySelector("[data-testid=graph-counts]").textContent;');
    const nodes = Number(/^(\d+) nodes/.exec(counts)?.[1]);
    expect(nodes).toBeGreaterThan(10);
    // One write once the layout has settled, with every drawn node in it.
    await app.waitFor(`JSON.parse(localStorage.getItem('kestriumNodePositions') || '[]').length === ${nodes}`, 30_000);
    expect(await inked()).toBeGreaterThan(2000);

    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.waitForPaint();
    const shot = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-graph-desktop.png'), shot);
    expect(pngStats(shot).distinctColors).toBeGreaterThan(20);
  });

  it('lays out a graph of 700 numbers on the layout worker and stores it', async () => {
    await dropInWindow(app, zoneOf('cdr'), [fileOf('wide.xlsx', wideCdrWorkbook())]);
    // The processing list shows this drop's lines; the file list counts all four.
    await app.waitFor('document.querySelector("[data-upload-panel=cdr]").textContent.includes("Uploaded Files: (4)")', 60_000);
    // The new file joins the analysis; back to the graph, which now has more than 700 nodes.
    await app.exec('document.querySelector(".ribbon [data-view-id=graph]").click();');
    await app.waitFor('Number(/^(\\d+) nodes/.exec(document.querySelector("[data-testid=graph-counts]")?.textContent || "")?.[1]) > 700', 60_000);
    await app.waitFor('document.querySelector("[data-testid=cdr-graph][data-graph-state=idle]")', 120_000);
    const nodes = Number(/^(\d+) nodes/.exec(await app.exec<string>('return document.querySelector("[data-testid=graph-counts]").textContent;'))![1]);
    await app.waitFor(`JSON.parse(localStorage.getItem('kestriumNodePositions') || '[]').length >= ${nodes}`, 30_000);
    const spread = await app.exec<number>(
      `const xs = JSON.parse(localStorage.getItem('kestriumNodePositions')).map(([, p]) => p.x);
       return Math.max(...xs) - Math.min(...xs);`,
    );
    expect(spread).toBeGreaterThan(500);
  });

  it('writes the PNG export of the whole graph into the downloads folder', async () => {
    await app.exec('document.querySelector(".graph-export-button").click();');
    await app.waitFor('[...document.querySelectorAll("[role=menuitem]")].some((b) => b.textContent === "PNG")');
    await app.exec('[...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent === "PNG").click();');
    const name = `cdr_graph_${new Date().toISOString().slice(0, 10)}.png`;
    const path = join(app.dirs.downloads, name);
    let bytes = Buffer.alloc(0);
    for (let i = 0; i < 100; i++) {
      if (existsSync(app.dirs.downloads) && readdirSync(app.dirs.downloads).includes(name)) {
        bytes = readFileSync(path);
        // Whole once the closing IEND chunk is written.
        if (bytes.length > 1000 && bytes.subarray(1, 4).toString() === 'PNG' && bytes.subarray(-8, -4).toString() === 'IEND') break;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(bytes.subarray(1, 4).toString()).toBe('PNG');
    expect(pngStats(bytes).distinctColors).toBeGreaterThan(10);
  });

  it('draws a graph above the canvas limit through WebGL, lays it out on the worker and exports its picture', async () => {
    await dropInWindow(app, zoneOf('cdr'), [fileOf('wider.xlsx', wideCdrWorkbook(1200, '8801799000002', '88016'))]);
    await app.waitFor('document.querySelector("[data-upload-panel=cdr]").textContent.includes("Uploaded Files: (5)")', 60_000);
    await app.exec('document.querySelector(".ribbon [data-view-id=cdrSameNumberABParty]").click();');
    await app.exec('document.querySelector(".ribbon [data-view-id=graph]").click();');
    await app.waitFor('document.querySelector("[data-testid=cdr-graph][data-graph-state=idle]")', 120_000);
    // WebKitGTK under Xvfb runs WebGL on its software renderer.
    expect(await app.exec<string>('return document.querySelector("[data-testid=cdr-graph]").getAttribute("data-renderer");')).toBe('webgl');
    const nodes = Number(/^(\d+) nodes/.exec(await app.exec<string>('return document.querySelector("[data-testid=graph-counts]").textContent;'))![1]);
    expect(nodes).toBeGreaterThan(1900);
    await app.waitFor(`JSON.parse(localStorage.getItem('kestriumNodePositions') || '[]').length >= ${nodes}`, 120_000);
    await app.waitForPaint();
    const box = await app.exec<{ x: number; y: number; width: number; height: number }>(
      'const r = document.querySelector("[data-testid=graph-canvas]").getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };');
    const shot = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-graph-webgl-desktop.png'), shot);
    expect(pngStats(shot, { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) }).distinctColors).toBeGreaterThan(10);
    // A link is found under the pointer in this WebGL too (the picking drawn apart from the paint): the
    // middle of the longest one.
    const linkFound = await app.exec<string | null>(`
      const sigma = document.querySelector("[data-testid=graph-canvas]").kestriumSigma;
      const at = (n) => sigma.framedGraphToViewport(sigma.getNodeDisplayData(n));
      let best = { x: 0, y: 0, length: 0 };
      sigma.getGraph().forEachEdge((e, a, s, t) => {
        const p = at(s), q = at(t), length = Math.hypot(p.x - q.x, p.y - q.y);
        if (length > best.length) best = { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2, length };
      });
      return sigma.getEdgeAtPoint(best.x, best.y);`);
    expect(linkFound).toMatch(/^pair:/);

    await app.exec('document.querySelector(".graph-export-button").click();');
    await app.waitFor('[...document.querySelectorAll("[role=menuitem]")].some((b) => b.textContent === "PNG")');
    const name = `cdr_graph_${new Date().toISOString().slice(0, 10)}.png`;
    const path = join(app.dirs.downloads, name);
    const before = existsSync(path) ? readFileSync(path).length : -1;
    await app.exec('[...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent === "PNG").click();');
    let bytes = Buffer.alloc(0);
    for (let i = 0; i < 200; i++) {
      const names = existsSync(app.dirs.downloads) ? readdirSync(app.dirs.downloads) : [];
      // The second export of the day gets a name of its own, or replaces the first.
      const latest = names.filter((n) => n.startsWith('cdr_graph_') && n.endsWith('.png')).map((n) => join(app.dirs.downloads, n));
      for (const file of latest) {
        const b = readFileSync(file);
        if (b.length !== before && b.length > 1000 && b.subarray(-8, -4).toString() === 'IEND') bytes = b;
      }
      if (bytes.length > 0) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(bytes.subarray(1, 4).toString()).toBe('PNG');
    expect(pngStats(bytes).distinctColors).toBeGreaterThan(10);
  });
});
