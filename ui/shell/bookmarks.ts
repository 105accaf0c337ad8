// Named shortcuts to views, kept in local storage as one JSON list. Pure
// functions; the bookmark dialog holds the list in its state.
import { getViewById } from './viewRegistry';

export interface Bookmark {
  id: string;
  view: string;
  title: string;
  description?: string;
  category?: string;
  tags: string[];
  /** ISO date-time of creation or last edit. */
  timestamp: string;
}

export const BOOKMARKS_KEY = 'bookmarkedViews';

export function newBookmarkId(now: number = Date.now()): string {
  return `bookmark_${now}_${Math.random().toString(36).slice(2, 11).padEnd(9, '0')}`;
}

/** The tag text split at commas, each trimmed, empty ones dropped. */
export function parseTags(text: string): string[] {
  return text.split(',').map((t) => t.trim()).filter((t) => t !== '');
}

function optionalText(v: unknown): string | undefined {
  if (typeof v !== 'string') return undefined;
  const t = v.trim();
  return t === '' ? undefined : t;
}

function isIsoTimestamp(v: unknown): v is string {
  return typeof v === 'string' && /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2})$/.test(v) && !Number.isNaN(new Date(v).getTime());
}

export interface ImportCheck {
  accepted: Bookmark[];
  dropped: number;
}

/**
 * The elements of an imported list that can be bookmarks: an object with a
 * text title and a known view id. Others are dropped (and counted); an id
 * that is missing or already taken gets a new one; an unreadable timestamp
 * becomes the import time.
 */
export function checkImportedBookmarks(list: readonly unknown[], existing: readonly Bookmark[], now: Date = new Date()): ImportCheck {
  const taken = new Set(existing.map((b) => b.id));
  const accepted: Bookmark[] = [];
  let dropped = 0;
  for (const el of list) {
    if (!el || typeof el !== 'object' || Array.isArray(el)) {
      dropped++;
      continue;
    }
    const e = el as Record<string, unknown>;
    const title = typeof e.title === 'string' ? e.title.trim() : '';
    const view = typeof e.view === 'string' ? e.view : '';
    if (title === '' || !getViewById(view)) {
      dropped++;
      continue;
    }
    let id = typeof e.id === 'string' && e.id !== '' ? e.id : '';
    if (id === '' || taken.has(id)) id = newBookmarkId(now.getTime());
    while (taken.has(id)) id = newBookmarkId(now.getTime());
    taken.add(id);
    const b: Bookmark = {
      id,
      view,
      title,
      tags: Array.isArray(e.tags) ? e.tags.filter((t): t is string => typeof t === 'string' && t.trim() !== '').map((t) => t.trim()) : [],
      timestamp: isIsoTimestamp(e.timestamp) ? e.timestamp : now.toISOString(),
    };
    const description = optionalText(e.description);
    const category = optionalText(e.category);
    if (description) b.description = description;
    if (category) b.category = category;
    accepted.push(b);
  }
  return { accepted, dropped };
}

/** The stored list; anything unreadable gives an empty list, and unusable elements are left out. */
export function loadBookmarks(storage: Pick<Storage, 'getItem'> | null): Bookmark[] {
  try {
    const text = storage?.getItem(BOOKMARKS_KEY);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    // Our own list: keep ids and timestamps as stored, drop what cannot be shown.
    return parsed.filter((b): b is Bookmark => !!b && typeof b === 'object' && typeof (b as Bookmark).id === 'string'
      && typeof (b as Bookmark).title === 'string' && typeof (b as Bookmark).view === 'string')
      .map((b) => ({ ...b, tags: Array.isArray(b.tags) ? b.tags.filter((t) => typeof t === 'string') : [] }));
  } catch {
    return [];
  }
}

export function saveBookmarks(storage: Pick<Storage, 'setItem'> | null, list: readonly Bookmark[]): void {
  try {
    storage?.setItem(BOOKMARKS_KEY, JSON.stringify(list));
  } catch {
    // a full or blocked storage keeps the list for this window only
  }
}

function timeOf(b: Bookmark): number {
  const t = new Date(b.timestamp).getTime();
  return Number.isNaN(t) ? -Infinity : t;
}

/**
 * The list shown: narrowed by the search text (title, description, a tag or
 * the view id, ignoring case) and the category ("All" for every one), newest first.
 */
export function visibleBookmarks(list: readonly Bookmark[], search: string, category: string): Bookmark[] {
  const q = search.trim().toLowerCase();
  return list
    .filter((b) => category === 'All' || b.category === category)
    .filter((b) => q === '' || b.title.toLowerCase().includes(q) || (b.description ?? '').toLowerCase().includes(q)
      || b.tags.some((t) => t.toLowerCase().includes(q)) || b.view.toLowerCase().includes(q))
    .sort((a, b) => timeOf(b) - timeOf(a));
}

/** The categories present, sorted by name. */
export function bookmarkCategories(list: readonly Bookmark[]): string[] {
  return [...new Set(list.map((b) => b.category).filter((c): c is string => !!c))].sort((a, b) => a.localeCompare(b));
}
