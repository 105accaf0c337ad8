export interface WatchlistSuspect {
  id: string;
  name: string;
  msisdns: string[];
  imeis: string[];
  /** Absent when empty. */
  notes?: string;
  /** ISO-8601 UTC. */
  createdAt: string;
  isShared?: boolean;
  /** False for a suspect shared by another device. */
  isOwner?: boolean;
}

export type NewWatchlistSuspect = Omit<WatchlistSuspect, 'id' | 'createdAt' | 'isOwner'>;
