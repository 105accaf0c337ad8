// The real window: Rahim's movements on the CDR movement map, drawn over the
// offline base layer (no tile host is reachable under the test policy), and
// the BTS place search through the host's geocoder setting, pointed at a
// loopback fake.
import { writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { desktopWindow, pngStats } from './desktop';
import { dropInWindow, sampleFile, zoneOf } from './dropFiles';

const top = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const RAHIM = '8801711223344';
let geocoder: Server;
const asked: string[] = [];

beforeAll(async () => {
  geocoder = createServer((req, res) => {
    asked.push(req.url ?? '');
    res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
    res.end(JSON.stringify([{ lat: '22.3569', lon: '91.7832', display_name: 'Agrabad, Chattogram' }]));
  });
  await new Promise<void>((ok) => geocoder.listen(0, '127.0.0.1', ok));
});

afterAll(async () => {
  await new Promise<void>((ok) => (geocoder ? geocoder.close(() => ok()) : ok()));
});

// Started once the fake listens; closed before it stops.
const app = desktopWindow('document.querySelector("[data-section=cdr]")', {
  env: () => {
    const addr = geocoder.address();
    const port = typeof addr === 'object' && addr ? addr.port : 0;
    return { KESTRIUM_POLICY_GEOCODER: `http://127.0.0.1:${port}` };
  },
});

const openView = async (tab: string, id: string) => {
  await app.exec(`document.querySelector('[data-tab-id="${tab}"]').click();`);
  await app.waitFor(`document.querySelector('.ribbon [data-view-id="${id}"]')`);
  await app.exec(`document.querySelector('.ribbon [data-view-id="${id}"]').click();`);
  await app.waitFor(`document.querySelector('main[data-content-view="${id}"]')`, 30_000);
};

describe('movement maps in the desktop window', () => {
  it('draws Rahim\'s path and markers over the base layer', async () => {
    await app.exec('[...document.querySelectorAll("button")].find((b) => b.textContent === "Skip tour")?.click();');
    await app.exec('document.querySelector("[data-section=cdr] .sidebar-section-head").click();');
    await app.waitFor('Number(document.querySelector("[data-testid=tower-status]")?.dataset.towerCount) > 0', 60_000);
    const files = [sampleFile('cdr/GP_CDR_01711223344.xlsx')];
    await dropInWindow(app, zoneOf('cdr'), files);
    await app.waitFor('document.querySelectorAll("[data-upload-panel=cdr] .upload-progress-item[data-status=success]").length === 1', 60_000);
    await openView('data', 'cdrMovementMap');
    await app.waitFor('document.querySelector("[data-testid=movement-add]")', 30_000);
    await app.exec(
      `const s = document.querySelector("[data-testid=movement-add]");
       const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set;
       set.call(s, arguments[0]);
       s.dispatchEvent(new Event("change", { bubbles: true }));`,
      [RAHIM],
    );
    await app.waitFor('Number(document.querySelector("[data-testid=movement-map-view] .mv-map")?.dataset.markerCount) > 10', 30_000);
    await app.waitFor('document.querySelector("[data-testid=movement-map-view] .mv-map[data-base-layer=drawn]")', 30_000);
    expect(await app.exec<string>('return document.querySelector("[data-testid=movement-count]").textContent;')).toMatch(/^Movement Path \(\d+ stops\)/);
    await app.exec('document.querySelector("[data-testid=movement-map-view] .mv-map").scrollIntoView({ block: "center" });');
    await new Promise((r) => setTimeout(r, 1500));
    // The path is drawn on the map's canvas in its colour, #2563eb.
    const blue = await app.exec<number>(
      `let n = 0;
       for (const c of document.querySelectorAll("[data-testid=movement-map-view] .mv-map canvas")) {
         const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
         for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] - 37) < 30 && Math.abs(d[i + 1] - 99) < 30 && Math.abs(d[i + 2] - 235) < 30 && d[i + 3] > 100) n++;
       }
       return n;`,
    );
    expect(blue).toBeGreaterThan(200);
    await app.waitForPaint();
    const rect = await app.exec<{ x: number; y: number; width: number; height: number }>(
      'const r = document.querySelector("[data-testid=movement-map-view] .mv-map").getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height };',
    );
    const png = await app.screenshot();
    writeFileSync(join(tmpdir(), 'kestrium-movement-map-desktop.png'), png);
    expect(pngStats(png, rect).distinctColors).toBeGreaterThan(3);
  });

  it('finds a place through the geocoder the host names', async () => {
    await openView('lacAnalysis', 'btsLocationSearch');
    await app.waitFor('document.querySelector("[data-testid=bts-search-view]")', 30_000);
    await app.exec('[...document.querySelectorAll("[data-testid=bts-search-view] [role=tab]")].find((b) => b.textContent.includes("ঠিকানা")).click();');
    await app.waitFor('document.querySelector("[data-testid=bts-place]")');
    await app.exec(
      `const i = document.querySelector("[data-testid=bts-place]");
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(i, "Agrabad");
       i.dispatchEvent(new Event("input", { bubbles: true }));`,
    );
    await app.exec('[...document.querySelectorAll("[data-testid=bts-search-view] button")].find((b) => b.textContent === "খোঁজুন").click();');
    await app.waitFor('document.querySelector("[data-testid=bts-result]")?.textContent.includes("Agrabad, Chattogram")', 30_000);
    expect(await app.exec<string>('return document.querySelector("[data-testid=bts-result]").textContent;')).toContain('22.356900, 91.783200');
    expect(asked).toEqual(['/search?format=json&q=Agrabad&limit=1']);
  });
});
