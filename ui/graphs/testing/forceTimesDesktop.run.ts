// The force layout's iterations in the desktop window's WebKitGTK (run by
// bench/link-layout with LAYOUT_DESKTOP=1, never by the test suite): the
// graph laid out here first, then in the window one iteration of the whole
// graph by the TypeScript `ForceSystem` (its module's code as the build
// strips its types; it imports nothing) and by the WebAssembly module,
// taking turns, and whether both moved every node alike.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { transformWithOxc } from 'vite';
import { it } from 'vitest';
import { desktopWindow } from '../../e2e/desktop';
import { loadForceKernel } from '../forceAtlas2Wasm';
import { timedLayout } from './forceTimes';
import { layoutCase, towerDumpCase } from './layoutCase';

const SIZES = (process.env.LAYOUT_PICTURE_NODES ?? '5000').split(/\s+/).map(Number);
const app = desktopWindow('document.readyState === "complete"');

it('times the iterations in the desktop window', async () => {
  const source = readFileSync(fileURLToPath(new URL('../forceAtlas2.ts', import.meta.url)), 'utf8');
  const plain = (await transformWithOxc(source, 'forceAtlas2.ts', { lang: 'ts' })).code.replace(/export (const|class) /g, '$1 ');
  const wasm = readFileSync(fileURLToPath(new URL('../generated/force_layout.wasm', import.meta.url))).toString('base64');
  const kernel = await loadForceKernel();
  if (!kernel) throw new Error('The force layout module did not load: run scripts/gen-force-layout');
  for (const n of SIZES) {
    const g = process.env.LAYOUT_SHAPE === 'tower' ? towerDumpCase(n) : layoutCase(n);
    const xy = timedLayout(g, { kernel }).settled;
    const index = new Map(g.nodes.map((v, i) => [v.id, i]));
    const graph = {
      x: Array.from({ length: g.nodes.length }, (_, i) => xy[2 * i]),
      y: Array.from({ length: g.nodes.length }, (_, i) => xy[2 * i + 1]),
      source: g.edges.map((e) => index.get(e.source)!),
      target: g.edges.map((e) => index.get(e.target)!),
    };
    const rounds = g.nodes.length > 100_000 ? 3 : 20;
    const line = await app.execAsync<string>(
      `const done = arguments[arguments.length - 1];
       (async () => {
         const { ForceSystem, DEFAULT_FORCES } = (() => { ${plain}; return { ForceSystem, DEFAULT_FORCES }; })();
         const g = ${JSON.stringify(graph)};
         const n = g.x.length, links = g.source.length;
         const mass = new Float64Array(n).fill(1);
         for (let e = 0; e < links; e++) { mass[g.source[e]]++; mass[g.target[e]]++; }
         const bytes = Uint8Array.from(atob('${wasm}'), (c) => c.charCodeAt(0));
         const { instance } = await WebAssembly.instantiate(bytes, { math: { cos: Math.cos, sin: Math.sin, log: Math.log, pow: Math.pow } });
         const w = instance.exports;
         if (w._initialize) w._initialize();
         // Default forces: scaling 2, gravity 0.05, weights as they are, theta 0.6, tolerance 1, strong gravity and the tree.
         const s = w.fl_make(n, links, 2, 0.05, 1, 0.6, 1, 9);
         const f64 = (k, len) => new Float64Array(w.memory.buffer, w.fl_array(s, k), len);
         const i32 = (k, len) => new Int32Array(w.memory.buffer, w.fl_array(s, k), len);
         f64(0, n).set(g.x); f64(1, n).set(g.y); f64(2, n).set(mass); i32(3, links).set(g.source); i32(4, links).set(g.target); f64(5, links).fill(1);
         const tg = { x: Float64Array.from(g.x), y: Float64Array.from(g.y), mass, source: Int32Array.from(g.source), target: Int32Array.from(g.target), weight: new Float64Array(links).fill(1) };
         const ts = new ForceSystem(tg, DEFAULT_FORCES);
         let tsMs = 0, wasmMs = 0;
         for (let k = 0; k < ${rounds}; k++) {
           let at = performance.now(); ts.iterate(); tsMs += performance.now() - at;
           at = performance.now(); w.fl_iterate(s); wasmMs += performance.now() - at;
         }
         const same = Array.from(f64(0, n)).every((v, i) => Object.is(v, tg.x[i])) && Array.from(f64(1, n)).every((v, i) => Object.is(v, tg.y[i]));
         tsMs /= ${rounds}; wasmMs /= ${rounds};
         return 'one iteration of the whole graph from its layout (${rounds} each, taking turns): TypeScript ' + tsMs.toFixed(1) + ' ms, WebAssembly ' + wasmMs.toFixed(1) + ' ms (' + (tsMs / wasmMs).toFixed(2) + 'x), the same positions: ' + (same ? 'yes' : 'NO');
       })().then(done, (e) => done(String(e)));`,
    );
    console.log(`WebKitGTK: ${g.nodes.length} nodes, ${line}`);
  }
});
