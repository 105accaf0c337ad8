import { afterEach, describe, expect, it, vi } from 'vitest';
import { runToEnd } from '../base/slicedWork';
import { fitInto, frameSteps, frameWriter, sigmaFrameSink, type PartialSigma } from './frameWriter';
import type { Position } from './graphLayouts';

/** A random frame of `n` nodes with its truth, and a drawing of the same nodes at the origin. */
function world(n: number, seed: number) {
  let s = seed;
  const rand = () => ((s = (s * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
  const ids = Array.from({ length: n }, (_, i) => `n${i}`);
  const frame = new Map<string, Position>(ids.map((id) => [id, { x: rand() * 1000 - 300, y: rand() * 400 + 50 }]));
  const attrs = new Map<string, Position>(ids.map((id) => [id, { x: 0, y: 0 }]));
  return { ids, frame, attrs };
}

/** A stand-in for sigma that records every refresh it is asked for. */
function fakeSigma(box = { x: [0, 100] as [number, number], y: [-50, 50] as [number, number] }) {
  const refreshes: Array<Parameters<PartialSigma['refresh']>[0]> = [];
  // As sigma: a refresh with `schedule` asks for a paint unless one is pending; `paints` counts those asked.
  const state = { paints: 0, pendingAtRefresh: [] as boolean[] };
  const sigma: PartialSigma & { renderFrame: number | null } = {
    renderFrame: null,
    getBBox: () => box,
    getCustomBBox: () => null,
    refresh(o) {
      refreshes.push(o);
      state.pendingAtRefresh.push(this.renderFrame !== null);
      this.scheduleRender();
    },
    scheduleRender() {
      if (this.renderFrame) return;
      state.paints++;
      this.renderFrame = 1;
    },
  };
  return { sigma, refreshes, state };
}

describe('layout frames written into the drawing', () => {
  it.each([[1], [2_047], [2_048], [5_000], [20_001]])('every node of a %i-node frame reaches the drawing once, by partial redraws only', (n) => {
    const { ids, frame, attrs } = world(n, n);
    const { sigma, refreshes, state } = fakeSigma();
    let shown: ((p: Position) => Position) | null = null;
    // A node the drawing does not hold is left out; a drawn node the frame lacks keeps its place.
    frame.set('ghost', { x: 1, y: 1 });
    frame.delete(ids[0]);
    runToEnd(frameSteps(sigmaFrameSink(sigma, (id) => attrs.get(id), () => ids, (f) => { shown = f; }), frame));
    const redrawn = refreshes.flatMap((r) => r.partialGraph.nodes);
    expect(refreshes.every((r) => r.skipIndexation === true && r.schedule === true && r.partialGraph.nodes.length > 0)).toBe(true);
    expect(redrawn.length).toBe(new Set(redrawn).size);
    expect(new Set(redrawn)).toEqual(new Set(ids.slice(1)));
    expect(attrs.get(ids[0])).toEqual({ x: 0, y: 0 });
    for (const id of ids.slice(1)) expect(attrs.get(id)).toEqual({ x: frame.get(id)!.x, y: -frame.get(id)!.y });
    expect(shown).not.toBeNull();
    // One paint for the whole frame, asked after its last node: none between its slices.
    expect(state.pendingAtRefresh.every(Boolean)).toBe(true);
    expect(state.paints).toBe(1);
  });

  it('fits a frame into the box of the last processing: extent centred, proportions kept, inside the box', () => {
    const cases: Array<[{ minX: number; maxX: number; minY: number; maxY: number }, { minX: number; maxX: number; minY: number; maxY: number }]> = [
      [{ minX: -300, maxX: 700, minY: 50, maxY: 450 }, { minX: 0, maxX: 100, minY: -50, maxY: 50 }],
      [{ minX: 0, maxX: 10, minY: 0, maxY: 1000 }, { minX: -5, maxX: 5, minY: -5, maxY: 5 }],
      [{ minX: 3, maxX: 3, minY: 0, maxY: 8 }, { minX: 0, maxX: 2, minY: 0, maxY: 4 }],
    ];
    for (const [from, box] of cases) {
      const f = fitInto(from, box);
      const a = f({ x: from.minX, y: from.minY }), b = f({ x: from.maxX, y: from.maxY });
      expect((a.x + b.x) / 2).toBeCloseTo((box.minX + box.maxX) / 2, 9);
      expect((a.y + b.y) / 2).toBeCloseTo((box.minY + box.maxY) / 2, 9);
      const fills = Math.max((b.x - a.x) / (box.maxX - box.minX), (b.y - a.y) / (box.maxY - box.minY));
      expect(fills).toBeCloseTo(1, 9);
      if (from.maxX > from.minX) expect((b.x - a.x) / (from.maxX - from.minX)).toBeCloseTo((b.y - a.y) / (from.maxY - from.minY), 9);
    }
    // A frame of one spot is moved, not blown up.
    const one = fitInto({ minX: 4, maxX: 4, minY: 4, maxY: 4 }, { minX: 0, maxX: 2, minY: 0, maxY: 2 });
    expect(one({ x: 4, y: 4 })).toEqual({ x: 1, y: 1 });
  });

  afterEach(() => { vi.unstubAllGlobals(); });

  it('yields to the page between slices, and a newer frame drops what is left of an older one', async () => {
    // A paint pending when a frame begins is withdrawn (its slices' paints come at its end).
    const withdrawn: number[] = [];
    vi.stubGlobal('cancelAnimationFrame', (id: number) => { withdrawn.push(id); });
    const { ids, frame, attrs } = world(30_000, 7);
    const later = world(30_000, 8).frame;
    const { sigma, refreshes } = fakeSigma();
    const writer = frameWriter(sigmaFrameSink(sigma, (id) => attrs.get(id), () => ids, () => {}), 0);
    const first = writer.write(frame);
    // With no budget the first slice ends after the extent: nothing is written before the page's turn.
    expect(refreshes.length).toBe(0);
    await new Promise((r) => setTimeout(r, 0));
    const second = writer.write(later);
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect(withdrawn).toEqual([]);
    for (const id of ids) expect(attrs.get(id)).toEqual({ x: later.get(id)!.x, y: -later.get(id)!.y });
    // Stopped: nothing more is written.
    const third = writer.write(frame);
    writer.stop();
    expect(await third).toBe(false);
    expect(withdrawn).toEqual([1]);
    expect(attrs.get(ids[ids.length - 1])).toEqual({ x: later.get(ids[ids.length - 1])!.x, y: -later.get(ids[ids.length - 1])!.y });
  });
});
