// The centralities' searches in WebAssembly (src/graph_metrics, built by
// scripts/gen-graph-metrics): the same steps in the same order as
// `brandesPart`, so the same doubles, in about half the time. A worker loads
// it once; where it cannot be loaded or cannot hold a graph, the TypeScript
// searches answer.
import type { BrandesPart, SearchPlan } from './graphMetrics';
import { wasmBytes } from './wasmBytes';

interface KernelExports {
  memory: WebAssembly.Memory;
  _initialize?: () => void;
  gm_alloc(size: number): number;
  gm_free(ptr: number): void;
  gm_searches(
    start: number, list: number, n: number, sources: number, times: number, leaves: number,
    from: number, to: number, betweenness: number, closeness: number,
  ): number;
}

/** Searches one block of a plan's sources; null when the module could not hold the plan (the caller searches itself). */
export interface BrandesKernel {
  part(plan: SearchPlan, from: number, to: number): BrandesPart | null;
}

const wasmUrl = new URL('./generated/graph_metrics.wasm', import.meta.url);


/** The kernel of this thread, or null where WebAssembly or the module is missing. Never rejects. */
export async function loadBrandesKernel(bytes?: BufferSource): Promise<BrandesKernel | null> {
  try {
    if (typeof WebAssembly === 'undefined') return null;
    const module = await WebAssembly.compile((bytes ?? (await wasmBytes(wasmUrl, 'The metrics searches'))) as BufferSource);
    const instance = await WebAssembly.instantiate(module, {});
    const x = instance.exports as unknown as KernelExports;
    if (typeof x.gm_searches !== 'function' || typeof x.gm_alloc !== 'function' || !(x.memory instanceof WebAssembly.Memory)) return null;
    x._initialize?.();
    return new Kernel(x);
  } catch {
    return null;
  }
}

/** A plan's rows as placed in the module's memory: byte addresses. */
interface Placed {
  plan: SearchPlan;
  start: number;
  list: number;
  sources: number;
  times: number;
  leaves: number;
  betweenness: number;
  closeness: number;
}

class Kernel implements BrandesKernel {
  private placed: Placed | null = null;
  constructor(private readonly x: KernelExports) {}

  private release(): void {
    const p = this.placed;
    if (!p) return;
    for (const at of [p.start, p.list, p.sources, p.times, p.leaves, p.betweenness, p.closeness]) this.x.gm_free(at);
    this.placed = null;
  }

  /** Copies the rows the searches read into the module; null when its memory cannot grow to them. */
  private place(plan: SearchPlan): Placed | null {
    if (this.placed?.plan === plan) return this.placed;
    this.release();
    const x = this.x;
    const sizes = [
      plan.coreStart.byteLength, plan.coreList.byteLength, plan.sources.byteLength, plan.times.byteLength,
      plan.core * 4, plan.core * 8, plan.sources.length * 8,
    ];
    const at = sizes.map((size) => x.gm_alloc(size));
    if (at.some((a) => a === 0)) {
      for (const a of at) if (a !== 0) x.gm_free(a);
      return null;
    }
    const [start, list, sources, times, leaves, betweenness, closeness] = at;
    // Views only now: an allocation may have grown the memory and let go of earlier views.
    const buffer = x.memory.buffer;
    new Int32Array(buffer, start, plan.coreStart.length).set(plan.coreStart);
    new Int32Array(buffer, list, plan.coreList.length).set(plan.coreList);
    new Int32Array(buffer, sources, plan.sources.length).set(plan.sources);
    new Float64Array(buffer, times, plan.times.length).set(plan.times);
    new Int32Array(buffer, leaves, plan.core).set(plan.leaves.subarray(0, plan.core));
    this.placed = { plan, start, list, sources, times, leaves, betweenness, closeness };
    return this.placed;
  }

  part(plan: SearchPlan, from: number, to: number): BrandesPart | null {
    const p = this.place(plan);
    if (!p) return null;
    const core = plan.core;
    const count = Math.max(0, to - from);
    new Float64Array(this.x.memory.buffer, p.betweenness, core).fill(0);
    if (this.x.gm_searches(p.start, p.list, core, p.sources, p.times, p.leaves, from, to, p.betweenness, p.closeness) !== 0) return null;
    const buffer = this.x.memory.buffer;
    const betweenness = new Float64Array(plan.start.length - 1);
    betweenness.set(new Float64Array(buffer, p.betweenness, core));
    const closeness = new Float64Array(buffer, p.closeness, count).slice();
    return { from, to, betweenness, closeness };
  }
}
