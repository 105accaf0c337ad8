// Runs a library layout on a worker of its own; the worker ends with the
// answer or when the caller cancels (a newer layout replaces a running one).
import type { Position } from './graphLayouts';

export interface LayoutRequest {
  nodes: Array<{ id: string; x: number; y: number }>;
  edges: Array<{ source: string; target: string }>;
  options: Record<string, unknown>;
}

export type LayoutReply = { positions: Array<[string, number, number]> } | { error: string };

export function createLayoutWorker(): Worker {
  return new Worker(new URL('./graphLayoutWorker.ts', import.meta.url), { type: 'module' });
}

export interface RunningLayout {
  done: Promise<Map<string, Position>>;
  cancel: () => void;
}

export function layoutOnWorker(request: LayoutRequest, start: () => Worker = createLayoutWorker): RunningLayout {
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
      if ('error' in r) settle?.(new Error(r.error));
      else settle?.(null, new Map(r.positions.map(([id, x, y]) => [id, { x, y }])));
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      settle?.(new Error(event.message || 'Layout worker failed'));
    };
    worker.postMessage(request);
  });
  return {
    done,
    cancel: () => settle?.(new Error('Layout cancelled')),
  };
}
