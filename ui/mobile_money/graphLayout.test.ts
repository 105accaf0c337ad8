import { describe, expect, it } from 'vitest';
import { buildGraphLayout, formatCompactAmount, graphLayoutOptions, idSelector } from './graphLayout';

describe('formatCompactAmount', () => {
  it.each([
    [25_000_000, '2.5cr'], [10_000_000, '1.0cr'], [150_000, '1.5L'], [100_000, '1.0L'], [99_999, '100.0k'],
    [-2_500, '-2.5k'], [1_000, '1.0k'], [999.6, '1000'], [12.4, '12'], [0, '0'], [-0.2, '0'],
    ['1500', '1.5k'], [null, 'N/A'], [undefined, 'N/A'], [NaN, 'N/A'], ['abc', 'N/A'], ['', 'N/A'],
  ])('%s gives %s', (value, text) => {
    expect(formatCompactAmount(value)).toBe(text);
  });
});

describe('buildGraphLayout', () => {
  it('offers the five layouts with force-directed first', () => {
    expect(graphLayoutOptions.map((o) => o.id)).toEqual(['cose', 'grid', 'circle', 'concentric', 'breadthfirst']);
    expect(graphLayoutOptions[0].name).toBe('Force-Directed (Cose)');
  });

  it('animates every layout for 400 ms and fits with the given margin', () => {
    for (const { id } of graphLayoutOptions) {
      const o = buildGraphLayout(id, { margin: 80 });
      expect(o).toMatchObject({ name: id, animate: true, animationDuration: 400, fit: true, padding: 80 });
    }
    expect(buildGraphLayout('grid', { fit: false })).toMatchObject({ fit: false, padding: 50 });
  });

  it('gives the force-directed settings for cose and for an unknown id', () => {
    const expected = {
      name: 'cose', idealEdgeLength: 180, nodeOverlap: 20, refresh: 20, randomize: false, componentSpacing: 100,
      nodeRepulsion: 400_000, edgeElasticity: 100, nestingFactor: 5, gravity: 80, numIter: 1000,
      initialTemp: 200, coolingFactor: 0.95, minTemp: 1,
    };
    expect(buildGraphLayout('cose')).toMatchObject(expected);
    expect(buildGraphLayout('spiral')).toMatchObject(expected);
  });

  it('rings concentric by degree and spaces breadth-first from its roots', () => {
    const c = buildGraphLayout('concentric') as { minNodeSpacing: number; concentric: (n: object) => number };
    expect(c.minNodeSpacing).toBe(50);
    expect(c.concentric({ degree: () => 4 })).toBe(4);
    expect(c.concentric({})).toBe(1);
    expect(buildGraphLayout('breadthfirst')).toMatchObject({ directed: true, spacingFactor: 1.5 });
    expect(buildGraphLayout('breadthfirst')).not.toHaveProperty('roots');
    expect(buildGraphLayout('breadthfirst', { roots: ['017 11', 'a.b'] })).toMatchObject({ roots: '#017\\ 11, #a\\.b' });
  });

  it('escapes account texts for id selectors', () => {
    expect(idSelector('__proto__')).toBe('#__proto__');
    expect(idSelector('+880-17#1')).toBe('#\\+880-17\\#1');
  });
});
