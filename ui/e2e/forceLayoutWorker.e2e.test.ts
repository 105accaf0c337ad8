// The layout worker as Vite bundles it, run in Chromium: it loads the force
// layout's WebAssembly module and lays a case out to the very positions the
// TypeScript iterations give on the page.
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startBrowser, type BrowserSession } from './browser';
import { buildScriptPage } from './scriptPage';

const ui = resolve(fileURLToPath(new URL('.', import.meta.url)), '..');
let session: BrowserSession;
let work: string;

beforeAll(async () => {
  const page = await buildScriptPage('kestrium-force-layout-e2e-',
    `import { createLayoutWorker } from ${JSON.stringify(join(ui, 'graphs', 'layoutOnWorker.ts'))};
     import { createForceLayout, FORCE_LAYOUT } from ${JSON.stringify(join(ui, 'graphs', 'forceLayout.ts'))};
     import { layoutCase } from ${JSON.stringify(join(ui, 'graphs', 'testing', 'layoutCase.ts'))};
     (window as any).compare = async (size: number) => {
       const g = layoutCase(size, Math.round(size / 100));
       const nodes = g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 }));
       // A bound far off, so both settle by their drift rather than by the clock.
       const timeBoundMs = 600_000;
       const worker = createLayoutWorker();
       const settled: Array<[string, number, number]> = await new Promise((done, fail) => {
         worker.onmessage = (e) => {
           if ('positions' in e.data) done(e.data.positions);
           else if ('error' in e.data) fail(new Error(e.data.error));
         };
         worker.postMessage({ nodes, edges: g.edges, options: { name: FORCE_LAYOUT, timeBoundMs } });
       });
       worker.terminate();
       const layout = createForceLayout({ nodes, edges: g.edges }, { timeBoundMs });
       while (!layout.step(1_000));
       const xy = layout.positions();
       return { nodes: settled.length, same: settled.every(([, x, y], i) => Object.is(x, xy[2 * i]) && Object.is(y, xy[2 * i + 1])) };
     };`,
  );
  work = page.work;
  session = await startBrowser({ distDir: page.dist });
});

afterAll(async () => {
  await session?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

it('lays a case out on the worker in WebAssembly to the positions of the TypeScript on the page', async () => {
  const modules: string[] = [];
  session.context.on('requestfinished', (r) => {
    if (/force_layout[^/]*\.wasm$/.test(r.url())) void r.response().then((res) => modules.push(String(res?.status())));
  });
  const answer = await session.page.evaluate(() => (window as any).compare(1500));
  expect(answer).toEqual({ nodes: 1500, same: true });
  await expect.poll(() => modules).toEqual(['200']);
  expect(session.pageErrors).toEqual([]);
});
