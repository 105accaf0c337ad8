import { describe, expect, it } from 'vitest';
import { QUICK_ACTIONS, actionForKey, listedActions, pushHistory, recentActions } from './quickActions';

const key = (k: string, mods: { ctrl?: boolean; shift?: boolean; alt?: boolean } = {}) => ({ key: k, ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift, altKey: !!mods.alt });

describe('quick actions', () => {
  it('holds the 17 actions with their shortcuts, categories and target views', () => {
    expect(QUICK_ACTIONS.map((a) => [a.id, a.shortcut ?? '', a.category, a.viewId ?? ''])).toEqual([
      ['search', 'Ctrl+F', 'data', ''],
      ['upload', 'Ctrl+O', 'data', ''],
      ['refresh', 'F5', 'data', ''],
      ['clearFilters', 'Ctrl+Shift+F', 'data', ''],
      ['bookmark', 'Ctrl+B', 'data', ''],
      ['viewBookmarks', 'Ctrl+Shift+B', 'data', ''],
      ['analytics', 'Ctrl+A', 'analysis', 'entityProfiler'],
      ['duplicateDetection', '', 'analysis', 'duplicateRemoval'],
      ['anomalyDetection', '', 'analysis', 'anomalyDetection'],
      ['suspectWatchlist', '', 'management', 'watchlistManagement'],
      ['investigationFiles', '', 'management', 'investigationFiles'],
      ['export', 'Ctrl+E', 'export', ''],
      ['report', 'Ctrl+R', 'export', ''],
      ['share', 'Ctrl+S', 'export', ''],
      ['print', 'Ctrl+P', 'export', ''],
      ['fullscreen', 'F11', 'tools', ''],
      ['theme', 'Ctrl+Shift+T', 'tools', ''],
    ]);
  });

  it('lists pinned actions first, then by label; filters by text and category', () => {
    expect(listedActions('', 'tools', []).map((a) => a.id)).toEqual(['fullscreen', 'theme']);
    expect(listedActions('', 'tools', ['theme']).map((a) => a.id)).toEqual(['theme', 'fullscreen']);
    expect(listedActions('BOOKMARK', 'all', []).map((a) => a.id)).toEqual(['bookmark', 'viewBookmarks']);
    expect(listedActions('duplicates', 'all', []).map((a) => a.id)).toEqual(['duplicateDetection']);
    expect(listedActions('zzz', 'all', [])).toEqual([]);
    expect(listedActions('', 'all', []).map((a) => a.label)[0]).toBe('Anomaly Detection (AI)');
  });

  it('history keeps each id once, at the end, the last ten; recent shows five newest first', () => {
    let h: string[] = [];
    for (const id of ['export', 'theme', 'export']) h = pushHistory(h, id);
    expect(h).toEqual(['theme', 'export']);
    for (const a of QUICK_ACTIONS) h = pushHistory(h, a.id);
    expect(h).toHaveLength(10);
    expect(h[9]).toBe('theme');
    expect(recentActions(h).map((a) => a.id)).toEqual(['theme', 'fullscreen', 'print', 'share', 'report']);
    expect(recentActions(['gone', 'search']).map((a) => a.id)).toEqual(['search']);
  });

  it('a key runs the action whose shortcut names exactly its modifiers', () => {
    const table: Array<[ReturnType<typeof key>, string | undefined]> = [
      [key('F11'), 'fullscreen'],
      [key('f5'), 'refresh'],
      [key('F', { ctrl: true, shift: true }), 'clearFilters'],
      [key('b', { ctrl: true }), 'bookmark'],
      [key('B', { ctrl: true, shift: true }), 'viewBookmarks'],
      [key('T', { ctrl: true, shift: true }), 'theme'],
      [key('t', { ctrl: true }), undefined],
      [key('b', { ctrl: true, alt: true }), undefined],
      [key('F5', { shift: true }), undefined],
    ];
    for (const [e, id] of table) expect(actionForKey(e)?.id, JSON.stringify(e)).toBe(id);
  });
});
