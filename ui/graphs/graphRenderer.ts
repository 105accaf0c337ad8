// One drawing surface for every link graph: the views hand it the drawn
// elements (colour, size, shape and label already worked out) and hear back
// clicks, right-clicks and hovers, whichever back end draws. Cytoscape's
// canvas draws small graphs; above RENDER_WEBGL_ELEMENTS sigma's WebGL does,
// since the canvas cannot keep up there (a 5,000-node chart took 5 s to a
// first frame and 0.6 s a frame while panning).
import type { Steps } from '../base/slicedWork';
import type { Position } from './graphLayouts';
import type { LayoutRequest } from './layoutOnWorker';

import { rendererFor, type RendererKind } from './graphLimits';

export type { RendererKind };

export type NodeShape = 'circle' | 'square' | 'triangle';

export interface RenderNode {
  id: string;
  label: string;
  /** Diameter in graph units, as the canvas back end sizes nodes. */
  size: number;
  color: string;
  borderColor: string;
  shape: NodeShape;
  /** Fill while selected; the renderer's own yellow when absent. */
  selectedColor?: string;
  /** Ring while selected on the canvas; the renderer's own yellow when absent. */
  selectedBorderColor?: string;
}

export interface RenderEdge {
  id: string;
  source: string;
  target: string;
  width: number;
  color: string;
  dashed?: boolean;
  /** An arrowhead at the target. */
  arrow?: boolean;
  /** Text along the link, shown with the node labels. */
  label?: string;
  selectedColor?: string;
}

/** How an element stands out while the path or highlight tools are on. */
export type GraphMark = 'dimmed' | 'highlighted' | 'path';

export interface GraphTarget {
  kind: 'node' | 'edge';
  id: string;
}

export interface GraphPointer {
  /** Null on the background. */
  target: GraphTarget | null;
  /** In pixels within the drawing surface. */
  at: Position;
  /** Ctrl or Cmd held: the click adds or removes one element from the selection. */
  toggle: boolean;
}

export interface GraphRendererEvents {
  tap?: (e: GraphPointer) => void;
  context?: (e: GraphPointer) => void;
  /** A target to show a tool tip for, or null when the pointer left it. */
  hover?: (e: GraphPointer) => void;
  /** Zoom or pan. */
  viewport?: () => void;
  /** Nodes the investigator dragged, with their new positions, when released. */
  moved?: (positions: Map<string, Position>) => void;
}

export interface GraphRenderer {
  readonly kind: RendererKind;
  /**
   * Replaces the drawn elements; a node without a position in `at` stays
   * where it was or goes to the origin. `moving`: a layout starts at once,
   * so a large graph is drawn without its links until a place without it,
   * as during the layout's frames.
   */
  draw(nodes: readonly RenderNode[], edges: readonly RenderEdge[], at: ReadonlyMap<string, Position>, moving?: boolean): void;
  /**
   * The same drawing as steps, for a large graph: the renderer's own graph is
   * filled a share at a time (run them in slices), and the last step draws.
   */
  drawSteps?(nodes: readonly RenderNode[], edges: readonly RenderEdge[], at: ReadonlyMap<string, Position>, moving?: boolean): Steps<void>;
  /**
   * Moves nodes. `moving`: a frame of a layout still running, more to come;
   * a large graph is then drawn without its links (each frame would redraw
   * every link) until a place without it. A place that puts the links back
   * in slices (the largest drawings) answers once they are drawn.
   */
  place(positions: ReadonlyMap<string, Position>, fit: boolean, moving?: boolean): void | Promise<void>;
  /**
   * The place that ends a layout of a large graph (`place(positions, fit)`)
   * as steps: the positions are written at once, the links come back a share
   * at a time (run them in slices), and the last step draws.
   */
  placeSteps?(positions: ReadonlyMap<string, Position>, fit: boolean): Steps<void>;
  positions(): Map<string, Position>;
  /** The nodes as drawn (position and diameter) and the drawing's size: what a layout on the worker needs to spread them as the canvas would. */
  layoutInput(): Required<Pick<LayoutRequest, 'nodes' | 'box'>>;
  selected(): string[];
  /** Replaces the selection (a click on an element selects it alone, a Ctrl-click toggles it, a click on the background clears it, in every back end). */
  select(ids: Iterable<string>): void;
  /** Marks elements; an unlisted element is drawn plainly. Null clears every mark. */
  mark(marks: ReadonlyMap<string, GraphMark> | null): void;
  fit(ids?: readonly string[]): void;
  /** Pixels per graph unit. */
  zoom(): number;
  /** Zooms about the middle of the drawing (above 1 in, below 1 out). */
  zoomBy(factor: number): void;
  /**
   * Runs a library layout in place, animated where the back end can; absent
   * where it cannot (the view then lays out on a worker). Returns its stop.
   */
  layout?(options: Record<string, unknown>, done: () => void): { stop: () => void };
  /** The whole graph as a picture. */
  png(background: string): Promise<Blob>;
  destroy(): void;
}

export { RENDER_WEBGL_ELEMENTS } from './graphLimits';

/** The investigator's (or a check's) choice in local storage: "canvas", "webgl" or, absent, by size. */
export const RENDERER_SETTING_KEY = 'kestriumGraphRenderer';

export function rendererSetting(): 'canvas' | 'webgl' | 'auto' {
  try {
    const v = globalThis.localStorage?.getItem(RENDERER_SETTING_KEY);
    return v === 'canvas' || v === 'webgl' ? v : 'auto';
  } catch {
    return 'auto';
  }
}

/** The renderer by size or setting (the rule lives with the other size rules). */
export const chooseRenderer = rendererFor;

let webgl: boolean | null = null;

/**
 * Whether this window has WebGL at all (asked once). No context is made to
 * find out: starting one costs a tenth of a second under a software
 * renderer, and a renderer that cannot start falls back to the canvas and
 * says so anyway.
 */
export function webglAvailable(): boolean {
  webgl ??= typeof WebGL2RenderingContext !== 'undefined' || typeof WebGLRenderingContext !== 'undefined';
  return webgl;
}

export const WEBGL_FALLBACK_MESSAGE = 'WebGL could not start in this window: the graph is drawn on the canvas, which is slow for a graph this large.';

/** What the picture exports of a WebGL drawing read. */
export interface GraphPictureSource {
  png(background: string): Promise<Blob>;
  svg(background: string): string;
  /** The graph document: elements with their data and positions, zoom, pan, style. */
  document(): unknown;
}
