// Runs a layout on a worker of its own; the worker ends with the answer or
// when the caller cancels (a newer layout replaces a running one). A large
// graph's force-directed layout is ForceAtlas2, whose frames reach
// `onFrame` while it settles, so the view draws as it goes.
import type { Position } from './graphLayouts';
import { FORCE_LAYOUT, FORCE_LAYOUT_NODES } from './graphLimits';

export interface LayoutRequest {
  /** `size`: the node's drawn diameter in graph units. */
  nodes: Array<{ id: string; x: number; y: number; size?: number }>;
  edges: Array<{ source: string; target: string }>;
  options: Record<string, unknown>;
  /** The drawing's size in pixels: the box a spreading layout fills, as on the canvas. */
  box?: { width: number; height: number };
}

export type LayoutReply = { positions: Array<[string, number, number]> } | { frame: Float64Array } | { error: string };

export function createLayoutWorker(): Worker {
  return new Worker(new URL('./graphLayoutWorker.ts', import.meta.url), { type: 'module' });
}

export interface RunningLayout {
  done: Promise<Map<string, Position>>;
  cancel: () => void;
}

/** The options the worker gets: a force-directed layout of a large graph becomes ForceAtlas2. */
export function workerOptions(request: LayoutRequest): Record<string, unknown> {
  const { options } = request;
  if (options.name !== 'cose' || request.nodes.length <= FORCE_LAYOUT_NODES) return options;
  return { name: FORCE_LAYOUT, ...(typeof options.nodeSize === 'number' ? { nodeSize: options.nodeSize } : {}) };
}

export function layoutOnWorker(
  request: LayoutRequest,
  start: () => Worker = createLayoutWorker,
  onFrame?: (positions: Map<string, Position>) => void,
): RunningLayout {
  let worker: Worker | null = null;
  let settle: ((error: Error | null, positions?: Map<string, Position>) => void) | null = null;
  const done = new Promise<Map<string, Position>>((resolve, reject) => {
    settle = (error, positions) => {
      settle = null;
      worker?.terminate();
      if (error) reject(error);
      else resolve(positions!);
    };
    try {
      worker = start();
    } catch (e) {
      settle(e instanceof Error ? e : new Error(String(e)));
      return;
    }
    worker.onmessage = (event: MessageEvent<LayoutReply>) => {
      const r = event.data;
      if ('frame' in r) {
        if (!settle || !onFrame) return;
        const at = new Map<string, Position>();
        request.nodes.forEach((n, i) => at.set(n.id, { x: r.frame[2 * i], y: r.frame[2 * i + 1] }));
        onFrame(at);
      } else if ('error' in r) settle?.(new Error(r.error));
      else settle?.(null, new Map(r.positions.map(([id, x, y]) => [id, { x, y }])));
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      settle?.(new Error(event.message || 'Layout worker failed'));
    };
    worker.postMessage({ ...request, options: workerOptions(request) });
  });
  return {
    done,
    cancel: () => settle?.(new Error('Layout cancelled')),
  };
}
