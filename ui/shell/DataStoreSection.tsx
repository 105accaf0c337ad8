import { useEffect, useState } from 'react';
import { useToast } from '../base/ToastProvider';
import {
  checkServer,
  getStoreConfig,
  getStoreStatus,
  moveLine,
  moveToServer,
  setServerSettings,
  statusLine,
  switchStore,
  type ServerSettings,
  type StoreConfig,
  type StoreStatus,
} from './dataStore';

const EMPTY: ServerSettings = { host: '', port: '5432', database: '', user: '', caFile: '' };

// The settings dialog's part about where the case data lives: the store in
// use and whether it answers, a unit's database server, and the move of the
// file's rows to it. Each button acts at once, apart from the dialog's Save.
export function DataStoreSection({ isOpen }: { isOpen: boolean }) {
  const { showToast } = useToast();
  const [status, setStatus] = useState<StoreStatus | null>(null);
  const [statusError, setStatusError] = useState<string | null>(null);
  const [config, setConfig] = useState<StoreConfig | null>(null);
  const [server, setServer] = useState<ServerSettings>(EMPTY);
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [moved, setMoved] = useState<string | null>(null);
  const [checked, setChecked] = useState<string | null>(null);

  // The fields are read from the host only when the dialog opens, so a
  // refused save leaves what the user typed in place.
  const refresh = async (loadFields = false) => {
    const [s, c] = await Promise.all([getStoreStatus(), getStoreConfig()]);
    if (s.ok) {
      setStatus(s.value);
      setStatusError(null);
    } else {
      setStatus(null);
      setStatusError(s.error);
    }
    if (c.ok) {
      setConfig(c.value);
      if (loadFields) setServer({ host: c.value.host, port: c.value.port, database: c.value.database, user: c.value.user, caFile: c.value.caFile });
    }
  };

  useEffect(() => {
    if (!isOpen) return;
    setMoved(null);
    setChecked(null);
    setPassword('');
    void refresh(true);
  }, [isOpen]);

  const act = async (work: () => Promise<string | null>) => {
    setBusy(true);
    try {
      const error = await work();
      if (error !== null) showToast(error, 'error');
      await refresh();
    } finally {
      setBusy(false);
    }
  };

  const saveServer = () =>
    act(async () => {
      const r = await setServerSettings(server, password);
      if (!r.ok) return r.error;
      setPassword('');
      showToast('Server settings saved', 'success');
      return null;
    });

  // Check looks at the store in use and, when the fields name a server, tries
  // those settings as they stand: a server can be tried before it is saved
  // or switched to.
  const check = () =>
    act(async () => {
      setChecked(null);
      if (server.host.trim() === '') return null;
      const r = await checkServer(server, password);
      setChecked(r.ok ? `Settings above: ${statusLine(r.value)}${r.value.note ? `. ${r.value.note}` : ''}` : `Settings above: ${r.error}`);
      return null;
    });

  const switchTo = (store: 'file' | 'server') =>
    act(async () => {
      const r = await switchStore(store);
      return r.ok ? null : r.error;
    });

  const move = () =>
    act(async () => {
      setMoved(null);
      const r = await moveToServer();
      if (!r.ok) return r.error;
      setMoved(moveLine(r.value));
      return null;
    });

  const field = (key: keyof ServerSettings, label: string, placeholder = '') => (
    <label className="settings-field">
      <span className="small">{label}</span>
      <input
        type="text"
        spellCheck={false}
        aria-label={`Server ${label.toLowerCase()}`}
        placeholder={placeholder}
        value={server[key]}
        onChange={(e) => setServer({ ...server, [key]: e.target.value })}
      />
    </label>
  );

  const onServer = config?.store === 'server';
  return (
    <div className="settings-row settings-block" data-setting="data-store">
      <div className="settings-store">
        <div className="settings-label">Case Database</div>
        <div className="muted small">
          The file above, or a database server the unit shares (PostgreSQL). Off this machine the server is reached
          only over TLS.
        </div>
        <div className="settings-store-status small" role="status" aria-label="Database in use">
          {status ? statusLine(status) : statusError ? `Unknown: ${statusError}` : 'Checking...'}
        </div>
        {status?.note && <div className="settings-store-status small muted">{status.note}</div>}
        <div className="settings-store-fields">
          {field('host', 'Host', 'db.unit.example')}
          {field('port', 'Port', '5432')}
          {field('database', 'Database', 'name, for example kestrium')}
          {field('user', 'User')}
        </div>
        <label className="settings-field">
          <span className="small">Password{config?.passwordSaved ? ' (saved; leave empty to keep it)' : ''}</span>
          <input
            type="password"
            aria-label="Server password"
            autoComplete="off"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        {field('caFile', 'Certificate authority file (optional)', '/etc/ssl/certs/unit-ca.pem')}
        {checked !== null && <div className="settings-store-status small" role="status" aria-label="Check of the settings above">{checked}</div>}
        {moved !== null && <div className="settings-store-status small" role="status">{moved}</div>}
        <div className="settings-inline settings-store-actions">
          <button type="button" className="btn btn-small" disabled={busy} onClick={() => void saveServer()}>Save Server</button>
          <button type="button" className="btn btn-small" disabled={busy} onClick={() => void check()}>Check</button>
          {onServer ? (
            <button type="button" className="btn btn-small" disabled={busy} onClick={() => void switchTo('file')}>Use the File</button>
          ) : (
            <>
              <button type="button" className="btn btn-small" disabled={busy || !config?.host} onClick={() => void switchTo('server')}>Use the Server</button>
              <button type="button" className="btn btn-primary btn-small" disabled={busy || !config?.host} onClick={() => void move()}>Move to the Server</button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
