// The profiler's last searched identifiers: kept by the host's database
// inside the desktop window, in local storage in a browser. A search the
// database did not take waits in the pending-write queue with the case
// stores' changes, is said so in the view, and is written when the database
// answers again; the search itself never waits for the history.
import { getInvoke, isDesktopApp } from '../base/bridge';
import { errorText, flushTable, notSavedText, pendingWrites } from './pendingWrites';

export const HISTORY_STORAGE_KEY = 'entityProfilerSearchHistory';
export const HISTORY_LIMIT = 10;

async function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<{ value: T } | null> {
  if (!isDesktopApp()) return null;
  try {
    const call = await getInvoke();
    if (!call) return null;
    return { value: await call<T>(cmd, args) };
  } catch {
    return null;
  }
}

/** The host's stored list, most recent first; empty outside the host or on failure. */
export async function getEntityProfilerHistory(): Promise<string[]> {
  const r = await invoke<unknown>('db_get_entity_profiler_history');
  return r && Array.isArray(r.value) ? r.value.filter((v): v is string => typeof v === 'string') : [];
}

export async function addEntityProfilerHistory(id: string): Promise<boolean> {
  return (await invoke('db_add_entity_profiler_history', { searchId: id })) !== null;
}

export async function clearEntityProfilerHistory(): Promise<boolean> {
  return (await invoke('db_clear_entity_profiler_history')) !== null;
}

/** The list with `id` first, an earlier occurrence removed, cut to the limit. */
export function withSearch(history: readonly string[], id: string): string[] {
  return [id, ...history.filter((h) => h !== id)].slice(0, HISTORY_LIMIT);
}

export function readLocalHistory(): string[] {
  try {
    const raw = localStorage.getItem(HISTORY_STORAGE_KEY);
    if (!raw) return [];
    const list: unknown = JSON.parse(raw);
    if (!Array.isArray(list)) throw new Error('not a list');
    return list.filter((v): v is string => typeof v === 'string').slice(0, HISTORY_LIMIT);
  } catch (error) {
    console.error('Failed to load search history from localStorage', error);
    return [];
  }
}

export function writeLocalHistory(history: readonly string[]): void {
  try {
    localStorage.setItem(HISTORY_STORAGE_KEY, JSON.stringify(history));
  } catch (error) {
    console.error('Failed to save search history to localStorage', error);
  }
}

export function clearLocalHistory(): void {
  try {
    localStorage.removeItem(HISTORY_STORAGE_KEY);
  } catch (error) {
    console.error('Failed to clear search history from localStorage', error);
  }
}

/** Loads the list where this window keeps it. */
export async function loadSearchHistory(): Promise<string[]> {
  if (!isDesktopApp()) return readLocalHistory();
  await flushSearchHistory();
  let stored = await getEntityProfilerHistory();
  // Searches still waiting are shown first, as they were made.
  for (const w of pendingWrites.of('history')) stored = withSearch(stored, w.id);
  return stored;
}

/** Writes the searches that wait, oldest first; answers whether the database took them all. */
export async function flushSearchHistory(): Promise<boolean> {
  if (!isDesktopApp() || pendingWrites.of('history').length === 0) return true;
  const invoke = await getInvoke().catch(() => null);
  if (!invoke) return false;
  const r = await flushTable('history', async (w) => {
    await invoke('db_add_entity_profiler_history', { searchId: w.id });
  });
  return r.answered;
}

/** Why searches wait, for the profiler view; null when none waits. */
export function historyNotice(): string | null {
  const waiting = pendingWrites.of('history').filter((w) => !w.state || w.state.why === 'noAnswer');
  if (waiting.length === 0) return null;
  const reason = waiting.find((w) => w.state)?.state?.reason ?? 'no answer yet';
  return `${notSavedText(reason, 'search history')} (${waiting.length} search${waiting.length === 1 ? '' : 'es'} waiting)`;
}

/** Records a finished search; the new list stands whatever the host answers. */
export async function recordSearch(history: readonly string[], id: string): Promise<string[]> {
  const next = withSearch(history, id);
  if (!isDesktopApp()) {
    writeLocalHistory(next);
    return next;
  }
  // Earlier searches first, so the order in the database stays the order searched.
  if (await flushSearchHistory()) {
    try {
      const invoke = await getInvoke();
      if (!invoke) throw new Error('The host did not answer');
      await invoke('db_add_entity_profiler_history', { searchId: id });
      return next;
    } catch (e) {
      const w = pendingWrites.push({ table: 'history', kind: 'search', id });
      pendingWrites.mark(w.seq, { why: 'noAnswer', reason: errorText(e) });
      return next;
    }
  }
  pendingWrites.push({ table: 'history', kind: 'search', id });
  return next;
}

/** Empties the kept list; answers the list to show. */
export async function clearSearchHistory(history: readonly string[]): Promise<string[]> {
  if (isDesktopApp()) return (await clearEntityProfilerHistory()) ? [] : [...history];
  clearLocalHistory();
  return [];
}
