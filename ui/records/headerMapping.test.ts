import { describe, expect, it } from 'vitest';
import { fillFromRow, planColumns, type HeaderMatch } from './headerMapping';

const exact = (field: string): HeaderMatch<string> => ({ field, exact: true });
const fuzzy = (field: string): HeaderMatch<string> => ({ field, exact: false });
const text = (cell: unknown) => (cell == null ? undefined : String(cell));
const isEmptyText = (v: string) => v === '';

describe('fillFromRow', () => {
  it.each([
    ['fuzzy after an exact column yields to its value', [exact('a'), fuzzy('a')], ['x', 'y'], 'x'],
    ['fuzzy after an exact column fills when the exact one is empty', [exact('a'), fuzzy('a')], ['', 'y'], 'y'],
    ['an exact column after a fuzzy one overwrites it', [fuzzy('a'), exact('a')], ['y', 'x'], 'x'],
    ['a later empty value never empties a filled field', [exact('a'), exact('a')], ['x', ''], 'x'],
    ['a later exact value overwrites', [exact('a'), exact('a')], ['x', 'z'], 'z'],
  ])('%s', (_name, matches, row, expected) => {
    const target: Record<string, string> = {};
    fillFromRow(target, row, planColumns(matches), text, isEmptyText);
    expect(target.a).toBe(expected);
  });

  it('without an empty notion, any value an exact column gave keeps a fuzzy one out', () => {
    const target: Record<string, string> = {};
    fillFromRow(target, ['', 'y'], planColumns([exact('a'), fuzzy('a')]), text);
    expect(target.a).toBe('');
  });

  it('a sole column never replaces a filled field with an empty value, and reports whether any value came', () => {
    const target: Record<string, string> = { a: 'kept' };
    expect(fillFromRow(target, [''], planColumns([exact('a')]), text, isEmptyText)).toBe(false);
    expect(target.a).toBe('kept');
    expect(fillFromRow(target, ['new'], planColumns([exact('a')]), text, isEmptyText)).toBe(true);
    expect(target.a).toBe('new');
  });

  it('looks only at the current row: an exact value of the previous row does not hold a fuzzy column back', () => {
    const plan = planColumns([exact('a'), fuzzy('a')]);
    const first: Record<string, string> = {};
    fillFromRow(first, ['x', 'y'], plan, text, isEmptyText);
    const second: Record<string, string> = {};
    fillFromRow(second, [undefined, 'y'], plan, text, isEmptyText);
    expect([first.a, second.a]).toEqual(['x', 'y']);
  });
});
