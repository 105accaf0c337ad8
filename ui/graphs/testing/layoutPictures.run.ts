// Figures and pictures of the large-graph layout (run by bench/link-layout,
// never by the test suite): prints the seed and settle times with the
// iterations in TypeScript and in WebAssembly, one after the other, and the
// time of one iteration of the whole graph in each; with LAYOUT_PICTURE_DIR
// writes SVGs of the seed, a middle frame and the result (WebAssembly).
import { writeFileSync } from 'node:fs';
import { it } from 'vitest';
import { DEFAULT_FORCES, ForceSystem, type ForceGraph, type ForceIterations } from '../forceAtlas2';
import { loadForceKernel, type ForceKernel } from '../forceAtlas2Wasm';
import { createForceLayout } from '../forceLayout';
import { layoutCase, towerDumpCase } from './layoutCase';

const SIZES = (process.env.LAYOUT_PICTURE_NODES ?? '5000').split(/\s+/).map(Number);
const OUT = process.env.LAYOUT_PICTURE_DIR;
const PALETTE = ['#FF6B6B', '#4ECDC4', '#45B7D1', '#FFA07A', '#98D8C8', '#F7DC6F', '#BB8FCE', '#85C1E2', '#F8B739', '#52BE80'];

/** The whole graph at the layout's result, for the forces: masses one more than the degree. */
function wholeGraph(g: { nodes: Array<{ id: string }>; edges: Array<{ source: string; target: string }> }, xy: Float64Array): ForceGraph {
  const index = new Map(g.nodes.map((v, i) => [v.id, i]));
  const n = g.nodes.length;
  const mass = new Float64Array(n).fill(1);
  const source = Int32Array.from(g.edges, (e) => index.get(e.source)!);
  const target = Int32Array.from(g.edges, (e) => index.get(e.target)!);
  for (let e = 0; e < source.length; e++) {
    mass[source[e]]++;
    mass[target[e]]++;
  }
  return {
    x: Float64Array.from({ length: n }, (_, i) => xy[2 * i]),
    y: Float64Array.from({ length: n }, (_, i) => xy[2 * i + 1]),
    mass, source, target, weight: new Float64Array(source.length).fill(1),
  };
}

/** Milliseconds per iteration of the whole graph, TypeScript and WebAssembly taking turns; and whether they moved it alike. */
function iterationTimes(whole: ForceGraph, kernel: ForceKernel, rounds: number) {
  const a = { ...whole, x: whole.x.slice(), y: whole.y.slice() }, b = { ...whole, x: whole.x.slice(), y: whole.y.slice() };
  const ts = new ForceSystem(a, DEFAULT_FORCES), wasm = kernel.system(b, DEFAULT_FORCES);
  const timed = (system: ForceIterations) => {
    const at = performance.now();
    system.iterate();
    return performance.now() - at;
  };
  let tsMs = 0, wasmMs = 0;
  for (let k = 0; k < rounds; k++) {
    tsMs += timed(ts);
    wasmMs += timed(wasm);
  }
  const same = a.x.every((v, i) => Object.is(v, b.x[i]) && Object.is(a.y[i], b.y[i]));
  return { ts: tsMs / rounds, wasm: wasmMs / rounds, same };
}

it('draws the layout', async () => {
  const kernel = await loadForceKernel();
  if (!kernel) throw new Error('The force layout module did not load: run scripts/gen-force-layout');
  for (const n of SIZES) {
    // LAYOUT_SHAPE=tower: the LAC network of a two-cell tower dump of n records.
    const g = process.env.LAYOUT_SHAPE === 'tower' ? towerDumpCase(n) : layoutCase(n);
    let settled: Float64Array = new Float64Array(0);
    for (const engine of [null, kernel]) {
      const t0 = performance.now();
      const layout = createForceLayout({ nodes: g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 })), edges: g.edges }, { kernel: engine, nodeSize: 32, forces: JSON.parse(process.env.LAYOUT_FORCES ?? '{}'), ...(process.env.LAYOUT_BOUND ? { timeBoundMs: Number(process.env.LAYOUT_BOUND) } : {}) });
      const seeded = performance.now() - t0;
      const frames: Array<[number, Float64Array]> = [[0, layout.positions()]];
      let firstFrame = 0;
      let longestStep = 0;
      for (;;) {
        const at = performance.now();
        const done = layout.step(200);
        longestStep = Math.max(longestStep, performance.now() - at);
        if (done) break;
        // Every frame is made as the worker makes it; kept only for the pictures.
        const frame = layout.positions();
        if (OUT) frames.push([layout.iterations, frame]);
        if (!firstFrame) firstFrame = performance.now() - t0;
      }
      const total = performance.now() - t0;
      frames.push([layout.iterations, layout.positions()]);
      const heap = process.memoryUsage().rss / 1048576;
      settled = frames[frames.length - 1][1];
      console.log(`${g.nodes.length} nodes, ${g.edges.length} edges, ${engine ? 'WebAssembly' : 'TypeScript'}: first frame ${firstFrame.toFixed(0)} ms, longest step ${longestStep.toFixed(0)} ms (200 asked), resident ${heap.toFixed(0)} MB, seed ${seeded.toFixed(0)} ms, ${layout.converged ? 'settled' : 'stopped at its time bound'} after ${total.toFixed(0)} ms, ${layout.iterations} iterations (${((total - seeded) / Math.max(1, layout.iterations)).toFixed(1)} ms each)`);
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
    const times = iterationTimes(wholeGraph(g, settled), kernel, rounds);
    console.log(`${g.nodes.length} nodes, one iteration of the whole graph from its layout (${rounds} each, taking turns): TypeScript ${times.ts.toFixed(1)} ms, WebAssembly ${times.wasm.toFixed(1)} ms (${(times.ts / times.wasm).toFixed(2)}x), the same positions: ${times.same ? 'yes' : 'NO'}`);
  }
});
