// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { runSliced } from '../base/slicedWork';
import { createPointCloudRenderer, largestSteps } from './pointCloudRenderer';
import { adaptChunk, createPointCloudGl, drawChunk, linksPerStep, rgba, slicesOf, uploadSteps, type UploadTarget } from './pointCloudGl';
import { runToEnd } from '../base/slicedWork';

/** A GPU buffer as bytes, written the way WebGL writes them. */
function fakeGl() {
  let bytes = new Uint8Array(0);
  let bound: unknown = null;
  const calls: number[] = [];
  const gl: UploadTarget = {
    bindBuffer: (_t, b) => void (bound = b),
    bufferData: (_t, size) => void (bytes = new Uint8Array(size)),
    bufferSubData: (_t, offset, data) => {
      if (bound === null) throw new Error('nothing bound');
      const src = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
      if (offset + src.length > bytes.length) throw new Error('write past the buffer');
      bytes.set(src, offset);
      calls.push(data.byteLength / (data as Float32Array).BYTES_PER_ELEMENT);
    },
  };
  return { gl, bytes: () => bytes, calls };
}

describe('the point-cloud upload in slices', () => {
  it('cuts an array into pieces that cover it once, none longer than asked', () => {
    const rand = seededRandom(11);
    for (let k = 0; k < 200; k++) {
      const length = Math.floor(rand() * 5000), per = 1 + Math.floor(rand() * 700);
      const pieces = slicesOf(length, per);
      let next = 0;
      for (const [from, to] of pieces) {
        expect(from).toBe(next);
        expect(to - from).toBeGreaterThan(0);
        expect(to - from).toBeLessThanOrEqual(per);
        next = to;
      }
      expect(next).toBe(length);
    }
  });

  it('fills the buffer byte for byte, one piece a step', async () => {
    const rand = seededRandom(5);
    for (const make of [(n: number) => Float32Array.from({ length: n }, () => rand() * 1e6 - 5e5), (n: number) => Uint32Array.from({ length: n }, () => Math.floor(rand() * 4e9)), (n: number) => Uint8Array.from({ length: n }, () => Math.floor(rand() * 256))]) {
      for (const n of [0, 1, 999, 10_000]) {
        const data = make(n);
        const per = 1 + Math.floor(rand() * 1500);
        const { gl, bytes, calls } = fakeGl();
        let steps = 0;
        const run = uploadSteps(gl, 0, 0, {} as WebGLBuffer, data, per);
        for (let r = run.next(); !r.done; r = run.next()) steps++;
        expect(steps).toBe(slicesOf(n, per).length);
        expect(Math.max(0, ...calls)).toBeLessThanOrEqual(per);
        expect(bytes()).toEqual(new Uint8Array(data.buffer));
        // Run in time-boxed slices it gives the same buffer.
        const again = fakeGl();
        await runSliced(uploadSteps(again.gl, 0, 0, {} as WebGLBuffer, data, per), { budgetMs: 1 });
        expect(again.bytes()).toEqual(new Uint8Array(data.buffer));
      }
    }
  });

  it('finds the largest nodes for the labels as a full sort does', () => {
    const rand = seededRandom(23);
    for (let k = 0; k < 40; k++) {
      const n = Math.floor(rand() * 20_000);
      // Drawn sizes: steps of 1.5 between 25 and 60, most nodes the smallest, some hidden.
      const sizes = Float32Array.from({ length: n }, () => (rand() < 0.05 ? -1 : rand() < 0.8 ? 25 : 25 + 1.5 * Math.floor(rand() * 24)));
      const count = 1 + Math.floor(rand() * 3000);
      const want = [...sizes.keys()].filter((i) => sizes[i] >= 0).sort((a, b) => sizes[b] - sizes[a] || a - b).slice(0, count);
      expect(Array.from(runToEnd(largestSteps(sizes, count)))).toEqual(want);
    }
  });

  it('reads the colours the views give', () => {
    expect(rgba('#0ea5e9')).toEqual([14 / 255, 165 / 255, 233 / 255, 1]);
    expect(rgba('#fff', 0.5)).toEqual([1, 1, 1, 0.5]);
    expect(rgba('not a colour')).toEqual([0.5, 0.5, 0.5, 1]);
  });
});

/**
 * A WebGL context that draws nothing and notes every draw call: the
 * framebuffer it went to, and for an indexed draw the index buffer and the
 * range of it drawn.
 */
function recordingGl() {
  const draws: Array<{ fb: unknown; buffer: unknown; first: number; count: number; indexed: boolean }> = [];
  // Every clear and every whole-buffer write, in call order with the draws.
  const log: Array<{ what: 'clear' | 'write' | 'draw'; fb?: unknown; buffer?: unknown; data?: ArrayBufferView; count?: number }> = [];
  const bound = new Map<number, unknown>();
  let fb: unknown = null;
  const constants = new Map<string, number>();
  const impl: Record<string, (...a: never[]) => unknown> = {
    createProgram: () => ({}), createShader: () => ({}), createBuffer: () => ({ buffer: true }), createTexture: () => ({}), createFramebuffer: () => ({ fb: true }),
    getShaderParameter: () => true, getProgramParameter: () => true, getUniformLocation: () => ({}), getExtension: () => null,
    getAttribLocation: (_p: never, name: string) => ['a_pos', 'a_size', 'a_kind', 'a_corner'].indexOf(name),
    bindBuffer: (target: number, b: unknown) => void bound.set(target, b),
    bindFramebuffer: (_t: number, f: unknown) => void (fb = f),
    drawElements: (_m: number, count: number, _t: number, offset: number) => void draws.push({ fb, buffer: bound.get(constants.get('ELEMENT_ARRAY_BUFFER')!), first: offset / 4, count, indexed: true }),
    drawArrays: (_m: number, first: number, count: number) => {
      draws.push({ fb, buffer: null, first, count, indexed: false });
      log.push({ what: 'draw', fb, count });
    },
    clear: () => void log.push({ what: 'clear', fb }),
    bufferData: (target: number, data: ArrayBufferView | number) => {
      if (typeof data !== 'number') log.push({ what: 'write', buffer: bound.get(target), data });
    },
  };
  const gl = new Proxy({}, {
    get(_t, key: string) {
      if (key in impl) return impl[key];
      if (/^[A-Z_0-9]+$/.test(key)) {
        if (!constants.has(key)) constants.set(key, constants.size + 1);
        return constants.get(key);
      }
      return () => undefined;
    },
  });
  const canvas = { width: 0, height: 0, getContext: () => gl } as unknown as HTMLCanvasElement;
  return { canvas, gl, draws, log };
}

describe('the point-cloud picture drawn in steps', () => {
  it('draws every link and every point once a picture, each picture starting with small steps', () => {
    const rand = seededRandom(41);
    for (let k = 0; k < 30; k++) {
      const { canvas, draws } = recordingGl();
      const pc = createPointCloudGl(canvas, [{ fill: '#000', border: '#111', shape: 'circle' }]);
      const count = Math.floor(rand() * 200_000);
      const groups = Array.from({ length: 1 + Math.floor(rand() * 3) }, (_, g) => ({ ends: new Uint32Array(2 * Math.floor(rand() * 150_000)), color: g ? '#222' : '#333' }));
      runToEnd(pc.loadSteps({ count, positions: new Float32Array(2 * count), sizes: new Float32Array(count), kinds: new Uint8Array(count), links: groups }));
      pc.setSelected(Uint32Array.from([0, 1, 2]));
      const chunk = drawChunk(25);
      const view = { cam: { x: 0, y: 0, zoom: 1 }, size: { width: 300, height: 200 }, ratio: 1 };
      for (const into of ['screen', 'export', 'screen'] as const) {
        draws.length = 0;
        const steps = pc.pictureSteps(into, view, chunk, '#fff');
        let stepsTaken = 0;
        // Each step costs a random rate (a view of long or short links), the chunk following it.
        for (let r = steps.next(); !r.done; r = steps.next()) {
          stepsTaken++;
          adaptChunk(chunk, (chunk.last!.count / (50 + rand() * 5000)) * (0.5 + rand()));
        }
        // Off screen: a picture's framebuffer, never the canvas.
        expect(draws.every((d) => d.fb !== null)).toBe(true);
        const indexed = draws.filter((d) => d.indexed);
        // The selection is drawn into an export only (the screen's is drawn as the picture is shown).
        const linkDraws = into === 'export' ? indexed.slice(0, indexed.length - 2) : indexed;
        expect(indexed.length - linkDraws.length).toBe(into === 'export' ? 2 : 0);
        const byBuffer = [...new Set(linkDraws.map((d) => d.buffer))];
        expect(byBuffer.length).toBe(groups.filter((g) => g.ends.length > 0).length);
        for (const [g, group] of groups.filter((x) => x.ends.length > 0).entries()) {
          const ranges = linkDraws.filter((d) => d.buffer === byBuffer[g]);
          let next = 0;
          ranges.forEach((d, i) => {
            expect(d.first).toBe(next);
            expect(d.count % 2).toBe(0);
            // Small at first, at most doubling.
            if (i === 0) expect(d.count).toBeLessThanOrEqual(2 * 2000);
            else expect(d.count).toBeLessThanOrEqual(2 * ranges[i - 1].count);
            next += d.count;
          });
          expect(next).toBe(group.ends.length);
        }
        const points = draws.filter((d) => !d.indexed);
        let next = 0;
        for (const d of points) {
          expect(d.first).toBe(next);
          next += d.count;
        }
        expect(next).toBe(count);
        expect(stepsTaken).toBe(linkDraws.length + points.length);
        if (into === 'export') expect(pc.readExport().width).toBe(300);
      }
      // The finished screen picture is what the canvas shows.
      draws.length = 0;
      expect(pc.show(view)).toBe(true);
      expect(draws[0].fb).toBeNull();
    }
  });

  it('keeps its steps near their aim for a steady cost, never more than twice the last', () => {
    const rand = seededRandom(3);
    for (let k = 0; k < 50; k++) {
      const rate = 10 ** (1 + rand() * 4); // items a ms
      const chunk = drawChunk(20);
      let last = linksPerStep(chunk, 0);
      for (let step = 0; step < 40; step++) {
        const n = linksPerStep(chunk, 0);
        chunk.last = { kind: 0, count: n };
        adaptChunk(chunk, n / rate);
        expect(linksPerStep(chunk, 0)).toBeLessThanOrEqual(2 * n);
        last = linksPerStep(chunk, 0);
      }
      const aim = Math.min(Math.max(rate * 20, 500), 1 << 22);
      expect(Math.abs(last - aim) / aim).toBeLessThan(0.05);
    }
  });
});

describe('the point cloud drawn on the page', () => {
  afterEach(() => vi.restoreAllMocks());

  it('draws each picture from one state: positions given meanwhile wait for the next, and the drawing answers once the latest show', async () => {
    const rand = seededRandom(8);
    const { gl, log } = recordingGl();
    const noop2d = new Proxy({}, { get: () => () => undefined });
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement, kind: string) {
      return (kind === '2d' ? noop2d : gl) as never;
    } as never);
    const box = document.createElement('div');
    document.body.append(box);
    const r = createPointCloudRenderer(box, [{ fill: '#000', border: '#111', shape: 'circle' }]);
    try {
      const count = 60_000;
      const xy = () => Float32Array.from({ length: 2 * count }, () => rand() * 1000);
      const ends = Uint32Array.from({ length: 80_000 }, () => Math.floor(rand() * count));
      await r.load({ count, positions: xy(), sizes: new Float32Array(count).fill(10), kinds: new Uint8Array(count), links: [{ ends, color: '#333' }], label: String });
      expect(r.drawsOn()).toBe('page');
      // Layout frames at random moments, some while a picture is being drawn.
      let last = xy();
      for (let k = 0; k < 12; k++) {
        last = xy();
        r.setPositions(last);
        await new Promise((done) => setTimeout(done, rand() * 8));
      }
      await r.drawn();
      // The positions as uploaded, and each picture's steps: from its clear to its last points.
      const positions = log.filter((e) => e.what === 'write' && e.data instanceof Float32Array && e.data.length === 2 * count);
      // Compared as a whole (a failing match of 120,000 values would print for minutes).
      const uploaded = positions[positions.length - 1].data as Float32Array;
      expect(uploaded.length === last.length && uploaded.every((v, i) => v === last[i])).toBe(true);
      let inPicture: unknown = null, drawnPoints = 0, pictures = 0, lastWrite = -1, pictureAfterLastWrite = false;
      log.forEach((e, i) => {
        if (e.what === 'clear' && e.fb) {
          inPicture = e.fb;
          drawnPoints = 0;
        } else if (e.what === 'draw' && e.fb && e.fb === inPicture) {
          drawnPoints += e.count!;
          if (drawnPoints >= count) {
            inPicture = null;
            pictures++;
            if (lastWrite >= 0) pictureAfterLastWrite = true;
          }
        } else if (e.what === 'write' && positions.includes(e)) {
          // Never in the middle of a picture.
          expect(inPicture).toBeNull();
          lastWrite = i;
          pictureAfterLastWrite = false;
        }
      });
      expect(pictures).toBeGreaterThan(1);
      // Answered only once a whole picture of the latest positions was drawn.
      expect(pictureAfterLastWrite).toBe(true);
    } finally {
      r.destroy();
      box.remove();
    }
  });
});
