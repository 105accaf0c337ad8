import { describe, expect, it } from 'vitest';
import type { DrawnElements } from './cdrGraphElements';
import { cdrMarks } from './cdrRenderElements';
import { arrowHead, graphPictureSvg } from './graphPicture';

const drawn = {
  nodes: ['a', 'b', 'c'].map((id) => ({ group: 'nodes', data: { id } })),
  edges: [['ab', 'a', 'b'], ['bc', 'b', 'c']].map(([id, source, target]) => ({ group: 'edges', data: { id, source, target } })),
} as unknown as DrawnElements;

describe('cdrMarks', () => {
  it.each([
    ['nothing marked without a path or a hit', null, null, null],
    ['an empty highlight marks nothing', null, { nodeIds: new Set<string>(), edgeIds: new Set<string>() }, null],
    ['a highlight marks its hits and dims the rest', null, { nodeIds: new Set(['c']), edgeIds: new Set(['bc']) },
      { a: 'dimmed', b: 'dimmed', c: 'highlighted', ab: 'dimmed', bc: 'highlighted' }],
    ['a path wins over a highlight', { nodeIds: ['a', 'b'], edgeIds: ['ab'] }, { nodeIds: new Set(['c']), edgeIds: new Set<string>() },
      { a: 'path', b: 'path', c: 'dimmed', ab: 'path', bc: 'dimmed' }],
  ] as const)('%s', (_name, path, highlight, want) => {
    const marks = cdrMarks(drawn, path as never, highlight);
    expect(marks && Object.fromEntries(marks)).toEqual(want);
  });
});

describe('graphPictureSvg', () => {
  it('writes labels and colours as text, never as markup', () => {
    const svg = graphPictureSvg(
      [{ id: 'n', label: '<img src=x onerror=alert(1)>&"', size: 20, color: '#fff"/><script>', borderColor: '#000', shape: 'circle' }],
      [], new Map([['n', { x: 0, y: 0 }]]), '#f8fafc',
    );
    expect(svg).not.toContain('<img');
    expect(svg).not.toContain('<script');
    expect(svg).toContain('&#60;img src=x onerror=alert(1)&#62;&#38;&#34;');
    expect(svg.match(/<[a-z]+/g)).toEqual(['<svg', '<rect', '<circle', '<text']);
  });
});

describe('arrowHead', () => {
  it('touches the target rim along the edge, and a target over its source gets none', () => {
    const [tip, left, right] = arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 10, 2)!;
    expect(tip).toEqual({ x: 90, y: 0 });
    expect(left.x).toBeCloseTo(80);
    expect(right.x).toBeCloseTo(80);
    expect(left.y).toBeCloseTo(-right.y);
    expect(arrowHead({ x: 0, y: 0 }, { x: 5, y: 0 }, 10, 2)).toBeNull();
  });
  it('is drawn into the picture only for an arrow edge', () => {
    const nodes = ['s', 't'].map((id) => ({ id, label: '', size: 20, color: '#fff', borderColor: '#000', shape: 'circle' as const }));
    const at = new Map([['s', { x: 0, y: 0 }], ['t', { x: 100, y: 0 }]]);
    const edge = { id: 'st', source: 's', target: 't', width: 2, color: '#a78bfa' };
    expect(graphPictureSvg(nodes, [edge], at, '#fff')).not.toContain('<polygon');
    expect(graphPictureSvg(nodes, [{ ...edge, arrow: true }], at, '#fff')).toContain('<polygon points="90.0,0.0');
    // A link's label is text at its middle, never markup.
    const labelled = graphPictureSvg(nodes, [{ ...edge, label: '<b>2 Txn(s)</b>' }], at, '#fff');
    expect(labelled).toContain('<text x="50.0" y="0.0"');
    expect(labelled).toContain('&#60;b&#62;2 Txn(s)&#60;/b&#62;');
    expect(labelled).not.toContain('<b>');
  });
});
