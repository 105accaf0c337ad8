// The profiler's last searched identifiers: kept by the host's database
// inside the desktop window, in local storage in a browser. Failures here
// are never shown: the search works without a history.
import { getInvoke, isDesktopApp } from '../base/bridge';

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
  return isDesktopApp() ? getEntityProfilerHistory() : readLocalHistory();
}

/** Records a finished search; the new list stands whatever the host answers. */
export async function recordSearch(history: readonly string[], id: string): Promise<string[]> {
  const next = withSearch(history, id);
  if (isDesktopApp()) await addEntityProfilerHistory(id);
  else writeLocalHistory(next);
  return next;
}

/** Empties the kept list; answers the list to show. */
export async function clearSearchHistory(history: readonly string[]): Promise<string[]> {
  if (isDesktopApp()) return (await clearEntityProfilerHistory()) ? [] : [...history];
  clearLocalHistory();
  return [];
}
