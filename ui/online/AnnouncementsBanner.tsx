// Dismissible banners with the maker's announcements, above the main tabs.
// Everything the server sends is shown as text; links open outside the
// window.
import { useCallback, useEffect, useState } from 'react';
import { Megaphone, X } from 'lucide-react';
import { hostApi } from '../base/host/hostApi';
import { announcementStyle, getAnnouncements, type Announcement } from './announcements';
import './announcements.css';

export const ANNOUNCEMENTS_REFRESH_MS = 120_000;

// Dismissed ids outlive a reload of the page (a closed notice stays closed)
// but not a restart of the program: the session's own storage holds them.
const DISMISSED_KEY = 'vantrel_dismissedAnnouncements';

function readDismissed(): Announcement['id'][] {
  try {
    const raw = sessionStorage.getItem(DISMISSED_KEY);
    const value: unknown = raw ? JSON.parse(raw) : [];
    return Array.isArray(value) ? (value as Announcement['id'][]) : [];
  } catch {
    return [];
  }
}

function keepDismissed(ids: ReadonlyArray<Announcement['id']>): void {
  try {
    sessionStorage.setItem(DISMISSED_KEY, JSON.stringify(ids));
  } catch {
    // Storage refused (private mode, quota): the dismissal holds until the next reload.
  }
}

// Announcement links come from a server: only web and mail addresses are opened.
function isOpenableUrl(url: string): boolean {
  try {
    const { protocol, username, password, search } = new URL(url);
    // A user part shows a trusted name before the real host; mail parameters could attach files.
    if (username || password) return false;
    if (protocol === 'mailto:') return search === '';
    return protocol === 'https:' || protocol === 'http:';
  } catch {
    return false;
  }
}

export async function openAnnouncementLink(raw: string | null | undefined): Promise<void> {
  const url = (raw ?? '').trim();
  if (!url || !isOpenableUrl(url)) return;
  const shell = hostApi()?.shell;
  if (shell && typeof shell.open === 'function') {
    try {
      await shell.open(url);
      return;
    } catch {
      // The host does not open URLs itself: a new window is handed to the desktop.
    }
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

export function AnnouncementsBanner() {
  const [items, setItems] = useState<Announcement[]>([]);
  const [dismissed, setDismissed] = useState<ReadonlyArray<Announcement['id']>>(readDismissed);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let alive = true;
    const load = () => {
      getAnnouncements()
        .then((value) => {
          if (alive) setItems(Array.isArray(value) ? (value as Announcement[]) : []);
        })
        .catch(() => {
          if (alive) setItems([]);
        })
        .finally(() => {
          if (alive) setLoading(false);
        });
    };
    const onVisibility = () => {
      if (document.visibilityState === 'visible') load();
    };
    load();
    const timer = setInterval(load, ANNOUNCEMENTS_REFRESH_MS);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      alive = false;
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);

  const dismiss = useCallback((id: Announcement['id']) => {
    setDismissed((d) => {
      const next = [...d, id];
      keepDismissed(next);
      return next;
    });
  }, []);

  const shown = items.filter((item) => item && typeof item === 'object' && !dismissed.includes(item.id));
  if (loading || shown.length === 0) return null;

  return (
    <div className="announcements" data-announcements>
      {shown.map((item, index) => (
        <div
          key={typeof item.id === 'string' || typeof item.id === 'number' ? item.id : `item-${index}`}
          className={`announcement ${announcementStyle(item.type)}`}
          data-announcement-id={String(item.id)}
          role="status"
        >
          <Megaphone size={18} className="announcement-icon" aria-hidden="true" />
          <div className="announcement-text">
            <div className="announcement-title">{textOf(item.title)}</div>
            <div className="announcement-message">{textOf(item.message)}</div>
            {item.image_url ? (
              <img
                className="announcement-image"
                src={String(item.image_url)}
                alt={textOf(item.title)}
                loading="lazy"
              />
            ) : null}
            {item.link_url ? (
              <button type="button" className="announcement-link" onClick={() => void openAnnouncementLink(item.link_url)}>
                {textOf(item.link_label) || 'Open Link'}
              </button>
            ) : null}
          </div>
          <button type="button" className="announcement-dismiss" aria-label="Dismiss" onClick={() => dismiss(item.id)}>
            <X size={16} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value);
}
