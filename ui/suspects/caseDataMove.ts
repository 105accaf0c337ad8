// Bringing the watchlist and case files that this window kept before the
// database was in use (in local storage, and on the maker's service where
// this device is registered there) into the case database, once. Only this
// device's own entries move (a colleague's shared entry is theirs to move),
// and an id the database already holds is left as the database has it.
import type { InvokeFn } from '../base/bridge';
import { dispatchToast } from '../base/dispatchToast';
import { fetchRemoteInvestigationFiles, fetchRemoteWatchlist, getDeviceId } from './remoteService';
import { normalizeWatchlistSuspect } from './watchlist';
import { normalizeInvestigationFile } from './investigationFiles';
import { errorText } from './pendingWrites';
import { RELOAD_CASE_STORES_EVENT } from '../records/watchStores';

export const MOVED_MARK_KEY = 'kestriumCaseDataMoved';
const WATCHLIST_KEY = 'suspectWatchlist';
const CASE_FILES_KEY = 'investigationFiles';

export interface MoveCounts {
  watchlist: number;
  caseFiles: number;
  /** The rows the database reports written. */
  migrated: number;
}

function readArray(key: string): unknown[] {
  try {
    const text = localStorage.getItem(key);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

function own<T extends { id: string; isOwner?: boolean }>(items: (T | null)[]): T[] {
  const byId = new Map<string, T>();
  for (const item of items) {
    if (!item || item.isOwner === false) continue;
    const copy = { ...item };
    delete copy.isOwner;
    byId.set(copy.id, copy);
  }
  return [...byId.values()];
}

async function listIds(invoke: InvokeFn, cmd: string, idOf: (row: Record<string, unknown>) => unknown): Promise<Set<string>> {
  const rows = await invoke<unknown>(cmd, { withVersions: true });
  const ids = new Set<string>();
  for (const row of Array.isArray(rows) ? rows : []) {
    const id = row && typeof row === 'object' ? idOf(row as Record<string, unknown>) : null;
    if (typeof id === 'string') ids.add(id);
  }
  return ids;
}

/** Counts as the investigator reads them. */
export function moveCountsText(c: MoveCounts): string {
  const n = (k: number, one: string, many: string) => `${k} ${k === 1 ? one : many}`;
  return (
    `Moved into the case database: ${n(c.watchlist, 'watchlist entry', 'watchlist entries')} and ` +
    `${n(c.caseFiles, 'case file', 'case files')} kept before in this window or on the maker's service.`
  );
}

type Part = 'local' | 'service';

function marks(): Partial<Record<Part, string>> {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(MOVED_MARK_KEY) ?? 'null');
    return v && typeof v === 'object' ? (v as Partial<Record<Part, string>>) : {};
  } catch {
    return {};
  }
}

function mark(part: Part): void {
  try {
    localStorage.setItem(MOVED_MARK_KEY, JSON.stringify({ ...marks(), [part]: new Date().toISOString() }));
  } catch {
    // Unmarked, the next start moves again; ids the database holds are skipped then.
  }
}

/** The service's answer that this device has nothing there (never registered, or refused). */
function notRegistered(e: unknown): boolean {
  return /Device ID not available|\((401|403|404)\)/.test(errorText(e));
}

async function readService(): Promise<{ watch: unknown[]; files: unknown[] }> {
  const device = await getDeviceId().catch(() => null);
  if (!device) throw new Error('Device ID not available');
  return { watch: await fetchRemoteWatchlist(), files: await fetchRemoteInvestigationFiles() };
}

/**
 * Moves what was kept elsewhere into the database the configuration names:
 * this window's local storage, or (`part` "service") this device's rows on
 * the maker's service. Once per part: a mark in local storage records a
 * finished move; one that could not finish is tried again at the next
 * start. Answers the counts, or null when the part was done before.
 */
export async function moveKeptCaseData(invoke: InvokeFn, part: Part = 'local'): Promise<MoveCounts | null> {
  if (marks()[part]) return null;
  let watchSource: unknown[];
  let fileSource: unknown[];
  if (part === 'local') {
    watchSource = readArray(WATCHLIST_KEY);
    fileSource = readArray(CASE_FILES_KEY);
  } else {
    try {
      const remote = await readService();
      watchSource = remote.watch;
      fileSource = remote.files;
    } catch (e) {
      if (!notRegistered(e)) throw e;
      mark(part);
      return { watchlist: 0, caseFiles: 0, migrated: 0 };
    }
  }
  const watch = own(watchSource.map(normalizeWatchlistSuspect));
  const files = own(fileSource.map(normalizeInvestigationFile));
  if (watch.length === 0 && files.length === 0) {
    // Empty local storage costs nothing to look at again; the service is asked once.
    if (part === 'service') mark(part);
    return { watchlist: 0, caseFiles: 0, migrated: 0 };
  }
  const haveWatch = await listIds(invoke, 'db_get_watchlist', (r) => r.id);
  const haveFiles = await listIds(invoke, 'db_get_investigation_files', (r) => r.id);
  const newWatch = watch
    .filter((s) => !haveWatch.has(s.id))
    .map((s) => ({ ...s, createdAt: s.createdAt || new Date().toISOString() }));
  const newFiles = files.filter((f) => !haveFiles.has(f.id));
  let migrated = 0;
  if (newWatch.length > 0 || newFiles.length > 0) {
    const answer = await invoke<{ migrated?: unknown }>('db_migrate_from_local_storage', {
      watchlistJson: newWatch.length ? JSON.stringify(newWatch) : '',
      investigationFilesJson: newFiles.length ? JSON.stringify(newFiles) : '',
    });
    migrated = typeof answer?.migrated === 'number' ? answer.migrated : 0;
    // A row the database did not write stays unmarked: the next start tries it again.
    if (migrated < newWatch.length + newFiles.length) return { watchlist: newWatch.length, caseFiles: newFiles.length, migrated };
  }
  mark(part);
  return { watchlist: newWatch.length, caseFiles: newFiles.length, migrated };
}

let firstMove: Promise<MoveCounts | null> | null = null;

function shown(counts: MoveCounts | null): MoveCounts | null {
  if (counts && counts.watchlist + counts.caseFiles > 0) {
    const short = counts.migrated < counts.watchlist + counts.caseFiles;
    dispatchToast(
      moveCountsText(counts) + (short ? ` The database wrote ${counts.migrated} of them; the rest are tried again at the next start.` : ''),
      short ? 'warning' : 'success',
      8000,
    );
  }
  return counts;
}

function notMoved(e: unknown): null {
  dispatchToast(
    `The watchlist and case files kept before could not be moved into the case database yet (${errorText(e)}); they move at the next start.`,
    'warning',
    8000,
  );
  return null;
}

/**
 * The start-up move, shared by both stores: local storage before the first
 * read; the service's rows after it (the service may be slow or absent),
 * the stores reading again when some came.
 */
export function moveKeptCaseDataOnce(invoke: InvokeFn): Promise<MoveCounts | null> {
  if (!firstMove) {
    firstMove = moveKeptCaseData(invoke, 'local').then(shown, notMoved);
    void firstMove.then(() =>
      moveKeptCaseData(invoke, 'service').then(
        (counts) => {
          shown(counts);
          if (counts && counts.migrated > 0) window.dispatchEvent(new CustomEvent(RELOAD_CASE_STORES_EVENT));
        },
        // Often simply offline; tried again at the next start without a word each time.
        (e: unknown) => console.warn('The maker\'s service could not be read for the move into the case database:', errorText(e)),
      ),
    );
  }
  return firstMove;
}

