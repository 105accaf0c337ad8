// The one road from the interface to the desktop host. Every function answers
// null/false when the host is missing or a call fails, so a view never breaks
// because it runs in a plain browser.
import { hostApi } from './host/hostApi';
import type { InvokeFn } from './host/call';

export type { InvokeFn } from './host/call';

export function isDesktopApp(): boolean {
  return hostApi() !== undefined;
}

let invokeLoad: Promise<InvokeFn | null> | null = null;

/**
 * The host's invoke(command, arguments), or null outside the host. The call
 * module is loaded on first use and kept; a failed load is retried next time.
 */
export function getInvoke(): Promise<InvokeFn | null> {
  if (!isDesktopApp()) return Promise.resolve(null);
  if (!invokeLoad) {
    invokeLoad = import('./host/call')
      .then((m) => m.loadInvoke())
      .catch((error: unknown) => {
        console.warn('Host interface is not available:', error);
        invokeLoad = null;
        return null;
      });
  }
  return invokeLoad;
}

/** Calls a command; null outside the host or on any failure. */
async function call<T>(cmd: string, args?: Record<string, unknown>): Promise<{ value: T } | null> {
  if (!isDesktopApp()) return null;
  try {
    const invoke = await getInvoke();
    if (!invoke) return null;
    return { value: await invoke<T>(cmd, args) };
  } catch {
    return null;
  }
}

export async function getAppVersion(): Promise<string | null> {
  const r = await call<unknown>('get_app_version');
  return r && typeof r.value === 'string' ? r.value : null;
}

export interface VisibilityConfig {
  visibility: string;
  shared_db_path: string;
}

export async function getVisibilityConfig(): Promise<VisibilityConfig | null> {
  const r = await call<Partial<VisibilityConfig> | null>('db_get_visibility_config');
  if (!r || !r.value || typeof r.value !== 'object') return null;
  return { visibility: r.value.visibility as string, shared_db_path: r.value.shared_db_path as string };
}

export async function setDataVisibility(visibility: string): Promise<boolean> {
  return (await call('db_set_visibility', { visibility })) !== null;
}

export async function setSharedDbPath(path: string): Promise<boolean> {
  return (await call('db_set_shared_db_path', { path })) !== null;
}

/** The host's event module, loaded on demand; null outside the host or when it fails to load. */
export async function getHostEvents(): Promise<typeof import('./host/events') | null> {
  if (!isDesktopApp()) return null;
  try {
    return await import('./host/events');
  } catch (error) {
    console.warn('Host interface is not available:', error);
    return null;
  }
}
