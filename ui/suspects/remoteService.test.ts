// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEVICE_ID_KEY,
  DEVICE_SECRET_KEY,
  deleteRemoteWatchlistSuspect,
  fetchRemoteWatchlist,
  getDeviceId,
  remoteApiRequest,
  resetDeviceIdCache,
  updateRemoteInvestigationFile,
} from './remoteService';
import { remoteApiBaseUrl } from '../online';
import type { InvestigationFile } from '../records/investigationFileTypes';

type Call = { url: string; init: RequestInit };

// The bridge keeps the first host object it loads, so every test reuses one
// and swaps only its command handler.
const host = { invoke: vi.fn(), event: {}, app: {} };
function inHost(invoke: (...a: unknown[]) => Promise<unknown>) {
  host.invoke = vi.fn(invoke);
  (window as unknown as Record<string, unknown>).__KESTRIUM__ = host;
  return host.invoke;
}
let calls: Call[];

function answer(status: number, body: string, type = 'application/json') {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, init });
      return new Response(status === 204 ? null : body, { status, headers: { 'Content-Type': type } });
    }),
  );
}

beforeEach(() => {
  calls = [];
  localStorage.clear();
  resetDeviceIdCache();
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as unknown as Record<string, unknown>).__KESTRIUM__;
});

describe('getDeviceId', () => {
  it('creates a "web_" identifier from the random source once and reuses it after a reload', async () => {
    const spy = vi.spyOn(crypto, 'getRandomValues');
    const id = await getDeviceId();
    expect(id).toMatch(/^web_[0-9a-z]{9}[0-9a-z]+$/);
    expect(spy).toHaveBeenCalled();
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBe(id);
    resetDeviceIdCache(); // as after a reload
    expect(await getDeviceId()).toBe(id);
    spy.mockRestore();
  });

  it('asks the host inside the desktop window and retries after a failure', async () => {
    let n = 0;
    const invoke = inHost(async () => (n++ === 0 ? Promise.reject('busy') : 'HW-123'));
    expect(await getDeviceId()).toBeNull();
    expect(await getDeviceId()).toBe('HW-123');
    expect(await getDeviceId()).toBe('HW-123');
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(invoke).toHaveBeenCalledWith('get_hardware_fingerprint', {});
    expect(localStorage.getItem(DEVICE_ID_KEY)).toBeNull();
  });
});

describe('remoteApiRequest', () => {
  beforeEach(() => {
    localStorage.setItem(DEVICE_ID_KEY, 'web_a b&c');
    localStorage.setItem(
      DEVICE_SECRET_KEY,
      JSON.stringify({ service: remoteApiBaseUrl(), deviceId: 'web_a b&c', secret: 'kept-secret' }),
    );
  });

  it('GET carries the identifier and the secret in headers, no query and no body', async () => {
    answer(200, '[{"id":"1"}]');
    expect(await remoteApiRequest('watchlist.php', 'GET')).toEqual([{ id: '1' }]);
    expect(calls[0].url).toBe(`${remoteApiBaseUrl()}/watchlist.php`);
    expect(calls[0].init.body).toBeUndefined();
    expect(calls[0].init.method).toBe('GET');
    const headers = new Headers(calls[0].init.headers);
    expect(headers.get('Content-Type')).toBe('application/json');
    expect(headers.get('X-Device-Id')).toBe('web_a b&c');
    expect(headers.get('X-Device-Secret')).toBe('kept-secret');
  });

  it('registers on first contact, keeps the secret, and registers once more when the service forgot it', async () => {
    localStorage.removeItem(DEVICE_SECRET_KEY);
    let registrations = 0;
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        calls.push({ url, init });
        if (url.endsWith('/register-device.php')) {
          registrations++;
          return Response.json({ device_id: 'web_a b&c', device_secret: `issued-${registrations}` });
        }
        const secret = new Headers(init.headers).get('X-Device-Secret');
        if (secret !== `issued-${registrations}` || registrations === 1 && calls.length > 3) {
          return Response.json({ error: 'Device not registered' }, { status: 401 });
        }
        return Response.json([]);
      }),
    );
    expect(await fetchRemoteWatchlist()).toEqual([]);
    expect(calls.map((c) => c.url.split('/').pop())).toEqual(['register-device.php', 'watchlist.php']);
    expect(JSON.parse(calls[0].init.body as string)).toEqual({ device_id: 'web_a b&c' });
    expect(JSON.parse(localStorage.getItem(DEVICE_SECRET_KEY)!).secret).toBe('issued-1');
    // Kept: no second registration.
    expect(await fetchRemoteWatchlist()).toEqual([]);
    expect(registrations).toBe(1);
    // The service's data was reset: the kept secret is refused once, then a new one is used.
    expect(await fetchRemoteWatchlist()).toEqual([]);
    expect(registrations).toBe(2);
    expect(JSON.parse(localStorage.getItem(DEVICE_SECRET_KEY)!).secret).toBe('issued-2');
    expect(calls.every((c) => !c.url.includes('?'))).toBe(true);
  });

  it('inside the desktop host the host makes the request with its own credentials', async () => {
    const invoke = inHost(async (cmd: unknown) =>
      cmd === 'get_hardware_fingerprint' ? 'HW-1' : { status: 200, body: [{ id: 'r1' }] },
    );
    answer(200, '[]');
    expect(await fetchRemoteWatchlist()).toEqual([{ id: 'r1' }]);
    await deleteRemoteWatchlistSuspect('s1');
    expect(invoke).toHaveBeenCalledWith('service_request', { endpoint: 'watchlist.php', method: 'GET' });
    expect(invoke).toHaveBeenCalledWith('service_request', {
      endpoint: 'watchlist.php',
      method: 'DELETE',
      body: { id: 's1', device_id: 'HW-1' },
    });
    expect(calls).toHaveLength(0); // nothing fetched by the page itself
    inHost(async (cmd: unknown) =>
      cmd === 'get_hardware_fingerprint' ? 'HW-1' : { status: 403, body: { error: 'Not allowed' } },
    );
    await expect(deleteRemoteWatchlistSuspect('s1')).rejects.toThrow('Not allowed');
  });

  it('DELETE sends {id, device_id} as its JSON body', async () => {
    answer(200, '{"success":true}');
    await deleteRemoteWatchlistSuspect('s1');
    expect(calls[0].url).toBe(`${remoteApiBaseUrl()}/watchlist.php`);
    expect(calls[0].init.method).toBe('DELETE');
    expect(JSON.parse(calls[0].init.body as string)).toEqual({ id: 's1', device_id: 'web_a b&c' });
  });

  it('PUT of a case file sends isShared only when given', async () => {
    answer(200, '{}');
    const file = { id: 'f1', caseName: 'A' } as InvestigationFile;
    await updateRemoteInvestigationFile('f1', file);
    await updateRemoteInvestigationFile('f1', file, false);
    expect(JSON.parse(calls[0].init.body as string)).toEqual({ id: 'f1', data: file, device_id: 'web_a b&c' });
    expect(JSON.parse(calls[1].init.body as string).isShared).toBe(false);
  });

  it.each([
    [403, '{"error":"Not allowed"}', 'application/json', 'Not allowed'],
    [500, '<html><body>Internal Server Error</body></html>', 'text/html', 'Request failed (500)'],
    [404, '{"message":"x"}', 'application/json', 'Request failed (404)'],
  ])('status %i fails with its error text', async (status, body, type, message) => {
    answer(status, body, type);
    await expect(remoteApiRequest('watchlist.php', 'POST', { id: 'x' })).rejects.toThrow(message);
  });

  it('an unreadable 200 body counts as an empty object', async () => {
    answer(200, 'not json', 'text/plain');
    expect(await remoteApiRequest('watchlist.php')).toEqual({});
  });

  it.each([[204, ''], [200, '{"rows": []}'], [200, '<html>portal</html>']])('a list request answered %i %j fails', async (status, body) => {
    answer(status, body);
    await expect(fetchRemoteWatchlist()).rejects.toThrow('Invalid service answer: expected a list');
  });

  it('network errors pass through unchanged', async () => {
    const failure = new TypeError('Failed to fetch');
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(failure));
    await expect(remoteApiRequest('watchlist.php')).rejects.toBe(failure);
  });

  it('fails without a device identifier', async () => {
    inHost(() => Promise.reject('no'));
    answer(200, '[]');
    await expect(remoteApiRequest('watchlist.php')).rejects.toThrow('Device ID not available');
    expect(calls).toHaveLength(0);
  });
});
