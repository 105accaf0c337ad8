import { describe, expect, it } from 'vitest';
import { aPartyGroups, gridSpot, layoutOptions, radialPositions, RADIAL_REST } from './graphLayouts';

describe('radial layout', () => {
  it('puts five A-party nodes on three columns and two rows, 420 px apart around 0,0', () => {
    const spots = [0, 1, 2, 3, 4].map((i) => gridSpot(i, 5));
    expect(spots).toEqual([
      { x: -420, y: -210 }, { x: 0, y: -210 }, { x: 420, y: -210 },
      { x: -420, y: 210 }, { x: 0, y: 210 },
    ]);
  });

  it('rings each A-party node with the numbers it claims first and sends the rest aside', () => {
    const nodes = [
      { id: 'A1', isAPartyNode: true }, { id: 'A2', isAPartyNode: true },
      { id: 'b' }, { id: 'c' }, { id: 'd' }, { id: 'lonely' },
    ];
    // b is reached by both; A1 comes first. c hangs off b (through non-A-party nodes).
    const edges = [{ source: 'A1', target: 'b' }, { source: 'b', target: 'c' }, { source: 'A2', target: 'b' }, { source: 'd', target: 'A2' }];
    const p = radialPositions(nodes, edges)!;
    expect(p.get('A1')).toEqual({ x: -210, y: 0 });
    expect(p.get('A2')).toEqual({ x: 210, y: 0 });
    expect(p.get('b')).toEqual({ x: -30, y: 0 }); // angle 0, radius 180
    expect(p.get('c')!.x).toBeCloseTo(-390);
    expect(p.get('d')).toEqual({ x: 390, y: 0 });
    expect(p.get('lonely')).toEqual(RADIAL_REST);
    expect(radialPositions([{ id: 'x' }], [])).toBeNull();
  });

  it('drags with an A-party node the numbers it reaches through non-A-party numbers', () => {
    const groups = aPartyGroups(
      [{ id: 'A1', isAPartyNode: true }, { id: 'A2', isAPartyNode: true }, { id: 'b' }, { id: 'c' }],
      [{ source: 'A1', target: 'b' }, { source: 'b', target: 'c' }, { source: 'A2', target: 'c' }],
    );
    expect(groups.get('A1')).toEqual(['b', 'c']);
    expect(groups.get('A2')).toEqual(['c', 'b']);
  });
});

describe('library layout options', () => {
  it('uses the one-file and several-file force parameters', () => {
    expect(layoutOptions('cose', 1, [])).toMatchObject({ idealEdgeLength: 100, componentSpacing: 100, nodeRepulsion: 400_000, edgeElasticity: 80, gravity: 25 });
    expect(layoutOptions('cose', 2, [])).toMatchObject({ idealEdgeLength: 120, componentSpacing: 150, nodeRepulsion: 600_000, edgeElasticity: 60, gravity: 15 });
  });

  it('roots breadthfirst at the A-party nodes, escaped for the selector', () => {
    expect(layoutOptions('breadthfirst', 1, ['+8801711'])).toMatchObject({ directed: true, roots: '#\\+8801711' });
    expect(layoutOptions('breadthfirst', 1, [])).not.toHaveProperty('roots');
  });
});
