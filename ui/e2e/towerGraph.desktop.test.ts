// The real window: the LAC network graph of a generated two-cell tower dump,
// large enough for the point-cloud drawing, in WebKitGTK (on its drawing
// worker or on the page, whichever the engine offers): the canvas shows
// the colours of numbers, handsets and towers, and a node under the pointer
// is named by its tool tip and hidden from its menu; the PNG export of the
// whole graph lands in the downloads folder.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { decodePng, desktopWindow, pngStats } from './desktop';
import { dropInWindow, fileOf, zoneOf } from './dropFiles';
import { towerDumpWorkbook } from '../graphs/testing/benchWorkbooks';

/** About 260,000 nodes and links: past the point-cloud threshold. */
const RECORDS = 80_000;
const NODE_COLOURS = { number: [0x0e, 0xa5, 0xe9], handset: [0x8b, 0x5c, 0xf6], tower: [0xf9, 0x73, 0x16] } as const;

const app = desktopWindow('document.querySelector("[data-section=lac]")');
const hook = `document.querySelector('[data-testid=graph-canvas]').kestriumPointCloud`;

/** Pixels near each node colour in a rectangle of the screenshot (device pixels). */
function colourCounts(png: Buffer, box: { x: number; y: number; width: number; height: number }) {
  const { width, bpp, pixels } = decodePng(png);
  const out = { number: 0, handset: 0, tower: 0, all: 0 };
  for (let y = Math.floor(box.y); y < box.y + box.height; y++) {
    for (let x = Math.floor(box.x); x < box.x + box.width; x++) {
      const o = (y * width + x) * bpp;
      out.all++;
      for (const [name, [r, g, b]] of Object.entries(NODE_COLOURS)) {
        if (Math.abs(pixels[o] - r) + Math.abs(pixels[o + 1] - g) + Math.abs(pixels[o + 2] - b) < 40) out[name as keyof typeof NODE_COLOURS]++;
      }
    }
  }
  return out;
}

/** A mouse event of the drawing at (x, y) CSS pixels within it, as the pointer would send it. */
const pointer = (type: string, x: number, y: number, extra = '') =>
  app.exec(`const c = document.querySelector('[data-testid=graph-canvas] canvas');
    const b = c.getBoundingClientRect();
    const init = { bubbles: true, cancelable: true, clientX: b.left + ${x}, clientY: b.top + ${y}, ${extra} };
    c.dispatchEvent(${type === 'wheel' ? 'new WheelEvent' : 'new MouseEvent'}(${JSON.stringify(type)}, init));`);

describe('the tower-dump graph in the desktop window', () => {
  it('draws the points in their colours and picks the node under the pointer', { timeout: 900_000 }, async () => {
    await app.exec('document.querySelector("[data-section=lac] .sidebar-section-head").click();');
    await dropInWindow(app, zoneOf('lac'), [fileOf('tower_dump.xlsx', towerDumpWorkbook(RECORDS))]);
    await app.waitFor('document.querySelector("[data-upload-panel=lac] .upload-progress-item[data-status=success]")', 300_000);
    await app.exec('document.querySelector(".ribbon [data-group-id=lacAdvancedAnalysis]")?.click();');
    await app.exec('document.querySelector(".ribbon [data-view-id=lacGraphAnalysis]").click();');
    await app.waitFor('document.querySelector("[data-testid=lac-graph][data-renderer=points][data-graph-state=idle]")', 300_000);
    await app.waitFor('document.querySelector("[data-testid=lac-graph][data-layout-state=settled]")', 300_000);
    const drawsOn = await app.exec<string>(`return ${hook}.drawsOn();`);
    expect(['worker', 'page']).toContain(drawsOn);
    console.info(`tower graph drawn on the ${drawsOn}`);

    // The drawing as the window shows it: every kind of node in its colour.
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.waitForPaint();
    const box = await app.exec<{ x: number; y: number; width: number; height: number; ratio: number }>(
      `const b = document.querySelector('[data-testid=graph-canvas]').getBoundingClientRect();
       return { x: b.left, y: b.top, width: b.width, height: b.height, ratio: window.devicePixelRatio || 1 };`,
    );
    const shot = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-tower-graph-desktop.png'), shot);
    const r = box.ratio;
    const counts = colourCounts(shot, { x: box.x * r, y: box.y * r, width: box.width * r, height: box.height * r });
    expect(counts.number / counts.all).toBeGreaterThan(0.001);
    expect(counts.handset / counts.all).toBeGreaterThan(0.001);
    expect(counts.tower).toBeGreaterThan(20);

    // A number well inside the drawing, zoomed in on with the wheel until it stands alone, named by a hover.
    const node = await app.exec<number>(
      `const h = ${hook};
       const n = h.counts().nodes;
       for (let k = 0; k < n; k++) {
         const i = (1234 + k) % n;
         const s = h.screenOf(i);
         if (s.x > ${box.width * 0.2} && s.x < ${box.width * 0.8} && s.y > ${box.height * 0.2} && s.y < ${box.height * 0.8}) return i;
       }
       return -1;`,
    );
    expect(node).toBeGreaterThanOrEqual(0);
    const at = () => app.exec<{ x: number; y: number }>(`return ${hook}.screenOf(${node});`);
    for (let k = 0; k < 14; k++) {
      const p = await at();
      await pointer('wheel', p.x, p.y, 'deltaY: -400, deltaMode: 0');
    }
    const p = await at();
    expect(await app.exec<number>(`return ${hook}.nodeAt(${p.x}, ${p.y});`)).toBe(node);
    const label = await app.exec<string>(`return ${hook}.label(${node});`);
    await pointer('mousemove', p.x, p.y);
    await app.waitFor(`document.querySelector('[role=tooltip]')?.textContent.includes(${JSON.stringify(label)})`, 20_000);

    // Hidden from its menu: one node fewer.
    const before = await app.exec<string>('return document.querySelector("[data-testid=graph-counts]").textContent;');
    const nodes = Number(/^(\d+) nodes/.exec(before)?.[1]);
    await pointer('contextmenu', p.x, p.y, 'button: 2');
    await app.waitFor('[...document.querySelectorAll("[role=menuitem]")].some((b) => b.textContent === "Hide Node")', 10_000);
    await app.exec('[...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent === "Hide Node").click();');
    await app.waitFor(`document.querySelector("[data-testid=graph-counts]").textContent.startsWith("${nodes - 1} nodes, ")`, 60_000);

    // The whole graph as a picture, drawn in steps as the screen's is: every kind of node in it.
    await app.exec('[...document.querySelectorAll(".lac-graph-view button")].find((b) => b.textContent === "PNG").click();');
    const file = join(app.dirs.downloads, 'lac_graph.png');
    let png = Buffer.alloc(0);
    for (let i = 0; i < 600 && !(png.length > 1000 && png.subarray(-8, -4).toString() === 'IEND'); i++) {
      await new Promise((r) => setTimeout(r, 100));
      if (existsSync(file)) png = readFileSync(file);
    }
    expect(png.subarray(1, 4).toString()).toBe('PNG');
    const picture = decodePng(png);
    expect(picture.width).toBe(Math.round(box.width * 2));
    const kinds = colourCounts(png, { x: 0, y: 0, width: picture.width, height: picture.height });
    expect([kinds.number, kinds.handset, kinds.tower].every((k) => k > 20)).toBe(true);
    expect(pngStats(png).distinctColors).toBeGreaterThan(10);
  });
});
