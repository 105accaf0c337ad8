// The quick-actions palette as data: the 17 actions, their filtering and
// order, the recent list and the key that runs each. The actions themselves
// are carried out by the frame (handleQuickAction).

import { SHARE_SHORTCUT } from './keyboardShortcuts';

export type QuickActionCategory = 'data' | 'analysis' | 'management' | 'export' | 'tools';

export interface QuickAction {
  id: string;
  icon: string;
  label: string;
  description: string;
  color: string;
  shortcut?: string;
  category: QuickActionCategory;
  viewId?: string;
}

export const QUICK_ACTIONS: readonly QuickAction[] = [
  { id: 'search', icon: 'search', label: 'Quick Search', description: 'Search across all data', color: '#3b82f6', shortcut: 'Ctrl+F', category: 'data' },
  { id: 'upload', icon: 'upload', label: 'Upload Files', description: 'Import new data files', color: '#10b981', shortcut: 'Ctrl+O', category: 'data' },
  { id: 'refresh', icon: 'refresh', label: 'Refresh Data', description: 'Reload current analysis', color: '#0ea5e9', shortcut: 'F5', category: 'data' },
  { id: 'clearFilters', icon: 'filterX', label: 'Clear Filters', description: 'Clear all active filters', color: '#f59e0b', shortcut: 'Ctrl+Shift+F', category: 'data' },
  { id: 'bookmark', icon: 'bookmark', label: 'Bookmark View', description: 'Save and manage bookmarks', color: '#eab308', shortcut: 'Ctrl+B', category: 'data' },
  { id: 'viewBookmarks', icon: 'bookmarks', label: 'View Bookmarks', description: 'Open bookmark manager', color: '#ca8a04', shortcut: 'Ctrl+Shift+B', category: 'data' },
  { id: 'analytics', icon: 'chart', label: 'View Analytics', description: 'Business insights dashboard', color: '#8b5cf6', shortcut: 'Ctrl+A', category: 'analysis', viewId: 'entityProfiler' },
  { id: 'duplicateDetection', icon: 'copy', label: 'Duplicate Detection', description: 'Find and remove duplicates', color: '#6366f1', category: 'analysis', viewId: 'duplicateRemoval' },
  { id: 'anomalyDetection', icon: 'ai', label: 'Anomaly Detection (AI)', description: 'AI-powered anomaly detection', color: '#ec4899', category: 'analysis', viewId: 'anomalyDetection' },
  { id: 'suspectWatchlist', icon: 'eye', label: 'Suspect Watchlist', description: 'Manage suspect watchlist', color: '#ef4444', category: 'management', viewId: 'watchlistManagement' },
  { id: 'investigationFiles', icon: 'briefcase', label: 'Investigation Files', description: 'Manage case files', color: '#14b8a6', category: 'management', viewId: 'investigationFiles' },
  { id: 'export', icon: 'download', label: 'Export Results', description: 'Download analysis reports', color: '#22c55e', shortcut: 'Ctrl+E', category: 'export' },
  { id: 'report', icon: 'file', label: 'Generate Report', description: 'Create detailed reports', color: '#2563eb', shortcut: 'Ctrl+R', category: 'export' },
  { id: 'share', icon: 'share', label: 'Share Results', description: 'Export and share findings', color: '#06b6d4', shortcut: SHARE_SHORTCUT, category: 'export' },
  { id: 'print', icon: 'printer', label: 'Print Report', description: 'Print formatted reports', color: '#64748b', shortcut: 'Ctrl+P', category: 'export' },
  { id: 'fullscreen', icon: 'maximize', label: 'Fullscreen Mode', description: 'Toggle fullscreen view', color: '#475569', shortcut: 'F11', category: 'tools' },
  { id: 'theme', icon: 'theme', label: 'Toggle Theme', description: 'Switch dark/light mode', color: '#a855f7', shortcut: 'Ctrl+Shift+T', category: 'tools' },
];

export const QUICK_ACTION_CATEGORIES: ReadonlyArray<['all' | QuickActionCategory, string]> = [
  ['all', 'All'],
  ['data', 'Data'],
  ['analysis', 'Analysis'],
  ['management', 'Management'],
  ['export', 'Export'],
  ['tools', 'Tools'],
];

export const PINNED_KEY = 'quickActions_pinned';
export const HISTORY_KEY = 'quickActions_history';
const HISTORY_SIZE = 10;

/** Actions of the category whose label, description or id holds the search text; pinned first, then by label. */
export function listedActions(search: string, category: 'all' | QuickActionCategory, pinned: readonly string[]): QuickAction[] {
  const q = search.trim().toLowerCase();
  const pins = new Set(pinned);
  return QUICK_ACTIONS.filter((a) => category === 'all' || a.category === category)
    .filter((a) => q === '' || a.label.toLowerCase().includes(q) || a.description.toLowerCase().includes(q) || a.id.toLowerCase().includes(q))
    .sort((a, b) => Number(pins.has(b.id)) - Number(pins.has(a.id)) || a.label.localeCompare(b.label));
}

/** The history after using an action: moved to the end, the last ten kept. */
export function pushHistory(history: readonly string[], id: string): string[] {
  return [...history.filter((h) => h !== id), id].slice(-HISTORY_SIZE);
}

/** The last five used actions, newest first. */
export function recentActions(history: readonly string[]): QuickAction[] {
  const byId = new Map(QUICK_ACTIONS.map((a) => [a.id, a]));
  return [...history].reverse().map((id) => byId.get(id)).filter((a): a is QuickAction => !!a).slice(0, 5);
}

export interface KeyChord {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey?: boolean;
}

/** Whether a key event is the shortcut: its last part as the key (any case), and exactly the named modifiers. */
export function matchesShortcut(shortcut: string, e: KeyChord): boolean {
  const parts = shortcut.split('+');
  const key = parts[parts.length - 1].toLowerCase();
  const mods = new Set(parts.slice(0, -1).map((m) => m.toLowerCase()));
  return e.key.toLowerCase() === key && e.ctrlKey === mods.has('ctrl') && e.shiftKey === mods.has('shift') && e.altKey === mods.has('alt');
}

/** The action a key event runs while the palette is open. */
export function actionForKey(e: KeyChord): QuickAction | undefined {
  return QUICK_ACTIONS.find((a) => a.shortcut !== undefined && matchesShortcut(a.shortcut, e));
}

export function readIdList(storage: Pick<Storage, 'getItem'> | null, key: string): string[] {
  try {
    const v: unknown = JSON.parse(storage?.getItem(key) ?? '[]');
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

export function writeIdList(storage: Pick<Storage, 'setItem'> | null, key: string, ids: readonly string[]): void {
  try {
    storage?.setItem(key, JSON.stringify(ids));
  } catch {
    // kept for this window only
  }
}
