import { afterEach, describe, expect, it } from 'vitest';
import { checkUpdate, installUpdate, UPDATE_AVAILABLE_EVENT, UPDATE_CHECK_EVENT, UPDATE_INSTALL_EVENT, UPDATE_STATUS_EVENT } from './events';

type Handler = (e: { event: string; id: number; payload: unknown }) => void;

// A fake host event channel: emitting a page -> host event runs `onEmit`,
// which may answer with host -> page events.
function installHost(onEmit: (event: string, send: (event: string, payload: unknown) => void) => void) {
  const handlers = new Map<number, { event: string; fn: Handler; once: boolean }>();
  let next = 1;
  const send = (event: string, payload: unknown) => {
    for (const [id, h] of [...handlers]) {
      if (h.event !== event) continue;
      if (h.once) handlers.delete(id);
      h.fn({ event, id, payload });
    }
  };
  const add = (once: boolean) => async (event: string, fn: Handler) => {
    const id = next++;
    handlers.set(id, { event, fn, once });
    return () => void handlers.delete(id);
  };
  (globalThis as Record<string, unknown>).__KESTRIUM__ = {
    event: {
      listen: add(false),
      once: add(true),
      unlisten: (_e: string, id: number) => void handlers.delete(id),
      emit: async (event: string) => {
        queueMicrotask(() => onEmit(event, send));
      },
    },
  };
  return handlers;
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__KESTRIUM__;
});

describe('updater events', () => {
  it('check: an available update resolves with its manifest and stops listening', async () => {
    const handlers = installHost((e, send) => {
      if (e === UPDATE_CHECK_EVENT) send(UPDATE_AVAILABLE_EVENT, { version: '1.1.0', body: 'notes' });
    });
    expect(await checkUpdate()).toEqual({ shouldUpdate: true, manifest: { version: '1.1.0', body: 'notes' } });
    expect(handlers.size).toBe(0);
  });

  it('check: up to date and error statuses', async () => {
    installHost((e, send) => {
      if (e === UPDATE_CHECK_EVENT) send(UPDATE_STATUS_EVENT, { status: 'PENDING' }), send(UPDATE_STATUS_EVENT, { status: 'UPTODATE' });
    });
    expect(await checkUpdate()).toEqual({ shouldUpdate: false });
    installHost((e, send) => {
      if (e === UPDATE_CHECK_EVENT) send(UPDATE_STATUS_EVENT, { status: 'ERROR', error: 'network down' });
    });
    await expect(checkUpdate()).rejects.toBe('network down');
  });

  it('install: resolves on DONE and rejects with the error', async () => {
    installHost((e, send) => {
      if (e === UPDATE_INSTALL_EVENT) send(UPDATE_STATUS_EVENT, { status: 'DONE' });
    });
    await expect(installUpdate()).resolves.toBeUndefined();
    installHost((e, send) => {
      if (e === UPDATE_INSTALL_EVENT) send(UPDATE_STATUS_EVENT, { status: 'ERROR', error: 'bad signature' });
    });
    await expect(installUpdate()).rejects.toBe('bad signature');
  });

  it('without the host the event channel is missing', async () => {
    await expect(checkUpdate()).rejects.toThrow('the host event channel is missing');
  });
});
