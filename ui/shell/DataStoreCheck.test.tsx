// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ToastProvider } from '../base/ToastProvider';
import { DataStoreSection } from './DataStoreSection';

// Its own file: the bridge keeps the first host it meets for the file's life.
const g = globalThis as Record<string, unknown>;

afterEach(() => {
  cleanup();
  delete g.__KESTRIUM__;
});

/** A host on the private file, with nothing saved for a server; Check answers as the real one does. */
function fakeHost() {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  const state = { server: { host: '', port: '5432', database: '', user: '', caFile: '' } };
  g.__KESTRIUM__ = {
    event: {},
    app: {},
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      calls.push([cmd, args]);
      switch (cmd) {
        case 'db_store_status':
          return { store: 'private', location: '/home/desk/.local/share/com.vantrel.kestrium/vantrel_data.db', answers: true, message: null };
        case 'db_get_store_config':
          return { store: 'file', ...state.server, passwordSaved: false };
        case 'db_check_server': {
          const loopback = args?.host === '127.0.0.1';
          const where = `${String(args?.user)}@${String(args?.host)}:${String(args?.port)}/${String(args?.database)}`;
          if (args?.port === '1') return { store: 'server', location: where, answers: false, message: `DB open failed: password ${String(args?.password)} refused`, tls: 'required' };
          return {
            store: 'server', location: where, answers: true, message: null, tls: loopback ? 'not encrypted' : 'encrypted (TLSv1.3)',
            ...(loopback && args?.caFile ? { note: 'The certificate authority file is not used for a server on this machine (127.0.0.1): the connection is not checked against it.' } : {}),
          };
        }
        default:
          throw `command ${cmd} not found`;
      }
    },
  };
  return { calls, state };
}

describe('case database settings, Check', () => {
  it('Check tries the server settings as edited, before they are saved or used, and says how the rows travel', async () => {
    const { calls, state } = fakeHost();
    render(
      <ToastProvider>
        <DataStoreSection isOpen />
      </ToastProvider>,
    );
    await waitFor(() => expect(screen.getByRole('status', { name: 'Database in use' }).textContent).toMatch(/^Private file .*: answers$/));
    const database = screen.getByLabelText('Server database') as HTMLInputElement;
    expect(database.value).toBe('');
    expect(database.placeholder).toBe('name, for example kestrium'); // plainly a hint, not a value
    const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
    type('Server host', 'db.unit.example');
    type('Server database', 'cases');
    type('Server user', 'desk3');
    type('Server password', 'hunter2-secret');
    fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    const line = await screen.findByRole('status', { name: 'Check of the settings above' });
    await waitFor(() => expect(line.textContent).toBe('Settings above: Server desk3@db.unit.example:5432/cases: answers, encrypted (TLSv1.3)'));
    expect(calls).toContainEqual(['db_check_server', { host: 'db.unit.example', port: '5432', database: 'cases', user: 'desk3', caFile: '', password: 'hunter2-secret' }]);
    // Nothing was saved or switched.
    expect(calls.some(([c]) => c === 'db_set_server_config' || c === 'db_set_store')).toBe(false);
    expect(state.server.host).toBe('');

    type('Server port', '1');
    fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    await waitFor(() => expect(screen.getByRole('status', { name: 'Check of the settings above' }).textContent)
      .toBe('Settings above: Server desk3@db.unit.example:1/cases: does not answer (DB open failed: password *** refused)'));

    type('Server host', '127.0.0.1');
    type('Server port', '5432');
    type('Server certificate authority file (optional)', '/etc/unit-ca.pem');
    fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    await waitFor(() => expect(screen.getByRole('status', { name: 'Check of the settings above' }).textContent).toBe(
      'Settings above: Server desk3@127.0.0.1:5432/cases: answers, not encrypted. The certificate authority file is not used for a server on this machine (127.0.0.1): the connection is not checked against it.',
    ));
    expect(document.body.textContent).not.toContain('hunter2-secret');
  });

});
