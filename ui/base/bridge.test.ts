import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const loads = vi.hoisted(() => ({ count: 0 }));
vi.mock('./host/call', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./host/call')>();
  return {
    ...actual,
    loadInvoke: () => {
      loads.count++;
      return actual.loadInvoke();
    },
  };
});

type Fake = { invoke: ReturnType<typeof vi.fn> };
const g = globalThis as Record<string, unknown>;

function installHost(invoke?: (cmd: string, args?: unknown) => Promise<unknown>): Fake {
  const fake = { invoke: vi.fn(invoke ?? (async () => null)), event: {}, app: {} };
  g.__KESTRIUM__ = fake;
  return fake as unknown as Fake;
}

async function freshBridge() {
  vi.resetModules();
  return import('./bridge');
}

beforeEach(() => {
  loads.count = 0;
  delete g.__KESTRIUM__;
});
afterEach(() => {
  delete g.__KESTRIUM__;
  vi.restoreAllMocks();
});

describe('bridge in a plain browser', () => {
  it('answers null/false without loading the call module', async () => {
    const b = await freshBridge();
    expect(b.isDesktopApp()).toBe(false);
    expect(await b.getInvoke()).toBeNull();
    expect(await b.getAppVersion()).toBeNull();
    expect(await b.getVisibilityConfig()).toBeNull();
    expect(await b.setDataVisibility('shared')).toBe(false);
    expect(await b.setSharedDbPath('/x.db')).toBe(false);
    expect(await b.getHostEvents()).toBeNull();
    expect(loads.count).toBe(0);
  });
});

describe('bridge inside the host', () => {
  it('loads the call module once for calls in a row and passes commands through', async () => {
    const fake = installHost(async (cmd) => (cmd === 'get_app_version' ? '1.0.2' : { visibility: 'private', shared_db_path: '', extra: 1 }));
    const b = await freshBridge();
    expect(b.isDesktopApp()).toBe(true);
    const [a, c] = await Promise.all([b.getInvoke(), b.getInvoke()]);
    expect(a).toBe(c);
    expect(await b.getAppVersion()).toBe('1.0.2');
    expect(await b.getVisibilityConfig()).toEqual({ visibility: 'private', shared_db_path: '' });
    expect(loads.count).toBe(1);
    expect(fake.invoke).toHaveBeenCalledWith('get_app_version', {});
  });

  it('sends the arguments of the data-store calls and turns rejections into false', async () => {
    const fake = installHost(async (cmd) => {
      if (cmd === 'db_set_visibility') throw 'invalid args `visibility` for command `db_set_visibility`';
      return null;
    });
    const b = await freshBridge();
    expect(await b.setDataVisibility('shared')).toBe(false);
    expect(await b.setSharedDbPath('/srv/a.db')).toBe(true);
    expect(fake.invoke).toHaveBeenCalledWith('db_set_visibility', { visibility: 'shared' });
    expect(fake.invoke).toHaveBeenCalledWith('db_set_shared_db_path', { path: '/srv/a.db' });
  });

  it('rejects invoke with the host error text', async () => {
    installHost(async () => {
      throw new Error('command nope not found');
    });
    const b = await freshBridge();
    const invoke = await b.getInvoke();
    await expect(invoke!('nope')).rejects.toBe('command nope not found');
    expect(await b.getAppVersion()).toBeNull();
  });

  it('a call the host never answers ends with a clear message once its time is up', async () => {
    vi.useFakeTimers();
    try {
      installHost(() => new Promise(() => {}));
      const { loadInvoke, timeoutText, callTimeoutMs } = await import('./host/call');
      const invoke = loadInvoke();
      const version = invoke('get_app_version');
      const ai = invoke('invoke_gemini', { params: {} });
      const settled: string[] = [];
      version.catch((e: string) => settled.push(e));
      ai.catch((e: string) => settled.push(e));
      await vi.advanceTimersByTimeAsync(callTimeoutMs('get_app_version'));
      expect(settled).toEqual(['The desktop host did not answer get_app_version within 30 seconds.']);
      // The AI call waits as long as the host's own requests may take.
      await vi.advanceTimersByTimeAsync(callTimeoutMs('invoke_gemini'));
      expect(settled[1]).toBe(timeoutText('invoke_gemini', 200_000));
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a non-text version answers null', async () => {
    installHost(async () => 12);
    const b = await freshBridge();
    expect(await b.getAppVersion()).toBeNull();
  });

  it('a failed load warns, answers null and is retried on the next call', async () => {
    g.__KESTRIUM__ = { event: {}, app: {} }; // host object without its call channel
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const b = await freshBridge();
    expect(await b.getInvoke()).toBeNull();
    expect(warn).toHaveBeenCalledWith('Host interface is not available:', expect.anything());
    installHost(async () => '1.0.2');
    expect(await b.getAppVersion()).toBe('1.0.2');
    expect(loads.count).toBe(2);
  });
});
