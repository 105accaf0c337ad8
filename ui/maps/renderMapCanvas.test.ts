import { describe, expect, it } from 'vitest';
import { canvasSizeAt, drawMapCanvas, mapCanvasFrame, type MapCanvasContext } from './renderMapCanvas';

function recorder() {
  const calls: Array<[string, ...unknown[]]> = [];
  const ctx = {
    fillStyle: '',
    strokeStyle: '',
    lineWidth: 0,
    lineCap: 'butt',
    lineJoin: 'miter',
    fillRect: (...a: unknown[]) => calls.push(['fillRect', ...a]),
    beginPath: () => calls.push(['beginPath']),
    moveTo: (...a: unknown[]) => calls.push(['moveTo', ...a]),
    lineTo: (...a: unknown[]) => calls.push(['lineTo', ...a]),
    stroke: () => calls.push(['stroke', ctx.strokeStyle, ctx.lineWidth]),
    arc: (...a: unknown[]) => calls.push(['arc', ...a]),
    fill: () => calls.push(['fill', ctx.fillStyle]),
  };
  return { ctx: ctx as unknown as MapCanvasContext, calls };
}

describe('renderMapCanvas', () => {
  it('frames one point with the 0.001 degree margin and draws its disc in the middle', () => {
    const frame = mapCanvasFrame([{ lat: 23.8, lng: 90.4 }], 1200, 800)!;
    expect(frame.west).toBeCloseTo(90.399, 9);
    expect(frame.east).toBeCloseTo(90.401, 9);
    expect(frame.south).toBeCloseTo(23.799, 9);
    expect(frame.north).toBeCloseTo(23.801, 9);
    const [x, y] = frame.project({ lat: 23.8, lng: 90.4 });
    expect(x).toBeCloseTo(600, 6);
    expect(y).toBeCloseTo(400, 6);
    const { ctx, calls } = recorder();
    drawMapCanvas(ctx, [], [{ lat: 23.8, lng: 90.4, radius: 6, color: '#2563eb' }], 1200, 800);
    expect(calls[0]).toEqual(['fillRect', 0, 0, 1200, 800]);
    const arc = calls.find((c) => c[0] === 'arc')!;
    expect(arc[1]).toBeCloseTo(600, 6);
    expect(arc[2]).toBeCloseTo(400, 6);
    expect(arc[3]).toBe(6);
    expect(calls.filter((c) => c[0] === 'fill')).toEqual([['fill', '#2563eb']]);
  });

  it('frames two points with 10 % of each span and puts them towards opposite corners', () => {
    const a = { lat: 22, lng: 90 };
    const b = { lat: 24, lng: 91 };
    const frame = mapCanvasFrame([a, b], 1200, 800)!;
    expect([frame.west, frame.south, frame.east, frame.north].map((v) => +v.toFixed(6))).toEqual([89.9, 21.8, 91.1, 24.2]);
    const [ax, ay] = frame.project(a);
    const [bx, by] = frame.project(b);
    expect(ax).toBeCloseTo(100, 6);
    expect(ay).toBeCloseTo(733.333333, 4);
    expect(bx).toBeCloseTo(1100, 6);
    expect(by).toBeCloseTo(66.666667, 4);
    const { ctx, calls } = recorder();
    drawMapCanvas(ctx, [{ points: [a, b], color: '#dc2626' }], [], 1200, 800);
    expect(calls.filter((c) => c[0] === 'stroke')).toEqual([['stroke', '#dc2626', 4]]);
  });

  it('fills the background only when there is no point, at the export sizes', () => {
    const { ctx, calls } = recorder();
    drawMapCanvas(ctx, [], [], 1200, 800);
    expect(calls).toEqual([['fillRect', 0, 0, 1200, 800]]);
    expect(canvasSizeAt(2)).toEqual({ width: 1200, height: 800 });
    expect(canvasSizeAt(4)).toEqual({ width: 2400, height: 1600 });
  });
});
