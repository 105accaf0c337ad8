// The suspect watchlist store: kept on the maker's service by device, local
// storage as the fallback (see syncedList.ts).
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { SyncedList } from './syncedList';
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

export function WatchlistProvider({ children, list }: { children: ReactNode; list?: SyncedList<WatchlistSuspect> }) {
  const [store] = useState(() => list ?? createWatchlistList());
  useEffect(() => {
    void store.start();
  }, [store]);
  const suspects = useSyncExternalStore(store.subscribe, store.getItems, store.getItems);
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
    }),
    [suspects, index, store],
  );
  return <WatchlistContext.Provider value={value}>{children}</WatchlistContext.Provider>;
}
