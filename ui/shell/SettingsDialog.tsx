import { useState } from 'react';
import { FrameModal } from '../base/FrameModal';
import { useTheme } from '../base/ThemeProvider';
import { useToast, NOTIFICATIONS_KEY } from '../base/ToastProvider';
import { AUTOSAVE_KEY } from './sessionState';

function storedSwitch(key: string): boolean {
  try {
    const v = localStorage.getItem(key);
    return v === null ? true : v === 'true';
  } catch {
    return true;
  }
}

// Simple place of the settings dialog (notifications, auto-save, theme); its
// own change replaces this file with the full dialog.
export function SettingsDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  const { theme, toggleTheme } = useTheme();
  const { showToast } = useToast();
  const [notifications, setNotifications] = useState(() => storedSwitch(NOTIFICATIONS_KEY));
  const [autoSave, setAutoSave] = useState(() => storedSwitch(AUTOSAVE_KEY));
  if (!isOpen) return null;
  const save = () => {
    try {
      localStorage.setItem(NOTIFICATIONS_KEY, String(notifications));
      localStorage.setItem(AUTOSAVE_KEY, String(autoSave));
    } catch {
      showToast('Failed to save settings', 'error');
      return;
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
          <button type="button" className="btn btn-primary" onClick={save}>Save Settings</button>
        </>
      }
    >
      <p className="muted">Customize your experience</p>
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
    </FrameModal>
  );
}
