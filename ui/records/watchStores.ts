// The suspect watchlist and case-file stores as their readers see them. The
// stores themselves (syncing with the maker's service) are ui/suspects'; the
// contexts live here, below the record grids, so a grid can mark watched
// numbers without importing the suspects subsystem.
import { createContext, useContext } from 'react';
import type { NewWatchlistSuspect, WatchlistSuspect } from './watchlistTypes';
import type { InvestigationFile, NewInvestigationFile } from './investigationFileTypes';

/** The window event that makes the case stores read their store again (F5). */
export const RELOAD_CASE_STORES_EVENT = 'kestriumReloadCaseStores';

/** One change the store has not taken: waiting for an answer, or held (conflict, refusal). */
export interface WaitingChange {
  seq: number;
  kind: 'add' | 'update' | 'remove' | 'search';
  id: string;
  item?: unknown;
  state?: { why: 'noAnswer' | 'conflict' | 'refused'; reason: string; theirs?: unknown };
}

/** How the store's writes stand, for the view that made them. */
export interface CaseSaveStatus {
  /** Why changes wait ("Not saved: ..."), or null while the store answers. */
  notice: string | null;
  /** Why this desk may not change the entries here, or null. */
  readOnlyReason: string | null;
  pending: WaitingChange[];
}

/** What a provider adds for the waiting and held changes. */
export interface CaseSaveControls {
  saveStatus?: CaseSaveStatus;
  /** A held conflict: keep the saved version, or save this desk's version over it. */
  resolveConflict?(seq: number, keep: 'theirs' | 'mine'): Promise<void>;
  /** Drops a change the store refused. */
  discardChange?(seq: number): void;
}

export interface WatchlistContextValue extends CaseSaveControls {
  suspects: WatchlistSuspect[];
  /** Rejects (the change then waits in the queue) when the store has not taken it. */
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

export interface InvestigationFileContextValue extends CaseSaveControls {
  investigationFiles: InvestigationFile[];
  addFile(fields: NewInvestigationFile): Promise<InvestigationFile>;
  updateFile(id: string, changes: Partial<InvestigationFile>): Promise<InvestigationFile | null>;
  /** False for a case shared by another device (only its owner may delete it). */
  deleteFile(id: string): Promise<boolean>;
}

export const InvestigationFileContext = createContext<InvestigationFileContextValue | null>(null);

export function useInvestigationFileContext(): InvestigationFileContextValue {
  const value = useContext(InvestigationFileContext);
  if (!value) throw new Error('useInvestigationFileContext must be used within an InvestigationFileProvider');
  return value;
}

/** The store when a provider is present, else null (for views that only decorate with it). */
export function useOptionalInvestigationFiles(): InvestigationFileContextValue | null {
  return useContext(InvestigationFileContext);
}
