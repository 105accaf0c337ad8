// Pure watchlist functions: reading service rows and the lookup behind the
// CDR grid's watch marks. No React, so the grid and tests call them as they are.
import type { WatchlistSuspect } from '../records/watchlistTypes';

function textList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

/** A service or storage row as a `WatchlistSuspect`; null when it has no id. */
export function normalizeWatchlistSuspect(row: unknown): WatchlistSuspect | null {
  if (!row || typeof row !== 'object') return null;
  const r = row as Record<string, unknown>;
  if (typeof r.id !== 'string' || r.id === '') return null;
  const createdAt =
    typeof r.createdAt === 'string' && r.createdAt
      ? r.createdAt
      : typeof r.created_at === 'string'
        ? r.created_at
        : '';
  const suspect: WatchlistSuspect = {
    id: r.id,
    name: typeof r.name === 'string' ? r.name : '',
    msisdns: textList(r.msisdns),
    imeis: textList(r.imeis),
    createdAt,
  };
  if (typeof r.notes === 'string' && r.notes !== '') suspect.notes = r.notes;
  if (typeof r.isShared === 'boolean') suspect.isShared = r.isShared;
  if (typeof r.isOwner === 'boolean') suspect.isOwner = r.isOwner;
  return suspect;
}

export type WatchIndex = ReadonlyMap<string, WatchlistSuspect>;

/** Every trimmed MSISDN and IMEI to its suspect; a later suspect wins a shared key. */
export function buildWatchIndex(suspects: readonly WatchlistSuspect[]): WatchIndex {
  const index = new Map<string, WatchlistSuspect>();
  for (const s of suspects) {
    for (const v of s.msisdns) {
      const key = v.trim();
      if (key) index.set(key, s);
    }
    for (const v of s.imeis) {
      const key = v.trim();
      if (key) index.set(key, s);
    }
  }
  return index;
}

/** The suspect listing this number or IMEI (compared trimmed), or undefined. */
export function lookupWatched(index: WatchIndex, value: unknown): WatchlistSuspect | undefined {
  if (typeof value !== 'string') return undefined;
  const key = value.trim();
  return key ? index.get(key) : undefined;
}
