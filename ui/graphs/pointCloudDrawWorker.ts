// Module worker that draws a point cloud on an OffscreenCanvas handed over
// by the page: the buffers arrive moved, the camera with each change, and a
// draw runs once per animation frame for the latest state, so a slow
// rasterizer drops frames here instead of holding the page.
import { createPointCloudGl, paintLabels, type LinkGroup, type PlacedLabel, type PointBuffers, type PointCloudGl, type PointKind } from './pointCloudGl';
import type { Camera, Size } from './viewMatrix';

export type DrawView = { cam: Camera; size: Size; ratio: number };

export type DrawMessage =
  | { init: OffscreenCanvas; labels: OffscreenCanvas; kinds: PointKind[] }
  | { load: PointBuffers }
  | { positions: Float32Array | Float64Array }
  | { sizes: Float32Array }
  | { links: LinkGroup[] }
  | { selected: Uint32Array }
  | { view: DrawView; placed: PlacedLabel[] }
  | { picture: number; view: DrawView; background: string }
  /** Answered once a frame with everything asked before it is drawn. */
  | { drawn: number };

export type DrawReply =
  | { ready: true }
  | { loaded: true }
  | { error: string }
  | { drawn: number }
  | { picture: number; width: number; height: number; pixels: Uint8ClampedArray };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DrawMessage>) => void) | null;
  postMessage: (message: DrawReply, transfer?: Transferable[]) => void;
  requestAnimationFrame?: (f: () => void) => number;
};

let gl: PointCloudGl | null = null;
let labels: OffscreenCanvas | null = null;
let view: DrawView | null = null;
let placed: PlacedLabel[] = [];
let pending = false;
let drawnAsked: number[] = [];
const schedule = () => {
  if (pending) return;
  pending = true;
  const run = () => {
    pending = false;
    if (!gl || !view) return;
    gl.draw(view.cam, view.size, view.ratio);
    // The labels with the points they name, in the same frame.
    const ctx = labels?.getContext('2d');
    if (!labels || !ctx) return;
    const w = Math.max(1, Math.round(view.size.width * view.ratio)), h = Math.max(1, Math.round(view.size.height * view.ratio));
    if (labels.width !== w) labels.width = w;
    if (labels.height !== h) labels.height = h;
    paintLabels(ctx, placed, view.size, view.ratio, true);
    for (const id of drawnAsked) scope.postMessage({ drawn: id });
    drawnAsked = [];
  };
  if (scope.requestAnimationFrame) scope.requestAnimationFrame(run);
  else setTimeout(run, 16);
};

scope.onmessage = (event) => {
  const m = event.data;
  try {
    if ('init' in m) {
      gl = createPointCloudGl(m.init, m.kinds);
      labels = m.labels;
      scope.postMessage({ ready: true });
      return;
    }
    if (!gl) return;
    if ('load' in m) {
      const steps = gl.loadSteps(m.load);
      while (!steps.next().done);
      scope.postMessage({ loaded: true });
    } else if ('positions' in m) gl.setPositions(m.positions instanceof Float32Array ? m.positions : new Float32Array(m.positions));
    else if ('sizes' in m) gl.setSizes(m.sizes);
    else if ('links' in m) gl.setLinks(m.links);
    else if ('selected' in m) gl.setSelected(m.selected);
    else if ('picture' in m) {
      const p = gl.picture(m.view.cam, m.view.size, m.view.ratio, m.background);
      scope.postMessage({ picture: m.picture, ...p }, [p.pixels.buffer]);
    } else if ('drawn' in m) drawnAsked.push(m.drawn);
    else if ('view' in m) {
      view = m.view;
      placed = m.placed;
    }
    schedule();
  } catch (e) {
    scope.postMessage({ error: e instanceof Error ? e.message : String(e) });
  }
};
