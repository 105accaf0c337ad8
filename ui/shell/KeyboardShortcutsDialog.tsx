import { FrameModal } from '../base/FrameModal';
import { SHARE_SHORTCUT } from './keyboardShortcuts';

const GROUPS: Array<[string, Array<[string, string]>]> = [
  ['File Operations', [['Ctrl+O', 'Open / Upload File'], ['Ctrl+E', 'Export Data'], [SHARE_SHORTCUT, 'Share Current View'], ['Ctrl+R', 'Generate Report'], ['Ctrl+P', 'Print']]],
  ['Navigation', [['Ctrl+K', 'Open Search'], ['Ctrl+F', 'Search in Results'], ['Ctrl+/', 'Show Keyboard Shortcuts'], ['Ctrl+1-9', 'Switch to Tab 1-9'], ['Alt+←', 'Previous Tab'], ['Alt+→', 'Next Tab'], ['Esc', 'Close Modals/Dialogs']]],
  ['Analysis & Tools', [['F5', 'Refresh Analysis'], ['Ctrl+A', 'Entity Profiler (Analytics)'], ['Ctrl+,', 'Open Settings']]],
  ['Help & Support', [['F1', 'Open Help'], ['Ctrl+H', 'Show Shortcuts']]],
];

const TIPS = [
  'Press Ctrl+H anytime to open this shortcuts panel',
  'Use Tab to navigate through interface elements',
  'F1 opens context-sensitive help',
  'Ctrl+Click on tabs for additional options',
];

// The keyboard help. Its keys (Ctrl+H, Escape) are the frame's own key handler's.
export function KeyboardShortcutsDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  if (!isOpen) return null;
  return (
    <FrameModal
      title="Keyboard Shortcuts"
      onClose={onClose}
      wide
      footer={<button type="button" className="btn btn-primary" onClick={onClose}>Got it</button>}
    >
      <p className="muted">Master the power features with these shortcuts</p>
      <div className="shortcut-groups">
        {GROUPS.map(([group, keys]) => (
          <section key={group}>
            <h3>{group}</h3>
            <dl className="shortcut-list">
              {keys.map(([k, d]) => (
                <div key={k}>
                  <dt><kbd>{k}</kbd></dt>
                  <dd>{d}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
      <section className="shortcut-tips">
        <h3>Pro Tips</h3>
        <ul>
          {TIPS.map((t) => <li key={t}>{t}</li>)}
        </ul>
        <p className="muted small">💡 Tip: Practice these shortcuts to become a power user!</p>
      </section>
    </FrameModal>
  );
}
