// Movement map first draw in Chromium (run by bench/movement-maps, never by
// the test suite): a page built from drawPage/ prepares 6 numbers x 100,000
// events and draws them with the map view.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { it } from 'vitest';
import { startBrowser } from '../../e2e/browser';

const here = fileURLToPath(new URL('.', import.meta.url));

it('first draw of 6 x 100,000 events', async () => {
  const out = mkdtempSync(join(tmpdir(), 'kestrium-draw-bench-'));
  try {
    await build({
      root: resolve(here, 'drawPage'),
      base: './',
      logLevel: 'silent',
      // The interface's own configuration (its plugins), with this page as the root.
      configFile: resolve(here, '../../vite.config.ts'),
      build: { outDir: out, emptyOutDir: true },
    });
    const s = await startBrowser({ distDir: out, viewport: { width: 1280, height: 860 } });
    try {
      await s.page.waitForSelector('body[data-ready]');
      const f = await s.page.evaluate((n) => (window as unknown as { runDraw: (n: number, p: number) => Promise<Record<string, number>> }).runDraw(6, n), Number(process.env.MOVEMENT_DRAW_EVENTS ?? 100_000));
      const r = (v: number) => `${v.toFixed(0)} ms`;
      console.log(`Movement map in Chromium, 6 numbers x 100,000 events (${f.points.toLocaleString('en')} points, ${f.markers} markers)`);
      console.log(`  data preparation: ${r(f.prepareMs)} (longest block ${r(f.prepareLongestBlockMs)})`);
      console.log(`  first draw (canvas paths and markers): ${r(f.firstDrawMs)}; longest main-thread task meanwhile ${r(f.longestTaskMs)}`);
      console.log(`  panning, ${f.panFrames} steps: median frame ${r(f.panMedianFrameMs)} (of which the pan itself ${r(f.panCallMedianMs)}), longest ${r(f.panLongestFrameMs)}`);
    } finally {
      await s.close();
    }
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
