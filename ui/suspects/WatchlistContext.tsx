// The suspect watchlist store: inside the desktop host the case database the
// data configuration names (hostCaseList.ts); in a plain browser the maker's
// service by device, local storage as the fallback (syncedList.ts).
import { useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { SyncedList } from './syncedList';
import { HostCaseList, type CaseList } from './hostCaseList';
import { watchlistTable } from './hostTables';
import { moveKeptCaseDataOnce } from './caseDataMove';
import { useCaseListLife } from './useCaseListLife';
import { pendingWrites } from './pendingWrites';
import { getInvoke, isDesktopApp } from '../base/bridge';
import { buildWatchIndex, lookupWatched, normalizeWatchlistSuspect } from './watchlist';
import type { WatchlistSuspect } from '../records/watchlistTypes';
import { WatchlistContext, type WatchlistContextValue } from '../records/watchStores';
import {
  createRemoteWatchlistSuspect,
  deleteRemoteWatchlistSuspect,
  fetchRemoteWatchlist,
  getDeviceId,
  updateRemoteWatchlistSuspect,
} from './remoteService';

export const WATCHLIST_STORAGE_KEY = 'suspectWatchlist';

export { WatchlistContext, useWatchlist, type WatchlistContextValue } from '../records/watchStores';

export function createWatchlistList(): SyncedList<WatchlistSuspect> {
  return new SyncedList<WatchlistSuspect>({
    localKey: WATCHLIST_STORAGE_KEY,
    table: 'watchlist',
    normalize: normalizeWatchlistSuspect,
    getDeviceId,
    fetchRemote: fetchRemoteWatchlist,
    upload: (s) =>
      createRemoteWatchlistSuspect({
        ...s,
        msisdns: s.msisdns ?? [],
        imeis: s.imeis ?? [],
        createdAt: s.createdAt || new Date().toISOString(),
        isShared: false,
      }),
    create: createRemoteWatchlistSuspect,
    update: (s) =>
      updateRemoteWatchlistSuspect(s.id, {
        name: s.name,
        msisdns: s.msisdns,
        imeis: s.imeis,
        notes: s.notes ?? '',
        isShared: s.isShared ?? false,
      }),
    remove: deleteRemoteWatchlistSuspect,
  });
}

/** The watchlist on the host's database. */
export function createHostWatchlistList(pollMs?: number): HostCaseList<WatchlistSuspect> {
  return new HostCaseList(watchlistTable, getInvoke, {
    pollMs,
    beforeFirstRead: async () => {
      const invoke = await getInvoke();
      if (invoke) await moveKeptCaseDataOnce(invoke);
    },
  });
}

export function WatchlistProvider({ children, list }: { children: ReactNode; list?: CaseList<WatchlistSuspect> }) {
  const [store] = useState<CaseList<WatchlistSuspect>>(() => list ?? (isDesktopApp() ? createHostWatchlistList() : createWatchlistList()));
  useCaseListLife(store);
  const suspects = useSyncExternalStore(store.subscribe, store.getItems, store.getItems);
  const saveStatus = useSyncExternalStore(store.subscribe, store.getStatus, store.getStatus);
  const index = useMemo(() => buildWatchIndex(suspects), [suspects]);

  const value = useMemo<WatchlistContextValue>(
    () => ({
      suspects,
      addSuspect: async (fields) => {
        const suspect: WatchlistSuspect = {
          ...fields,
          id: crypto.randomUUID(),
          createdAt: new Date().toISOString(),
          isShared: fields.isShared ?? false,
          isOwner: true,
        };
        if (suspect.notes === '') delete suspect.notes;
        await store.add(suspect);
        return suspect;
      },
      updateSuspect: async (id, changes) => {
        const merged = await store.applyUpdate(id, (old) => {
          const next: WatchlistSuspect = { ...old, ...changes, id: old.id };
          if (next.notes === '' || next.notes === undefined) delete next.notes;
          return next;
        });
        return merged !== null;
      },
      deleteSuspect: (id) => store.remove(id),
      isWatched: (v) => lookupWatched(index, v),
      saveStatus,
      resolveConflict: async (seq, keep) => {
        if (store.resolve) await store.resolve(seq, keep);
      },
      discardChange: (seq) => (store.discard ? store.discard(seq) : pendingWrites.drop(seq)),
    }),
    [suspects, index, store, saveStatus],
  );
  return <WatchlistContext.Provider value={value}>{children}</WatchlistContext.Provider>;
}
