// The call network's first elements made ahead of the view: once the CDR
// store has made the graph data ahead (in slices, while the page is idle),
// the elements of the view's first drawing are made in slices too, and, when
// the view will lay them out (a large graph, a force layout, numbers without
// stored positions), its layout starts on a worker; the view, opened later,
// draws those elements at once and takes the running (or settled) layout
// over. Kept per graph data and per elements (weakly): a new graph drops them
// and cancels a layout no view took.
import { setGraphDataAhead, type CdrGraphData, type CdrGraphViewState } from '../cdr';
import { messageTurn, runSliced } from '../base/slicedWork';
import { cdrElementSteps, firstElementOptions, sameAsFirst, type DrawnElements, type FirstElements, type LinkMode } from './cdrGraphElements';
import { FORCE_LAYOUT, LEAN_ELEMENTS, workerLayoutFor } from './graphLimits';
import { layoutOptions, radialPositionSteps, type Position } from './graphLayouts';
import { layoutOnWorker, packGraphSteps, type LayoutRequest, type RunningLayout } from './layoutOnWorker';

const LINK_MODE_KEY = 'kestriumGraphLinkMode';

/** The link drawing the view opens with (the investigator's last choice). */
export function readLinkMode(): LinkMode {
  try {
    return localStorage.getItem(LINK_MODE_KEY) === 'type' ? 'type' : 'pair';
  } catch {
    return 'pair';
  }
}

export function saveLinkMode(mode: LinkMode): void {
  try {
    localStorage.setItem(LINK_MODE_KEY, mode);
  } catch {
    // Storage refused: the setting holds for this visit.
  }
}

/** A graph this large is drawn from elements made in slices (smaller ones are made at once with the view). */
export function elementsInSlices(graph: CdrGraphData): boolean {
  return graph.nodes.length + graph.edges.length > LEAN_ELEMENTS;
}

/** Slices of the work ahead: the page stays free for whatever the investigator does meanwhile. */
const AHEAD_SLICE_MS = 8;

const made = new WeakMap<CdrGraphData, { options: FirstElements['options']; elements: Promise<FirstElements['elements']> }>();

/** Makes the first elements of `graph` in slices (nothing for a small graph); `signal` drops the work. */
export function makeElementsAhead(graph: CdrGraphData, styling: CdrGraphViewState, signal: AbortSignal): void {
  if (!elementsInSlices(graph)) return;
  const options = firstElementOptions(styling, readLinkMode());
  const have = made.get(graph);
  if (have && sameAsFirst(have.options, options)) return;
  const elements = runSliced(cdrElementSteps(graph, options), { budgetMs: AHEAD_SLICE_MS, signal, turn: messageTurn });
  const entry = { options, elements };
  made.set(graph, entry);
  elements.then((els) => startLayoutAhead(els, styling, signal), () => {
    if (made.get(graph) === entry) made.delete(graph);
  });
}

/** A layout started ahead for a view's elements. */
interface LayoutAheadJob {
  layoutName: string;
  nodes: LayoutRequest['nodes'];
  edges: LayoutRequest['edges'];
  running: RunningLayout;
  /** The latest frame (or the settled positions) so far. */
  latest: Map<string, Position> | null;
  /** The view's radial seed of the elements (null: none for this graph). */
  seed: Map<string, Position> | null;
  onFrame: ((positions: Map<string, Position>) => void) | null;
}
const layouts = new WeakMap<DrawnElements, LayoutAheadJob>();
/** Elements a view asked for before their layout started: the view runs its own, so none starts. */
const asked = new WeakSet<DrawnElements>();

/** What a view takes over: the layout's graph, the running layout with its frames sent on, and its latest positions. */
export interface LayoutTaken {
  nodes: LayoutRequest['nodes'];
  edges: LayoutRequest['edges'];
  latest: Map<string, Position> | null;
  /** The radial seed the view would make (null: none for this graph). */
  seed: Map<string, Position> | null;
  /** The running layout, its frames (the latest one first, if any) told to `onFrame` from the next turn on. */
  attach(onFrame: (positions: Map<string, Position>) => void): RunningLayout;
}

async function startLayoutAhead(elements: DrawnElements, styling: CdrGraphViewState, signal: AbortSignal): Promise<void> {
  // The view's rule: a large graph's force layout runs on the worker when some number has no stored position.
  const layoutName = styling.activeGraphLayout;
  if (typeof Worker === 'undefined' || signal.aborted || asked.has(elements) || workerLayoutFor(layoutName, elements.nodes.length) !== FORCE_LAYOUT) return;
  if (elements.nodes.every((n) => styling.nodePositions.has(n.data.id))) return;
  const nodes = elements.nodes.map((n) => ({ id: n.data.id, x: 0, y: 0 }));
  const edges = elements.edges.map((e) => ({ source: e.data.source, target: e.data.target }));
  let packed;
  // The drawing's seed until the layout's first frame, as the view makes it, and the layout's graph packed.
  let seed: Map<string, Position> | null;
  try {
    seed = await runSliced(radialPositionSteps(elements.nodes.map((n) => n.data), elements.edges.map((e) => e.data)), {
      budgetMs: AHEAD_SLICE_MS, signal, turn: messageTurn,
    });
    packed = await runSliced(packGraphSteps({ nodes, edges }), { budgetMs: AHEAD_SLICE_MS, signal, turn: messageTurn });
  } catch {
    return;
  }
  if (signal.aborted || asked.has(elements)) return;
  // The force layout of a large graph takes none of the options but its name (the worker's own forces).
  const job: LayoutAheadJob = { layoutName, nodes, edges, running: null!, latest: null, seed, onFrame: null };
  job.running = layoutOnWorker({ nodes, edges, options: layoutOptions(layoutName, 1, []) }, undefined, (positions) => {
    job.latest = positions;
    job.onFrame?.(positions);
  }, packed);
  job.running.done.then((positions) => { job.latest = positions; }, () => {
    if (layouts.get(elements) === job) layouts.delete(elements);
  });
  layouts.set(elements, job);
  // Not taken by then: no view will.
  signal.addEventListener('abort', () => {
    if (layouts.get(elements) === job) job.running.cancel();
  }, { once: true });

}

/** The layout started ahead for these very elements and layout, once (null: none, or taken already). */
export function takeLayoutAhead(elements: DrawnElements, layoutName: string): LayoutTaken | null {
  const job = layouts.get(elements);
  asked.add(elements);
  if (!job || job.layoutName !== layoutName) return null;
  layouts.delete(elements);
  return {
    nodes: job.nodes,
    edges: job.edges,
    latest: job.latest,
    seed: job.seed,
    attach(onFrame) {
      const latest = job.latest;
      job.onFrame = onFrame;
      if (latest) void Promise.resolve().then(() => onFrame(latest));
      return job.running;
    },
  };
}

/**
 * The first elements made ahead for `graph` and `options` (awaiting those
 * still being made), or null: none, other options, or their work dropped.
 */
export async function elementsAhead(graph: CdrGraphData, options: FirstElements['options']): Promise<FirstElements | null> {
  const have = made.get(graph);
  if (!have || !sameAsFirst(have.options, options)) return null;
  try {
    return { graph, options: have.options, elements: await have.elements };
  } catch {
    return null;
  }
}

/** Registered with the CDR store by the graph subsystem's views (loaded with the shell). */
export function registerElementsAhead(): void {
  setGraphDataAhead(makeElementsAhead);
}
