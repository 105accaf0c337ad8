// Timings of the force layout shared by its Node and Chromium benchmarks
// (bench/link-layout): the layout from its seed to its end with one engine,
// and one iteration of the whole graph with TypeScript and WebAssembly
// taking turns.
import { DEFAULT_FORCES, ForceSystem, type ForceGraph, type ForceIterations } from '../forceAtlas2';
import type { ForceKernel } from '../forceAtlas2Wasm';
import { createForceLayout, type ForceLayout, type ForceLayoutOptions } from '../forceLayout';

export interface BenchGraph {
  nodes: Array<{ id: string }>;
  edges: Array<{ source: string; target: string }>;
}

/** Runs the layout in steps of 200 ms as the worker does; `frame` sees each frame's positions. */
export function timedLayout(g: BenchGraph, options: ForceLayoutOptions, frame?: (layout: ForceLayout, xy: Float64Array) => void) {
  const t0 = performance.now();
  const layout = createForceLayout({ nodes: g.nodes.map((v) => ({ id: v.id, x: 0, y: 0 })), edges: g.edges }, { nodeSize: 32, ...options });
  const seeded = performance.now() - t0;
  frame?.(layout, layout.positions());
  let firstFrame = 0;
  let longestStep = 0;
  for (;;) {
    const at = performance.now();
    const done = layout.step(200);
    longestStep = Math.max(longestStep, performance.now() - at);
    if (done) break;
    // Every frame is made as the worker makes it.
    const xy = layout.positions();
    frame?.(layout, xy);
    if (!firstFrame) firstFrame = performance.now() - t0;
  }
  const total = performance.now() - t0;
  const settled = layout.positions();
  const line = `first frame ${firstFrame.toFixed(0)} ms, longest step ${longestStep.toFixed(0)} ms (200 asked), seed ${seeded.toFixed(0)} ms, ${layout.converged ? 'settled' : 'stopped at its time bound'} after ${total.toFixed(0)} ms, ${layout.iterations} iterations (${((total - seeded) / Math.max(1, layout.iterations)).toFixed(1)} ms each)`;
  return { layout, settled, line };
}

/** The whole graph at a layout's positions, for the forces: masses one more than the degree. */
function wholeGraph(g: BenchGraph, xy: Float64Array): ForceGraph {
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

/** One iteration of the whole graph from `xy`, TypeScript and WebAssembly taking turns `rounds` times each, as a line. */
export function iterationTimes(g: BenchGraph, xy: Float64Array, kernel: ForceKernel, rounds: number): string {
  const whole = wholeGraph(g, xy);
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
  tsMs /= rounds;
  wasmMs /= rounds;
  return `one iteration of the whole graph from its layout (${rounds} each, taking turns): TypeScript ${tsMs.toFixed(1)} ms, WebAssembly ${wasmMs.toFixed(1)} ms (${(tsMs / wasmMs).toFixed(2)}x), the same positions: ${same ? 'yes' : 'NO'}`;
}
