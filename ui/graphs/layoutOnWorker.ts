// Runs a layout on a worker of its own; the worker ends with the answer or
// when the caller cancels (a newer layout replaces a running one). A large
// graph's force-directed layout is ForceAtlas2, whose frames reach
// `onFrame` while it settles, so the view draws as it goes.
import { markSpan } from './graphMarks';
import type { Position } from './graphLayouts';
import { FORCE_LAYOUT, workerLayoutFor } from './graphLimits';
import { runToEnd, type Steps } from '../base/slicedWork';

export interface LayoutRequest {
  /** `size`: the node's drawn diameter in graph units. */
  nodes: Array<{ id: string; x: number; y: number; size?: number }>;
  edges: Array<{ source: string; target: string }>;
  options: Record<string, unknown>;
  /** The drawing's size in pixels: the box a spreading layout fills, as on the canvas. */
  box?: { width: number; height: number };
}

/**
 * `settled`: the positions of a packed request's nodes (x, y each, in the
 * request's order), in place of `positions`.
 */
export type LayoutReply = { positions: Array<[string, number, number]> } | { frame: Float64Array } | { settled: Float64Array } | { error: string };

/**
 * A request's graph as one text and typed arrays, moved to the worker
 * rather than copied: WebKit copies many small objects slowly (20,000 nodes
 * and their links held the window for a large part of a second).
 */
export interface PackedGraph {
  /** The node ids as a JSON array, or a count n: the ids "0" to n - 1 (a drawing that knows its nodes by position). */
  ids: string | number;
  /** x, y of each node. */
  coords: Float64Array;
  /** Each node's size; null when no node has one. */
  sizes: Float64Array | null;
  /** Source and target of each link as node positions. */
  edges: Uint32Array;
}

/** What goes to the worker: the request with its graph as it stands or packed. */
export type LayoutMessage = Omit<LayoutRequest, 'nodes' | 'edges'> & (Pick<LayoutRequest, 'nodes' | 'edges'> | { packed: PackedGraph });

/** The request's graph packed; null when it cannot be told the same way (a link to a missing node, sizes on some nodes only). */
export function packGraph(request: Pick<LayoutRequest, 'nodes' | 'edges'>): PackedGraph | null {
  return runToEnd(packGraphSteps(request));
}

/** Nodes or links packed before a slice looks at the clock. */
const PACK_STEP = 4_096;

/** `packGraph` as steps, for the largest graphs packed in slices. */
export function* packGraphSteps(request: Pick<LayoutRequest, 'nodes' | 'edges'>): Steps<PackedGraph | null> {
  const { nodes, edges } = request;
  const n = nodes.length;
  const index = new Map<string, number>();
  const ids = new Array<string>(n);
  const coords = new Float64Array(2 * n);
  const sized = n > 0 && nodes[0].size !== undefined;
  const sizes = sized ? new Float64Array(n) : null;
  for (let i = 0; i < n; i++) {
    if (i % PACK_STEP === PACK_STEP - 1) yield i / (n + edges.length);
    const node = nodes[i];
    if ((node.size !== undefined) !== sized) return null;
    ids[i] = node.id;
    if (!index.has(node.id)) index.set(node.id, i);
    coords[2 * i] = node.x;
    coords[2 * i + 1] = node.y;
    if (sizes) sizes[i] = node.size!;
  }
  const ends = new Uint32Array(2 * edges.length);
  for (let k = 0; k < edges.length; k++) {
    if (k % PACK_STEP === PACK_STEP - 1) yield (n + k) / (n + edges.length);
    const a = index.get(edges[k].source);
    const b = index.get(edges[k].target);
    if (a === undefined || b === undefined) return null;
    ends[2 * k] = a;
    ends[2 * k + 1] = b;
  }
  return { ids: JSON.stringify(ids), coords, sizes, edges: ends };
}

export function unpackGraph(packed: PackedGraph): Pick<LayoutRequest, 'nodes' | 'edges'> {
  const ids = typeof packed.ids === 'number' ? Array.from({ length: packed.ids }, (_, i) => String(i)) : (JSON.parse(packed.ids) as string[]);
  const { coords, sizes, edges } = packed;
  const nodes: LayoutRequest['nodes'] = new Array(ids.length);
  for (let i = 0; i < ids.length; i++) {
    nodes[i] = sizes ? { id: ids[i], x: coords[2 * i], y: coords[2 * i + 1], size: sizes[i] } : { id: ids[i], x: coords[2 * i], y: coords[2 * i + 1] };
  }
  const links: LayoutRequest['edges'] = new Array(edges.length / 2);
  for (let k = 0; k < links.length; k++) links[k] = { source: ids[edges[2 * k]], target: ids[edges[2 * k + 1]] };
  return { nodes, edges: links };
}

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
  if (workerLayoutFor(options.name, request.nodes.length) !== FORCE_LAYOUT) return options;
  return { name: FORCE_LAYOUT, ...(typeof options.nodeSize === 'number' ? { nodeSize: options.nodeSize } : {}) };
}

/**
 * `packed`: the request's graph already packed (`packGraphSteps`, in
 * slices), or null to send it as it stands; packed here when absent.
 */
export function layoutOnWorker(
  request: LayoutRequest,
  start: () => Worker = createLayoutWorker,
  onFrame?: (positions: Map<string, Position>) => void,
  packedAhead?: PackedGraph | null,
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
      const inOrder = (xy: Float64Array) => {
        const at = new Map<string, Position>();
        request.nodes.forEach((n, i) => at.set(n.id, { x: xy[2 * i], y: xy[2 * i + 1] }));
        return at;
      };
      if ('frame' in r) {
        if (!settle || !onFrame) return;
        const at = performance.now();
        const positions = inOrder(r.frame);
        markSpan('framePositions', at);
        onFrame(positions);
      } else if ('settled' in r) settle?.(null, inOrder(r.settled));
      else if ('error' in r) settle?.(new Error(r.error));
      else settle?.(null, new Map(r.positions.map(([id, x, y]) => [id, { x, y }])));
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      settle?.(new Error(event.message || 'Layout worker failed'));
    };
    const options = workerOptions(request);
    const packed = packedAhead === undefined ? packGraph(request) : packedAhead;
    const message: LayoutMessage = packed
      ? { options, box: request.box, packed }
      : { nodes: request.nodes, edges: request.edges, options, box: request.box };
    worker.postMessage(message, packed ? [packed.coords.buffer, packed.edges.buffer, ...(packed.sizes ? [packed.sizes.buffer] : [])] : []);
  });
  return {
    done,
    cancel: () => settle?.(new Error('Layout cancelled')),
  };
}
