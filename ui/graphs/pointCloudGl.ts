// The drawing half of the point cloud: nodes as points and links as
// hairlines from typed arrays, drawn by WebGL for a camera, and the labels
// as text on a 2D canvas above. It runs on a worker over
// an OffscreenCanvas where the engine offers one (a software rasterizer
// then spends its time there, not on the page), else on the page.
import { viewMatrix, type Camera, type Size } from './viewMatrix';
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
  int k = int(a_kind + 0.5);
  v_fill = u_fill[0]; v_border = u_border[0]; v_shape = u_shape[0];
  for (int i = 1; i < 8; i++) if (i == k) { v_fill = u_fill[i]; v_border = u_border[i]; v_shape = u_shape[i]; }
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
  destroy(): void;
}

export function createPointCloudGl(canvas: AnyCanvas, kinds: readonly PointKind[]): PointCloudGl {
  const options = { antialias: false, alpha: true, premultipliedAlpha: false, preserveDrawingBuffer: false };
  const gl2 = canvas.getContext('webgl2', options) as WebGL2RenderingContext | null;
  const gl: GL | null = gl2 ?? (canvas.getContext('webgl', options) as WebGLRenderingContext | null);
  if (!gl || (!gl2 && !gl.getExtension('OES_element_index_uint'))) throw new Error('WebGL is not available');
  const nodeProgram = program(gl, NODE_VS, NODE_FS);
  const linkProgram = program(gl, LINK_VS, LINK_FS);
  const at = (p: WebGLProgram, name: string) => gl.getUniformLocation(p, name);
  const u = {
    nm: at(nodeProgram, 'u_m'), scale: at(nodeProgram, 'u_scale'), grow: at(nodeProgram, 'u_grow'), flat: at(nodeProgram, 'u_flat'), small: at(nodeProgram, 'u_small'),
    fill: at(nodeProgram, 'u_fill'), border: at(nodeProgram, 'u_border'), shape: at(nodeProgram, 'u_shape'),
    lm: at(linkProgram, 'u_m'), color: at(linkProgram, 'u_color'), dash: at(linkProgram, 'u_dash'),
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

  const drawGl = (size: Size, ratio: number, m: Float32Array, zoom: number, background: [number, number, number, number] | null) => {
    gl.viewport(0, 0, Math.round(size.width * ratio), Math.round(size.height * ratio));
    gl.clearColor(...(background ?? [0, 0, 0, 0]));
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (!ready) return;
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.useProgram(linkProgram);
    gl.uniformMatrix3fv(u.lm, false, m);
    gl.bindBuffer(gl.ARRAY_BUFFER, buf.pos);
    gl.enableVertexAttribArray(attr.linkPos);
    gl.vertexAttribPointer(attr.linkPos, 2, gl.FLOAT, false, 0, 0);
    for (const group of links) {
      gl.uniform4fv(u.color, group.color);
      gl.uniform1f(u.dash, group.dashed ? 1 : 0);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, group.buffer);
      gl.drawElements(gl.LINES, group.count, gl.UNSIGNED_INT, 0);
    }
    gl.disableVertexAttribArray(attr.linkPos);
    gl.useProgram(nodeProgram);
    gl.uniformMatrix3fv(u.nm, false, m);
    gl.uniform1f(u.scale, zoom * ratio);
    gl.uniform1f(u.small, smallest);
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
    gl.drawArrays(gl.POINTS, 0, count);
    if (selectedCount > 0) gl.drawElements(gl.POINTS, selectedCount, gl.UNSIGNED_INT, 0);
    gl.disableVertexAttribArray(attr.pos);
    gl.disableVertexAttribArray(attr.size);
    gl.disableVertexAttribArray(attr.kind);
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
      drawGl(size, ratio, viewMatrix(cam, size), cam.zoom, background ? rgba(background) : null);
    },
    picture(cam, size, ratio, background) {
      fit(size, ratio);
      drawGl(size, ratio, viewMatrix(cam, size), cam.zoom, rgba(background));
      const width = canvas.width, height = canvas.height;
      const raw = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, raw);
      // WebGL reads bottom row first.
      const pixels = new Uint8ClampedArray(raw.length);
      const row = width * 4;
      for (let y = 0; y < height; y++) pixels.set(raw.subarray((height - 1 - y) * row, (height - y) * row), y * row);
      return { width, height, pixels };
    },
    destroy() {
      for (const l of links) gl.deleteBuffer(l.buffer);
      for (const b of Object.values(buf)) gl.deleteBuffer(b);
      gl.getExtension('WEBGL_lose_context')?.loseContext();
    },
  };
}
