import { getInvoke } from '../base/bridge';
import { RELOAD_CASE_STORES_EVENT } from '../records/watchStores';
import { moveCountsText, moveKeptCaseData, type MoveCounts } from '../suspects';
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

  // The watchlist and case files read the store in use again.
  const reloadStores = () => window.dispatchEvent(new CustomEvent(RELOAD_CASE_STORES_EVENT));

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
      if (r.ok) reloadStores();
      return r.ok ? null : r.error;
    });

  const move = () =>
    act(async () => {
      setMoved(null);
      // What this window kept outside the database (local storage, this device's rows on the maker's
      // service) goes into the file first, so the move copies it and counts it.
      const kept: MoveCounts = { watchlist: 0, caseFiles: 0, migrated: 0 };
      let serviceNote = '';
      const reason = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : 'no answer');
      const invoke = await getInvoke();
      if (invoke) {
        try {
          const local = await moveKeptCaseData(invoke, 'local');
          if (local) (['watchlist', 'caseFiles', 'migrated'] as const).forEach((k) => (kept[k] += local[k]));
        } catch (e) {
          return `The watchlist and case files kept in this window could not be written to the file first (${reason(e)}); nothing was moved.`;
        }
        try {
          const service = await moveKeptCaseData(invoke, 'service');
          if (service) (['watchlist', 'caseFiles', 'migrated'] as const).forEach((k) => (kept[k] += service[k]));
        } catch (e) {
          serviceNote = ` This device's entries on the maker's service could not be read (${reason(e)}); they move at the next start.`;
        }
      }
      const r = await moveToServer();
      if (!r.ok) return r.error;
      reloadStores();
      setMoved((kept.watchlist + kept.caseFiles > 0 ? `${moveCountsText(kept)} ` : '') + moveLine(r.value) + serviceNote);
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
