// A drawing of our own for the largest graphs (a tower dump's hundreds of
// thousands of numbers, handsets and towers): nodes as points and links as
// hairlines, straight from typed arrays (positions, sizes, a kind per node
// and link indexes), with no object per node. The buffers go to the GPU in
// slices, so no upload holds the page; panning and zooming change only the
// view matrix; new positions from a running layout are one buffer swap.
// Labels of the largest nodes in view are drawn as text on a 2D canvas
// above the WebGL one. The WebGL drawing itself (pointCloudGl.ts) runs on a
// worker over an OffscreenCanvas where the engine offers one, else here: a
// picture drawn off screen in steps of a few tens of ms, changes waiting
// for the next picture, the last finished one moved with the camera.
import { boundsOf, fitCamera, graphToScreen, panBy, screenToGraph, zoomAround, type Camera, type Size } from './viewMatrix';
import { nodesInRect, pickLink, pickLinkByScan, pickNode, pickNodeByScan, type LinkGrid, type PickGrid } from './pickGrid';
import { labelledNodes, type LabelCandidate } from './labelsByZoom';
import { runSliced, type Steps } from '../base/slicedWork';
import {
  adaptChunk, createPointCloudGl, drawChunk, paintLabels, pointFloorPx, smallestSize, type LinkGroup, type PictureView, type PlacedLabel, type PointBuffers, type PointKind,
} from './pointCloudGl';
import type { DrawMessage, DrawReply, DrawView } from './pointCloudDrawWorker';
import { markSpan } from './graphMarks';

export type { LinkGroup, PointKind } from './pointCloudGl';

export interface PointCloud {
  count: number;
  /** x, y of each node in graph units. */
  positions: Float32Array;
  /** Each node's diameter in graph units; a negative one is not drawn (hidden). */
  sizes: Float32Array;
  /** Each node's kind, an index into the renderer's kinds. */
  kinds: Uint8Array;
  links: LinkGroup[];
  /** A node's label, asked only for the labels on show. */
  label: (i: number) => string;
}

export interface PointerAt {
  /** The node under the pointer, or -1. */
  node: number;
  /** With no node there, the link within a few pixels of the pointer (a pair index in the pick links), or -1. */
  link: number;
  /** In CSS pixels within the drawing. */
  at: { x: number; y: number };
  /** Ctrl or Cmd held. */
  toggle: boolean;
}

export interface PointCloudEvents {
  hover?: (e: PointerAt) => void;
  tap?: (e: PointerAt) => void;
  context?: (e: PointerAt) => void;
  viewport?: () => void;
}

/** Each node's radius for picking and fitting: half its size, -1 for a hidden node. */
export function radiiOf(sizes: Float32Array): Float32Array {
  const out = new Float32Array(sizes.length);
  for (let i = 0; i < sizes.length; i++) out[i] = sizes[i] < 0 ? -1 : sizes[i] / 2;
  return out;
}

/**
 * The `count` largest of `sizes` (indexes, largest first, the lower index
 * first among equals; hidden ones left out), as steps: a histogram finds the
 * size the largest reach down to, and only those are sorted. Exact where
 * sizes differ by more than a 1024th of their range (drawn sizes go in
 * steps); within that, the lower index first.
 */
export function* largestSteps(sizes: Float32Array, count: number): Steps<Uint32Array> {
  const n = sizes.length;
  let lo = Infinity, hi = -Infinity;
  for (let i = 0; i < n; i++) {
    if (sizes[i] < 0) continue;
    if (sizes[i] < lo) lo = sizes[i];
    if (sizes[i] > hi) hi = sizes[i];
  }
  yield 0.3;
  if (!(lo <= hi)) return new Uint32Array(0);
  const buckets = 1024;
  const width = (hi - lo) / buckets || 1;
  const bucketOf = (s: number) => Math.min(buckets - 1, Math.floor((s - lo) / width));
  const histogram = new Uint32Array(buckets);
  for (let i = 0; i < n; i++) if (sizes[i] >= 0) histogram[bucketOf(sizes[i])]++;
  yield 0.6;
  let floor = buckets - 1;
  for (let taken = histogram[floor]; floor > 0 && taken < count; ) taken += histogram[--floor];
  const picked: number[] = [];
  for (let i = 0; i < n; i++) if (sizes[i] >= 0 && bucketOf(sizes[i]) >= floor) picked.push(i);
  yield 0.9;
  // The floor's bucket may hold many of one size (a dump's numbers seen once): sorted, the first `count` kept.
  if (picked.length > 20 * count) {
    const top = picked.filter((i) => bucketOf(sizes[i]) > floor);
    for (let k = 0; k < picked.length && top.length < count; k++) if (bucketOf(sizes[picked[k]]) === floor) top.push(picked[k]);
    top.sort((a, b) => sizes[b] - sizes[a] || a - b);
    return Uint32Array.from(top.slice(0, count));
  }
  picked.sort((a, b) => sizes[b] - sizes[a] || a - b);
  return Uint32Array.from(picked.slice(0, count));
}

/** Nodes looked at, largest first, for the labels of a wide view. */
const LABEL_CANDIDATES = 3000;
/** A view that holds at most this many nodes labels from all of them. */
const LABEL_IN_VIEW = 5000;
/** Pointer slack of a pick, in CSS pixels: a small point is still easy to hit. */
const PICK_SLACK_PX = 4;
/** Uploads on the page run in slices of this many ms. */
const SLICE_MS = 10;
/** A step of a picture drawn on the page aims at this many ms, its GPU work waited for (a software rasterizer's). */
const PICTURE_STEP_MS = 25;

/** Where the WebGL drawing runs: on a worker or on the page, the same calls. */
interface Drawer {
  /** Whether arrays handed over are taken (moved to a worker): then the page keeps copies. */
  takes: boolean;
  load(b: PointBuffers, signal?: AbortSignal): Promise<void>;
  positions(xy: Float32Array | Float64Array): void;
  sizes(sizes: Float32Array): void;
  links(groups: LinkGroup[]): void;
  selected(nodes: Uint32Array): void;
  /** The camera and the labels to draw with the next frame. */
  view(v: DrawView, placed: PlacedLabel[]): void;
  picture(v: DrawView, background: string): Promise<{ width: number; height: number; pixels: Uint8ClampedArray }>;
  /** Resolves once everything asked so far is on screen (a view given, the drawing loaded). */
  drawn(): Promise<void>;
  destroy(): void;
}

const sameView = (a: PictureView, b: PictureView) =>
  a.cam.x === b.cam.x && a.cam.y === b.cam.y && a.cam.zoom === b.cam.zoom && a.size.width === b.size.width && a.size.height === b.size.height && a.ratio === b.ratio;

function pageDrawer(canvas: HTMLCanvasElement, labels: HTMLCanvasElement, kinds: readonly PointKind[]): Drawer {
  const gl = createPointCloudGl(canvas, kinds);
  const ctx = labels.getContext('2d');
  let view: DrawView | null = null;
  let placed: PlacedLabel[] = [];
  let loaded = false;
  let destroyed = false;
  // Changes of the drawing wait for the next picture: each picture is drawn from one state.
  let pending: { positions?: Float32Array; sizes?: Float32Array; links?: LinkGroup[] } = {};
  let changed = false;
  // The view of the picture being drawn, or of the last one.
  let pictured: PictureView | null = null;
  const chunk = drawChunk(PICTURE_STEP_MS);
  const exports: Array<{ view: PictureView; background: string; done: (p: { width: number; height: number; pixels: Uint8ClampedArray }) => void }> = [];
  // Each change counts one; a picture draws what was asked up to its start, and
  // whoever asked for the drawing is answered once a picture that far shows.
  let asked = 0;
  let shownAsked = -1;
  let waiting: Array<{ upTo: number; done: () => void }> = [];
  let pumping = false;
  let frame = 0;
  const present = () => {
    if (frame || destroyed) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      if (!view) return;
      const shown = gl.show(view);
      const w = Math.max(1, Math.round(view.size.width * view.ratio)), h = Math.max(1, Math.round(view.size.height * view.ratio));
      if (labels.width !== w) labels.width = w;
      if (labels.height !== h) labels.height = h;
      if (ctx) paintLabels(ctx, shown ? placed : [], view.size, view.ratio, true);
      if (shown) answer(shownAsked);
    });
  };
  const upToDate = () => loaded && !!view && !changed && !!pictured && sameView(pictured, view);
  const answer = (upTo: number) => {
    const now = waiting.filter((w) => w.upTo <= upTo);
    if (now.length === 0) return;
    waiting = waiting.filter((w) => w.upTo > upTo);
    for (const w of now) w.done();
  };
  /** Runs picture steps one task each, the GPU's work waited for, the step sizes kept near their aim. */
  const runSteps = async (steps: Steps<void>) => {
    for (;;) {
      const at = performance.now();
      const r = steps.next();
      gl.finish();
      adaptChunk(chunk, performance.now() - at);
      if (r.done) return true;
      // A timer's turn, not a message's: timers and input set meanwhile come first.
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (destroyed) return false;
    }
  };
  const pump = async () => {
    if (pumping || destroyed) return;
    pumping = true;
    try {
      for (;;) {
        const job = exports.shift();
        if (job) {
          if (!(await runSteps(gl.pictureSteps('export', job.view, chunk, job.background)))) return;
          job.done(gl.readExport());
          continue;
        }
        if (!loaded || !view || upToDate()) break;
        if (pending.positions) gl.setPositions(pending.positions);
        if (pending.sizes) gl.setSizes(pending.sizes);
        if (pending.links) gl.setLinks(pending.links);
        pending = {};
        changed = false;
        const v: PictureView = { cam: { ...view.cam }, size: { ...view.size }, ratio: view.ratio };
        pictured = v;
        const upTo = asked;
        const at = performance.now();
        if (!(await runSteps(gl.pictureSteps('screen', v, chunk)))) return;
        markSpan('pointsPicture', at);
        shownAsked = upTo;
        present();
      }
    } finally {
      pumping = false;
    }
    present();
  };
  const change = (f: () => void) => {
    f();
    changed = true;
    asked++;
    void pump();
  };
  return {
    // Read only, never kept past a picture's start: the page's own arrays serve.
    takes: false,
    load: async (b, signal) => {
      loaded = false;
      pending = {};
      await runSliced(gl.warmSteps(), { budgetMs: 0, signal });
      await runSliced(gl.loadSteps(b), { budgetMs: SLICE_MS, signal });
      // Drawn once the renderer gives the view it is framed in.
      loaded = true;
      changed = true;
      asked++;
    },
    positions: (xy) => change(() => void (pending.positions = xy instanceof Float32Array ? xy : new Float32Array(xy))),
    sizes: (s) => change(() => void (pending.sizes = s)),
    links: (g) => change(() => void (pending.links = g)),
    // The selection is drawn above the picture as it is shown: at once.
    selected: (n) => {
      gl.setSelected(n);
      present();
    },
    view: (v, p) => {
      view = v;
      placed = p;
      asked++;
      present();
      void pump();
    },
    picture: (v, background) =>
      new Promise((resolve) => {
        exports.push({ view: v, background, done: resolve });
        void pump();
      }),
    drawn: () =>
      new Promise<void>((resolve) => {
        waiting.push({ upTo: asked, done: resolve });
        present();
      }),
    destroy: () => {
      destroyed = true;
      if (frame) cancelAnimationFrame(frame);
      answer(Infinity);
      gl.destroy();
    },
  };
}

/** The drawing on a worker over the canvas handed to it; null when the engine cannot (then the page draws). */
async function workerDrawer(canvas: HTMLCanvasElement, labels: HTMLCanvasElement, kinds: readonly PointKind[]): Promise<Drawer | null> {
  if (typeof canvas.transferControlToOffscreen !== 'function' || typeof Worker === 'undefined') return null;
  let worker: Worker;
  let offscreen: OffscreenCanvas;
  let labelsOffscreen: OffscreenCanvas;
  try {
    offscreen = canvas.transferControlToOffscreen();
    labelsOffscreen = labels.transferControlToOffscreen();
    worker = new Worker(new URL('./pointCloudDrawWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
  const waiting = new Map<number, (r: DrawReply) => void>();
  let loaded: (() => void) | null = null;
  let failed: ((e: Error) => void) | null = null;
  const started = new Promise<boolean>((resolve) => {
    worker.onmessage = (e: MessageEvent<DrawReply>) => {
      const r = e.data;
      if ('ready' in r) resolve(true);
      else if ('loaded' in r) loaded?.();
      else if ('error' in r) {
        resolve(false);
        failed?.(new Error(r.error));
      } else if ('drawn' in r) {
        drawnWaiting.get(r.drawn)?.();
        drawnWaiting.delete(r.drawn);
      } else waiting.get(r.picture)?.(r);
    };
    worker.onerror = (e) => {
      e.preventDefault?.();
      resolve(false);
      failed?.(new Error(e.message || 'Drawing worker failed'));
    };
  });
  const post = (m: DrawMessage, transfer: Transferable[] = []) => worker.postMessage(m, transfer);
  post({ init: offscreen, labels: labelsOffscreen, kinds: [...kinds] }, [offscreen, labelsOffscreen]);
  if (!(await started)) {
    worker.terminate();
    return null;
  }
  let pictures = 0;
  let drawnAsked = 0;
  const drawnWaiting = new Map<number, () => void>();
  return {
    takes: true,
    load: (b) => new Promise<void>((resolve, reject) => {
      loaded = resolve;
      failed = reject;
      post({ load: b }, [b.positions.buffer, b.sizes.buffer, b.kinds.buffer, ...b.links.map((l) => l.ends.buffer)]);
    }),
    positions: (xy) => post({ positions: xy }, [xy.buffer]),
    sizes: (s) => post({ sizes: s }, [s.buffer]),
    links: (g) => post({ links: g }, g.map((l) => l.ends.buffer)),
    selected: (n) => post({ selected: n }, [n.buffer]),
    view: (v, placed) => post({ view: v, placed }),
    picture: (v, background) => new Promise((resolve) => {
      const id = ++pictures;
      waiting.set(id, (r) => {
        waiting.delete(id);
        if ('pixels' in r) resolve(r);
      });
      post({ picture: id, view: v, background });
    }),
    drawn: () => new Promise<void>((resolve) => {
      const id = ++drawnAsked;
      drawnWaiting.set(id, resolve);
      post({ drawn: id });
    }),
    destroy: () => {
      worker.terminate();
      for (const f of drawnWaiting.values()) f();
      drawnWaiting.clear();
    },
  };
}

export interface PointCloudRenderer {
  /** Hands a drawing to the GPU (the page's part in slices) and draws it framed; resolves once it shows. */
  load(cloud: PointCloud, signal?: AbortSignal): Promise<void>;
  /**
   * New positions for every node (a layout frame; kept, not copied, never
   * to be changed after): one buffer swap. `moved`: the same positions in an
   * array a drawing on a worker may take (not used after), else it gets a copy.
   */
  setPositions(xy: Float32Array, moved?: Float32Array | Float64Array): void;
  /** New sizes (a node hidden or shown again). */
  setSizes(sizes: Float32Array): void;
  /** New link groups (moved to the drawing: the arrays are not to be used after). */
  setLinks(links: LinkGroup[]): void;
  /** The nodes drawn as selected. */
  setSelected(nodes: readonly number[]): void;
  /** The links a pointer can pick (node index pairs; kept, not copied): a pick names a pair's index. */
  setPickLinks(ends: Uint32Array): void;
  /**
   * The grids picks go through, for the positions they were built from (with
   * the radii of `radiiOf`); the links' grid for the pick links `ends`.
   */
  setPickGrid(grid: PickGrid, xy: Float32Array, links?: { grid: LinkGrid; ends: Uint32Array } | null): void;
  positions(): Float32Array;
  camera(): Camera;
  setCamera(cam: Camera): void;
  fit(): void;
  /** Whether the investigator has panned or zoomed since the drawing was loaded (a layout then keeps the view). */
  moved(): boolean;
  /** Where a node is drawn, in CSS pixels within the drawing. */
  screenOf(node: number): { x: number; y: number };
  /** The node at a point of the drawing (CSS pixels), or -1. */
  nodeAt(x: number, y: number): number;
  /** The pick link within a few pixels of a point of the drawing (CSS pixels), or -1; nodes not looked at. */
  linkAt(x: number, y: number): number;
  /** Where the WebGL drawing runs, once that is known. */
  drawsOn(): 'worker' | 'page' | null;
  /** Resolves once everything asked so far (positions, sizes, links, the camera) is on screen. */
  drawn(): Promise<void>;
  /** The whole graph as a PNG at `scale` times the drawing's size, on `background`. */
  png(background: string, scale?: number): Promise<Blob>;
  destroy(): void;
}

export function createPointCloudRenderer(container: HTMLElement, kinds: readonly PointKind[], events: PointCloudEvents = {}): PointCloudRenderer {
  const canvas = document.createElement('canvas');
  const labels = document.createElement('canvas');
  for (const c of [canvas, labels]) {
    c.style.position = 'absolute';
    c.style.inset = '0';
    c.style.width = '100%';
    c.style.height = '100%';
  }
  labels.style.pointerEvents = 'none';
  // The container is the positioning box of both canvases (the views' drawing box is absolutely placed).
  if (getComputedStyle(container).position === 'static') container.style.position = 'relative';
  container.append(canvas, labels);
  // The drawing on a worker where it can run there; else on the page (a canvas handed over cannot draw here).
  let current = canvas;
  let currentLabels = labels;
  let drawsOn: 'worker' | 'page' | null = null;
  const drawerReady: Promise<Drawer> = workerDrawer(canvas, labels, kinds).then((d) => {
    drawsOn = d ? 'worker' : 'page';
    if (d) return d;
    if (canvas.transferControlToOffscreen !== undefined) {
      const fresh = (old: HTMLCanvasElement) => {
        const c = document.createElement('canvas');
        c.style.cssText = old.style.cssText;
        old.replaceWith(c);
        return c;
      };
      current = fresh(canvas);
      currentLabels = fresh(labels);
      moveListeners(canvas, current);
    }
    return pageDrawer(current, currentLabels, kinds);
  });
  let drawer: Drawer | null = null;
  let destroyed = false;
  void drawerReady.then((d) => {
    if (destroyed) d.destroy();
    else drawer = d;
  }, () => {});
  /** Runs `f` with the drawer, now or once it is there, in call order. */
  const withDrawer = (f: (d: Drawer) => void) => {
    if (drawer) f(drawer);
    else void drawerReady.then((d) => !destroyed && f(d), () => {});
  };

  let cloud: PointCloud | null = null;
  let xy: Float32Array = new Float32Array(0);
  let sizes: Float32Array = new Float32Array(0);
  let radii: Float32Array = new Float32Array(0);
  let smallest = 1;
  let ready = false;
  let cam: Camera = { x: 0, y: 0, zoom: 1 };
  let userMoved = false;
  let grid: { grid: PickGrid; xy: Float32Array; links: { grid: LinkGrid; ends: Uint32Array } | null } | null = null;
  let pickEnds: Uint32Array = new Uint32Array(0);
  let byLabelSize: Uint32Array = new Uint32Array(0);
  let dpr = 1;
  const view: Size = { width: 1, height: 1 };

  /** The labels on show: the largest nodes in view first, as many as fit. */
  const shownLabels = (c: Camera, size: Size): LabelCandidate[] => {
    if (!cloud || !ready) return [];
    const tl = screenToGraph(c, size, 0, 0), br = screenToGraph(c, size, size.width, size.height);
    const inView = grid && grid.xy === xy ? nodesInRect(grid.grid, xy, tl.x, tl.y, br.x, br.y, LABEL_IN_VIEW) : null;
    const from = inView ?? Array.from(byLabelSize);
    const candidates: LabelCandidate[] = [];
    for (const i of from) {
      if (sizes[i] < 0) continue;
      const x = xy[2 * i], y = xy[2 * i + 1];
      if (x < tl.x || x > br.x || y < tl.y || y > br.y) continue;
      // The drawn size: a point never shows smaller than its floor.
      candidates.push({ id: String(i), x, y, size: Math.max(sizes[i], pointFloorPx(sizes[i], smallest) / dpr / c.zoom) });
    }
    const shown = labelledNodes(candidates, { zoom: c.zoom, x1: tl.x, y1: tl.y, width: size.width, height: size.height });
    return candidates.filter((n) => shown.has(n.id));
  };

  /** The labels on show placed on screen: centred below their nodes. */
  const placedLabels = (c: Camera, size: Size): PlacedLabel[] =>
    shownLabels(c, size).map((n) => {
      const s = graphToScreen(c, size, n.x, n.y);
      return { text: cloud!.label(Number(n.id)), x: s.x, y: s.y + Math.min(32, (n.size / 2) * c.zoom) + 4 };
    });

  let frame = 0;
  const render = () => {
    frame = 0;
    const at = performance.now();
    const v = { cam, size: { ...view }, ratio: dpr };
    const placed = placedLabels(cam, view);
    withDrawer((d) => d.view(v, placed));
    markSpan('pointsLabels', at);
  };
  function request() {
    if (!frame) frame = requestAnimationFrame(render);
  }

  const resize = () => {
    dpr = window.devicePixelRatio || 1;
    view.width = Math.max(1, container.clientWidth);
    view.height = Math.max(1, container.clientHeight);
    request();
  };

  const nodeAt = (x: number, y: number): number => {
    if (!cloud || !ready) return -1;
    const g = screenToGraph(cam, view, x, y);
    // A point is drawn 2 pixels at least: the slack covers that much and a little more.
    const slack = (PICK_SLACK_PX + 1) / cam.zoom;
    // No point is drawn wider than 64 device pixels: nor is it picked wider.
    const cap = 32 / dpr / cam.zoom;
    // Nor smaller than its floor (a radius is half a size).
    const floorOf = (r: number) => pointFloorPx(2 * r, smallest) / 2 / dpr / cam.zoom;
    return grid && grid.xy === xy ? pickNode(grid.grid, xy, radii, g.x, g.y, slack, cap, floorOf) : pickNodeByScan(xy, radii, cloud.count, g.x, g.y, slack, cap, floorOf);
  };
  const linkAt = (x: number, y: number): number => {
    if (!cloud || !ready) return -1;
    const g = screenToGraph(cam, view, x, y);
    const reach = PICK_SLACK_PX / cam.zoom;
    const links = grid && grid.xy === xy && grid.links?.ends === pickEnds ? grid.links.grid : null;
    return links ? pickLink(links, xy, pickEnds, g.x, g.y, reach) : pickLinkByScan(xy, radii, pickEnds, g.x, g.y, reach);
  };
  /** What is under the pointer: a node, else a link. */
  const pointed = (x: number, y: number, toggle: boolean): PointerAt => {
    const node = nodeAt(x, y);
    return { node, link: node >= 0 ? -1 : linkAt(x, y), at: { x, y }, toggle };
  };

  // Pointer: a drag pans, a wheel zooms about the pointer, a press without a drag is a click.
  const local = (e: MouseEvent) => {
    const box = current.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  let press: { x: number; y: number; moved: boolean } | null = null;
  let hoverAt: { x: number; y: number; toggle: boolean } | null = null;
  let hoverFrame = 0;
  const onDown = (e: MouseEvent) => {
    if (e.button !== 0) return;
    press = { ...local(e), moved: false };
  };
  const onMove = (e: MouseEvent) => {
    const p = local(e);
    if (press && (e.buttons & 1)) {
      const dx = p.x - press.x, dy = p.y - press.y;
      if (press.moved || Math.abs(dx) + Math.abs(dy) > 3) {
        press.moved = true;
        userMoved = true;
        cam = panBy(cam, dx, dy);
        press.x = p.x;
        press.y = p.y;
        events.viewport?.();
        request();
      }
      return;
    }
    if (e.target !== current) return;
    hoverAt = { ...p, toggle: e.ctrlKey || e.metaKey };
    if (!hoverFrame && events.hover) {
      hoverFrame = requestAnimationFrame(() => {
        hoverFrame = 0;
        if (hoverAt) events.hover?.(pointed(hoverAt.x, hoverAt.y, hoverAt.toggle));
      });
    }
  };
  const onUp = (e: MouseEvent) => {
    if (e.button !== 0 || !press) return;
    const moved = press.moved;
    press = null;
    if (moved) return;
    const p = local(e);
    events.tap?.(pointed(p.x, p.y, e.ctrlKey || e.metaKey));
  };
  const onWheel = (e: WheelEvent) => {
    e.preventDefault();
    const p = local(e);
    const delta = e.deltaMode === 1 ? e.deltaY * 16 : e.deltaY;
    userMoved = true;
    cam = zoomAround(cam, view, p.x, p.y, Math.exp(-delta * 0.0015));
    events.viewport?.();
    request();
  };
  const onContext = (e: MouseEvent) => {
    e.preventDefault();
    const p = local(e);
    events.context?.(pointed(p.x, p.y, e.ctrlKey || e.metaKey));
  };
  const onLeave = () => {
    hoverAt = null;
    press = null;
  };
  const listen = (c: HTMLCanvasElement, on: boolean) => {
    const f = on ? c.addEventListener.bind(c) : c.removeEventListener.bind(c);
    f('mousedown', onDown as EventListener);
    f('wheel', onWheel as EventListener, on ? { passive: false } : undefined);
    f('contextmenu', onContext as EventListener);
    f('mouseleave', onLeave);
  };
  function moveListeners(from: HTMLCanvasElement, to: HTMLCanvasElement) {
    listen(from, false);
    listen(to, true);
  }
  listen(canvas, true);
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', onUp);
  const observer = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(resize) : null;
  observer?.observe(container);
  resize();

  const fitNow = () => {
    if (!cloud) return;
    const b = boundsOf(xy, cloud.count, radii);
    if (b) cam = fitCamera(b, view);
    request();
  };

  return {
    async load(next, signal) {
      ready = false;
      userMoved = false;
      cloud = next;
      xy = next.positions;
      sizes = next.sizes;
      radii = radiiOf(next.sizes);
      smallest = smallestSize(next.sizes);
      grid = null;
      // The largest nodes first for the labels of a wide view.
      byLabelSize = await runSliced(largestSteps(next.sizes, LABEL_CANDIDATES), { budgetMs: SLICE_MS, signal });
      const d = await drawerReady;
      // A drawing that takes the arrays gets copies: the page keeps positions and sizes for picking and labels.
      const own = <T extends Float32Array | Uint8Array>(a: T): T => (d.takes ? (a.slice() as T) : a);
      await d.load({ count: next.count, positions: own(next.positions), sizes: own(next.sizes), kinds: own(next.kinds), links: next.links }, signal);
      ready = true;
      fitNow();
      await d.drawn();
    },
    setPositions(next, moved) {
      xy = next;
      withDrawer((d) => d.positions(!d.takes ? next : moved ?? next.slice()));
      request();
    },
    setSizes(next) {
      sizes = next;
      radii = radiiOf(next);
      smallest = smallestSize(next);
      withDrawer((d) => d.sizes(d.takes ? next.slice() : next));
      request();
    },
    setLinks(groups) {
      withDrawer((d) => d.links(groups));
      request();
    },
    setSelected(nodes) {
      const list = Uint32Array.from(nodes);
      withDrawer((d) => d.selected(list));
      request();
    },
    setPickLinks(ends) {
      pickEnds = ends;
    },
    setPickGrid(g, builtFrom, links) {
      grid = { grid: g, xy: builtFrom, links: links ?? null };
    },
    positions: () => xy,
    camera: () => cam,
    setCamera(next) {
      cam = next;
      request();
    },
    fit: fitNow,
    moved: () => userMoved,
    screenOf: (i) => graphToScreen(cam, view, xy[2 * i], xy[2 * i + 1]),
    nodeAt,
    linkAt,
    drawsOn: () => drawsOn,
    drawn: () => drawerReady.then((d) => (destroyed ? undefined : d.drawn())),
    async png(background, scale = 2) {
      // The whole graph fitted, drawn at `scale` times the size, with its labels.
      const b = cloud ? boundsOf(xy, cloud.count, radii) : null;
      const c = b ? fitCamera(b, view) : cam;
      const d = await drawerReady;
      const p = await d.picture({ cam: c, size: { ...view }, ratio: scale }, background);
      request();
      const out = document.createElement('canvas');
      out.width = p.width;
      out.height = p.height;
      const o = out.getContext('2d');
      o?.putImageData(new ImageData(p.pixels as Uint8ClampedArray<ArrayBuffer>, p.width, p.height), 0, 0);
      if (o) paintLabels(o, placedLabels(c, view), view, scale, false);
      return new Promise<Blob>((resolve, reject) => out.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('PNG could not be made'))), 'image/png'));
    },
    destroy() {
      destroyed = true;
      if (frame) cancelAnimationFrame(frame);
      if (hoverFrame) cancelAnimationFrame(hoverFrame);
      observer?.disconnect();
      listen(current, false);
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      drawer?.destroy();
      current.remove();
      currentLabels.remove();
    },
  };
}
