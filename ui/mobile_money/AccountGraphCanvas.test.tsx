// @vitest-environment jsdom
// The account-network drawing over stand-ins for both renderers: which one a
// graph of a given size (or the renderer setting) gets, what WebGL is handed
// and hands back, and the canvas taking over, saying so, where WebGL fails.
import { act, cleanup, render, screen } from '@testing-library/react';
import type { ElementDefinition } from 'cytoscape';
import { useEffect, useRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { GraphRenderer, LayoutRequest, RenderNode } from '../graphs';
import { AccountGraphCanvas } from './AccountGraphCanvas';
import type { AccountGraphHandle } from './accountGraphHandle';
import { nagadGraphLook, nagadGraphStyle } from './statementNetworkLooks';

const stand = { webgl: true, fail: false, canvases: 0, drawn: [] as RenderNode[][], layouts: [] as LayoutRequest[], selection: [] as string[] };

vi.mock('../graphs', async (actual) => ({
  ...(await actual<typeof import('../graphs')>()),
  webglAvailable: () => stand.webgl,
  useCytoscape: () => {
    stand.canvases++;
    return { cy: null, error: null };
  },
  useWebglRenderer: (_box: unknown, _on: boolean, _events: unknown, onFail: (m: string) => void) => {
    const made = useRef<GraphRenderer | null>(null);
    useEffect(() => {
      if (stand.fail) onFail('WebGL could not start in this window.');
    }, [onFail]);
    if (stand.fail) return null;
    if (!made.current) {
      let at = new Map<string, { x: number; y: number }>();
      made.current = {
        kind: 'webgl',
        draw: (nodes, _edges, start) => {
          stand.drawn.push([...nodes]);
          at = new Map(start);
        },
        place: (p) => { at = new Map(p); },
        positions: () => new Map(at),
        layoutInput: () => ({
          nodes: [...at].map(([id, p]) => ({ id, ...p, size: stand.drawn.at(-1)?.find((n) => n.id === id)?.size })),
          box: { width: 800, height: 400 },
        }),
        selected: () => [...stand.selection],
        select: (ids) => { stand.selection = [...ids]; },
        mark: () => {},
        fit: () => {},
        zoom: () => 1,
        zoomBy: () => {},
        png: async () => new Blob(),
        destroy: () => {},
      };
    }
    return made.current;
  },
  layoutOnWorker: (request: LayoutRequest) => {
    stand.layouts.push(request);
    return { done: Promise.resolve(new Map(request.nodes.map((n, i) => [n.id, { x: i * 100, y: 7 }]))), cancel: () => {} };
  },
}));

afterEach(() => {
  cleanup();
  Object.assign(stand, { webgl: true, fail: false, canvases: 0, drawn: [], layouts: [], selection: [] });
  localStorage.clear();
});

const star = (leaves: number): ElementDefinition[] => [
  { group: 'nodes', data: { id: 'hub', label: 'hub\n(Tx: 9)', size: 50, color: '#3b82f6', borderColor: '#1d4ed8' } },
  ...Array.from({ length: leaves }, (_, i) => [
    { group: 'nodes' as const, data: { id: `n${i}`, label: `n${i}`, size: 35, color: '#6b7280', borderColor: '#4b5563' } },
    { group: 'edges' as const, data: { id: `e${i}`, source: 'hub', target: `n${i}`, width: 2, color: '#ef4444' } },
  ]).flat(),
];

function draw(elements: ElementDefinition[], onGraph?: (g: AccountGraphHandle | null) => void) {
  render(<AccountGraphCanvas elements={elements} stylesheet={nagadGraphStyle} look={nagadGraphLook} layout="concentric" background="#fff"
    height={400} testId="net" onGraph={onGraph} />);
  return screen.getByTestId('net');
}

describe('the account-network drawing', () => {
  it.each([
    ['a small network on the canvas', 2, null, 'canvas'],
    ['above the element limit through WebGL', 1000, null, 'webgl'],
    ['a small network through WebGL when the setting says so', 2, 'webgl', 'webgl'],
    ['a large one on the canvas when the setting says so', 1000, 'canvas', 'canvas'],
  ] as const)('draws %s', (_name, leaves, setting, kind) => {
    if (setting) localStorage.setItem('kestriumGraphRenderer', setting);
    expect(draw(star(leaves)).getAttribute('data-renderer')).toBe(kind);
    expect(stand.canvases > 0).toBe(kind === 'canvas');
  });

  it('hands WebGL the same colours, lays the network out on a worker and exports the placed positions', async () => {
    localStorage.setItem('kestriumGraphRenderer', 'webgl');
    let graph: AccountGraphHandle | null = null;
    draw(star(2), (g) => { graph = g; });
    expect(stand.drawn[0].find((n) => n.id === 'hub')).toMatchObject({ color: '#3b82f6', borderColor: '#1d4ed8', size: 50, label: 'hub' });
    expect(stand.layouts[0].options).toMatchObject({ name: 'concentric', animate: false });
    // The worker spreads the nodes in the drawing's box at their drawn sizes, as the canvas would.
    expect(stand.layouts[0].box).toEqual({ width: 800, height: 400 });
    expect(stand.layouts[0].nodes.find((n) => n.id === 'hub')).toMatchObject({ size: 50 });
    await act(async () => {});
    expect(graph!.kind).toBe('webgl');
    expect(graph!.json()).toContainEqual(expect.objectContaining({ group: 'nodes', data: expect.objectContaining({ id: 'n1' }), position: { x: 200, y: 7 } }));
    expect(graph!.withNeighbours(['n0']).sort()).toEqual(['e0', 'hub', 'n0']);
    graph!.select(['hub']);
    expect(graph!.selected()).toEqual(['hub']);
  });

  it('draws on the canvas and says so where WebGL cannot start', () => {
    stand.fail = true;
    const box = draw(star(1000));
    expect(box.getAttribute('data-renderer')).toBe('canvas');
    expect(screen.getByRole('status').textContent).toBe('WebGL could not start in this window.');
    expect(stand.canvases).toBeGreaterThan(0);
  });
});
