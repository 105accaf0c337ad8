// The maker's announcements: fetched by the host command inside the desktop
// host, straight from the service in a plain browser.
import { getInvoke, isDesktopApp } from '../base/bridge';
import { remoteApiBaseUrl } from './remoteApiBaseUrl';

export type AnnouncementType = 'info' | 'warning' | 'success' | 'primary';

export interface Announcement {
  id: string | number | boolean | null;
  type?: string;
  title?: string;
  message?: string;
  image_url?: string | null;
  link_url?: string | null;
  link_label?: string | null;
}

/** CSS class of each colour scheme (light and dark variants in announcements.css). */
export const announcementStyles: Record<AnnouncementType, string> = {
  info: 'announcement-info',
  warning: 'announcement-warning',
  success: 'announcement-success',
  primary: 'announcement-primary',
};

export function announcementStyle(type: unknown): string {
  return typeof type === 'string' && Object.hasOwn(announcementStyles, type)
    ? announcementStyles[type as AnnouncementType]
    : announcementStyles.info;
}

/** The parsed JSON body of a finished response; throws on an empty or non-JSON body. */
export async function parseServerJsonResponse(response: Response): Promise<unknown> {
  const text = await response.text();
  const base = remoteApiBaseUrl();
  if (!text.trim()) {
    throw new Error(`Server returned empty response (${response.status}). Check if API is available at ${base}`);
  }
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`Invalid server response. Ensure announcements.php exists at ${base}`);
  }
}

/** The served JSON value (expected: an array of Announcement); throws on failure. */
export async function getAnnouncements(): Promise<unknown> {
  if (isDesktopApp()) {
    const invoke = await getInvoke();
    if (invoke) return invoke<unknown>('get_announcements');
  }
  const response = await fetch(`${remoteApiBaseUrl()}/announcements.php`);
  const data = await parseServerJsonResponse(response);
  if (!response.ok) {
    const error = (data as { error?: unknown } | null)?.error;
    throw new Error(typeof error === 'string' && error ? error : 'Failed to load announcements');
  }
  return data;
}
