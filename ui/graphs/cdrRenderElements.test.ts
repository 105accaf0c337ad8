import { describe, expect, it } from 'vitest';
import type { DrawnElements } from './cdrGraphElements';
import { cdrMarks } from './cdrRenderElements';
import { graphPictureSvg } from './graphPicture';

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
