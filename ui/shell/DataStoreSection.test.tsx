// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ToastProvider } from '../base/ToastProvider';
import { DataStoreSection } from './DataStoreSection';
import { moveLine, statusLine } from './dataStore';

const g = globalThis as Record<string, unknown>;
const host: { event: object; app: object; invoke?: unknown } = { event: {}, app: {} };
const toasts = () => [...document.querySelectorAll('[role="alert"]')].map((t) => t.textContent ?? '');

afterEach(() => {
  cleanup();
  localStorage.clear();
  delete g.__KESTRIUM__;
});

/** A host whose store answers as the real one does, with a server that answers once it is used. */
function fakeHost() {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  const state = {
    store: 'file' as 'file' | 'server',
    server: { host: '', port: '5432', database: '', user: '', caFile: '' },
    passwordSaved: false,
    moveFails: true,
  };
  // One host object for the file: the page's call module keeps the object it first found.
  g.__KESTRIUM__ = host;
  host.invoke = async (cmd: string, args?: Record<string, unknown>) => {
    calls.push([cmd, args]);
    switch (cmd) {
      case 'db_store_status':
        return state.store === 'server'
          ? { store: 'server', location: `${state.server.user}@${state.server.host}:${state.server.port}/${state.server.database}`, answers: true, message: null, tls: 'required' }
          : { store: 'private', location: '/home/desk/.local/share/com.vantrel.kestrium/vantrel_data.db', answers: true, message: null };
      case 'db_get_store_config':
        return { store: state.store, ...state.server, passwordSaved: state.passwordSaved };
      case 'db_set_server_config':
        if (String(args?.host).includes(',')) throw `Server host must be one name or address: ${String(args?.host)} (${String(args?.password)})`;
        state.server = { host: String(args?.host), port: String(args?.port), database: String(args?.database), user: String(args?.user), caFile: String(args?.caFile) };
        if (typeof args?.password === 'string') state.passwordSaved = true;
        return null;
      case 'db_set_store':
        state.store = args?.store === 'server' ? 'server' : 'file';
        return null;
      case 'db_move_to_server':
        if (state.moveFails) {
          state.moveFails = false;
          throw 'DB open failed: connection to server at "db.unit.example" failed: Connection refused';
        }
        state.store = 'server';
        return {
          watchlist: { inFile: 5, copied: 4, alreadyOnServer: 1, onServer: 5 },
          investigationFiles: { inFile: 3, copied: 3, alreadyOnServer: 0, onServer: 3 },
          profilerHistory: { inFile: 1, copied: 1, alreadyOnServer: 0, onServer: 1 },
          file: 'private',
        };
      case 'db_get_watchlist':
      case 'db_get_investigation_files':
        return [];
      case 'db_migrate_from_local_storage': {
        const n = (t: unknown) => (typeof t === 'string' && t ? (JSON.parse(t) as unknown[]).length : 0);
        return { migrated: n(args?.watchlistJson) + n(args?.investigationFilesJson) };
      }
      default:
        throw `command ${cmd} not found`;
    }
  };
  return { calls, state };
}

describe('case database settings', () => {
  it('shows the store in use, saves the server with its password kept out of sight, and moves the file to it', async () => {
    const { calls, state } = fakeHost();
    render(
      <ToastProvider>
        <DataStoreSection isOpen />
      </ToastProvider>,
    );
    const status = await screen.findByRole('status', { name: 'Database in use' });
    await waitFor(() => expect(status.textContent).toBe('Private file /home/desk/.local/share/com.vantrel.kestrium/vantrel_data.db: answers'));
    // Nothing to move to before a server is set.
    expect((screen.getByRole('button', { name: 'Move to the Server' }) as HTMLButtonElement).disabled).toBe(true);

    const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
    type('Server host', 'a,b');
    type('Server database', 'cases');
    type('Server user', 'desk3');
    type('Server password', 'hunter2-secret');
    expect((screen.getByLabelText('Server password') as HTMLInputElement).type).toBe('password');
    fireEvent.click(screen.getByRole('button', { name: 'Save Server' }));
    await waitFor(() => expect(toasts()).toContain('Server host must be one name or address: a,b (***)'));
    expect(document.body.textContent).not.toContain('hunter2-secret');

    type('Server host', ' db.unit.example ');
    fireEvent.click(screen.getByRole('button', { name: 'Save Server' }));
    await waitFor(() => expect(toasts()).toContain('Server settings saved'));
    expect(calls).toContainEqual(['db_set_server_config', { host: 'db.unit.example', port: '5432', database: 'cases', user: 'desk3', caFile: '', password: 'hunter2-secret' }]);
    await screen.findByText('Password (saved; leave empty to keep it)');
    expect((screen.getByLabelText('Server password') as HTMLInputElement).value).toBe('');

    // A server that does not answer: the move says why and nothing switches.
    fireEvent.click(screen.getByRole('button', { name: 'Move to the Server' }));
    await waitFor(() => expect(toasts().some((t) => t.startsWith('DB open failed: connection to server'))).toBe(true));
    expect(state.store).toBe('file');

    fireEvent.click(screen.getByRole('button', { name: 'Move to the Server' }));
    await screen.findByText(
      'Moved to the server: 4 watchlist entries copied (1 already there), 3 case files copied, 1 search copied. The private file is kept; remove it when it is no longer needed.',
    );
    await waitFor(() => expect(status.textContent).toBe('Server desk3@db.unit.example:5432/cases: answers'));
    fireEvent.click(screen.getByRole('button', { name: 'Use the File' }));
    await waitFor(() => expect(state.store).toBe('file'));
    expect(calls.filter(([c]) => c === 'db_set_server_config')).toHaveLength(2);
  });

  it('brings what this window kept in local storage into the file before the move, so the move copies and counts it', async () => {
    const { calls, state } = fakeHost();
    state.moveFails = false;
    state.server = { host: 'db.unit.example', port: '5432', database: 'cases', user: 'desk3', caFile: '' };
    localStorage.setItem('suspectWatchlist', JSON.stringify([
      { id: 's1', name: 'Kept', msisdns: ['01711111111'], imeis: [], createdAt: '2026-01-01T00:00:00.000Z' },
      { id: 's2', name: 'Theirs', msisdns: [], imeis: [], createdAt: 'x', isOwner: false },
    ]));
    localStorage.setItem('investigationFiles', JSON.stringify([{ id: 'c1', caseName: 'Kept case', createdAt: 'x' }]));
    render(
      <ToastProvider>
        <DataStoreSection isOpen />
      </ToastProvider>,
    );
    await screen.findByRole('status', { name: 'Database in use' });
    await waitFor(() => expect((screen.getByRole('button', { name: 'Move to the Server' }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Move to the Server' }));
    await screen.findByText(/^Moved into the case database: 1 watchlist entry and 1 case file kept before/);
    const order = calls.map(([c]) => c);
    expect(order.indexOf('db_migrate_from_local_storage')).toBeLessThan(order.indexOf('db_move_to_server'));
    const migrate = calls.find(([c]) => c === 'db_migrate_from_local_storage')![1]!;
    expect(JSON.parse(String(migrate.watchlistJson)).map((s: { id: string }) => s.id)).toEqual(['s1']);
    expect(JSON.parse(String(migrate.investigationFilesJson)).map((f: { id: string }) => f.id)).toEqual(['c1']);
    // Once: a second move does not bring them again.
    fireEvent.click(screen.getByRole('button', { name: 'Use the File' }));
    await waitFor(() => expect(state.store).toBe('file'));
    fireEvent.click(await screen.findByRole('button', { name: 'Move to the Server' }));
    await waitFor(() => expect(calls.filter(([c]) => c === 'db_move_to_server')).toHaveLength(2));
    expect(calls.filter(([c]) => c === 'db_migrate_from_local_storage')).toHaveLength(1);
  });

  it('says plainly when the store does not answer', () => {
    expect(statusLine({ store: 'server', location: 'u@h:5432/d', answers: false, message: 'DB open failed: timeout expired' })).toBe(
      'Server u@h:5432/d: does not answer (DB open failed: timeout expired)',
    );
    expect(statusLine({ store: 'shared', location: '/srv/team.db', answers: true, message: null })).toBe('Shared file /srv/team.db: answers');
    expect(statusLine({ store: 'server', location: 'u@h:5432/d', answers: true, message: null, tls: 'not encrypted' })).toBe('Server u@h:5432/d: answers, not encrypted');
    const none = { inFile: 0, copied: 0, alreadyOnServer: 0, onServer: 0 };
    expect(moveLine({ watchlist: { ...none, copied: 1 }, investigationFiles: none, profilerHistory: { ...none, copied: 12000 }, file: 'shared' })).toBe(
      'Moved to the server: 1 watchlist entry copied, 0 case files copied, 12,000 searches copied. The shared file is kept; remove it when it is no longer needed.',
    );
  });

  it('outside the host shows why nothing can be read', async () => {
    render(
      <ToastProvider>
        <DataStoreSection isOpen />
      </ToastProvider>,
    );
    await waitFor(() => expect(within(screen.getByRole('status', { name: 'Database in use' })).getByText('Unknown: Only in the desktop application')).toBeTruthy());
  });
});
