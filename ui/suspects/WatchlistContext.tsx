// The suspect watchlist store: kept on the maker's service by device, local
// storage as the fallback (see syncedList.ts).
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { SyncedList } from './syncedList';
import { buildWatchIndex, lookupWatched, normalizeWatchlistSuspect } from './watchlist';
import type { NewWatchlistSuspect, WatchlistSuspect } from './watchlistTypes';
import {
  createRemoteWatchlistSuspect,
  deleteRemoteWatchlistSuspect,
  fetchRemoteWatchlist,
  getDeviceId,
  updateRemoteWatchlistSuspect,
} from './remoteService';

export const WATCHLIST_STORAGE_KEY = 'suspectWatchlist';

export interface WatchlistContextValue {
  suspects: WatchlistSuspect[];
  addSuspect(fields: NewWatchlistSuspect): Promise<WatchlistSuspect>;
  updateSuspect(id: string, changes: Partial<WatchlistSuspect>): Promise<void>;
  deleteSuspect(id: string): Promise<void>;
  /** The suspect whose trimmed MSISDN or IMEI equals the trimmed value. */
  isWatched(value: unknown): WatchlistSuspect | undefined;
}

export const WatchlistContext = createContext<WatchlistContextValue | null>(null);

/** The watchlist store, or null outside its provider (consumers show "Watchlist context is not available."). */
export function useWatchlist(): WatchlistContextValue | null {
  return useContext(WatchlistContext);
}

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
        await store.applyUpdate(id, (old) => {
          const merged: WatchlistSuspect = { ...old, ...changes, id: old.id };
          if (merged.notes === '' || merged.notes === undefined) delete merged.notes;
          return merged;
        });
      },
      deleteSuspect: (id) => store.remove(id),
      isWatched: (v) => lookupWatched(index, v),
    }),
    [suspects, index, store],
  );
  return <WatchlistContext.Provider value={value}>{children}</WatchlistContext.Provider>;
}
