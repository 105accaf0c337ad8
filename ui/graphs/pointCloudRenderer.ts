// A drawing of our own for the largest graphs (a tower dump's hundreds of
// thousands of numbers, handsets and towers): nodes as points and links as
// hairlines, straight from typed arrays (positions, sizes, a kind per node
// and link indexes), with no object per node. The buffers go to the GPU in
// slices, so no upload holds the page; panning and zooming change only the
// view matrix; new positions from a running layout are one buffer swap.
// Labels of the largest nodes in view are drawn as text on a 2D canvas
// above the WebGL one.
import { boundsOf, fitCamera, graphToScreen, panBy, screenToGraph, viewMatrix, zoomAround, type Camera, type Size } from './viewMatrix';
import { nodesInRect, pickNode, pickNodeByScan, type PickGrid } from './pickGrid';
import { labelledNodes, LABEL_SCREEN_PX, type LabelCandidate } from './labelsByZoom';
import type { Steps } from '../base/slicedWork';
import { markSpan } from './graphMarks';

/** How one kind of node looks. */
export interface PointKind {
  fill: string;
  border: string;
  shape: 'circle' | 'square' | 'triangle';
}

/** A group of links drawn in one colour. */
export interface LinkGroup {
  /** Source and target node of each link. */
  ends: Uint32Array;
  color: string;
}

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

/** Values of a buffer handed to the GPU in one call; a slice of the upload. */
export const UPLOAD_SLICE_VALUES = 1 << 16;

/** The pieces [from, to) of an array of `length` values, `per` values each. */
export function slicesOf(length: number, per: number): Array<[number, number]> {
  const out: Array<[number, number]> = [];
  const step = Math.max(1, Math.floor(per));
  for (let from = 0; from < length; from += step) out.push([from, Math.min(length, from + step)]);
  return out;
}

/** The part of WebGL an upload uses. */
export interface UploadTarget {
  bindBuffer(target: number, buffer: WebGLBuffer | null): void;
  bufferData(target: number, size: number, usage: number): void;
  bufferSubData(target: number, offset: number, data: ArrayBufferView): void;
}

/**
 * Uploads `data` into `buffer` as steps: the buffer sized once, then filled
 * a slice at a time (a step each), so a caller running them in time-boxed
 * slices keeps the page free.
 */
export function* uploadSteps(gl: UploadTarget, target: number, usage: number, buffer: WebGLBuffer, data: Float32Array | Uint32Array | Uint8Array, per = UPLOAD_SLICE_VALUES): Steps<void> {
  gl.bindBuffer(target, buffer);
  gl.bufferData(target, data.byteLength, usage);
  for (const [from, to] of slicesOf(data.length, per)) {
    gl.bindBuffer(target, buffer);
    gl.bufferSubData(target, from * data.BYTES_PER_ELEMENT, data.subarray(from, to));
    yield to / Math.max(1, data.length);
  }
}

const NODE_VS = `
attribute vec2 a_pos;
attribute float a_size;
attribute float a_kind;
uniform mat3 u_m;
uniform float u_scale;
uniform float u_grow;
uniform vec4 u_fill[8];
uniform vec4 u_border[8];
uniform float u_shape[8];
varying vec4 v_fill;
varying vec4 v_border;
varying float v_shape;
varying float v_rim;
void main() {
  int k = int(a_kind + 0.5);
  v_fill = u_fill[0]; v_border = u_border[0]; v_shape = u_shape[0];
  for (int i = 1; i < 8; i++) if (i == k) { v_fill = u_fill[i]; v_border = u_border[i]; v_shape = u_shape[i]; }
  if (a_size < 0.0) { gl_Position = vec4(2.0, 2.0, 0.0, 1.0); gl_PointSize = 1.0; v_rim = 0.0; return; }
  vec3 p = u_m * vec3(a_pos, 1.0);
  gl_Position = vec4(p.xy, 0.0, 1.0);
  float px = clamp(a_size * u_scale, 2.0, 64.0) + u_grow;
  gl_PointSize = px;
  // A border of 2 graph units, shown only where the point is big enough for it.
  v_rim = px >= 7.0 ? 1.0 - min(0.45, 4.0 * u_scale / px) : 2.0;
}`;

const NODE_FS = `
precision mediump float;
uniform vec4 u_flat;
varying vec4 v_fill;
varying vec4 v_border;
varying float v_shape;
varying float v_rim;
void main() {
  vec2 c = gl_PointCoord * 2.0 - 1.0;
  float d = v_shape < 0.5 ? length(c) : v_shape < 1.5 ? max(abs(c.x), abs(c.y)) : max(c.y, 2.0 * abs(c.x) - c.y);
  if (d > 1.0) discard;
  gl_FragColor = u_flat.a > 0.0 ? u_flat : d > v_rim ? v_border : v_fill;
}`;

const LINK_VS = `
attribute vec2 a_pos;
uniform mat3 u_m;
void main() {
  vec3 p = u_m * vec3(a_pos, 1.0);
  gl_Position = vec4(p.xy, 0.0, 1.0);
}`;

const LINK_FS = `
precision mediump float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }`;

/** #rrggbb (or #rgb) and an alpha as four numbers in [0, 1]. */
export function rgba(color: string, alpha = 1): [number, number, number, number] {
  let hex = color.replace('#', '');
  if (hex.length === 3) hex = hex.split('').map((c) => c + c).join('');
  const v = parseInt(hex.slice(0, 6), 16);
  if (hex.length < 6 || Number.isNaN(v)) return [0.5, 0.5, 0.5, alpha];
  return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, alpha];
}

type GL = WebGLRenderingContext | WebGL2RenderingContext;

function program(gl: GL, vs: string, fs: string): WebGLProgram {
  const p = gl.createProgram();
  if (!p) throw new Error('WebGL program could not be made');
  for (const [type, source] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]] as const) {
    const s = gl.createShader(type);
    if (!s) throw new Error('WebGL shader could not be made');
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(`WebGL shader: ${gl.getShaderInfoLog(s) ?? ''}`);
    gl.attachShader(p, s);
  }
  gl.linkProgram(p);
  if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(`WebGL program: ${gl.getProgramInfoLog(p) ?? ''}`);
  return p;
}

/** Nodes looked at, largest first, for the labels of a wide view. */
const LABEL_CANDIDATES = 3000;
/** A view that holds at most this many nodes labels from all of them. */
const LABEL_IN_VIEW = 5000;
/** Pointer slack of a pick, in CSS pixels: a small point is still easy to hit. */
const PICK_SLACK_PX = 4;

export interface PointCloudRenderer {
  readonly canvas: HTMLCanvasElement;
  /** Uploads a drawing as steps (each step one slice of one buffer); draws it once uploaded. */
  loadSteps(cloud: PointCloud): Steps<void>;
  /** New positions for every node (a layout frame): one buffer swap. */
  setPositions(xy: Float32Array): void;
  /** New sizes (a node hidden or shown again). */
  setSizes(sizes: Float32Array): void;
  /** New link groups. */
  setLinks(links: LinkGroup[]): void;
  /** The nodes drawn as selected. */
  setSelected(nodes: readonly number[]): void;
  /** The grid picks go through, for the positions it was built from (with the radii of `radiiOf`). */
  setPickGrid(grid: PickGrid, xy: Float32Array): void;
  positions(): Float32Array;
  camera(): Camera;
  setCamera(cam: Camera): void;
  fit(): void;
  /** Where a node is drawn, in CSS pixels within the drawing. */
  screenOf(node: number): { x: number; y: number };
  /** The node at a point of the drawing (CSS pixels), or -1. */
  nodeAt(x: number, y: number): number;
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
  const options = { antialias: false, alpha: true, premultipliedAlpha: false, preserveDrawingBuffer: false };
  const gl2 = canvas.getContext('webgl2', options) as WebGL2RenderingContext | null;
  const gl: GL | null = gl2 ?? (canvas.getContext('webgl', options) as WebGLRenderingContext | null);
  if (!gl || (!gl2 && !gl.getExtension('OES_element_index_uint'))) {
    canvas.remove();
    labels.remove();
    throw new Error('WebGL is not available');
  }
  const ctx = labels.getContext('2d');
  const nodeProgram = program(gl, NODE_VS, NODE_FS);
  const linkProgram = program(gl, LINK_VS, LINK_FS);
  const at = (p: WebGLProgram, name: string) => gl.getUniformLocation(p, name);
  const u = {
    nm: at(nodeProgram, 'u_m'), scale: at(nodeProgram, 'u_scale'), grow: at(nodeProgram, 'u_grow'), flat: at(nodeProgram, 'u_flat'),
    fill: at(nodeProgram, 'u_fill'), border: at(nodeProgram, 'u_border'), shape: at(nodeProgram, 'u_shape'),
    lm: at(linkProgram, 'u_m'), color: at(linkProgram, 'u_color'),
  };
  const attr = {
    pos: gl.getAttribLocation(nodeProgram, 'a_pos'), size: gl.getAttribLocation(nodeProgram, 'a_size'), kind: gl.getAttribLocation(nodeProgram, 'a_kind'),
    linkPos: gl.getAttribLocation(linkProgram, 'a_pos'),
  };
  const palette = { fill: new Float32Array(32), border: new Float32Array(32), shape: new Float32Array(8) };
  kinds.slice(0, 8).forEach((k, i) => {
    palette.fill.set(rgba(k.fill), 4 * i);
    palette.border.set(rgba(k.border), 4 * i);
    palette.shape[i] = k.shape === 'circle' ? 0 : k.shape === 'square' ? 1 : 2;
  });
  const buf = { pos: gl.createBuffer()!, size: gl.createBuffer()!, kind: gl.createBuffer()!, selected: gl.createBuffer()! };
  let links: Array<{ buffer: WebGLBuffer; count: number; color: [number, number, number, number] }> = [];
  let cloud: PointCloud | null = null;
  let xy: Float32Array = new Float32Array(0);
  let sizes: Float32Array = new Float32Array(0);
  let selectedCount = 0;
  let ready = false;
  let cam: Camera = { x: 0, y: 0, zoom: 1 };
  let grid: { grid: PickGrid; xy: Float32Array } | null = null;
  let byLabelSize: Uint32Array = new Uint32Array(0);
  let dpr = 1;
  const view: Size = { width: 1, height: 1 };

  const resize = () => {
    dpr = window.devicePixelRatio || 1;
    view.width = Math.max(1, container.clientWidth);
    view.height = Math.max(1, container.clientHeight);
    for (const c of [canvas, labels]) {
      c.width = Math.round(view.width * dpr);
      c.height = Math.round(view.height * dpr);
    }
    request();
  };

  const drawGl = (size: Size, ratio: number, m: Float32Array, zoom: number, background: [number, number, number, number] | null) => {
    gl.viewport(0, 0, Math.round(size.width * ratio), Math.round(size.height * ratio));
    gl.clearColor(...(background ?? [0, 0, 0, 0]));
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (!ready || !cloud) return;
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.useProgram(linkProgram);
    gl.uniformMatrix3fv(u.lm, false, m);
    gl.bindBuffer(gl.ARRAY_BUFFER, buf.pos);
    gl.enableVertexAttribArray(attr.linkPos);
    gl.vertexAttribPointer(attr.linkPos, 2, gl.FLOAT, false, 0, 0);
    for (const group of links) {
      gl.uniform4fv(u.color, group.color);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, group.buffer);
      gl.drawElements(gl.LINES, group.count, gl.UNSIGNED_INT, 0);
    }
    gl.disableVertexAttribArray(attr.linkPos);
    gl.useProgram(nodeProgram);
    gl.uniformMatrix3fv(u.nm, false, m);
    gl.uniform1f(u.scale, zoom * ratio);
    gl.uniform4fv(u.fill, palette.fill);
    gl.uniform4fv(u.border, palette.border);
    gl.uniform1fv(u.shape, palette.shape);
    const bind = (loc: number, buffer: WebGLBuffer, n: number) => {
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.enableVertexAttribArray(loc);
      gl.vertexAttribPointer(loc, n, gl.FLOAT, false, 0, 0);
    };
    bind(attr.pos, buf.pos, 2);
    bind(attr.size, buf.size, 1);
    gl.bindBuffer(gl.ARRAY_BUFFER, buf.kind);
    gl.enableVertexAttribArray(attr.kind);
    gl.vertexAttribPointer(attr.kind, 1, gl.UNSIGNED_BYTE, false, 0, 0);
    // The selection first, as a wider point under each selected node: its ring.
    if (selectedCount > 0) {
      gl.uniform1f(u.grow, 6 * ratio);
      gl.uniform4fv(u.flat, rgba('#eab308'));
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buf.selected);
      gl.drawElements(gl.POINTS, selectedCount, gl.UNSIGNED_INT, 0);
    }
    gl.uniform1f(u.grow, 0);
    gl.uniform4fv(u.flat, [0, 0, 0, 0]);
    gl.drawArrays(gl.POINTS, 0, cloud.count);
    if (selectedCount > 0) gl.drawElements(gl.POINTS, selectedCount, gl.UNSIGNED_INT, 0);
    gl.disableVertexAttribArray(attr.pos);
    gl.disableVertexAttribArray(attr.size);
    gl.disableVertexAttribArray(attr.kind);
  };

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
      // The drawn size on screen: a point never shows smaller than 2 pixels.
      candidates.push({ id: String(i), x, y, size: Math.max(sizes[i], 2 / c.zoom) });
    }
    const shown = labelledNodes(candidates, { zoom: c.zoom, x1: tl.x, y1: tl.y, width: size.width, height: size.height });
    return candidates.filter((n) => shown.has(n.id));
  };

  const drawLabels = (target: CanvasRenderingContext2D | null, c: Camera, size: Size, ratio: number) => {
    if (!target) return;
    target.save();
    target.setTransform(ratio, 0, 0, ratio, 0, 0);
    if (target === ctx) target.clearRect(0, 0, size.width, size.height);
    target.font = `${LABEL_SCREEN_PX}px sans-serif`;
    target.textAlign = 'center';
    target.textBaseline = 'top';
    target.lineWidth = 2;
    target.strokeStyle = '#ffffff';
    target.fillStyle = '#1f2937';
    for (const n of shownLabels(c, size)) {
      const s = graphToScreen(c, size, n.x, n.y);
      const text = cloud!.label(Number(n.id));
      const y = s.y + Math.min(32, (n.size / 2) * c.zoom) + 4;
      target.strokeText(text, s.x, y);
      target.fillText(text, s.x, y);
    }
    target.restore();
  };

  let frame = 0;
  const render = () => {
    frame = 0;
    const at = performance.now();
    drawGl(view, dpr, viewMatrix(cam, view), cam.zoom, null);
    const labelsAt = performance.now();
    markSpan('pointsDraw', at);
    drawLabels(ctx, cam, view, dpr);
    markSpan('pointsLabels', labelsAt);
  };
  function request() {
    if (!frame) frame = requestAnimationFrame(render);
  }

  let radii: Float32Array = new Float32Array(0);
  const nodeAt = (x: number, y: number): number => {
    if (!cloud || !ready) return -1;
    const g = screenToGraph(cam, view, x, y);
    // A point is drawn 2 pixels at least: the slack covers that much and a little more.
    const slack = (PICK_SLACK_PX + 1) / cam.zoom;
    // No point is drawn wider than 64 device pixels: nor is it picked wider.
    const cap = 32 / dpr / cam.zoom;
    return grid && grid.xy === xy ? pickNode(grid.grid, xy, radii, g.x, g.y, slack, cap) : pickNodeByScan(xy, radii, cloud.count, g.x, g.y, slack, cap);
  };

  // Pointer: a drag pans, a wheel zooms about the pointer, a press without a drag is a click.
  const local = (e: MouseEvent) => {
    const box = canvas.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  let press: { x: number; y: number; moved: boolean } | null = null;
  let hoverAt: { x: number; y: number; toggle: boolean } | null = null;
  let hoverFrame = 0;
  const onDown = (e: MouseEvent) => {
    if (e.button !== 0) return;
    const p = local(e);
    press = { ...p, moved: false };
  };
  const onMove = (e: MouseEvent) => {
    const p = local(e);
    if (press && (e.buttons & 1)) {
      const dx = p.x - press.x, dy = p.y - press.y;
      if (press.moved || Math.abs(dx) + Math.abs(dy) > 3) {
        press.moved = true;
        cam = panBy(cam, dx, dy);
        press.x = p.x;
        press.y = p.y;
        events.viewport?.();
        request();
      }
      return;
    }
    if (e.target !== canvas) return;
    hoverAt = { ...p, toggle: e.ctrlKey || e.metaKey };
    if (!hoverFrame && events.hover) {
      hoverFrame = requestAnimationFrame(() => {
        hoverFrame = 0;
        if (hoverAt) events.hover?.({ node: nodeAt(hoverAt.x, hoverAt.y), at: { x: hoverAt.x, y: hoverAt.y }, toggle: hoverAt.toggle });
      });
    }
  };
  const onUp = (e: MouseEvent) => {
    if (e.button !== 0 || !press) return;
    const moved = press.moved;
    press = null;
    if (moved) return;
    const p = local(e);
    events.tap?.({ node: nodeAt(p.x, p.y), at: p, toggle: e.ctrlKey || e.metaKey });
  };
  const onWheel = (e: WheelEvent) => {
    e.preventDefault();
    const p = local(e);
    const delta = e.deltaMode === 1 ? e.deltaY * 16 : e.deltaY;
    cam = zoomAround(cam, view, p.x, p.y, Math.exp(-delta * 0.0015));
    events.viewport?.();
    request();
  };
  const onContext = (e: MouseEvent) => {
    e.preventDefault();
    const p = local(e);
    events.context?.({ node: nodeAt(p.x, p.y), at: p, toggle: e.ctrlKey || e.metaKey });
  };
  const onLeave = () => {
    hoverAt = null;
    press = null;
  };
  canvas.addEventListener('mousedown', onDown);
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', onUp);
  canvas.addEventListener('wheel', onWheel, { passive: false });
  canvas.addEventListener('contextmenu', onContext);
  canvas.addEventListener('mouseleave', onLeave);
  const observer = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(resize) : null;
  observer?.observe(container);
  resize();

  const linkBuffers = (groups: LinkGroup[]) => {
    for (const l of links) gl.deleteBuffer(l.buffer);
    links = groups.map((g) => ({ buffer: gl.createBuffer()!, count: g.ends.length, color: rgba(g.color, 0.55) }));
  };
  const fitNow = () => {
    if (!cloud) return;
    const b = boundsOf(xy, cloud.count, radii);
    if (b) cam = fitCamera(b, view);
    request();
  };

  return {
    canvas,
    *loadSteps(next) {
      ready = false;
      cloud = next;
      xy = next.positions;
      sizes = next.sizes;
      radii = radiiOf(next.sizes);
      grid = null;
      selectedCount = 0;
      // The largest nodes first for the labels of a wide view.
      byLabelSize = yield* largestSteps(next.sizes, LABEL_CANDIDATES);
      yield* uploadSteps(gl, gl.ARRAY_BUFFER, gl.DYNAMIC_DRAW, buf.pos, next.positions);
      yield* uploadSteps(gl, gl.ARRAY_BUFFER, gl.DYNAMIC_DRAW, buf.size, next.sizes);
      yield* uploadSteps(gl, gl.ARRAY_BUFFER, gl.STATIC_DRAW, buf.kind, next.kinds);
      linkBuffers(next.links);
      for (let k = 0; k < next.links.length; k++) yield* uploadSteps(gl, gl.ELEMENT_ARRAY_BUFFER, gl.STATIC_DRAW, links[k].buffer, next.links[k].ends);
      ready = true;
      fitNow();
    },
    setPositions(next) {
      xy = next;
      gl.bindBuffer(gl.ARRAY_BUFFER, buf.pos);
      gl.bufferData(gl.ARRAY_BUFFER, next, gl.DYNAMIC_DRAW);
      request();
    },
    setSizes(next) {
      sizes = next;
      radii = radiiOf(next);
      gl.bindBuffer(gl.ARRAY_BUFFER, buf.size);
      gl.bufferData(gl.ARRAY_BUFFER, next, gl.DYNAMIC_DRAW);
      request();
    },
    setLinks(groups) {
      linkBuffers(groups);
      groups.forEach((g, k) => {
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, links[k].buffer);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, g.ends, gl.STATIC_DRAW);
      });
      request();
    },
    setSelected(nodes) {
      selectedCount = nodes.length;
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buf.selected);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, Uint32Array.from(nodes), gl.DYNAMIC_DRAW);
      request();
    },
    setPickGrid(g, builtFrom) {
      grid = { grid: g, xy: builtFrom };
      request();
    },
    positions: () => xy,
    camera: () => cam,
    setCamera(next) {
      cam = next;
      request();
    },
    fit: fitNow,
    screenOf: (i) => graphToScreen(cam, view, xy[2 * i], xy[2 * i + 1]),
    nodeAt,
    png(background, scale = 2) {
      // The whole graph fitted, drawn at `scale` times the size, read back in the same task.
      const saved = { cam, w: canvas.width, h: canvas.height };
      const b = cloud ? boundsOf(xy, cloud.count, radii) : null;
      const c = b ? fitCamera(b, view) : cam;
      canvas.width = Math.round(view.width * scale);
      canvas.height = Math.round(view.height * scale);
      drawGl(view, scale, viewMatrix(c, view), c.zoom, rgba(background));
      const out = document.createElement('canvas');
      out.width = canvas.width;
      out.height = canvas.height;
      const o = out.getContext('2d');
      o?.drawImage(canvas, 0, 0);
      drawLabels(o, c, view, scale);
      canvas.width = saved.w;
      canvas.height = saved.h;
      cam = saved.cam;
      request();
      return new Promise<Blob>((resolve, reject) => out.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('PNG could not be made'))), 'image/png'));
    },
    destroy() {
      if (frame) cancelAnimationFrame(frame);
      if (hoverFrame) cancelAnimationFrame(hoverFrame);
      observer?.disconnect();
      canvas.removeEventListener('mousedown', onDown);
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      canvas.removeEventListener('wheel', onWheel);
      canvas.removeEventListener('contextmenu', onContext);
      canvas.removeEventListener('mouseleave', onLeave);
      for (const l of links) gl.deleteBuffer(l.buffer);
      for (const b of Object.values(buf)) gl.deleteBuffer(b);
      gl.getExtension('WEBGL_lose_context')?.loseContext();
      canvas.remove();
      labels.remove();
    },
  };
}
