// The force layout's iterations in WebAssembly (src/force_layout, built by
// scripts/gen-force-layout): the steps of `ForceSystem` in the same order, so
// the same positions to the last bit. The page's own cosine, sine, logarithm
// and power go in as the module's imports, so they round as the TypeScript's
// do. A worker loads it once; where it cannot be loaded, or a system cannot
// be made in its memory, the TypeScript system iterates.
import { wasmBytes } from '../base/wasmBytes';
import { ForceSystem, type ForceGraph, type ForceIterations, type ForceSettings } from './forceAtlas2';

interface KernelExports {
  memory: WebAssembly.Memory;
  _initialize?: () => void;
  fl_make(n: number, links: number, scalingRatio: number, gravity: number, influence: number, theta: number, tolerance: number, flags: number): number;
  fl_free(system: number): void;
  fl_array(system: number, which: number): number;
  fl_iterate(system: number): number;
  fl_speed(system: number): number;
}

/** Makes systems whose iterations run in the module. */
export interface ForceKernel {
  system(graph: ForceGraph, settings: ForceSettings): ForceIterations;
}

const wasmUrl = new URL('./generated/force_layout.wasm', import.meta.url);

/** The kernel of this thread, or null where WebAssembly or the module is missing. Never rejects. */
export async function loadForceKernel(bytes?: BufferSource): Promise<ForceKernel | null> {
  try {
    if (typeof WebAssembly === 'undefined') return null;
    const module = await WebAssembly.compile((bytes ?? (await wasmBytes(wasmUrl, 'The force layout'))) as BufferSource);
    const instance = await WebAssembly.instantiate(module, { math: { cos: Math.cos, sin: Math.sin, log: Math.log, pow: Math.pow } });
    const x = instance.exports as unknown as KernelExports;
    for (const name of ['fl_make', 'fl_free', 'fl_array', 'fl_iterate', 'fl_speed'] as const) if (typeof x[name] !== 'function') return null;
    if (!(x.memory instanceof WebAssembly.Memory)) return null;
    x._initialize?.();
    return new Kernel(x);
  } catch {
    return null;
  }
}

// Which array fl_array answers.
const X = 0, Y = 1, MASS = 2, SOURCE = 3, TARGET = 4, WEIGHT = 5, LAST_FX = 6, LAST_FY = 7;

class Kernel implements ForceKernel {
  /** The one system held in the module's memory; a system made earlier goes on in TypeScript. */
  live: KernelSystem | null = null;
  constructor(readonly x: KernelExports) {}

  system(graph: ForceGraph, settings: ForceSettings): ForceIterations {
    this.live?.leave();
    const s = new KernelSystem(this, graph, settings);
    if (!s.at) return new ForceSystem(graph, settings);
    this.live = s;
    return s;
  }
}

class KernelSystem implements ForceIterations {
  /** The system's address in the module; 0 once it left (or could not be made). */
  at: number;
  /** The TypeScript system that took over. */
  private fallback: ForceSystem | null = null;
  private readonly n: number;

  constructor(private readonly kernel: Kernel, readonly graph: ForceGraph, readonly settings: ForceSettings) {
    const x = kernel.x;
    const n = (this.n = graph.x.length);
    const links = graph.source.length;
    const flags = (settings.strongGravity ? 1 : 0) | (settings.linLog ? 2 : 0) | (settings.dissuadeHubs ? 4 : 0) | (settings.barnesHut ? 8 : 0);
    this.at = x.fl_make(n, links, settings.scalingRatio, settings.gravity, settings.edgeWeightInfluence, settings.theta, settings.tolerance, flags);
    if (!this.at) return;
    new Float64Array(x.memory.buffer, x.fl_array(this.at, MASS), n).set(graph.mass);
    new Int32Array(x.memory.buffer, x.fl_array(this.at, SOURCE), links).set(graph.source);
    new Int32Array(x.memory.buffer, x.fl_array(this.at, TARGET), links).set(graph.target);
    new Float64Array(x.memory.buffer, x.fl_array(this.at, WEIGHT), links).set(graph.weight);
  }

  get speed(): number {
    return this.fallback ? this.fallback.speed : this.kernel.x.fl_speed(this.at);
  }

  private view(which: number): Float64Array {
    const x = this.kernel.x;
    return new Float64Array(x.memory.buffer, x.fl_array(this.at, which), this.n);
  }

  iterate(): number {
    if (this.fallback) return this.fallback.iterate();
    const { x, y } = this.graph;
    // The positions go in and come back each iteration: the graph's arrays stay the caller's.
    this.view(X).set(x);
    this.view(Y).set(y);
    const moved = this.kernel.x.fl_iterate(this.at);
    if (moved < 0) {
      // The module's memory could not grow to the tree: nothing moved, the TypeScript goes on from here.
      this.leave();
      return this.fallback!.iterate();
    }
    // Views only now: the iteration may have grown the memory.
    x.set(this.view(X));
    y.set(this.view(Y));
    return moved;
  }

  /** Hands the state to a TypeScript system and lets go of the module's memory. */
  leave(): void {
    if (!this.at) return;
    const system = new ForceSystem(this.graph, this.settings);
    system.carryOn(this.kernel.x.fl_speed(this.at), this.view(LAST_FX), this.view(LAST_FY));
    this.fallback = system;
    this.kernel.x.fl_free(this.at);
    this.at = 0;
    if (this.kernel.live === this) this.kernel.live = null;
  }
}
