import { useEffect, useRef, useState, type MutableRefObject } from 'react';
import {
  BookmarkCheck, Bookmark, Brain, Briefcase, ChartBar, Copy, Download, Eye, FileText, FunnelX, Maximize, Pin, Printer,
  RefreshCw, Search, Settings, Share2, SunMoon, Upload, X, Zap, CircleQuestionMark, type LucideIcon,
} from 'lucide-react';
import {
  HISTORY_KEY, PINNED_KEY, QUICK_ACTION_CATEGORIES, actionForKey, listedActions, pushHistory, readIdList, recentActions,
  writeIdList, type QuickAction, type QuickActionCategory,
} from './quickActions';

/** A key handler the frame's one document key listener asks first; true when it used the key. */
export type PaletteKeyHandler = (e: KeyboardEvent) => boolean;

export interface QuickActionsPanelProps {
  onAction: (actionId: string, viewId?: string) => void;
  sidebarOpen: boolean;
  currentView: string;
  /** Where the open palette puts its key handler for the frame to call. */
  keyHandlerRef?: MutableRefObject<PaletteKeyHandler | null>;
}

const ICONS: Record<string, LucideIcon> = {
  search: Search, upload: Upload, refresh: RefreshCw, filterX: FunnelX, bookmark: Bookmark, bookmarks: BookmarkCheck,
  chart: ChartBar, copy: Copy, ai: Brain, eye: Eye, briefcase: Briefcase, download: Download, file: FileText,
  share: Share2, printer: Printer, maximize: Maximize, theme: SunMoon,
};

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function ActionRow({ action, pinned, onRun, onPin }: { action: QuickAction; pinned: boolean; onRun: () => void; onPin?: () => void }) {
  const Icon = ICONS[action.icon] ?? Zap;
  return (
    <li className="qa-row" data-action-id={action.id}>
      <button type="button" className="qa-run" onClick={onRun}>
        <span className="qa-icon" style={{ color: action.color }}><Icon size={18} aria-hidden="true" /></span>
        <span className="qa-text">
          <span className="qa-label">
            {action.label}
            {pinned && <Pin size={12} className="qa-pin-mark" aria-label="pinned" />}
          </span>
          <span className="qa-description">{action.description}</span>
        </span>
        {action.shortcut && <kbd className="qa-shortcut">{action.shortcut}</kbd>}
      </button>
      {onPin && (
        <button type="button" className="icon-button qa-pin" aria-label={pinned ? 'Unpin' : 'Pin'} title={pinned ? 'Unpin' : 'Pin'} aria-pressed={pinned} onClick={onPin}>
          <Pin size={14} aria-hidden="true" />
        </button>
      )}
    </li>
  );
}

// The palette of frame actions at the bottom left.
export function QuickActionsPanel({ onAction, sidebarOpen, keyHandlerRef }: QuickActionsPanelProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<'all' | QuickActionCategory>('all');
  const [pinned, setPinned] = useState<string[]>(() => readIdList(storage(), PINNED_KEY));
  const [history, setHistory] = useState<string[]>(() => readIdList(storage(), HISTORY_KEY));
  const searchRef = useRef<HTMLInputElement>(null);
  const latest = useRef({ pinned, history });
  latest.current = { pinned, history };

  const close = () => {
    setOpen(false);
    setSearch('');
  };

  const run = (action: QuickAction) => {
    const next = pushHistory(latest.current.history, action.id);
    setHistory(next);
    writeIdList(storage(), HISTORY_KEY, next);
    onAction(action.id, action.viewId);
    if (!latest.current.pinned.includes(action.id)) close();
  };
  const runRef = useRef(run);
  runRef.current = run;

  const togglePin = (id: string) => {
    const next = pinned.includes(id) ? pinned.filter((p) => p !== id) : [...pinned, id];
    setPinned(next);
    writeIdList(storage(), PINNED_KEY, next);
  };

  useEffect(() => {
    if (!open) return;
    const t = setTimeout(() => searchRef.current?.focus(), 100);
    return () => clearTimeout(t);
  }, [open]);

  // The palette's keys go through the frame's one key listener.
  useEffect(() => {
    if (!keyHandlerRef || !open) return;
    const handler: PaletteKeyHandler = (e) => {
      if (e.key === 'Escape') {
        close();
        return true;
      }
      if (e.ctrlKey && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'f') {
        searchRef.current?.focus();
        return true;
      }
      const action = actionForKey(e);
      if (!action) return false;
      runRef.current(action);
      return true;
    };
    keyHandlerRef.current = handler;
    return () => {
      if (keyHandlerRef.current === handler) keyHandlerRef.current = null;
    };
  }, [open, keyHandlerRef]);

  const listed = listedActions(search, category, pinned);
  const recent = search.trim() === '' && category === 'all' ? recentActions(history) : [];
  const place = sidebarOpen ? 'qa-anchor qa-anchor-sidebar' : 'qa-anchor';

  return (
    <div className={`${place} print-hide`}>
      <button
        type="button"
        className="qa-toggle"
        aria-label={open ? 'Close Quick Actions' : 'Quick Actions'}
        title={open ? 'Close Quick Actions' : 'Quick Actions'}
        aria-expanded={open}
        onClick={() => (open ? close() : setOpen(true))}
      >
        {open ? <X size={22} aria-hidden="true" /> : <Zap size={22} aria-hidden="true" />}
      </button>
      {open && (
        <div className="qa-panel" role="dialog" aria-label="Quick Actions">
          <div className="qa-head">
            <h2>Quick Actions</h2>
            <button type="button" className="icon-button" aria-label="Close" onClick={close}><X size={16} aria-hidden="true" /></button>
          </div>
          <input
            ref={searchRef}
            type="search"
            className="qa-search"
            aria-label="Search actions"
            placeholder="Search actions..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <div className="qa-categories" role="group" aria-label="Categories">
            {QUICK_ACTION_CATEGORIES.map(([id, label]) => (
              <button key={id} type="button" className={category === id ? 'qa-category qa-category-active' : 'qa-category'} aria-pressed={category === id} onClick={() => setCategory(id)}>
                {label}
              </button>
            ))}
          </div>
          <div className="qa-scroll">
            {recent.length > 0 && (
              <div className="qa-recent">
                <div className="qa-section-title">Recent</div>
                <ul className="qa-list">
                  {recent.map((a) => <ActionRow key={a.id} action={a} pinned={pinned.includes(a.id)} onRun={() => run(a)} />)}
                </ul>
              </div>
            )}
            {listed.length === 0 ? (
              <div className="qa-none">
                <p>No actions found</p>
                <p className="muted small">Try a different search term</p>
              </div>
            ) : (
              <ul className="qa-list qa-all">
                {listed.map((a) => (
                  <ActionRow key={a.id} action={a} pinned={pinned.includes(a.id)} onRun={() => run(a)} onPin={() => togglePin(a.id)} />
                ))}
              </ul>
            )}
          </div>
          <div className="qa-foot">
            <button type="button" className="btn btn-small" onClick={() => onAction('settings')}><Settings size={14} aria-hidden="true" /> Settings</button>
            <button type="button" className="btn btn-small" onClick={() => onAction('help')}><CircleQuestionMark size={14} aria-hidden="true" /> Help</button>
          </div>
        </div>
      )}
    </div>
  );
}
