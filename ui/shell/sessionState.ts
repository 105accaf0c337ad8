// The saved view position: restored at start only when auto-save is on.

export type OpenUploadsKey = 'cdr' | 'ipdr' | 'lac' | 'sms' | 'voip' | 'mfs' | 'whatsapp';
export type OpenUploads = Record<OpenUploadsKey, boolean>;

export interface SessionState {
  mainTab: string;
  contentView: string;
  openUploads: OpenUploads;
}

export const SESSION_KEY = 'vantrel_sessionState';
export const AUTOSAVE_KEY = 'vantrel_autoSave';
export const SIDEBAR_COLLAPSED_KEY = 'vantrel_sidebarCollapsed';
export const WELCOME_SEEN_KEY = 'vantrelWelcomeSeen';

export const OPEN_UPLOAD_KEYS: readonly OpenUploadsKey[] = ['cdr', 'ipdr', 'lac', 'sms', 'voip', 'mfs', 'whatsapp'];

export function closedUploads(): OpenUploads {
  return { cdr: false, ipdr: false, lac: false, sms: false, voip: false, mfs: false, whatsapp: false };
}

export function defaultSessionState(): SessionState {
  return { mainTab: 'dashboard', contentView: 'dashboard', openUploads: closedUploads() };
}

function autoSaveOn(storage: Storage): boolean {
  try {
    return storage.getItem(AUTOSAVE_KEY) === 'true';
  } catch {
    return false;
  }
}

export function readSessionState(storage: Storage): SessionState {
  try {
    if (!autoSaveOn(storage)) return defaultSessionState();
    const raw = storage.getItem(SESSION_KEY);
    if (!raw) return defaultSessionState();
    const saved = JSON.parse(raw) as Partial<SessionState> | null;
    if (!saved || typeof saved !== 'object' || !saved.mainTab || !saved.contentView) return defaultSessionState();
    const open = closedUploads();
    if (saved.openUploads && typeof saved.openUploads === 'object') {
      for (const k of OPEN_UPLOAD_KEYS) open[k] = saved.openUploads[k] === true;
    }
    return { mainTab: String(saved.mainTab), contentView: String(saved.contentView), openUploads: open };
  } catch {
    return defaultSessionState();
  }
}

/** Writes the state when auto-save is on; write errors are ignored. */
export function writeSessionState(storage: Storage, state: SessionState): void {
  try {
    if (!autoSaveOn(storage)) return;
    storage.setItem(SESSION_KEY, JSON.stringify(state));
  } catch {
    // ignored: the state is only a convenience
  }
}

export function readFlag(storage: Storage, key: string): boolean {
  try {
    return storage.getItem(key) === 'true';
  } catch {
    return false;
  }
}

export function writeFlag(storage: Storage, key: string, value: boolean): void {
  try {
    storage.setItem(key, value ? 'true' : 'false');
  } catch {
    // ignored
  }
}
