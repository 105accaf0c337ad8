// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { moveKeptCaseData, MOVED_MARK_KEY } from './caseDataMove';
import { fakeCaseDatabase, STOPPED } from './testing/fakeCaseDatabase';
import { resetDeviceIdCache } from './remoteService';
import { WatchlistProvider } from './WatchlistContext';
import { WatchlistManagement } from './WatchlistManagement';
import { HostCaseList } from './hostCaseList';
import { watchlistTable } from './hostTables';
import { RELOAD_CASE_STORES_EVENT } from '../records/watchStores';
import { SaveStatusPanel } from './SaveStatusPanel';
import type { WatchlistSuspect } from '../records/watchlistTypes';

const g = globalThis as Record<string, unknown>;
const host: { event: object; app: object; invoke?: unknown } = { event: {}, app: {} };

/** A host: the fake database plus the device commands of the maker's service. */
function installHost(db: ReturnType<typeof fakeCaseDatabase>, service: { watchlist: unknown[]; files: unknown[] } | 'unreachable' | 'none') {
  const invoke = db.desk('rahman@desk-3');
  // One host object for the file: the page's call module keeps the object it first found.
  g.__KESTRIUM__ = host;
  host.invoke = async (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === 'get_hardware_fingerprint') {
      if (service === 'none') throw 'no fingerprint';
      return 'desk-fingerprint';
    }
    if (cmd === 'service_request') {
      if (service === 'unreachable' || service === 'none') throw 'service unreachable';
      const body = args!.endpoint === 'watchlist.php' ? service.watchlist : service.files;
      return { status: 200, body };
    }
    return invoke(cmd, args);
  };
  return invoke;
}

beforeEach(() => {
  localStorage.clear();
  resetDeviceIdCache();
});
afterEach(() => {
  cleanup();
  delete g.__KESTRIUM__;
});

describe('moving what was kept before into the case database', () => {
  it('moves this device\'s own entries from local storage and the service once, leaving rows the database holds alone', async () => {
    const db = fakeCaseDatabase();
    const invoke = installHost(db, {
      watchlist: [
        { id: 'svc-own', name: 'On the service', msisdns: ['01911000000'], imeis: [], created_at: '2026-02-01T00:00:00.000Z', isOwner: true },
        { id: 'svc-theirs', name: 'A colleague\'s', msisdns: [], imeis: [], created_at: 'x', isOwner: false },
      ],
      files: [{ id: 'case-svc', caseName: 'Service case', isOwner: true }],
    });
    await invoke('db_add_watchlist', { id: 'held', name: 'Already in the database', msisdns: [], imeis: [], notes: null });
    localStorage.setItem('suspectWatchlist', JSON.stringify([
      { id: 'local', name: 'Local', msisdns: ['01711000000'], imeis: [], createdAt: '2026-01-01T00:00:00.000Z' },
      { id: 'held', name: 'Older local copy', msisdns: [], imeis: [], createdAt: 'x' },
    ]));
    localStorage.setItem('investigationFiles', JSON.stringify([{ id: 'case-local', caseName: 'Local case', createdAt: 'x' }, { id: 7 }]));

    expect(await moveKeptCaseData(invoke, 'local')).toEqual({ watchlist: 1, caseFiles: 1, migrated: 2 });
    expect(await moveKeptCaseData(invoke, 'service')).toEqual({ watchlist: 1, caseFiles: 1, migrated: 2 });
    expect([...db.watchlist.keys()].sort()).toEqual(['held', 'local', 'svc-own']);
    expect(db.watchlist.get('held')!.name).toBe('Already in the database');
    expect(db.watchlist.get('local')!.createdAt).toBe('2026-01-01T00:00:00.000Z');
    expect([...db.cases.keys()].sort()).toEqual(['case-local', 'case-svc']);
    expect(db.cases.get('case-svc')!.document).not.toHaveProperty('isOwner');
    // Once: deleted in the database, an entry does not come back from local storage.
    await invoke('db_delete_watchlist', { id: 'local' });
    expect(await moveKeptCaseData(invoke, 'local')).toBeNull();
    expect(await moveKeptCaseData(invoke, 'service')).toBeNull();
    expect(db.watchlist.has('local')).toBe(false);
  });

  it('a service that does not answer, or a database that does not, leaves the move for the next start', async () => {
    const db = fakeCaseDatabase();
    const invoke = installHost(db, 'unreachable');
    await expect(moveKeptCaseData(invoke, 'service')).rejects.toThrow('service unreachable');
    localStorage.setItem('suspectWatchlist', JSON.stringify([{ id: 'l', name: 'L', msisdns: [], imeis: [], createdAt: 'x' }]));
    db.stop();
    await expect(moveKeptCaseData(invoke, 'local')).rejects.toBe(STOPPED);
    expect(localStorage.getItem(MOVED_MARK_KEY)).toBeNull();
    db.startAgain();
    expect(await moveKeptCaseData(invoke, 'local')).toEqual({ watchlist: 1, caseFiles: 0, migrated: 1 });
    // No device known to the service: nothing to bring from there.
    resetDeviceIdCache();
    installHost(db, 'none');
    expect(await moveKeptCaseData(invoke, 'service')).toEqual({ watchlist: 0, caseFiles: 0, migrated: 0 });
  });
});

describe('the watchlist view on the host database', () => {
  it('moves local entries in at start, says "Not saved" instead of "added successfully" while the database is stopped, and F5 reads again', async () => {
    const db = fakeCaseDatabase();
    const invoke = installHost(db, 'none');
    localStorage.setItem('suspectWatchlist', JSON.stringify([{ id: 'old', name: 'Kept before', msisdns: ['01711000000'], imeis: [], createdAt: '2026-01-01T00:00:00.000Z' }]));
    const list = new HostCaseList<WatchlistSuspect>(watchlistTable, async () => invoke, {
      pollMs: 0,
      beforeFirstRead: async () => void (await moveKeptCaseData(invoke, 'local')),
    });
    render(
      <WatchlistProvider list={list}>
        <WatchlistManagement />
      </WatchlistProvider>,
    );
    await screen.findByText('Kept before');
    expect(db.watchlist.has('old')).toBe(true);

    db.stop();
    fireEvent.click(screen.getByRole('button', { name: /Add New Suspect/ }));
    fireEvent.change(screen.getByLabelText(/Name/), { target: { value: 'While stopped' } });
    fireEvent.change(screen.getByLabelText(/MSISDN/), { target: { value: '01811111111' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save Suspect' }));
    });
    const notice = `Not saved: the case database does not answer (${STOPPED}). Your change is kept here and will be saved when it answers.`;
    await waitFor(() => expect(screen.getAllByText(notice).length).toBeGreaterThan(0));
    expect(screen.queryByText('Suspect "While stopped" added successfully.')).toBeNull();
    expect(screen.getByTestId('save-queue').textContent).toBe('New: While stopped');

    // Another desk's entry and the waiting one both arrive with F5 once the database answers.
    db.startAgain();
    await db.desk('karim@desk-7')('db_add_watchlist', { id: 'other', name: 'From desk 7', msisdns: [], imeis: [], notes: null });
    act(() => void window.dispatchEvent(new CustomEvent(RELOAD_CASE_STORES_EVENT)));
    await screen.findByText('From desk 7');
    await waitFor(() => expect(screen.queryByTestId('save-status')).toBeNull());
    expect(screen.queryByTestId('save-status')).toBeNull();
    expect([...db.watchlist.values()].map((r) => r.name).sort()).toEqual(['From desk 7', 'Kept before', 'While stopped']);
  });

  it('shows a conflict with both versions side by side and lets the investigator choose', () => {
    const choices: string[] = [];
    render(
      <SaveStatusPanel
        status={{
          notice: null,
          readOnlyReason: null,
          pending: [
            {
              seq: 4,
              kind: 'update',
              id: 'c',
              item: { name: '<b>Mine</b>' },
              state: { why: 'conflict', reason: 'Update watchlist failed: changed by karim@desk-7 at 2026-12-16T10:04:11.218+00:00; reload it', theirs: { item: { name: 'Theirs' } } },
            },
          ],
        }}
        describe={(v) => [`Name: ${(v as { name: string }).name}`]}
        label={(c) => c.id}
        onResolve={(seq, keep) => choices.push(`${seq}:${keep}`)}
      />,
    );
    expect(screen.getByText('Not saved: Update watchlist failed: changed by karim@desk-7 at 2026-12-16T10:04:11.218+00:00; reload it')).toBeTruthy();
    expect(screen.getByText('Name: <b>Mine</b>')).toBeTruthy();
    expect(document.querySelector('b')).toBeNull();
    expect(screen.getByText('Name: Theirs')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Keep the saved version' }));
    fireEvent.click(screen.getByRole('button', { name: 'Save mine over it' }));
    expect(choices).toEqual(['4:theirs', '4:mine']);
  });
});
