// The size rules of every link chart, in one place: which renderer draws a
// graph, whether it draws lean, which layout a force-directed request becomes
// and whether a layout runs on the page or on the layout worker. Every graph
// view asks here rather than comparing sizes of its own.

import { LARGE_RECORD_LIST } from '../base/workSize';

export type RendererKind = 'canvas' | 'webgl';

/** Above this many elements (nodes and edges) a graph draws through WebGL. */
export const RENDER_WEBGL_ELEMENTS = 2000;

/** Above this many elements a graph draws lean: links hidden and pictures cached while the view moves. */
export const LEAN_ELEMENTS = 5000;

/**
 * Above this many elements a WebGL drawing draws its links as hairlines (one
 * pixel, no thickness): a tower dump's hundreds of thousands of links drawn
 * as bands cost the software renderer tens of seconds of filling at once.
 */
export const HAIRLINE_ELEMENTS = 200_000;

/**
 * Above this many elements a graph (a tower dump's) is drawn by the
 * point-cloud renderer: nodes as points and links as hairlines straight from
 * typed arrays, where sigma's processing of the whole graph held the page
 * for seconds at once.
 */
export const POINT_CLOUD_ELEMENTS = HAIRLINE_ELEMENTS;

/** Whether a graph of `elements` nodes and links is drawn by the point-cloud renderer (it needs WebGL). */
export function drawsAsPointCloud(elements: number, webglAvailable: boolean): boolean {
  return webglAvailable && elements > POINT_CLOUD_ELEMENTS;
}

/**
 * How often the layout of a point-cloud drawing sends its positions, in ms:
 * each frame costs the page one buffer swap, so the drawing follows the
 * layout as it converges; a software rasterizer draws a tower dump's picture
 * in a second or more, so a frame oftener would only be dropped (and leave
 * its copies of every position to collect).
 */
export const POINT_CLOUD_FRAME_MS = 1000;

/** Whether a WebGL drawing of `elements` nodes and edges draws its links as hairlines. */
export function drawsHairlines(elements: number): boolean {
  return elements > HAIRLINE_ELEMENTS;
}

/**
 * Above this many nodes the force-directed layout is ForceAtlas2 on a worker,
 * not the library's cose, whose cost grows with the square of the nodes: cose
 * settles a graph of this size in a second or two, 5,000 nodes in minutes.
 */
export const FORCE_LAYOUT_NODES = 500;

/** The layout name a worker request carries for ForceAtlas2. */
export const FORCE_LAYOUT = 'forceAtlas2';

/** Above this many nodes (single-link contacts aside) the force-directed layout starts from a coarsened graph. */
export const MULTILEVEL_NODES = 20_000;

/**
 * Above this many nodes (a tower dump's graph) the force-directed layout has
 * a shorter time bound and sends one frame midway: each frame costs the
 * window seconds of the renderer's work, and the picture is wanted settled
 * within half a minute of opening.
 */
export const HUGE_LAYOUT_NODES = 100_000;

/**
 * Whether a graph's layout starts beside the filling of its drawing rather
 * after it: for the largest, whose layout takes many seconds; a smaller one's
 * request would only hold up its first drawing.
 */
export function layoutBesideDrawingFor(nodes: number): boolean {
  return nodes > HUGE_LAYOUT_NODES;
}

/** Above this many stored CDR records the call network's graph data and first elements are made in slices. */
export const SLICED_GRAPH_RECORDS = LARGE_RECORD_LIST;

/** The renderer of a graph of `elements` nodes and edges: the investigator's setting, else by size; the canvas without WebGL. */
export function rendererFor(elements: number, setting: 'canvas' | 'webgl' | 'auto', webglAvailable: boolean): RendererKind {
  if (!webglAvailable) return 'canvas';
  if (setting !== 'auto') return setting;
  return elements > RENDER_WEBGL_ELEMENTS ? 'webgl' : 'canvas';
}

/** Whether a graph of `elements` nodes and edges draws lean. */
export function drawsLean(elements: number): boolean {
  return elements > LEAN_ELEMENTS;
}

/**
 * Whether a layout runs on the layout worker rather than in the renderer: a
 * renderer that cannot lay out (WebGL) always asks the worker; the canvas
 * asks it for a force-directed layout of a large graph.
 */
export function layoutOnWorkerFor(layoutName: unknown, nodes: number, rendererLaysOut: boolean): boolean {
  return !rendererLaysOut || (layoutName === 'cose' && nodes > FORCE_LAYOUT_NODES);
}

/** The layout the worker runs for a request: a force-directed layout of a large graph becomes ForceAtlas2. */
export function workerLayoutFor(layoutName: unknown, nodes: number): unknown {
  return layoutName === 'cose' && nodes > FORCE_LAYOUT_NODES ? FORCE_LAYOUT : layoutName;
}

/**
 * At or below this many nodes a layout run in the renderer is computed at
 * once rather than animated, so the first frame shows the graph laid out
 * (an animated cose of a handful of nodes took seconds of frames in a loaded
 * window).
 */
export const INSTANT_LAYOUT_NODES = 150;

/** Whether a layout run in the renderer animates, for a graph of `nodes` nodes. */
export function layoutAnimatesFor(nodes: number): boolean {
  return nodes > INSTANT_LAYOUT_NODES;
}
