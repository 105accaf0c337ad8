// The library layouts as the layout worker runs them, without a drawing: the
// spreading layouts must give the nodes room of their drawn size within the
// drawing's box (a 1 x 1 box put a trace's twelve accounts within 9 units of
// each other, and WebGL drew one node over the whole drawing).
import { describe, expect, it } from 'vitest';
import { layoutOptions } from './graphLayouts';
import { layoutBox, runHeadlessLayout } from './headlessLayout';
import type { LayoutRequest } from './layoutOnWorker';

// A money trail: one account, three it paid, three more each of those paid.
const SIZE = 45;
const nodes = ['root', 'a', 'b', 'c', 'a1', 'a2', 'a3', 'b1', 'b2', 'b3', 'c1', 'c2', 'c3'].map((id, i) => ({ id, x: (i % 4) * 70, y: Math.floor(i / 4) * 70, size: SIZE }));
const edges = [['root', 'a'], ['root', 'b'], ['root', 'c'], ...['a', 'b', 'c'].flatMap((p) => [1, 2, 3].map((k) => [p, `${p}${k}`]))].map(([source, target]) => ({ source, target }));

function spread(positions: Array<[string, number, number]>) {
  let nearest = Infinity;
  for (let i = 0; i < positions.length; i++) {
    for (let j = i + 1; j < positions.length; j++) nearest = Math.min(nearest, Math.hypot(positions[i][1] - positions[j][1], positions[i][2] - positions[j][2]));
  }
  const xs = positions.map((p) => p[1]);
  const ys = positions.map((p) => p[2]);
  return { nearest, width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
}

describe('a library layout without a drawing', () => {
  const box = { width: 1012, height: 500 };
  it.each([
    ['breadth-first from the start account', layoutOptions('breadthfirst', 1, ['root'])],
    ['breadth-first as the account networks ask for it', { name: 'breadthfirst', directed: true, spacingFactor: 1.5, roots: '#root', padding: 50 }],
    ['grid', layoutOptions('grid', 1, [])],
    ['circle', layoutOptions('circle', 1, [])],
    ['concentric', { name: 'concentric', minNodeSpacing: 50 }],
  ])('%s keeps the nodes a diameter apart within the drawing', async (_name, options) => {
    const placed = await runHeadlessLayout({ nodes, edges, options, box });
    expect(placed.map((p) => p[0]).sort()).toEqual(nodes.map((n) => n.id).sort());
    const s = spread(placed);
    expect(s.nearest).toBeGreaterThanOrEqual(SIZE);
    expect(Math.max(s.width, s.height)).toBeGreaterThan(3 * SIZE);
  });

  it('follows the drawing: a wider one spreads a breadth-first tree wider', async () => {
    const options = layoutOptions('breadthfirst', 1, ['root']);
    const narrow = spread(await runHeadlessLayout({ nodes, edges, options, box: { width: 700, height: 500 } }));
    const wide = spread(await runHeadlessLayout({ nodes, edges, options, box: { width: 1400, height: 500 } }));
    expect(wide.width).toBeGreaterThan(narrow.width * 1.5);
  });

  it.each([
    ['no box', undefined],
    ['a drawing not yet laid out (0 x 0)', { width: 0, height: 0 }],
    ['a box of no number', { width: Number.NaN, height: 400 }],
  ])('with %s it spreads the nodes in a box of their own size', async (_name, given) => {
    const request: LayoutRequest = { nodes, edges, options: layoutOptions('grid', 1, []), box: given };
    expect(layoutBox(request).w).toBeGreaterThanOrEqual(4 * 3 * SIZE);
    expect(spread(await runHeadlessLayout(request)).nearest).toBeGreaterThanOrEqual(SIZE);
  });

  it('says when the layout cannot run, and answers nothing', async () => {
    await expect(runHeadlessLayout({ nodes, edges, options: { name: 'no-such-layout' }, box })).rejects.toThrow();
  });
});
