// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mockFetch } from '../base/testing/fetchGuard';
import { towerFilesAnswer } from '../towers/testing/towerFiles';

const service = vi.hoisted(() => ({
  checkForUpdates: vi.fn(),
  installUpdate: vi.fn(),
  downloadAndInstallUpdate: vi.fn(),
}));
vi.mock('./updateService', () => ({ loadUpdateService: async () => service }));

import { App } from './App';
import { AppProviders } from './AppProviders';

const g = globalThis as Record<string, unknown>;

function mount() {
  render(<AppProviders><App /></AppProviders>);
}

async function flush() {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

beforeEach(() => {
  // The tower store gets small embedded tower files; the service (announcements,
  // watchlist, case files) answers nothing.
  const towers = towerFilesAnswer();
  mockFetch((url) => towers(url) ?? new Response('', { status: 404 }));
  localStorage.clear();
  localStorage.setItem('vantrelWelcomeSeen', 'true');
  vi.useFakeTimers();
  for (const f of Object.values(service)) f.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete g.__KESTRIUM__;
  vi.unstubAllGlobals();
});

describe('update offer', () => {
  it('outside the desktop host no version is shown and no check runs', async () => {
    mount();
    await act(async () => {
      vi.advanceTimersByTime(5000);
    });
    expect(service.checkForUpdates).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'User Menu' }));
    expect(screen.queryByText(/^Version /)).toBeNull();
    expect(screen.queryByRole('menuitem', { name: 'Check for Updates' })).toBeNull();
  }, 15_000); // the first mount of a file loads the lazy dashboard chunk

  it('in the host: the silent check after 3 s offers the update, and installing downloads it', async () => {
    g.__KESTRIUM__ = { invoke: vi.fn(async () => '1.0.2'), event: {}, app: {} };
    service.checkForUpdates.mockResolvedValue({ shouldUpdate: true, manifest: { version: '2.0.0', body: 'n', url: 'https://x/u.zip', signature: 'sig' } });
    service.downloadAndInstallUpdate.mockResolvedValue(undefined);
    mount();
    await flush();
    await act(async () => {
      vi.advanceTimersByTime(2999);
    });
    expect(service.checkForUpdates).not.toHaveBeenCalled();
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    await flush();
    expect(service.checkForUpdates).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: /Update v2\.0\.0/ }));
    await flush();
    expect(service.downloadAndInstallUpdate).toHaveBeenCalledWith('https://x/u.zip', 'sig', '2.0.0');
    const toasts = screen.getAllByRole('alert').map((a) => a.textContent);
    expect(toasts).toEqual(['Updating... Please wait.', 'Installing update... App will restart.']);
    fireEvent.click(screen.getByRole('button', { name: 'User Menu' }));
    expect(screen.getByText('Version 1.0.2')).toBeTruthy();
  });

  it('in the host: the manual check words each answer, and an install failure is shown', async () => {
    g.__KESTRIUM__ = { invoke: vi.fn(async () => '1.0.2'), event: {}, app: {} };
    service.checkForUpdates
      .mockResolvedValueOnce(null) // silent start-up check
      .mockResolvedValueOnce(null)
      .mockResolvedValueOnce({ shouldUpdate: false })
      .mockRejectedValueOnce(new Error('boom'))
      .mockResolvedValueOnce({ shouldUpdate: true, manifest: { version: '3.1.0' } });
    service.installUpdate.mockRejectedValue('signature mismatch');
    mount();
    await act(async () => {
      vi.advanceTimersByTime(3000);
    });
    await flush();
    const check = async () => {
      // The menu stays open while a check runs ("Checking...").
      if (!screen.queryByRole('menu')) fireEvent.click(screen.getByRole('button', { name: 'User Menu' }));
      fireEvent.click(screen.getByRole('menuitem', { name: 'Check for Updates' }));
      await flush();
    };
    await check();
    await check();
    await check();
    await check();
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toEqual([
      'Could not check for updates. Check your internet connection.',
      'You are on the latest version.',
      'Could not check for updates.',
      'Update v3.1.0 available!',
    ]);
    fireEvent.click(screen.getByRole('button', { name: /Update v3\.1\.0/ }));
    await flush();
    expect(service.installUpdate).toHaveBeenCalledTimes(1);
    expect(screen.getAllByRole('alert').at(-1)?.textContent).toBe('Update failed: signature mismatch');
  });
});
