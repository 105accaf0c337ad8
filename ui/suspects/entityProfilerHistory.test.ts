// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const g = globalThis as Record<string, unknown>;

// A host whose database keeps the list as the host's commands do.
function installHost(fail = false) {
  let stored: string[] = [];
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    if (fail) throw 'database is locked';
    if (cmd === 'db_get_entity_profiler_history') return stored;
    if (cmd === 'db_add_entity_profiler_history') {
      stored = [String(args!.searchId), ...stored.filter((s) => s !== args!.searchId)].slice(0, 10);
      return null;
    }
    if (cmd === 'db_clear_entity_profiler_history') {
      stored = [];
      return null;
    }
    throw `unknown command ${cmd}`;
  });
  g.__KESTRIUM__ = { invoke, event: {}, app: {} };
  return invoke;
}

async function fresh() {
  vi.resetModules();
  return import('./entityProfilerHistory');
}

beforeEach(() => {
  localStorage.clear();
  delete g.__KESTRIUM__;
});
afterEach(() => {
  delete g.__KESTRIUM__;
  vi.restoreAllMocks();
});

describe('search history in a browser', () => {
  it('keeps ten identifiers in local storage, most recent first, without repeats', async () => {
    const h = await fresh();
    let list: string[] = [];
    for (let i = 1; i <= 11; i++) list = await h.recordSearch(list, `0171100000${String(i).padStart(2, '0')}`);
    list = await h.recordSearch(list, '017110000005');
    expect(list).toHaveLength(10);
    expect(list[0]).toBe('017110000005');
    expect(list.filter((x) => x === '017110000005')).toHaveLength(1);
    expect(list).not.toContain('017110000001');
    expect(JSON.parse(localStorage.getItem('entityProfilerSearchHistory')!)).toEqual(list);
    expect(await h.loadSearchHistory()).toEqual(list);
    expect(await h.clearSearchHistory(list)).toEqual([]);
    expect(localStorage.getItem('entityProfilerSearchHistory')).toBeNull();
  });

  it('reads a damaged stored value as an empty list and says so in the log', async () => {
    const h = await fresh();
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    for (const bad of ['{oops', '{"a":1}']) {
      localStorage.setItem('entityProfilerSearchHistory', bad);
      expect(await h.loadSearchHistory()).toEqual([]);
    }
    expect(log).toHaveBeenCalledWith('Failed to load search history from localStorage', expect.anything());
    expect(localStorage.getItem('entityProfilerSearchHistory')).toBe('{"a":1}');
  });
});

describe('search history inside the desktop host', () => {
  it('goes through the host commands and leaves local storage alone', async () => {
    const invoke = installHost();
    const h = await fresh();
    expect(await h.loadSearchHistory()).toEqual([]);
    let list = await h.recordSearch([], '8801711223344');
    list = await h.recordSearch(list, '356789101234560');
    expect(list).toEqual(['356789101234560', '8801711223344']);
    expect(invoke).toHaveBeenCalledWith('db_add_entity_profiler_history', { searchId: '356789101234560' });
    expect(await h.getEntityProfilerHistory()).toEqual(list);
    expect(await h.clearSearchHistory(list)).toEqual([]);
    expect(await h.loadSearchHistory()).toEqual([]);
    expect(localStorage.length).toBe(0);
  });

  it('a search the database did not take waits in the queue, is said so, and is written in order once it answers', async () => {
    let down = true;
    const stored: string[] = [];
    g.__KESTRIUM__ = {
      event: {},
      app: {},
      invoke: vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
        if (down) throw 'DB open failed: connection to server at "10.20.0.5", port 5432 failed: Connection refused';
        if (cmd === 'db_add_entity_profiler_history') stored.push(String(args!.searchId));
        if (cmd === 'db_get_entity_profiler_history') return [...stored].reverse();
        return null;
      }),
    };
    const h = await fresh();
    let list = await h.recordSearch([], '01711000001');
    list = await h.recordSearch(list, '01711000002');
    expect(list).toEqual(['01711000002', '01711000001']);
    expect(h.historyNotice()).toBe(
      'Not saved: the case database does not answer (DB open failed: connection to server at "10.20.0.5", port 5432 failed: Connection refused). ' +
        'Your search history is kept here and will be saved when it answers. (2 searches waiting)',
    );
    // A new window still shows them.
    expect(await h.loadSearchHistory()).toEqual(['01711000002', '01711000001']);
    down = false;
    await h.recordSearch(list, '01711000003');
    expect(stored).toEqual(['01711000001', '01711000002', '01711000003']);
    expect(h.historyNotice()).toBeNull();
    expect(localStorage.getItem('kestriumPendingWrites')).toBeNull();
  });

  it('answers empty or false when the host fails, and the list still moves on', async () => {
    installHost(true);
    const h = await fresh();
    expect(await h.getEntityProfilerHistory()).toEqual([]);
    expect(await h.addEntityProfilerHistory('x')).toBe(false);
    expect(await h.clearEntityProfilerHistory()).toBe(false);
    expect(await h.recordSearch(['a'], 'b')).toEqual(['b', 'a']);
    expect(await h.clearSearchHistory(['a'])).toEqual(['a']);
  });
});
