// Client of the maker's web service for case files and the watchlist. The
// device identifier is no credential (every user of one machine has the
// same one): on first contact the service issues a secret, and every
// request carries both in headers, never in the query. Inside the desktop
// host the host keeps the secret (in its key store) and makes the request;
// in a plain browser it is kept in local storage. The client never retries
// a failed request: the stores fall back to local storage instead.
import { getInvoke, isDesktopApp } from '../base/bridge';
import { remoteApiBaseUrl } from '../online';
import type { InvestigationFile } from '../records/investigationFileTypes';
import type { WatchlistSuspect } from '../records/watchlistTypes';

export const DEVICE_ID_KEY = 'vantrel_device_id';
/** The browser's registration with the service: {service, deviceId, secret}. */
export const DEVICE_SECRET_KEY = 'vantrel_device_secret';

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

function failureOf(status: number, data: unknown): Error {
  const error = data && typeof data === 'object' ? (data as { error?: unknown }).error : undefined;
  return new Error(typeof error === 'string' && error ? error : `Request failed (${status})`);
}

async function readJson(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return {};
  }
}

interface BrowserRegistration {
  service: string;
  deviceId: string;
  secret: string;
}

function keptRegistration(base: string, deviceId: string): BrowserRegistration | null {
  try {
    const v = JSON.parse(localStorage.getItem(DEVICE_SECRET_KEY) ?? 'null') as Partial<BrowserRegistration> | null;
    if (v && v.service === base && v.deviceId === deviceId && typeof v.secret === 'string' && v.secret) {
      return v as BrowserRegistration;
    }
  } catch {
    // Unreadable: register again.
  }
  return null;
}

async function registerBrowser(base: string, deviceId: string): Promise<BrowserRegistration> {
  const response = await fetch(`${base}/register-device.php`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ device_id: deviceId }),
    signal: AbortSignal.timeout(REMOTE_TIMEOUT_MS),
  });
  const data = await readJson(response);
  if (response.status < 200 || response.status > 299) throw failureOf(response.status, data);
  const secret = data && typeof data === 'object' ? (data as { device_secret?: unknown }).device_secret : undefined;
  if (typeof secret !== 'string' || !secret) throw new Error('Invalid service answer: no device secret');
  const registration = { service: base, deviceId, secret };
  try {
    localStorage.setItem(DEVICE_SECRET_KEY, JSON.stringify(registration));
  } catch {
    // Still usable for this window's life.
  }
  return registration;
}

/**
 * One JSON request to "<base>/<endpoint>" as this device: the identifier in
 * the body of a write, the identifier and the service's secret in headers.
 */
export async function remoteApiRequest(
  endpoint: string,
  method: RemoteMethod = 'GET',
  body?: Record<string, unknown>,
): Promise<unknown> {
  const deviceId = await getDeviceId();
  if (!deviceId) throw new Error('Device ID not available');
  const payload = method === 'GET' ? undefined : { ...(body ?? {}), device_id: deviceId };
  if (isDesktopApp()) {
    const invoke = await getInvoke();
    if (!invoke) throw new Error('Device ID not available');
    const answer = await invoke<{ status?: unknown; body?: unknown }>('service_request', {
      endpoint,
      method,
      ...(payload ? { body: payload } : {}),
    });
    const status = typeof answer?.status === 'number' ? answer.status : 0;
    const data = answer?.body ?? {};
    if (status < 200 || status > 299) throw failureOf(status, data);
    return data;
  }
  const base = remoteApiBaseUrl();
  let registration = keptRegistration(base, deviceId) ?? (await registerBrowser(base, deviceId));
  for (let attempt = 0; ; attempt++) {
    const init: RequestInit = {
      method,
      headers: {
        'Content-Type': 'application/json',
        'X-Device-Id': deviceId,
        'X-Device-Secret': registration.secret,
      },
      signal: AbortSignal.timeout(REMOTE_TIMEOUT_MS),
    };
    if (payload) init.body = JSON.stringify(payload);
    const response = await fetch(`${base}/${endpoint}`, init);
    const data = await readJson(response);
    // The service no longer knows this registration (its data was reset): one new one.
    if (response.status === 401 && attempt === 0) {
      registration = await registerBrowser(base, deviceId);
      continue;
    }
    if (response.status < 200 || response.status > 299) throw failureOf(response.status, data);
    return data;
  }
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
