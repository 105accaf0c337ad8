// The drawing half of the point cloud: nodes as points and links as
// hairlines from typed arrays, drawn by WebGL for a camera, and the labels
// as text on a 2D canvas above. It runs on a worker over
// an OffscreenCanvas where the engine offers one (a software rasterizer
// then spends its time there, not on the page), else on the page. On the
// page a picture is drawn off screen in steps of a few tens of ms (a share of
// the links or points each), and the last finished picture is what the
// canvas shows, moved to the camera of the moment.
import { pictureCorners, viewMatrix, type Camera, type Size } from './viewMatrix';
import type { Steps } from '../base/slicedWork';
import { LABEL_SCREEN_PX } from './labelsByZoom';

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
  /** Drawn dashed (in device pixels, whatever the zoom). */
  dashed?: boolean;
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

/** The smallest size drawn (hidden nodes left out), 1 when none is. */
export function smallestSize(sizes: Float32Array): number {
  let least = Infinity;
  for (let i = 0; i < sizes.length; i++) if (sizes[i] > 0 && sizes[i] < least) least = sizes[i];
  return least === Infinity ? 1 : least;
}

/**
 * The least a node of `size` is drawn, in device pixels, whatever the zoom:
 * 2 for the smallest size, growing with the size (a tower seen by
 * thousands stands out of its numbers in a wide view), at most 16.
 */
export function pointFloorPx(size: number, smallest: number): number {
  return Math.min(16, 2 * Math.pow(size / smallest, 2.5));
}

const NODE_VS = `
attribute vec2 a_pos;
attribute float a_size;
attribute float a_kind;
uniform mat3 u_m;
uniform float u_scale;
uniform float u_grow;
uniform float u_small;
uniform vec4 u_fill[8];
uniform vec4 u_border[8];
uniform float u_shape[8];
varying vec4 v_fill;
varying vec4 v_border;
varying float v_shape;
varying float v_rim;
void main() {
  // A vertex shader may index uniform arrays by any expression.
  int k = int(clamp(a_kind, 0.0, 7.0) + 0.5);
  v_fill = u_fill[k]; v_border = u_border[k]; v_shape = u_shape[k];
  if (a_size < 0.0) { gl_Position = vec4(2.0, 2.0, 0.0, 1.0); gl_PointSize = 1.0; v_rim = 0.0; return; }
  vec3 p = u_m * vec3(a_pos, 1.0);
  gl_Position = vec4(p.xy, 0.0, 1.0);
  // However far the view is zoomed out, the larger nodes stay larger than the rest (pointFloorPx).
  float px = clamp(max(a_size * u_scale, min(16.0, 2.0 * pow(a_size / u_small, 2.5))), 2.0, 64.0) + u_grow;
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

const PICTURE_VS = `
attribute vec2 a_corner;
uniform vec4 u_rect;
varying vec2 v_uv;
void main() {
  v_uv = a_corner;
  gl_Position = vec4(mix(u_rect.xy, u_rect.zw, a_corner), 0.0, 1.0);
}`;

const PICTURE_FS = `
precision mediump float;
uniform sampler2D u_picture;
varying vec2 v_uv;
void main() {
  gl_FragColor = texture2D(u_picture, v_uv);
}`;

const LINK_FS = `
precision mediump float;
uniform vec4 u_color;
uniform float u_dash;
void main() {
  // Dashes from a checkerboard of 4-pixel squares: a hairline in any direction crosses them in turn.
  if (u_dash > 0.5) {
    vec2 cell = floor(gl_FragCoord.xy / 4.0);
    if (mod(cell.x + cell.y, 2.0) > 0.5) discard;
  }
  gl_FragColor = u_color;
}`;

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

/** A drawing's buffers, as the page hands them over. */
export interface PointBuffers {
  count: number;
  positions: Float32Array;
  sizes: Float32Array;
  kinds: Uint8Array;
  links: LinkGroup[];
}

export type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;

/** A label as drawn: its text, centred at x, its top at y (CSS pixels). */
export interface PlacedLabel {
  text: string;
  x: number;
  y: number;
}

/** Draws labels as text (never markup) onto a 2D canvas at `ratio` device pixels a CSS pixel. */
export function paintLabels(target: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D, placed: readonly PlacedLabel[], size: Size, ratio: number, clear: boolean): void {
  target.save();
  target.setTransform(ratio, 0, 0, ratio, 0, 0);
  if (clear) target.clearRect(0, 0, size.width, size.height);
  target.font = `${LABEL_SCREEN_PX}px sans-serif`;
  target.textAlign = 'center';
  target.textBaseline = 'top';
  target.lineWidth = 2;
  target.strokeStyle = '#ffffff';
  target.fillStyle = '#1f2937';
  for (const l of placed) {
    target.strokeText(l.text, l.x, l.y);
    target.fillText(l.text, l.x, l.y);
  }
  target.restore();
}

/**
 * How many links (of each group: a group's links differ in length, so in
 * cost) and points one step of a picture draws, each grown or shrunk after a
 * step (`adaptChunk`) so a step takes about `targetMs`.
 */
export interface DrawChunk {
  links: number[];
  points: number;
  targetMs: number;
  /** What the last step drew (set by the steps): points, or the links of a group; and how many. */
  last: { kind: 'points' | number; count: number } | null;
}

/** The least and most one step draws, and what a first step draws. */
const CHUNK_MIN = 500;
const CHUNK_MAX = 1 << 22;
const FIRST_LINKS = 2000;
const FIRST_POINTS = 10_000;

export function drawChunk(targetMs: number): DrawChunk {
  return { links: [], points: FIRST_POINTS, targetMs, last: null };
}

/** How many links of group `k` the next step draws. */
export function linksPerStep(chunk: DrawChunk, k: number): number {
  return chunk.links[k] ?? FIRST_LINKS;
}

/**
 * The chunk after a step of `ms` that drew chunk.last: the rate it showed
 * taken for the next step of that kind, halfway from the old size (one slow
 * or quick step moves it only so far), and never past twice what the step drew.
 */
export function adaptChunk(chunk: DrawChunk, ms: number): void {
  const last = chunk.last;
  if (!last || last.count <= 0) return;
  const aimed = (last.count / Math.max(0.25, ms)) * chunk.targetMs;
  const old = last.kind === 'points' ? chunk.points : linksPerStep(chunk, last.kind);
  // At most twice the last: the next step may cost more a link (a view zoomed out draws them longer).
  const next = Math.min(CHUNK_MAX, Math.max(CHUNK_MIN, Math.min(2 * last.count, Math.round(Math.sqrt(Math.max(1, old) * Math.max(1, aimed))))));
  if (last.kind === 'points') chunk.points = next;
  else chunk.links[last.kind] = next;
}

/** The view a picture is drawn for. */
export interface PictureView {
  cam: Camera;
  size: Size;
  ratio: number;
}

export interface PointCloudGl {
  /** The buffers uploaded as steps (a slice of one buffer each); drawn once all are in. */
  loadSteps(b: PointBuffers): Steps<void>;
  setPositions(xy: Float32Array): void;
  setSizes(sizes: Float32Array): void;
  setLinks(links: LinkGroup[]): void;
  setSelected(nodes: Uint32Array): void;
  /** Draws for the camera over a drawing of `size` CSS pixels at `ratio` device pixels each. */
  draw(cam: Camera, size: Size, ratio: number, background?: string | null): void;
  /** The drawing for the camera at `ratio`, read back top row first (RGBA). */
  picture(cam: Camera, size: Size, ratio: number, background: string): { width: number; height: number; pixels: Uint8ClampedArray };
  /**
   * Draws the whole drawing for `view` off screen as steps, each a share of
   * the links or points as `chunk` says. 'screen': the next picture `show`
   * puts on the canvas once the steps end (the selection is drawn by `show`);
   * 'export': a picture on `background`, selection included, for `readExport`.
   */
  pictureSteps(into: 'screen' | 'export', view: PictureView, chunk: DrawChunk, background?: string): Steps<void>;
  /** Puts the last finished screen picture on the canvas, moved to `view`, with the selection drawn above it; false when there is none yet. */
  show(view: PictureView): boolean;
  /** The export picture, read back top row first (RGBA); it is freed after. */
  readExport(): { width: number; height: number; pixels: Uint8ClampedArray };
  /** Waits until the GPU has done what it was asked (a step's real cost on a software rasterizer). */
  finish(): void;
  /**
   * One link and one point drawn off screen, a step each: a software
   * rasterizer compiles a program at its first draw (a tenth of a second or
   * two), and this way each compile is a task of its own.
   */
  warmSteps(): Steps<void>;
  destroy(): void;
}

export function createPointCloudGl(canvas: AnyCanvas, kinds: readonly PointKind[]): PointCloudGl {
  const options = { antialias: false, alpha: true, premultipliedAlpha: false, preserveDrawingBuffer: false };
  const gl2 = canvas.getContext('webgl2', options) as WebGL2RenderingContext | null;
  const gl: GL | null = gl2 ?? (canvas.getContext('webgl', options) as WebGLRenderingContext | null);
  if (!gl || (!gl2 && !gl.getExtension('OES_element_index_uint'))) throw new Error('WebGL is not available');
  const nodeProgram = program(gl, NODE_VS, NODE_FS);
  const linkProgram = program(gl, LINK_VS, LINK_FS);
  const pictureProgram = program(gl, PICTURE_VS, PICTURE_FS);
  const at = (p: WebGLProgram, name: string) => gl.getUniformLocation(p, name);
  const u = {
    nm: at(nodeProgram, 'u_m'), scale: at(nodeProgram, 'u_scale'), grow: at(nodeProgram, 'u_grow'), flat: at(nodeProgram, 'u_flat'), small: at(nodeProgram, 'u_small'),
    fill: at(nodeProgram, 'u_fill'), border: at(nodeProgram, 'u_border'), shape: at(nodeProgram, 'u_shape'),
    lm: at(linkProgram, 'u_m'), color: at(linkProgram, 'u_color'), dash: at(linkProgram, 'u_dash'),
    rect: at(pictureProgram, 'u_rect'), picture: at(pictureProgram, 'u_picture'),
  };
  const attr = {
    pos: gl.getAttribLocation(nodeProgram, 'a_pos'), size: gl.getAttribLocation(nodeProgram, 'a_size'), kind: gl.getAttribLocation(nodeProgram, 'a_kind'),
    linkPos: gl.getAttribLocation(linkProgram, 'a_pos'), corner: gl.getAttribLocation(pictureProgram, 'a_corner'),
  };
  const palette = { fill: new Float32Array(32), border: new Float32Array(32), shape: new Float32Array(8) };
  kinds.slice(0, 8).forEach((k, i) => {
    palette.fill.set(rgba(k.fill), 4 * i);
    palette.border.set(rgba(k.border), 4 * i);
    palette.shape[i] = k.shape === 'circle' ? 0 : k.shape === 'square' ? 1 : 2;
  });
  const buf = { pos: gl.createBuffer()!, size: gl.createBuffer()!, kind: gl.createBuffer()!, selected: gl.createBuffer()!, corners: gl.createBuffer()! };
  gl.bindBuffer(gl.ARRAY_BUFFER, buf.corners);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  let links: Array<{ buffer: WebGLBuffer; count: number; color: [number, number, number, number]; dashed: boolean }> = [];
  let count = 0;
  let selectedCount = 0;
  let smallest = 1;
  let ready = false;
  const linkBuffers = (groups: LinkGroup[]) => {
    for (const l of links) gl.deleteBuffer(l.buffer);
    links = groups.map((g) => ({ buffer: gl.createBuffer()!, count: g.ends.length, color: rgba(g.color, 0.55), dashed: g.dashed === true }));
  };
  const fit = (size: Size, ratio: number) => {
    const w = Math.max(1, Math.round(size.width * ratio)), h = Math.max(1, Math.round(size.height * ratio));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  };
  const pixelsOf = (size: Size, ratio: number) => ({ width: Math.max(1, Math.round(size.width * ratio)), height: Math.max(1, Math.round(size.height * ratio)) });

  // Off-screen pictures: a texture each, drawn into through its framebuffer.
  interface Picture { fb: WebGLFramebuffer; tex: WebGLTexture; width: number; height: number; view: PictureView | null }
  const makePicture = (width: number, height: number): Picture => {
    const tex = gl.createTexture()!;
    gl.bindTexture(gl.TEXTURE_2D, tex);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    const fb = gl.createFramebuffer()!;
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    return { fb, tex, width, height, view: null };
  };
  const freePicture = (p: Picture | null) => {
    if (!p) return;
    gl.deleteFramebuffer(p.fb);
    gl.deleteTexture(p.tex);
  };
  /** A picture of this many pixels: `old` when it has them, else a new one (the old one freed). */
  const pictureOf = (old: Picture | null, width: number, height: number): Picture => {
    if (old && old.width === width && old.height === height) return old;
    freePicture(old);
    return makePicture(width, height);
  };
  // The screen's two: the one shown and the one being drawn.
  let front: Picture | null = null;
  let back: Picture | null = null;
  let exported: Picture | null = null;

  /** Starts a drawing into `target` (null: the canvas) of `width` x `height` pixels. */
  const begin = (target: Picture | null, width: number, height: number, background: [number, number, number, number] | null) => {
    gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.fb : null);
    gl.viewport(0, 0, width, height);
    gl.clearColor(...(background ?? [0, 0, 0, 0]));
    gl.clear(gl.COLOR_BUFFER_BIT);
  };
  const useLinks = (target: Picture | null, width: number, height: number, m: Float32Array) => {
    gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.fb : null);
    gl.viewport(0, 0, width, height);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.useProgram(linkProgram);
    gl.uniformMatrix3fv(u.lm, false, m);
    gl.bindBuffer(gl.ARRAY_BUFFER, buf.pos);
    gl.enableVertexAttribArray(attr.linkPos);
    gl.vertexAttribPointer(attr.linkPos, 2, gl.FLOAT, false, 0, 0);
  };
  /** Links [from, to) of a group (indexes into its ends, whole pairs). */
  const drawLinks = (k: number, from: number, to: number) => {
    const group = links[k];
    gl.uniform4fv(u.color, group.color);
    gl.uniform1f(u.dash, group.dashed ? 1 : 0);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, group.buffer);
    gl.drawElements(gl.LINES, to - from, gl.UNSIGNED_INT, from * 4);
  };
  const useNodes = (target: Picture | null, width: number, height: number, m: Float32Array, zoom: number, ratio: number) => {
    gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.fb : null);
    gl.viewport(0, 0, width, height);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.useProgram(nodeProgram);
    gl.uniformMatrix3fv(u.nm, false, m);
    gl.uniform1f(u.scale, zoom * ratio);
    gl.uniform1f(u.small, smallest);
    gl.uniform4fv(u.fill, palette.fill);
    gl.uniform4fv(u.border, palette.border);
    gl.uniform1fv(u.shape, palette.shape);
    gl.uniform1f(u.grow, 0);
    gl.uniform4fv(u.flat, [0, 0, 0, 0]);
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
  };
  /** The selection: a wider point under each selected node (its ring), then the node again above it. */
  const drawSelection = (ratio: number) => {
    if (selectedCount === 0) return;
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buf.selected);
    gl.uniform1f(u.grow, 6 * ratio);
    gl.uniform4fv(u.flat, rgba('#eab308'));
    gl.drawElements(gl.POINTS, selectedCount, gl.UNSIGNED_INT, 0);
    gl.uniform1f(u.grow, 0);
    gl.uniform4fv(u.flat, [0, 0, 0, 0]);
    gl.drawElements(gl.POINTS, selectedCount, gl.UNSIGNED_INT, 0);
  };
  const endDrawing = () => {
    for (const a of [attr.linkPos, attr.pos, attr.size, attr.kind, attr.corner]) if (a >= 0) gl.disableVertexAttribArray(a);
  };

  /**
   * The whole drawing for a view into `target` (null: the canvas), as steps
   * of at most `chunk`'s links or points; every piece of GL state a step
   * needs is set again at its start, so other calls may come between steps.
   */
  const drawSteps = function* (target: Picture | null, view: PictureView, background: [number, number, number, number] | null, chunk: DrawChunk | null, selection: boolean): Steps<void> {
    const { width, height } = target ?? pixelsOf(view.size, view.ratio);
    const m = viewMatrix(view.cam, view.size);
    begin(target, width, height, background);
    if (!ready) return;
    // Each picture's steps start small and at most double: a step of the last picture says little of this one's
    // (a view zoomed out draws every link longer).
    for (let k = 0; k < links.length; k++) {
      const total = links[k].count;
      let ramp = FIRST_LINKS;
      for (let from = 0; from < total; ) {
        const per = chunk ? 2 * Math.min(ramp, linksPerStep(chunk, k)) : total;
        ramp *= 2;
        const to = Math.min(total, from + per - (per % 2));
        useLinks(target, width, height, m);
        drawLinks(k, from, to);
        endDrawing();
        if (chunk) {
          chunk.last = { kind: k, count: (to - from) / 2 };
          yield to / Math.max(1, total);
        }
        from = to;
      }
    }
    let ramp = FIRST_POINTS;
    for (let from = 0; from < count; ) {
      const to = Math.min(count, from + (chunk ? Math.min(ramp, chunk.points) : count));
      ramp *= 2;
      useNodes(target, width, height, m, view.cam.zoom, view.ratio);
      gl.drawArrays(gl.POINTS, from, to - from);
      if (selection && to === count) drawSelection(view.ratio);
      endDrawing();
      if (chunk) {
        chunk.last = { kind: 'points', count: to - from };
        yield to / Math.max(1, count);
      }
      from = to;
    }
    if (selection && count === 0) {
      useNodes(target, width, height, m, view.cam.zoom, view.ratio);
      drawSelection(view.ratio);
      endDrawing();
    }
  };
  const runAll = (steps: Steps<void>) => {
    while (!steps.next().done);
  };
  const readBack = (width: number, height: number) => {
    const raw = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, raw);
    // WebGL reads bottom row first.
    const pixels = new Uint8ClampedArray(raw.length);
    const row = width * 4;
    for (let y = 0; y < height; y++) pixels.set(raw.subarray((height - 1 - y) * row, (height - y) * row), y * row);
    return { width, height, pixels };
  };

  return {
    *loadSteps(b) {
      ready = false;
      count = b.count;
      selectedCount = 0;
      yield* uploadSteps(gl, gl.ARRAY_BUFFER, gl.DYNAMIC_DRAW, buf.pos, b.positions);
      smallest = smallestSize(b.sizes);
      yield* uploadSteps(gl, gl.ARRAY_BUFFER, gl.DYNAMIC_DRAW, buf.size, b.sizes);
      yield* uploadSteps(gl, gl.ARRAY_BUFFER, gl.STATIC_DRAW, buf.kind, b.kinds);
      linkBuffers(b.links);
      for (let k = 0; k < b.links.length; k++) yield* uploadSteps(gl, gl.ELEMENT_ARRAY_BUFFER, gl.STATIC_DRAW, links[k].buffer, b.links[k].ends);
      ready = true;
    },
    setPositions(xy) {
      gl.bindBuffer(gl.ARRAY_BUFFER, buf.pos);
      gl.bufferData(gl.ARRAY_BUFFER, xy, gl.DYNAMIC_DRAW);
    },
    setSizes(sizes) {
      smallest = smallestSize(sizes);
      gl.bindBuffer(gl.ARRAY_BUFFER, buf.size);
      gl.bufferData(gl.ARRAY_BUFFER, sizes, gl.DYNAMIC_DRAW);
    },
    setLinks(groups) {
      linkBuffers(groups);
      groups.forEach((g, k) => {
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, links[k].buffer);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, g.ends, gl.STATIC_DRAW);
      });
    },
    setSelected(nodes) {
      selectedCount = nodes.length;
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buf.selected);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, nodes, gl.DYNAMIC_DRAW);
    },
    draw(cam, size, ratio, background = null) {
      fit(size, ratio);
      runAll(drawSteps(null, { cam, size, ratio }, background ? rgba(background) : null, null, true));
    },
    picture(cam, size, ratio, background) {
      fit(size, ratio);
      runAll(drawSteps(null, { cam, size, ratio }, rgba(background), null, true));
      return readBack(canvas.width, canvas.height);
    },
    *pictureSteps(into, view, chunk, background) {
      const { width, height } = pixelsOf(view.size, view.ratio);
      if (into === 'export') {
        exported = pictureOf(exported, width, height);
        yield* drawSteps(exported, view, background ? rgba(background) : null, chunk, true);
        return;
      }
      back = pictureOf(back, width, height);
      back.view = null;
      const target = back;
      yield* drawSteps(target, view, null, chunk, false);
      // Finished: the next picture shown. A step may have been left unfinished by a newer picture (then it is not this one).
      if (back !== target) return;
      target.view = { cam: { ...view.cam }, size: { ...view.size }, ratio: view.ratio };
      back = front;
      front = target;
    },
    show(view) {
      fit(view.size, view.ratio);
      const { width, height } = pixelsOf(view.size, view.ratio);
      begin(null, width, height, null);
      if (!front?.view) return false;
      gl.disable(gl.BLEND);
      gl.useProgram(pictureProgram);
      gl.uniform4fv(u.rect, pictureCorners(front.view, view));
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, front.tex);
      gl.uniform1i(u.picture, 0);
      gl.bindBuffer(gl.ARRAY_BUFFER, buf.corners);
      gl.enableVertexAttribArray(attr.corner);
      gl.vertexAttribPointer(attr.corner, 2, gl.FLOAT, false, 0, 0);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      endDrawing();
      if (selectedCount > 0 && ready) {
        useNodes(null, width, height, viewMatrix(view.cam, view.size), view.cam.zoom, view.ratio);
        drawSelection(view.ratio);
        endDrawing();
      }
      return true;
    },
    readExport() {
      const p = exported;
      if (!p) return { width: 0, height: 0, pixels: new Uint8ClampedArray(0) };
      gl.bindFramebuffer(gl.FRAMEBUFFER, p.fb);
      const out = readBack(p.width, p.height);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      freePicture(p);
      exported = null;
      return out;
    },
    finish() {
      gl.finish();
    },
    *warmSteps() {
      const tiny = makePicture(1, 1);
      const warm = { pos: gl.createBuffer()!, size: gl.createBuffer()!, kind: gl.createBuffer()!, ends: gl.createBuffer()! };
      const fill = (b: WebGLBuffer, data: Float32Array | Uint8Array) => {
        gl.bindBuffer(gl.ARRAY_BUFFER, b);
        gl.bufferData(gl.ARRAY_BUFFER, data, gl.STATIC_DRAW);
      };
      fill(warm.pos, new Float32Array([0, 0]));
      fill(warm.size, new Float32Array([1]));
      fill(warm.kind, new Uint8Array([0]));
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, warm.ends);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint32Array([0, 0]), gl.STATIC_DRAW);
      const m = new Float32Array([1, 0, 0, 0, 1, 0, 0, 0, 1]);
      const real = { pos: buf.pos, size: buf.size, kind: buf.kind };
      try {
        // The drawing's own state, over these buffers.
        Object.assign(buf, { pos: warm.pos, size: warm.size, kind: warm.kind });
        useLinks(tiny, 1, 1, m);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, warm.ends);
        gl.drawElements(gl.LINES, 2, gl.UNSIGNED_INT, 0);
        endDrawing();
        Object.assign(buf, real);
        gl.finish();
        yield 0.5;
        Object.assign(buf, { pos: warm.pos, size: warm.size, kind: warm.kind });
        useNodes(tiny, 1, 1, m, 1, 1);
        gl.drawArrays(gl.POINTS, 0, 1);
        endDrawing();
        gl.finish();
      } finally {
        Object.assign(buf, real);
        for (const b of Object.values(warm)) gl.deleteBuffer(b);
        freePicture(tiny);
      }
    },
    destroy() {
      for (const l of links) gl.deleteBuffer(l.buffer);
      for (const b of Object.values(buf)) gl.deleteBuffer(b);
      for (const p of [front, back, exported]) freePicture(p);
      gl.getExtension('WEBGL_lose_context')?.loseContext();
    },
  };
}
