// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LACProvider, TOWER_INDEX_SYNC_LIMIT, useLACContext } from './LACContext';
import type { LacFile, LacRecord } from './lacRecord';
import { lacCellId, type TowerRecord } from '../towers/towerDatabase';
import { loadTowerDatabaseInBackground, type IndexedTowers } from '../towers/towerLoadClient';
import { buildTowerIndex } from '../towers/towerIndex';
import { fakeTowerWorker } from '../towers/testing/towerWorkers';
import { towerArray } from '../towers/towerList';
import { mockFetch } from '../base/testing/fetchGuard';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { filterLacRecords } from './lacFilter';

const tower = (lac: string, ci: string, extra: Partial<TowerRecord> = {}): TowerRecord => ({
  id: `t-${lac}-${ci}`, lac, ci, latitude: 23.8, longitude: 90.4, ...extra,
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

function setup(towerLoader?: (signal: AbortSignal) => Promise<TowerRecord[] | IndexedTowers>) {
  const wrapper = ({ children }: { children: ReactNode }) => <LACProvider towerLoader={towerLoader}>{children}</LACProvider>;
  return renderHook(() => useLACContext(), { wrapper });
}

const localIso = (y: number, mo: number, d: number, h: number, mi: number) => new Date(y, mo - 1, d, h, mi).toISOString();

let seq = 0;
function lacFile(records: Array<Partial<LacRecord>>, id = `f${++seq}`): LacFile {
  return {
    id,
    name: `${id}.xlsx`,
    sourceName: id,
    headers: [],
    records: records.map((r, i) => ({ id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2, ...r })),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('automatic tower load', () => {
  it('loads once, 500 ms after mount, and not again after the list is cleared', async () => {
    const loader = vi.fn(async () => [tower('1', '1'), tower('1', '2')]);
    const { result } = setup(loader);
    await act(async () => vi.advanceTimersByTime(499));
    expect(loader).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(loader).toHaveBeenCalledTimes(1);
    expect(result.current.towerDatabase).toHaveLength(2);
    expect(result.current.isLoading).toBe(false);
    expect(result.current.getTowerInfo('01', '2')?.id).toBe('t-1-2');

    act(() => result.current.clearTowerDatabase());
    await act(async () => vi.advanceTimersByTime(2000));
    expect(loader).toHaveBeenCalledTimes(1);
    expect(result.current.towerDatabase).toEqual([]);
  });

  it('is prevented by an earlier tower list, and by a clear: the list the user emptied stays empty until one is loaded', async () => {
    const loader = vi.fn(async () => [tower('9', '9')]);
    const { result } = setup(loader);
    act(() => result.current.loadTowerDatabase([tower('5', '5')]));
    await act(async () => vi.advanceTimersByTime(1000));
    expect(loader).not.toHaveBeenCalled();
    act(() => result.current.clearTowerDatabase());
    expect(result.current.towersCleared).toBe(true);
    await act(async () => vi.advanceTimersByTime(2000));
    expect(loader).not.toHaveBeenCalled();
    expect(result.current.towerDatabase).toHaveLength(0);
    act(() => result.current.loadTowerDatabase([tower('6', '6')]));
    expect(result.current.towersCleared).toBe(false);
  });

  it('drops an automatic load still running when the user clears the list', async () => {
    const pending = deferred<TowerRecord[]>();
    const { result } = setup(() => pending.promise);
    await act(async () => vi.advanceTimersByTime(500));
    act(() => result.current.clearTowerDatabase());
    await act(async () => pending.resolve([tower('1', '1')]));
    expect(result.current.towerDatabase).toHaveLength(0);
    expect(result.current.towersCleared).toBe(true);
  });

  it('keeps a tower list dropped while it runs, and leaves the busy flag to the work that raised it', async () => {
    const pending = deferred<TowerRecord[]>();
    const { result } = setup(() => pending.promise);
    await act(async () => vi.advanceTimersByTime(500));
    expect(result.current.isLoading).toBe(true);

    // The investigator's upload starts and finishes its list while the automatic load still runs.
    act(() => result.current.setIsLoading(true));
    act(() => result.current.loadTowerDatabase([tower('7', '7')]));
    await act(async () => pending.resolve([tower('1', '1')]));
    expect(towerArray(result.current.towerDatabase).map((t) => t.id)).toEqual(['t-7-7']);
    // The automatic load ended, but the panel has not lowered its flag yet.
    expect(result.current.isLoading).toBe(true);
    act(() => result.current.setIsLoading(false));
    expect(result.current.isLoading).toBe(false);
  });

  it('replaces a large list whose index is still being built in slices, whichever list comes last', async () => {
    const big = Array.from({ length: TOWER_INDEX_SYNC_LIMIT + 10_000 }, (_, i) => tower(String(1000 + (i % 100)), String(i)));
    const { result } = setup(async () => big);
    await act(async () => vi.advanceTimersByTime(500));
    // The automatic load answered; its index is built in slices, the list not yet in place.
    expect(result.current.towerDatabase).toEqual([]);
    expect(result.current.isLoading).toBe(true);
    act(() => result.current.loadTowerDatabase([tower('7', '7')]));
    expect(result.current.getTowerInfo('7', '7')?.id).toBe('t-7-7');
    await act(async () => vi.advanceTimersByTimeAsync(5_000));
    expect(towerArray(result.current.towerDatabase).map((t) => t.id)).toEqual(['t-7-7']);
    expect(result.current.getTowerInfo('1000', '0')).toBeUndefined();
    expect(result.current.isLoading).toBe(false);

    // A large upload then replaces it once built; a second large upload meanwhile wins over the first.
    const other = big.map((t) => ({ ...t, id: `o${t.id}` }));
    act(() => result.current.loadTowerDatabase(big));
    act(() => result.current.loadTowerDatabase(other));
    expect(result.current.isLoading).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(result.current.towerDatabase).toBe(other);
    expect(result.current.getTowerInfo(' 01000 ', '0')?.id).toBe('ot-1000-0');
    expect(result.current.getTowerInfo('1099', String(big.length - 1))?.id).toBe(`ot-1099-${big.length - 1}`);
    expect(result.current.isLoading).toBe(false);
  });

  it('takes a prebuilt index only with the list it was built for', async () => {
    const { result } = setup(async () => []);
    const list = [tower('5', '5')];
    const other = [tower('9', '9')];
    act(() => result.current.loadTowerDatabase(list, buildTowerIndex(list)));
    expect(result.current.towerIndex.towers).toBe(list);
    act(() => result.current.loadTowerDatabase(other, buildTowerIndex(list)));
    expect(result.current.getTowerInfo('9', '9')?.id).toBe('t-9-9');
    expect(result.current.getTowerInfo('5', '5')).toBeUndefined();
  });

  describe.each([
    ['on workers', () => fakeTowerWorker()],
    ['on this thread where no worker starts', () => null],
  ])('from the tower files %s', (_how, createWorker) => {
    const BASE = 'kestrium://app/tower-database/';
    const rows = JSON.stringify([1, 2, 3].map((ci) => ({ LAC: '0100', CI: String(ci), LATITUDE: '23.5', LONGITUDE: '90.5' })));
    /** The tower files, the second held back until `release` so the load is surely under way. */
    function files() {
      const held = deferred<void>();
      const fetch = vi.fn(async (url: string) => {
        if (url === `${BASE}manifest.json`) return new Response(JSON.stringify({ files: ['a.json', 'b.json'] }));
        if (url === `${BASE}a.json`) return new Response(rows);
        if (url === `${BASE}b.json`) {
          await held.promise;
          return new Response(rows.replace(/0100/g, '200'));
        }
        return new Response('', { status: 404 });
      });
      const loader = () => loadTowerDatabaseInBackground({ fetch, pageUrl: 'kestrium://app/index.html', createWorker, readers: 2 });
      return { loader, release: () => held.resolve() };
    }

    it('installs the list and its index', async () => {
      const { loader, release } = files();
      const { result } = setup(loader);
      release();
      await act(async () => vi.advanceTimersByTimeAsync(5_000));
      expect(towerArray(result.current.towerDatabase).map(lacCellId)).toEqual(['0100-1', '0100-2', '0100-3', '200-1', '200-2', '200-3']);
      expect(result.current.towerIndex.towers).toBe(result.current.towerDatabase);
      expect(result.current.getTowerInfo(' 100 ', 3)?.lac).toBe('0100');
      expect(result.current.getTowerInfo('200', '2')?.ci).toBe('2');
      expect(result.current.isLoading).toBe(false);
    });

    it('keeps a list loaded while the files are read: the newer list wins', async () => {
      const { loader, release } = files();
      const { result } = setup(loader);
      await act(async () => vi.advanceTimersByTimeAsync(500));
      expect(result.current.isLoading).toBe(true);
      act(() => result.current.loadTowerDatabase([tower('7', '7')]));
      release();
      await act(async () => vi.advanceTimersByTimeAsync(5_000));
      expect(towerArray(result.current.towerDatabase).map((t) => t.id)).toEqual(['t-7-7']);
      expect(result.current.getTowerInfo('7', '7')?.id).toBe('t-7-7');
      expect(result.current.getTowerInfo('200', '1')).toBeUndefined();
      expect(result.current.isLoading).toBe(false);
    });
  });

  describe('once the provider unmounts', () => {
    const consoleCalls = () => [console.log, console.warn, console.error].reduce((n, f) => n + vi.mocked(f).mock.calls.length, 0);
    beforeEach(() => void vi.spyOn(console, 'warn').mockImplementation(() => {}));

    it.each([
      ['answers its towers', (d: ReturnType<typeof deferred<TowerRecord[]>>) => d.resolve([tower('1', '1')])],
      ['fails', (d: ReturnType<typeof deferred<TowerRecord[]>>) => d.reject(new Error('disk gone'))],
    ])('its load is aborted; a loader that then %s changes and logs nothing', async (_how, settle) => {
      const answer = deferred<TowerRecord[]>();
      let signal: AbortSignal | undefined;
      const { unmount } = setup((s) => ((signal = s), answer.promise));
      await act(async () => vi.advanceTimersByTime(500));
      expect(signal?.aborted).toBe(false);
      unmount();
      expect(signal?.aborted).toBe(true);
      const before = consoleCalls();
      settle(answer);
      await vi.advanceTimersByTimeAsync(1_000);
      expect(consoleCalls()).toBe(before);
      expect(vi.getTimerCount()).toBe(0);
    });

    it('the embedded files load cancels its requests and stops', async () => {
      const requests: Array<{ url: string; signal?: AbortSignal }> = [];
      // The manifest never answers until the request is cancelled.
      mockFetch((url, init) => {
        requests.push({ url, signal: init?.signal ?? undefined });
        return new Promise((_ok, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal!.reason)));
      });
      const { unmount } = setup();
      await act(async () => vi.advanceTimersByTime(500));
      expect(requests.map((r) => r.url)).toEqual(['http://localhost:3000/tower-database/manifest.json']);
      unmount();
      const before = consoleCalls();
      await vi.advanceTimersByTimeAsync(1_000);
      expect(requests).toHaveLength(1);
      expect(requests[0].signal?.aborted).toBe(true);
      expect(consoleCalls()).toBe(before);
      expect(vi.getTimerCount()).toBe(0);
    });

    it('a large list\'s index stops being built', async () => {
      // Large enough for several slices.
      const big = Array.from({ length: 3 * TOWER_INDEX_SYNC_LIMIT }, (_, i) => tower(String(1000 + (i % 100)), String(i)));
      const { result, unmount } = setup(async () => []);
      act(() => result.current.loadTowerDatabase(big));
      expect(result.current.isLoading).toBe(true);
      unmount();
      // The next slice is the last: it finds the provider gone and schedules none.
      await vi.advanceTimersToNextTimerAsync();
      expect(vi.getTimerCount()).toBe(0);
    });
  });

  it('logs the troubleshooting hints when nothing loads, and marks the attempt', async () => {
    const loader = vi.fn(async () => []);
    const { result } = setup(loader);
    await act(async () => vi.advanceTimersByTime(500));
    expect(console.error).toHaveBeenCalledWith('❌ No Tower Database files loaded!');
    expect(console.log).toHaveBeenCalledWith('💡 Troubleshooting steps:');
    expect(result.current.isLoading).toBe(false);
    act(() => result.current.loadTowerDatabase([]));
    await act(async () => vi.advanceTimersByTime(2000));
    expect(loader).toHaveBeenCalledTimes(1);
  });
});

describe('LAC files', () => {
  const noTowers = async () => [];

  it('selects the first file and keeps the active tab when more join; removing the active one moves to the first selected', async () => {
    const { result } = setup(noTowers);
    const [a, b, c] = [lacFile([]), lacFile([]), lacFile([])];
    act(() => result.current.addLACFile(a));
    expect(result.current.lacFilterState.selectedFileIds).toEqual([a.id]);
    expect(result.current.activeFileTabId).toBe(a.id);
    act(() => result.current.addLACFile(b));
    act(() => result.current.addLACFile(c));
    expect(result.current.lacFilterState.selectedFileIds).toEqual([a.id, b.id, c.id]);
    expect(result.current.activeFileTabId).toBe(a.id);
    act(() => result.current.removeLACFile(a.id));
    expect(result.current.activeFileTabId).toBe(b.id);
    act(() => result.current.updateLACFileSourceName(c.id, 'Tower dump 3'));
    expect(result.current.uploadedLACFiles.map((f) => f.sourceName)).toEqual([b.sourceName, 'Tower dump 3']);
  });

  it('removes every file but keeps the tower database', async () => {
    const { result } = setup(noTowers);
    act(() => result.current.loadTowerDatabase([tower('1', '1')]));
    act(() => result.current.addLACFile(lacFile([{ LAC: '1', CELL_ID: '1' }])));
    act(() => result.current.setError('x.xlsx: broken'));
    act(() => result.current.removeAllLACFiles());
    expect(result.current.uploadedLACFiles).toEqual([]);
    expect(result.current.error).toBeNull();
    expect(result.current.lacFilterState).toEqual({ searchTerm: '', selectedFileIds: [] });
    expect(result.current.towerDatabase).toHaveLength(1);
  });

  it('places records on towers by their exact LAC and cell, and searches the tower address', async () => {
    const { result } = setup(noTowers);
    act(() => result.current.loadTowerDatabase([tower('123', '45', { address: 'Kalibari Mor, Sadar, Dhaka' }), tower('200', '7')]));
    act(() =>
      result.current.addLACFile(
        lacFile([
          { LAC: '123', CELL_ID: '45', MSISDN: '8801711000001' },
          { LAC: ' 123', CELL_ID: '45', MSISDN: '8801711000002' },
          { LAC: '200', CELL_ID: '7', ADDRESS: 'N/A', MSISDN: '8801711000003' },
          { LAC: '200', CELL_ID: '7', ADDRESS: 'Own address', latitude: 22.1, MSISDN: '8801711000004' },
        ]),
      ),
    );
    const [placed, blankLac, na, own] = result.current.globallyFilteredLACRecords;
    expect(placed).toMatchObject({ ADDRESS: 'Kalibari Mor, Sadar, Dhaka', latitude: 23.8, longitude: 90.4, derivedLocationSource: 'towerDB' });
    expect(blankLac.derivedLocationSource).toBeUndefined();
    expect(na).toMatchObject({ ADDRESS: 'N/A (from Tower DB)', derivedLocationSource: 'towerDB' });
    expect(own).toMatchObject({ ADDRESS: 'Own address', latitude: 22.1, longitude: 90.4 });
    // Stored records stay as imported.
    expect(result.current.allLACRecords[0].ADDRESS).toBeUndefined();

    act(() => result.current.setLACFilterState((f) => ({ ...f, searchTerm: 'KALIBARI' })));
    expect(result.current.globallyFilteredLACRecords.map((r) => r.MSISDN)).toEqual(['8801711000001']);
  });

  it('fills the date bounds from the records and keeps whole local days, both ends included', async () => {
    const { result } = setup(noTowers);
    act(() =>
      result.current.addLACFile(
        lacFile([
          { LAC: '1', DATE_TIME: localIso(2026, 3, 6, 22, 0), USAGE_TYPE: 'MOC' },
          { LAC: '1', DATE_TIME: localIso(2026, 3, 7, 0, 30), USAGE_TYPE: 'MTC' },
          { LAC: '1', DATE_TIME: localIso(2026, 3, 8, 0, 30) },
          { LAC: '1', DATE_TIME: 'not a date', USAGE_TYPE: 'SMSMO' },
        ]),
      ),
    );
    expect(result.current.lacDateRange).toEqual({ min: '2026-03-06', max: '2026-03-08' });
    expect(result.current.lacFilterState).toMatchObject({ dateFrom: '2026-03-06', dateTo: '2026-03-08' });
    expect(result.current.globallyFilteredLACRecords).toHaveLength(4);

    act(() => result.current.setLACFilterState((f) => ({ ...f, dateFrom: '2026-03-07', dateTo: '2026-03-07' })));
    // The 00:30 record of that day passes, the next day's does not; an unreadable time passes.
    expect(result.current.globallyFilteredLACRecords.map((r) => r.rowIndex)).toEqual([3, 5]);

    act(() => result.current.setLACFilterState((f) => ({ ...f, dateFrom: undefined, dateTo: undefined, usageTypes: ['MOC'] })));
    // A record without a usage type survives the usage filter.
    expect(result.current.globallyFilteredLACRecords.map((r) => r.rowIndex)).toEqual([2, 4]);
  });
});

describe('a large store\'s list', () => {
  const big = (id: string, n: number) =>
    lacFile(Array.from({ length: n }, (_, i) => ({
      LAC: String(100 + (i % 3)), CELL_ID: String(i % 5), MSISDN: `88017${String(i % 997).padStart(8, '0')}`,
      DATE_TIME: localIso(2026, 3, 6 + (i % 3), i % 24, 0), USAGE_TYPE: i % 2 ? 'MOC' : 'MTC',
    })), id);

  it('is made in slices with its share shown, the previous list standing in, and ends as the filter\'s own list', async () => {
    vi.useRealTimers();
    const { result } = setup(async () => []);
    const a = big('a', LARGE_RECORD_LIST + 500);
    act(() => result.current.addLACFile(a));
    // Not made yet: the list so far (none) stands in, with the share made.
    expect(result.current.lacListProgress).not.toBeNull();
    expect(result.current.globallyFilteredLACRecords).toEqual([]);
    await vi.waitFor(() => expect(result.current.lacListProgress).toBeNull(), { timeout: 10_000 });
    // The bounds the dump's dates fill were the filter's from the start.
    expect(result.current.lacFilterState).toMatchObject({ dateFrom: '2026-03-06', dateTo: '2026-03-08' });
    const whole = result.current.globallyFilteredLACRecords;
    expect(whole.map((r) => r.id)).toEqual(a.records.map((r) => r.id));

    // Two changes in a row: the list ends as that of the last, and stays the previous one meanwhile.
    act(() => result.current.setLACFilterState((f) => ({ ...f, lac: '101' })));
    act(() => result.current.setLACFilterState((f) => ({ ...f, lac: '', usageTypes: ['MOC'], dateTo: '2026-03-07' })));
    expect(result.current.lacListProgress).not.toBeNull();
    expect(result.current.globallyFilteredLACRecords).toBe(whole);
    await vi.waitFor(() => expect(result.current.lacListProgress).toBeNull(), { timeout: 10_000 });
    const want = filterLacRecords(result.current.uploadedLACFiles, result.current.lacFilterState, result.current.towerIndex);
    expect(want.length).toBeGreaterThan(0);
    expect(result.current.globallyFilteredLACRecords.map((r) => r.id)).toEqual(want.map((r) => r.id));
  });

  it('shows a new filter\'s share from none, not the share the list before it reached', async () => {
    vi.useRealTimers();
    const shares: Array<number | null> = [];
    const wrapper = ({ children }: { children: ReactNode }) => <LACProvider towerLoader={async () => []}>{children}</LACProvider>;
    const { result } = renderHook(() => {
      const value = useLACContext();
      shares.push(value.lacListProgress);
      return value;
    }, { wrapper });
    // Long enough for a share past none to be shown before it is made.
    act(() => result.current.addLACFile(big('a', 10 * LARGE_RECORD_LIST)));
    await vi.waitFor(() => expect(result.current.lacListProgress).toBeNull(), { timeout: 20_000 });
    shares.length = 0;
    act(() => result.current.setLACFilterState((f) => ({ ...f, usageTypes: ['MOC'] })));
    await vi.waitFor(() => expect(result.current.lacListProgress).toBeNull(), { timeout: 20_000 });
    const shown = shares.filter((v): v is number => v !== null);
    expect(shown[0]).toBe(0);
    expect(shown).toEqual([...shown].sort((x, y) => x - y));
  });

  it('stops being made when the provider unmounts', async () => {
    vi.useRealTimers();
    const { result, unmount } = setup(async () => []);
    act(() => result.current.addLACFile(big('a', 3 * LARGE_RECORD_LIST)));
    expect(result.current.lacListProgress).not.toBeNull();
    const error = vi.mocked(console.error);
    error.mockClear();
    unmount();
    await new Promise((r) => setTimeout(r, 50));
    expect(error).not.toHaveBeenCalled();
  });
});

describe('useLACContext', () => {
  it('fails outside its provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useLACContext())).toThrow('useLACContext must be used within a LACProvider');
  });
});
