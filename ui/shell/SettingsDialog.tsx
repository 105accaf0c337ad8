import { useEffect, useState } from 'react';
import { FrameModal } from '../base/FrameModal';
import { getAppVersion, getVisibilityConfig, isDesktopApp, setDataVisibility } from '../base/bridge';
import { GEMINI_KEY_PREFIX, clearGeminiKey, getGeminiKeyStatus, keyInputAcceptable, setGeminiKey, type GeminiKeyStatus } from './geminiKey';
import { AUTOSAVE_KEY } from './sessionState';
import { DataStoreSection } from './DataStoreSection';
import { setSharedDbLocation } from './dataStore';
import { useTheme } from '../base/ThemeProvider';
import { NOTIFICATIONS_KEY, useToast } from '../base/ToastProvider';

function storedSwitch(key: string): boolean {
  try {
    const v = localStorage.getItem(key);
    return v === null ? true : v === 'true';
  } catch {
    return true;
  }
}

/** A full path on this machine or a network share: "/...", "C:\..." or "\\server\...". */
export function isAbsoluteDbPath(path: string): boolean {
  return /^\//.test(path) || /^[A-Za-z]:[\\/]/.test(path) || /^\\\\[^\\]/.test(path);
}

function messageOf(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

/** The line the update-server test shows. */
export async function updateServerTestLine(version: string): Promise<string> {
  try {
    // The update functions stay out of the first-load bundle.
    const { testUpdateServer } = await import('../online/updateCheck');
    const r = await testUpdateServer(version);
    if ('error' in r) return `Error: ${r.error}`;
    if (r.status === 204) return `OK (204 - No update for v${version})`;
    const data = r.data as Record<string, unknown> | null;
    if (r.status === 200 && data && typeof data === 'object' && !Array.isArray(data) && data.version !== undefined) {
      return `OK - Update available: v${String(data.version)}`;
    }
    return `Status ${r.status} - ${JSON.stringify(r.data ?? 'empty')}`;
  } catch (e) {
    return `Failed: ${messageOf(e)}`;
  }
}

const NO_KEY: GeminiKeyStatus = { configured: false, masked: null };

// The user's preferences; inside the desktop host also the AI key, where the
// case data lives and a test of the update server.
export function SettingsDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const { theme, toggleTheme } = useTheme();
  const { showToast } = useToast();
  const desktop = isDesktopApp();
  const [notifications, setNotifications] = useState(() => storedSwitch(NOTIFICATIONS_KEY));
  const [autoSave, setAutoSave] = useState(() => storedSwitch(AUTOSAVE_KEY));
  const [keyStatus, setKeyStatus] = useState<GeminiKeyStatus>(NO_KEY);
  const [keyInput, setKeyInput] = useState('');
  const [keyBusy, setKeyBusy] = useState(false);
  const [visibility, setVisibility] = useState<'private' | 'shared'>('private');
  const [sharedPath, setSharedPath] = useState('');
  const [version, setVersion] = useState<string | null>(null);
  const [testing, setTesting] = useState(false);
  const [testResult, setTestResult] = useState<string | null>(null);

  useEffect(() => {
    if (!isOpen) {
      setTestResult(null);
      return;
    }
    if (!desktop) return;
    let alive = true;
    // Loaded now, so the test still runs when the network is gone.
    void import('../online/updateCheck').catch(() => {});
    void getGeminiKeyStatus().then((s) => alive && setKeyStatus(s));
    void getVisibilityConfig().then((c) => {
      if (!alive || !c) return;
      setVisibility(c.visibility === 'shared' ? 'shared' : 'private');
      setSharedPath(typeof c.shared_db_path === 'string' ? c.shared_db_path : '');
    });
    void getAppVersion().then((v) => alive && setVersion(v));
    return () => {
      alive = false;
    };
  }, [isOpen, desktop]);

  if (!isOpen) return null;

  const reloadKey = async () => setKeyStatus(await getGeminiKeyStatus());

  const saveKey = async () => {
    const key = keyInput.trim();
    setKeyBusy(true);
    try {
      const r = await setGeminiKey(key);
      setKeyInput('');
      await reloadKey();
      if (r.ok) showToast('Gemini API key saved securely', 'success');
      else showToast(r.error || 'Failed to save key', 'error');
    } finally {
      setKeyBusy(false);
    }
  };

  const removeKey = async () => {
    setKeyBusy(true);
    try {
      const ok = await clearGeminiKey();
      setKeyInput('');
      await reloadKey();
      showToast(ok ? 'API key removed' : 'Failed to remove key', ok ? 'success' : 'error');
    } finally {
      setKeyBusy(false);
    }
  };

  const testServer = async () => {
    setTesting(true);
    try {
      setTestResult(await updateServerTestLine(version ?? '1.0.0'));
    } finally {
      setTesting(false);
    }
  };

  const save = async () => {
    const path = sharedPath.trim();
    if (desktop && visibility === 'shared' && path !== '' && !isAbsoluteDbPath(path)) {
      showToast('The shared database path must be a full path (for example \\\\server\\share\\vantrel_data.db)', 'error');
      return;
    }
    try {
      localStorage.setItem(NOTIFICATIONS_KEY, String(notifications));
      localStorage.setItem(AUTOSAVE_KEY, String(autoSave));
    } catch {
      showToast('Failed to save settings', 'error');
      return;
    }
    if (desktop) {
      if (!(await setDataVisibility(visibility))) {
        showToast('Failed to save data visibility settings', 'error');
        return;
      }
      // The host checks the location (an existing folder, no other kind of
      // file there) and says why it refuses one.
      const saved = await setSharedDbLocation(sharedPath);
      if (!saved.ok) {
        showToast(saved.error || 'Failed to save data visibility settings', 'error');
        return;
      }
    }
    showToast('Settings saved successfully', 'success');
    onClose();
  };

  return (
    <FrameModal
      title="Settings"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>Cancel</button>
          <button type="button" className="btn btn-primary" onClick={() => void save()}>Save Settings</button>
        </>
      }
    >
      <p className="muted">{version ? `Version ${version} • Customize your experience` : 'Customize your experience'}</p>
      <div className="settings-row">
        <div>
          <div className="settings-label">Enable Notifications</div>
          <div className="muted small">Get alerts for important events</div>
        </div>
        <input type="checkbox" role="switch" aria-label="Enable Notifications" checked={notifications} onChange={(e) => setNotifications(e.target.checked)} />
      </div>
      <div className="settings-row">
        <div>
          <div className="settings-label">Auto-save Progress</div>
          <div className="muted small">Restore tab &amp; view state on next visit</div>
        </div>
        <input type="checkbox" role="switch" aria-label="Auto-save Progress" checked={autoSave} onChange={(e) => setAutoSave(e.target.checked)} />
      </div>
      <div className="settings-row">
        <div>
          <div className="settings-label">Theme</div>
          <div className="muted small">{theme === 'dark' ? 'Dark mode' : 'Light mode'}</div>
        </div>
        <button type="button" className="btn" onClick={toggleTheme}>{theme === 'dark' ? 'Light' : 'Dark'}</button>
      </div>
      {desktop && (
        <>
          <div className="settings-row settings-block" data-setting="gemini-key">
            <div>
              <div className="settings-label">Gemini API Key (Optional)</div>
              <div className="muted small">Add your own key only if you prefer.</div>
            </div>
            {keyStatus.configured ? (
              <div className="settings-inline">
                <code className="settings-masked">{keyStatus.masked ?? '***'}</code>
                <button type="button" className="btn btn-danger btn-small" disabled={keyBusy} onClick={() => void removeKey()}>Remove</button>
              </div>
            ) : (
              <div className="settings-inline">
                <input
                  type="password"
                  aria-label="Gemini API Key"
                  autoComplete="off"
                  spellCheck={false}
                  placeholder={`${GEMINI_KEY_PREFIX}...`}
                  value={keyInput}
                  onChange={(e) => setKeyInput(e.target.value)}
                />
                <button type="button" className="btn btn-primary btn-small" disabled={keyBusy || !keyInputAcceptable(keyInput)} onClick={() => void saveKey()}>
                  Save
                </button>
              </div>
            )}
          </div>
          <div className="settings-row settings-block" data-setting="visibility">
            <div>
              <div className="settings-label">Data Visibility (Entity Profiler, Watchlist, Investigation Files)</div>
              <div className="muted small">Private: only you see this data. Shared: all app users see it (requires shared DB path).</div>
              {visibility === 'shared' && (
                <label className="settings-path">
                  <span className="small">Shared database path (e.g. \\server\vantrel\vantrel_shared.db)</span>
                  <input
                    type="text"
                    spellCheck={false}
                    placeholder="\\server\share\vantrel_data.db"
                    value={sharedPath}
                    onChange={(e) => setSharedPath(e.target.value)}
                  />
                </label>
              )}
            </div>
            <label className="settings-inline small">
              <input
                type="checkbox"
                role="switch"
                aria-label="Shared with all users"
                checked={visibility === 'shared'}
                onChange={(e) => setVisibility(e.target.checked ? 'shared' : 'private')}
              />
              Shared with all users
            </label>
          </div>
          <DataStoreSection isOpen={isOpen} />
          <div className="settings-row settings-block" data-setting="update-server">
            <div>
              <div className="settings-label">Update Server</div>
              <div className="muted small">Test if the update server is reachable from this app.</div>
              {testResult !== null && <div className="settings-test-result small" role="status">{testResult}</div>}
            </div>
            <button type="button" className="btn btn-small" disabled={testing} onClick={() => void testServer()}>
              {testing ? 'Testing...' : 'Test Connection'}
            </button>
          </div>
        </>
      )}
    </FrameModal>
  );
}
