import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { runSliced } from '../base/slicedWork';
import { largestSteps } from './pointCloudRenderer';
import { rgba, slicesOf, uploadSteps, type UploadTarget } from './pointCloudGl';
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
