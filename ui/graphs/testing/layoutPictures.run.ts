// Figures and pictures of the large-graph layout (run by bench/link-layout,
// never by the test suite): prints the seed and settle times with the
// iterations in TypeScript and in WebAssembly, one after the other, and the
// time of one iteration of the whole graph in each; with LAYOUT_PICTURE_DIR
// writes SVGs of the seed, a middle frame and the result (WebAssembly).
import { writeFileSync } from 'node:fs';
import { it } from 'vitest';
import { loadForceKernel } from '../forceAtlas2Wasm';
import { iterationTimes, timedLayout } from './forceTimes';
import { layoutCase, towerDumpCase } from './layoutCase';

const SIZES = (process.env.LAYOUT_PICTURE_NODES ?? '5000').split(/\s+/).map(Number);
const OUT = process.env.LAYOUT_PICTURE_DIR;
const PALETTE = ['#FF6B6B', '#4ECDC4', '#45B7D1', '#FFA07A', '#98D8C8', '#F7DC6F', '#BB8FCE', '#85C1E2', '#F8B739', '#52BE80'];

it('draws the layout', async () => {
  const kernel = await loadForceKernel();
  if (!kernel) throw new Error('The force layout module did not load: run scripts/gen-force-layout');
  for (const n of SIZES) {
    // LAYOUT_SHAPE=tower: the LAC network of a two-cell tower dump of n records.
    const g = process.env.LAYOUT_SHAPE === 'tower' ? towerDumpCase(n) : layoutCase(n);
    let settled: Float64Array = new Float64Array(0);
    for (const engine of [null, kernel]) {
      const frames: Array<[number, Float64Array]> = [];
      const options = { kernel: engine, forces: JSON.parse(process.env.LAYOUT_FORCES ?? '{}'), ...(process.env.LAYOUT_BOUND ? { timeBoundMs: Number(process.env.LAYOUT_BOUND) } : {}) };
      // Frames are kept only for the pictures.
      const run = timedLayout(g, options, OUT ? (layout, xy) => frames.push([layout.iterations, xy]) : undefined);
      const { layout } = run;
      settled = run.settled;
      frames.push([layout.iterations, settled]);
      const heap = process.memoryUsage().rss / 1048576;
      console.log(`${g.nodes.length} nodes, ${g.edges.length} edges, ${engine ? 'WebAssembly' : 'TypeScript'}: ${run.line}, resident ${heap.toFixed(0)} MB`);
      if (!OUT || !engine) continue;
      const index = new Map(g.nodes.map((v, i) => [v.id, i]));
      for (const [k, [it, xy]] of [frames[0], frames[Math.floor(frames.length / 2)], frames[frames.length - 1]].entries()) {
        let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
        for (let i = 0; i < g.nodes.length; i++) {
          minX = Math.min(minX, xy[2 * i]); maxX = Math.max(maxX, xy[2 * i]); minY = Math.min(minY, xy[2 * i + 1]); maxY = Math.max(maxY, xy[2 * i + 1]);
        }
        const pad = 60;
        const parts = [`<svg xmlns="http://www.w3.org/2000/svg" viewBox="${minX - pad} ${minY - pad} ${maxX - minX + 2 * pad} ${maxY - minY + 2 * pad}" width="1600" height="${Math.round((1600 * (maxY - minY + 2 * pad)) / (maxX - minX + 2 * pad))}"><rect x="${minX - pad}" y="${minY - pad}" width="${maxX - minX + 2 * pad}" height="${maxY - minY + 2 * pad}" fill="white"/>`];
        for (const e of g.edges) {
          const a = index.get(e.source)!, b = index.get(e.target)!;
          parts.push(`<line x1="${xy[2 * a]}" y1="${xy[2 * a + 1]}" x2="${xy[2 * b]}" y2="${xy[2 * b + 1]}" stroke="#a1a1aa" stroke-width="3" stroke-opacity="0.5"/>`);
        }
        g.nodes.forEach((v, i) => {
          const fill = v.isAPartyNode ? '#f59e0b' : PALETTE[layout.communities[i] % PALETTE.length];
          parts.push(`<circle cx="${xy[2 * i]}" cy="${xy[2 * i + 1]}" r="16" fill="${fill}" stroke="#2563eb" stroke-width="2"/>`);
        });
        parts.push('</svg>');
        writeFileSync(`${OUT}/layout_${n}_${k}_${it}.svg`, parts.join(''));
      }
    }
    const rounds = Number(process.env.LAYOUT_ROUNDS ?? (g.nodes.length > 100_000 ? 3 : 20));
    console.log(`${g.nodes.length} nodes, ${iterationTimes(g, settled, kernel, rounds)}`);
  }
});
