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
  /** False when absent or shared by another device. */
  updateSuspect(id: string, changes: Partial<WatchlistSuspect>): Promise<boolean>;
  /** False for a suspect shared by another device (only its owner may delete it). */
  deleteSuspect(id: string): Promise<boolean>;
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
