// Client of the maker's web service for case files and the watchlist. Each
// installation is known to the service only by its device identifier. The
// client never retries: the stores fall back to local storage instead.
import { getInvoke, isDesktopApp } from '../base/bridge';
import { remoteApiBaseUrl } from '../online';
import type { InvestigationFile } from '../records/investigationFileTypes';
import type { WatchlistSuspect } from '../records/watchlistTypes';

export const DEVICE_ID_KEY = 'vantrel_device_id';

let knownDeviceId: string | null = null;

/** Forgets the identifier found earlier (tests; a reload does the same). */
export function resetDeviceIdCache(): void {
  knownDeviceId = null;
}

function randomBase36(count: number): string {
  const bytes = new Uint8Array(count);
  crypto.getRandomValues(bytes);
  let out = '';
  for (const b of bytes) out += (b % 36).toString(36);
  return out;
}

/** A new browser identifier: "web_", random base-36 digits, the time in base 36. */
export function newBrowserDeviceId(): string {
  return 'web_' + randomBase36(9) + Date.now().toString(36);
}

/**
 * The device identifier: the host's hardware fingerprint inside the desktop
 * host (a failure is not remembered, so the next call asks again), else a
 * random identifier kept in local storage.
 */
export async function getDeviceId(): Promise<string | null> {
  if (knownDeviceId) return knownDeviceId;
  if (isDesktopApp()) {
    try {
      const invoke = await getInvoke();
      if (!invoke) return null;
      const id = await invoke<unknown>('get_hardware_fingerprint');
      if (typeof id !== 'string' || id === '') return null;
      knownDeviceId = id;
      return id;
    } catch {
      return null;
    }
  }
  let id: string | null = null;
  try {
    id = localStorage.getItem(DEVICE_ID_KEY);
  } catch {
    id = null;
  }
  if (!id) {
    id = newBrowserDeviceId();
    try {
      localStorage.setItem(DEVICE_ID_KEY, id);
    } catch {
      // Still usable for this window's life.
    }
  }
  knownDeviceId = id;
  return id;
}

export type RemoteMethod = 'GET' | 'POST' | 'PUT' | 'DELETE';

// A service that never answers (a silently dropping firewall) counts as a
// failed one, so the stores reach local mode instead of waiting for minutes.
export const REMOTE_TIMEOUT_MS = 20_000;

/** One JSON request to "<base>/<endpoint>", the device identifier added to the query (GET) or the body. */
export async function remoteApiRequest(
  endpoint: string,
  method: RemoteMethod = 'GET',
  body?: Record<string, unknown>,
): Promise<unknown> {
  const deviceId = await getDeviceId();
  if (!deviceId) throw new Error('Device ID not available');
  const base = remoteApiBaseUrl();
  let url = `${base}/${endpoint}`;
  const init: RequestInit = {
    method,
    headers: { 'Content-Type': 'application/json' },
    signal: AbortSignal.timeout(REMOTE_TIMEOUT_MS),
  };
  if (method === 'GET') {
    url += `?device_id=${encodeURIComponent(deviceId)}`;
  } else {
    init.body = JSON.stringify({ ...(body ?? {}), device_id: deviceId });
  }
  const response = await fetch(url, init);
  let data: unknown = {};
  try {
    data = await response.json();
  } catch {
    data = {};
  }
  if (response.status < 200 || response.status > 299) {
    const error = data && typeof data === 'object' ? (data as { error?: unknown }).error : undefined;
    throw new Error(typeof error === 'string' && error ? error : `Request failed (${response.status})`);
  }
  return data;
}

const WATCHLIST = 'watchlist.php';
const FILES = 'investigation-files.php';

// A list endpoint that answers anything but a list (an empty 204, a captive
// portal's page) has not given the list: taking it for an empty one would hide
// the local entries and send new ones nowhere.
function listOf(value: unknown): unknown[] {
  if (!Array.isArray(value)) throw new Error('Invalid service answer: expected a list');
  return value;
}

export async function fetchRemoteWatchlist(): Promise<unknown[]> {
  return listOf(await remoteApiRequest(WATCHLIST, 'GET'));
}

export async function createRemoteWatchlistSuspect(suspect: WatchlistSuspect): Promise<void> {
  await remoteApiRequest(WATCHLIST, 'POST', {
    id: suspect.id,
    name: suspect.name,
    msisdns: suspect.msisdns,
    imeis: suspect.imeis,
    notes: suspect.notes ?? '',
    createdAt: suspect.createdAt,
    isShared: suspect.isShared ?? false,
  });
}

export async function updateRemoteWatchlistSuspect(id: string, changes: Partial<WatchlistSuspect>): Promise<void> {
  await remoteApiRequest(WATCHLIST, 'PUT', { ...changes, id });
}

export async function deleteRemoteWatchlistSuspect(id: string): Promise<void> {
  await remoteApiRequest(WATCHLIST, 'DELETE', { id });
}

export async function fetchRemoteInvestigationFiles(): Promise<InvestigationFile[]> {
  return listOf(await remoteApiRequest(FILES, 'GET')) as InvestigationFile[];
}

export async function createRemoteInvestigationFile(id: string, file: InvestigationFile, shared?: boolean): Promise<void> {
  await remoteApiRequest(FILES, 'POST', { id, data: file, isShared: shared ?? false });
}

export async function updateRemoteInvestigationFile(id: string, file: InvestigationFile, shared?: boolean): Promise<void> {
  const body: Record<string, unknown> = { id, data: file };
  if (shared === true || shared === false) body.isShared = shared;
  await remoteApiRequest(FILES, 'PUT', body);
}

export async function deleteRemoteInvestigationFile(id: string): Promise<void> {
  await remoteApiRequest(FILES, 'DELETE', { id });
}
