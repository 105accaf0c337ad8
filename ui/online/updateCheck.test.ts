import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { allowFetch, mockFetch } from '../base/testing/fetchGuard';
import { checkForUpdates, downloadAndInstallUpdate, installUpdate, testUpdateServer } from './updateCheck';

// ---- a loopback update service

type Reply = { status: number; body?: string; type?: string };
let reply: Reply = { status: 204 };
const requests: string[] = [];
let server: Server;
let base = '';

beforeAll(async () => {
  server = createServer((req: IncomingMessage, res: ServerResponse) => {
    requests.push(req.url ?? '');
    res.writeHead(reply.status, reply.type ? { 'Content-Type': reply.type } : {});
    res.end(reply.body ?? '');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/api`;
  allowFetch(base);
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

// ---- a fake desktop host: the global API object with its event channel

type Delivered = { event: string; id: number; payload: unknown };
const listeners = new Map<string, Map<number, (e: Delivered) => void>>();
let nextId = 1;
/** How the fake host answers the page's events (the built-in updater). */
let onPageEvent: (event: string) => void = () => {};
const invoke = vi.fn(async (cmd: string, _args?: Record<string, unknown>): Promise<unknown> => {
  if (cmd === 'get_app_version') return '1.0.2';
  throw `command ${cmd} not found`;
});

function deliver(event: string, payload: unknown) {
  for (const [id, handler] of [...(listeners.get(event) ?? new Map()).entries()]) handler({ event, id, payload });
}
function hostSends(event: string, payload: unknown) {
  setTimeout(() => deliver(event, payload), 0);
}
function listen(event: string, handler: (e: Delivered) => void, once = false) {
  const id = nextId++;
  if (!listeners.has(event)) listeners.set(event, new Map());
  const stop = () => void listeners.get(event)?.delete(id);
  listeners.get(event)!.set(id, (e) => {
    if (once) stop();
    handler(e);
  });
  return Promise.resolve(stop);
}
const fakeHost = {
  invoke: (cmd: string, args?: Record<string, unknown>) => invoke(cmd, args),
  event: {
    listen: (event: string, h: (e: Delivered) => void) => listen(event, h),
    once: (event: string, h: (e: Delivered) => void) => listen(event, h, true),
    unlisten: (event: string, id: number) => void listeners.get(event)?.delete(id),
    emit: async (event: string, payload?: unknown) => {
      deliver(event, payload);
      onPageEvent(event);
    },
  },
  app: { getName: async () => 'Kestrium', getVersion: async () => '1.0.2', identifier: 'com.vantrel.kestrium', target: 'linux', arch: 'x86_64' },
};

function insideHost() {
  (globalThis as Record<string, unknown>).__KESTRIUM__ = fakeHost;
}
function outsideHost() {
  delete (globalThis as Record<string, unknown>).__KESTRIUM__;
}

beforeEach(() => {
  vi.stubEnv('VITE_REMOTE_API_BASE_URL', base);
  requests.length = 0;
  reply = { status: 204 };
  listeners.clear();
  onPageEvent = () => {};
  invoke.mockClear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  outsideHost();
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
});

const builtinAnswers = {
  available: () => hostSends('kestrium://update-available', { version: '1.1.0', date: '2026-12-01', body: 'Notes' }),
  upToDate: () => hostSends('kestrium://update-status', { status: 'UPTODATE' }),
  fails: () => hostSends('kestrium://update-status', { status: 'ERROR', error: 'No updates available' }),
};

describe('checkForUpdates', () => {
  it('answers null outside the desktop host without any request', async () => {
    outsideHost();
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    expect(await checkForUpdates()).toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(requests).toEqual([]);
  });

  it('takes the built-in updater answer and does not ask the service', async () => {
    insideHost();
    const cases = [
      { host: builtinAnswers.available, expected: { shouldUpdate: true, manifest: { version: '1.1.0', date: '2026-12-01', body: 'Notes' } } },
      { host: builtinAnswers.upToDate, expected: { shouldUpdate: false } },
    ];
    for (const c of cases) {
      onPageEvent = (e) => e === 'kestrium://update-check' && c.host();
      expect(await checkForUpdates()).toEqual(c.expected);
    }
    expect(requests).toEqual([]);
    // Each check cleaned up its listeners.
    expect([...listeners.values()].every((m) => m.size === 0)).toBe(true);
  });

  it('falls back to the update service when the built-in updater fails', async () => {
    insideHost();
    onPageEvent = (e) => e === 'kestrium://update-check' && builtinAnswers.fails();
    const full = { version: '1.1.0', notes: 'N', pub_date: '2026-12-01T00:00:00Z', url: 'https://x/p.zip', signature: 'sig' };
    const cases: Array<{ reply: Reply; expected: unknown }> = [
      { reply: { status: 204 }, expected: { shouldUpdate: false } },
      {
        reply: { status: 200, body: JSON.stringify(full), type: 'application/json' },
        expected: { shouldUpdate: true, manifest: { version: '1.1.0', body: 'N', date: '2026-12-01T00:00:00Z', url: 'https://x/p.zip', signature: 'sig' } },
      },
      { reply: { status: 200, body: JSON.stringify({ version: '1.1.0', notes: 'N' }) }, expected: null },
      { reply: { status: 200, body: 'not json' }, expected: null },
      { reply: { status: 500, body: '<html>oops</html>', type: 'text/html' }, expected: null },
    ];
    for (const c of cases) {
      reply = c.reply;
      expect(await checkForUpdates()).toEqual(c.expected);
    }
    // The service is asked for the host's version and build platform.
    expect(requests[0]).toBe('/api/check-update.php?version=1.0.2&target=linux&arch=x86_64');
    expect(console.warn).toHaveBeenCalled();
  });

  it('answers null when neither the built-in updater nor the service answers', async () => {
    insideHost();
    onPageEvent = (e) => e === 'kestrium://update-check' && builtinAnswers.fails();
    mockFetch(() => Promise.reject(new TypeError('fetch failed')));
    expect(await checkForUpdates()).toBeNull();
  });

  it('asks for version 0.0.0 when the host cannot tell its version', async () => {
    insideHost();
    onPageEvent = (e) => e === 'kestrium://update-check' && builtinAnswers.fails();
    invoke.mockImplementation(async () => {
      throw 'command get_app_version not found';
    });
    expect(await checkForUpdates()).toEqual({ shouldUpdate: false });
    expect(requests[0]).toBe('/api/check-update.php?version=0.0.0&target=linux&arch=x86_64');
  });
});

describe('testUpdateServer', () => {
  it('asks the check endpoint with the version percent-encoded', async () => {
    await testUpdateServer('1.0.2');
    await testUpdateServer('1.0 beta&x');
    await testUpdateServer();
    // Outside the host: the platform the service was first made for.
    expect(requests).toEqual([
      '/api/check-update.php?version=1.0.2&target=windows&arch=x86_64',
      '/api/check-update.php?version=1.0%20beta%26x&target=windows&arch=x86_64',
      '/api/check-update.php?version=0.0.0&target=windows&arch=x86_64',
    ]);
  });

  it('reports the raw answer', async () => {
    const cases: Array<{ reply: Reply; expected: unknown }> = [
      { reply: { status: 204 }, expected: { ok: true, status: 204, data: null } },
      { reply: { status: 200, body: '  \n' }, expected: { ok: true, status: 200, data: null } },
      { reply: { status: 200, body: '{"version":"2.0.0"}' }, expected: { ok: true, status: 200, data: { version: '2.0.0' } } },
      { reply: { status: 500, body: '<html><b>Internal error</b></html>', type: 'text/html' }, expected: { ok: false, status: 500, data: '<html><b>Internal error</b></html>' } },
    ];
    for (const c of cases) {
      reply = c.reply;
      expect(await testUpdateServer('1.0.2')).toEqual(c.expected);
    }
  });

  it('turns a network failure into status 0 with the message', async () => {
    mockFetch(() => Promise.reject(new TypeError('fetch failed')));
    const r = await testUpdateServer('1.0.2');
    expect(r.ok).toBe(false);
    expect(r.status).toBe(0);
    expect('error' in r && r.error.length > 0).toBe(true);
  });
});

describe('downloadAndInstallUpdate', () => {
  it('fails outside the desktop host', async () => {
    await expect(downloadAndInstallUpdate('https://x/p.zip', '')).rejects.toThrow('The desktop host is not available.');
  });

  it('hands url and signature to the host installer and passes its error text on', async () => {
    insideHost();
    invoke.mockImplementation(async (cmd: string) => {
      if (cmd === 'download_and_install_update') throw 'Invalid package signature: the package has no signature.';
      return null;
    });
    await expect(downloadAndInstallUpdate('https://x/p.zip', '')).rejects.toBe('Invalid package signature: the package has no signature.');
    expect(invoke).toHaveBeenCalledWith('download_and_install_update', { updateUrl: 'https://x/p.zip', signature: '' });
  });

  it('names the offered version, so the host can hold the package to it', async () => {
    insideHost();
    invoke.mockResolvedValue(null);
    await downloadAndInstallUpdate('https://x/p.zip', 'sig', '2.0.0');
    expect(invoke).toHaveBeenCalledWith('download_and_install_update', { updateUrl: 'https://x/p.zip', signature: 'sig', version: '2.0.0' });
  });
});

describe('installUpdate', () => {
  it('does nothing outside the desktop host', async () => {
    await expect(installUpdate()).resolves.toBeUndefined();
  });

  it('asks the built-in updater to install and passes its failure on', async () => {
    insideHost();
    onPageEvent = (e) => e === 'kestrium://update-install' && hostSends('kestrium://update-status', { status: 'DONE' });
    await expect(installUpdate()).resolves.toBeUndefined();

    onPageEvent = (e) =>
      e === 'kestrium://update-install' &&
      hostSends('kestrium://update-status', { status: 'ERROR', error: 'Invalid package signature: the signature does not match the package.' });
    await expect(installUpdate()).rejects.toBe('Invalid package signature: the signature does not match the package.');
    expect(console.error).toHaveBeenCalledWith('Update install failed:', 'Invalid package signature: the signature does not match the package.');
  });
});
