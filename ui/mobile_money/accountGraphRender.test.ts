import { describe, expect, it } from 'vitest';
import type { ElementDefinition } from 'cytoscape';
import { accountRenderElements, closedNeighbourhood, workerLayout, type AccountLook } from './accountGraphRender';
import { buildGraphLayout } from './graphLayout';
import { bkashGraphLook, nagadGraphLook } from './statementNetworkLooks';

const elements: ElementDefinition[] = [
  { group: 'nodes', data: { id: 'a', label: 'Karim (SFA)\n(Tx: 3, Net: 1.2k)', size: 40, color: '#3b82f6', borderColor: '#1d4ed8', fill: '#dc2626', border: '#7f1d1d' } },
  { group: 'nodes', data: { id: 'b', label: 'b', size: 35, color: '#6b7280', borderColor: '#4b5563' } },
  { group: 'edges', data: { id: 'ab', source: 'a', target: 'b', width: 3, color: '#ef4444', colour: '#16a34a', label: '3 Txn(s), 1.2k\n[Send Money]' } },
  { group: 'edges', data: { id: 'ax', source: 'a', target: 'gone', width: 3, color: '#ef4444' } },
];
const traceLook: AccountLook = { nodeFill: { field: 'fill' }, nodeBorder: { field: 'border' }, edgeColour: { field: 'colour' } };

describe('accountRenderElements', () => {
  it.each([
    ['Nagad reads the colours of each account', nagadGraphLook, ['#3b82f6', '#1d4ed8'], '#ef4444'],
    ['bKash draws every account in its pink', bkashGraphLook, ['#E2136E', '#C00A5B'], '#ef4444'],
    ['the money-flow trace reads its role colours', traceLook, ['#dc2626', '#7f1d1d'], '#16a34a'],
  ] as const)('%s', (_name, look, [fill, border], edge) => {
    const { nodes, edges } = accountRenderElements(elements, look);
    expect(nodes[0]).toMatchObject({ id: 'a', label: 'Karim (SFA)', size: 40, color: fill, borderColor: border });
    expect(edges).toEqual([expect.objectContaining({ id: 'ab', width: 3, color: edge, arrow: true, label: '3 Txn(s), 1.2k' })]);
  });
});

describe('workerLayout', () => {
  it.each([
    ['the force layout starts from random places', 'cose', { name: 'cose', randomize: true }],
    ['concentric leaves its ranking to the library', 'concentric', { name: 'concentric', minNodeSpacing: 50 }],
    ['breadth-first keeps its roots', 'breadthfirst', { name: 'breadthfirst', roots: '#a' }],
  ])('%s', (_name, id, want) => {
    const options = workerLayout(buildGraphLayout(id, { roots: ['a'] }));
    expect(options).toMatchObject({ ...want, animate: false, fit: false });
    // A worker message cannot carry functions.
    expect(() => structuredClone(options)).not.toThrow();
  });
});

describe('closedNeighbourhood', () => {
  it('holds the node, its links and the accounts at their other ends', () => {
    const edges = accountRenderElements(elements, nagadGraphLook).edges;
    expect([...closedNeighbourhood('b', edges)].sort()).toEqual(['a', 'ab', 'b']);
  });
});
