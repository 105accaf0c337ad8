// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { useContext } from 'react';
import { createWatchlistList, WatchlistContext, WatchlistProvider, type WatchlistContextValue } from './WatchlistContext';
import { createInvestigationFileList, InvestigationFileProvider, useInvestigationFileContext } from './InvestigationFileContext';
import { resetDeviceIdCache } from './remoteService';
import { buildWatchIndex, lookupWatched, normalizeWatchlistSuspect } from './watchlist';
import type { WatchlistSuspect } from '../records/watchlistTypes';

// A small stand-in of the service: rows per table, every request recorded.
function fakeService(initial: Record<string, unknown[]> = {}) {
  const tables: Record<string, unknown[]> = { 'watchlist.php': [], 'investigation-files.php': [], ...initial };
  const requests: { method: string; endpoint: string; body?: Record<string, unknown> }[] = [];
  let failing = false;
  const fetchFn = vi.fn(async (url: string, init: RequestInit) => {
    if (failing) throw new TypeError('Failed to fetch');
    const endpoint = new URL(url).pathname.split('/').pop()!;
    // First contact: the service issues this browser its secret.
    if (endpoint === 'register-device.php') return Response.json({ device_secret: 'issued' });
    const method = init.method ?? 'GET';
    const body = init.body ? (JSON.parse(init.body as string) as Record<string, unknown>) : undefined;
    requests.push({ method, endpoint, body });
    const rows = tables[endpoint];
    if (method === 'GET') return Response.json(rows);
    const id = body!.id;
    if (method === 'POST') rows.push(endpoint === 'watchlist.php' ? body : { ...(body!.data as object), id });
    if (method === 'DELETE') tables[endpoint] = rows.filter((r) => (r as { id: unknown }).id !== id);
    return Response.json({ success: true });
  });
  vi.stubGlobal('fetch', fetchFn);
  return { tables, requests, fail: () => (failing = true), recover: () => (failing = false) };
}

function failingFetch() {
  const f = vi.fn().mockRejectedValue(new TypeError('Failed to fetch'));
  vi.stubGlobal('fetch', f);
  return f;
}

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

beforeEach(() => {
  localStorage.clear();
  resetDeviceIdCache();
});
afterEach(() => vi.unstubAllGlobals());

describe('watchlist store', () => {
  it('with the service unreachable, starts from local storage and writes every change back', async () => {
    failingFetch();
    localStorage.setItem('suspectWatchlist', JSON.stringify([{ id: 'a', name: 'Old', msisdns: ['01711111111'], imeis: [], createdAt: 'x' }]));
    const list = createWatchlistList();
    await list.start();
    expect(list.getMode()).toBe('local');
    expect(list.getItems().map((s) => s.name)).toEqual(['Old']);
    await list.add({ id: 'b', name: 'New', msisdns: [], imeis: ['356789012345678'], createdAt: 'y' });
    await list.applyUpdate('a', (s) => ({ ...s, name: 'Renamed' }));
    expect(stored('suspectWatchlist').map((s: WatchlistSuspect) => s.name)).toEqual(['Renamed', 'New']);
    await list.remove('a');
    expect(stored('suspectWatchlist').map((s: WatchlistSuspect) => s.id)).toEqual(['b']);
  });

  it('unreadable local storage gives an empty list', async () => {
    failingFetch();
    localStorage.setItem('suspectWatchlist', '{broken');
    const list = createWatchlistList();
    await list.start();
    expect(list.getItems()).toEqual([]);
  });

  it('uploads local suspects once to an empty service, then uses the service list', async () => {
    const svc = fakeService();
    localStorage.setItem(
      'suspectWatchlist',
      JSON.stringify([
        { id: 'a', name: 'A', msisdns: ['01711111111'], imeis: [], createdAt: '2026-01-01T00:00:00.000Z', isShared: true },
        { id: 'b', name: 'B', imeis: ['356789012345678'], createdAt: '' },
      ]),
    );
    const list = createWatchlistList();
    await list.start();
    expect(list.getMode()).toBe('remote');
    const posts = svc.requests.filter((r) => r.method === 'POST');
    expect(posts.map((p) => [p.body!.id, p.body!.isShared, p.body!.notes])).toEqual([
      ['a', false, ''],
      ['b', false, ''],
    ]);
    expect(posts[1].body!.msisdns).toEqual([]);
    expect(posts[1].body!.createdAt).toMatch(/^\d{4}-\d\d-\d\dT/);
    expect(svc.requests.filter((r) => r.method === 'GET')).toHaveLength(2);
    expect(list.getItems().map((s) => s.id)).toEqual(['a', 'b']);

    // A later failure: the change is not acknowledged; it is kept, shown and
    // waits in the queue, and the store stays on the service.
    svc.fail();
    await expect(list.add({ id: 'c', name: 'C', msisdns: [], imeis: [], createdAt: 'z' })).rejects.toThrow(
      "Not saved: the maker's service does not answer (Failed to fetch). Your change is kept here and will be saved when it answers.",
    );
    expect(list.getMode()).toBe('remote');
    expect(list.getItems().map((s) => s.id)).toEqual(['a', 'b', 'c']);
    expect(list.getStatus().pending.map((p) => [p.kind, p.id])).toEqual([['add', 'c']]);
    expect(stored('kestriumPendingWrites').map((p: { id: string }) => p.id)).toEqual(['c']);
    list.stop();
  });

  it('after one failure, later adds are not left on this machine: they wait, and reach the service in order once it answers', async () => {
    const svc = fakeService();
    const list = createWatchlistList();
    await list.start();
    svc.fail();
    await expect(list.add({ id: 'x', name: 'X', msisdns: ['01711111111'], imeis: [], createdAt: 't1' })).rejects.toThrow('Not saved:');
    svc.recover();
    // The service is back: the next add writes the waiting one first, then itself.
    await list.add({ id: 'y', name: 'Y', msisdns: ['01722222222'], imeis: [], createdAt: 't2' });
    expect(svc.requests.filter((r) => r.method === 'POST').map((r) => r.body!.id)).toEqual(['x', 'y']);
    expect(list.getStatus()).toMatchObject({ notice: null, pending: [] });
    list.stop();
    // A restart reads the service: both are there.
    resetDeviceIdCache();
    const again = createWatchlistList();
    await again.start();
    expect(again.getItems().map((s) => s.id)).toEqual(['x', 'y']);
    again.stop();
  });

  it('a change left waiting when the window closed is written at the next start and shown meanwhile', async () => {
    const svc = fakeService();
    const list = createWatchlistList();
    await list.start();
    svc.fail();
    await expect(list.add({ id: 'w', name: 'Waiting', msisdns: [], imeis: ['356789012345678'], createdAt: 't' })).rejects.toThrow('Not saved:');
    list.stop();
    svc.recover();
    resetDeviceIdCache();
    const next = createWatchlistList();
    await next.start();
    expect(svc.tables['watchlist.php'].map((r) => (r as { id: string }).id)).toEqual(['w']);
    expect(next.getItems().map((s) => s.id)).toEqual(['w']);
    expect(localStorage.getItem('kestriumPendingWrites')).toBeNull();
    next.stop();
  });

  it('sends the merged suspect on update and keeps changes made before the mode was known', async () => {
    const svc = fakeService({ 'watchlist.php': [{ id: 'r', name: 'Remote', msisdns: ['01711111111'], imeis: [], notes: '', created_at: '2026-03-01T00:00:00.000Z', isShared: false, isOwner: true }] });
    const list = createWatchlistList();
    const early = list.add({ id: 'e', name: 'Early', msisdns: [], imeis: ['86123456789012'], createdAt: 't' });
    await list.start();
    await early;
    expect(list.getItems().map((s) => s.id)).toEqual(['r', 'e']);
    expect(list.getItems()[0].createdAt).toBe('2026-03-01T00:00:00.000Z');
    await list.applyUpdate('r', (s) => ({ ...s, notes: 'seen', isShared: true }));
    const put = svc.requests.find((r) => r.method === 'PUT')!;
    expect(put.body).toEqual({ id: 'r', name: 'Remote', msisdns: ['01711111111'], imeis: [], notes: 'seen', isShared: true, device_id: expect.any(String) });
    expect(localStorage.getItem('suspectWatchlist')).toBeNull();
  });

  it('isWatched finds the suspect of a listed number given with blanks, a later suspect winning', async () => {
    failingFetch();
    let ctx: WatchlistContextValue | null = null;
    function Probe() {
      ctx = useContext(WatchlistContext);
      return null;
    }
    render(
      <WatchlistProvider>
        <Probe />
      </WatchlistProvider>,
    );
    await act(async () => {
      await ctx!.addSuspect({ name: 'First', msisdns: ['01711234567'], imeis: [], notes: '' });
      await ctx!.addSuspect({ name: 'Second', msisdns: [' 01711234567 '], imeis: ['356789012345678'] });
    });
    expect(ctx!.isWatched('  01711234567 ')?.name).toBe('Second');
    expect(ctx!.isWatched('356789012345678')?.name).toBe('Second');
    expect(ctx!.isWatched('')).toBeUndefined();
    expect(ctx!.isWatched(17112345 as unknown as string)).toBeUndefined();
    expect(ctx!.suspects[0]).not.toHaveProperty('notes');
    expect(ctx!.suspects[0].isOwner).toBe(true);
  });
});

describe('watchlist rows', () => {
  it('normalises service rows', () => {
    expect(normalizeWatchlistSuspect({ id: 'x', name: 'N', msisdns: 'no', notes: '', created_at: 'c', isShared: true, isOwner: false })).toEqual({
      id: 'x', name: 'N', msisdns: [], imeis: [], createdAt: 'c', isShared: true, isOwner: false,
    });
    expect(normalizeWatchlistSuspect({ name: 'no id' })).toBeNull();
  });

  it('lookup ignores empty keys', () => {
    const index = buildWatchIndex([{ id: '1', name: 'A', msisdns: ['  '], imeis: [], createdAt: '' }]);
    expect(index.size).toBe(0);
    expect(lookupWatched(index, '  ')).toBeUndefined();
  });
});

describe('investigation-file store', () => {
  it('uploads three local cases once to an empty service and shows its list', async () => {
    const svc = fakeService();
    const cases = ['A', 'B', 'C'].map((n) => ({ id: n, caseName: n, createdAt: '2026-01-01T00:00:00.000Z', isShared: true }));
    localStorage.setItem('investigationFiles', JSON.stringify(cases));
    const list = createInvestigationFileList();
    await list.start();
    const posts = svc.requests.filter((r) => r.method === 'POST');
    expect(posts.map((p) => [p.body!.id, p.body!.isShared])).toEqual([['A', false], ['B', false], ['C', false]]);
    expect(list.getItems().map((f) => f.caseName)).toEqual(['A', 'B', 'C']);
    expect(list.getItems()[0].suspects).toEqual([]);
    // Only once: a second start in a new window finds the service non-empty.
    const again = createInvestigationFileList();
    await again.start();
    expect(svc.requests.filter((r) => r.method === 'POST')).toHaveLength(3);
  });

  it('falls back to local storage with a failing fetch; new cases get "Case created" unless a log is given', async () => {
    failingFetch();
    let ctx: ReturnType<typeof useInvestigationFileContext> | null = null;
    function Probe() {
      ctx = useInvestigationFileContext();
      return null;
    }
    render(
      <InvestigationFileProvider>
        <Probe />
      </InvestigationFileProvider>,
    );
    await act(async () => {
      await ctx!.addFile({ caseName: 'Imported' });
      await ctx!.addFile({ caseName: 'New Case File', activityTimeline: [] });
    });
    const saved = stored('investigationFiles');
    expect(saved.map((f: { caseName: string }) => f.caseName)).toEqual(['Imported', 'New Case File']);
    expect(saved[0].activityTimeline.map((a: { action: string }) => a.action)).toEqual(['Case created']);
    expect(saved[1].activityTimeline).toEqual([]);
    expect(saved[0]).toMatchObject({ status: 'Open', caseNumber: '', tasks: [], isShared: false, isOwner: true });
    const before = saved[0].updatedAt;
    await new Promise((r) => setTimeout(r, 5));
    await act(async () => {
      await ctx!.updateFile(saved[0].id, { status: 'Closed' });
    });
    const after = stored('investigationFiles')[0];
    expect(after.status).toBe('Closed');
    expect(after.updatedAt > before).toBe(true);
    await act(async () => {
      await ctx!.deleteFile(saved[1].id);
    });
    expect(stored('investigationFiles')).toHaveLength(1);
  });

  it('outside the provider the hook fails with its message', () => {
    function Bad() {
      useInvestigationFileContext();
      return null;
    }
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Bad />)).toThrow('useInvestigationFileContext must be used within an InvestigationFileProvider');
  });
});

describe('entries shared by another device', () => {
  it('do not stop the one-time upload of local entries', async () => {
    const svc = fakeService({
      'watchlist.php': [{ id: 'theirs', name: 'T', msisdns: [], imeis: [], created_at: 'c', isShared: true, isOwner: false }],
    });
    localStorage.setItem('suspectWatchlist', JSON.stringify([{ id: 'mine', name: 'M', msisdns: [], imeis: ['86123456789012'], createdAt: 'x' }]));
    const list = createWatchlistList();
    await list.start();
    expect(svc.requests.filter((r) => r.method === 'POST').map((r) => r.body!.id)).toEqual(['mine']);
    expect(list.getItems().map((s) => s.id)).toEqual(['theirs', 'mine']);
  });

  it('are not changed or deleted, and the store stays on the service', async () => {
    const svc = fakeService({
      'watchlist.php': [{ id: 'theirs', name: 'T', msisdns: ['01711111111'], imeis: [], created_at: 'c', isShared: true, isOwner: false }],
    });
    const list = createWatchlistList();
    await list.start();
    expect(await list.applyUpdate('theirs', (s) => ({ ...s, name: 'X' }))).toBeNull();
    expect(await list.remove('theirs')).toBe(false);
    expect(list.getItems()[0].name).toBe('T');
    expect(list.getMode()).toBe('remote');
    expect(svc.requests.filter((r) => r.method !== 'GET')).toHaveLength(0);
  });
});
