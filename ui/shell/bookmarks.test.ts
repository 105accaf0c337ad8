import { describe, expect, it } from 'vitest';
import { bookmarkCategories, checkImportedBookmarks, loadBookmarks, parseTags, visibleBookmarks, type Bookmark } from './bookmarks';

const mk = (id: string, over: Partial<Bookmark> = {}): Bookmark => ({ id, view: 'data', title: id, tags: [], timestamp: '2024-01-01T00:00:00.000Z', ...over });
const NOW = new Date('2024-06-01T12:00:00.000Z');

describe('bookmarks', () => {
  it('splits tag text at commas, dropping empty tags', () => {
    expect(parseTags(',a, ,b,')).toEqual(['a', 'b']);
    expect(parseTags('')).toEqual([]);
  });

  it('import keeps only bookmark-shaped elements, counting the rest, and renames taken ids', () => {
    const existing = [mk('bookmark_1_a')];
    const file: unknown[] = [
      null,
      42,
      'text',
      [],
      { id: 'x1', view: 'data', title: 7 },                 // title not a text
      { id: 'x2', view: 'data', title: '   ' },             // blank title
      { id: 'x3', view: 'noSuchView', title: 'Ghost' },     // unknown view
      { id: 'bookmark_1_a', view: 'summary', title: ' Summary ', tags: ['a', 3, ' b '], timestamp: '2024-02-02T10:00:00.000Z', description: ' d ', category: 7 },
      { id: 'dup', view: 'graph', title: 'One' },
      { id: 'dup', view: 'graph', title: 'Two', timestamp: 'yesterday' },
      { view: 'smsDataView', title: 'No id', tags: 'not a list' },
    ];
    const { accepted, dropped } = checkImportedBookmarks(file, existing, NOW);
    expect(dropped).toBe(7);
    expect(accepted.map((b) => b.title)).toEqual(['Summary', 'One', 'Two', 'No id']);
    const ids = accepted.map((b) => b.id);
    expect(new Set([...ids, 'bookmark_1_a']).size).toBe(5);
    expect(ids[1]).toBe('dup');
    for (const id of [ids[0], ids[2], ids[3]]) expect(id).toMatch(/^bookmark_\d+_[0-9a-z]{9}$/);
    expect(accepted[0]).toEqual({ id: ids[0], view: 'summary', title: 'Summary', tags: ['a', 'b'], timestamp: '2024-02-02T10:00:00.000Z', description: 'd' });
    expect(accepted[2].timestamp).toBe(NOW.toISOString());
    expect(accepted[3].tags).toEqual([]);
    expect(checkImportedBookmarks([], existing, NOW)).toEqual({ accepted: [], dropped: 0 });
  });

  it('the shown list is narrowed by text and category and sorted newest first', () => {
    const list = [
      mk('a', { title: 'Calls of Rahim', category: 'Case', timestamp: '2024-01-01T00:00:00.000Z' }),
      mk('b', { title: 'Towers', tags: ['Rahim'], category: 'Analysis', timestamp: '2024-03-01T00:00:00.000Z' }),
      mk('c', { title: 'Money', view: 'bkashDataGrid', timestamp: '2024-02-01T00:00:00.000Z' }),
    ];
    expect(visibleBookmarks(list, '', 'All').map((b) => b.id)).toEqual(['b', 'c', 'a']);
    expect(visibleBookmarks(list, 'rahim', 'All').map((b) => b.id)).toEqual(['b', 'a']);
    expect(visibleBookmarks(list, 'BKASH', 'All').map((b) => b.id)).toEqual(['c']);
    expect(visibleBookmarks(list, '', 'Case').map((b) => b.id)).toEqual(['a']);
    expect(bookmarkCategories(list)).toEqual(['Analysis', 'Case']);
  });

  it('an unreadable stored list reads as empty', () => {
    const store = (v: string | null) => ({ getItem: () => v });
    expect(loadBookmarks(store('{broken'))).toEqual([]);
    expect(loadBookmarks(store('{"a":1}'))).toEqual([]);
    expect(loadBookmarks(store(JSON.stringify([mk('a'), null, { id: 1 }])))).toEqual([mk('a')]);
  });
});
