// The maker's support contacts (build settings, VITE_SUPPORT_*) and the links
// that leave the page: chat, mail and telephone. Links are only ever handed
// to the system's handler (a new window, which the desktop host passes to
// the desktop), never opened inside the web view, and only for https, mailto
// and tel, with every parameter encoded.

function setting(name: string, fallback: string): string {
  const env = (import.meta.env ?? {}) as Record<string, string | undefined>;
  const v = env[name];
  return typeof v === 'string' && v.trim() !== '' ? v.trim() : fallback;
}

export interface SupportContact {
  messaging: { enabled: boolean; number: string; defaultMessage: string; businessHours: string; responseTime: string };
  email: { enabled: boolean; address: string; subject: string; responseTime: string };
  phone: { enabled: boolean; number: string; businessHours: string; note: string };
  info: { companyName: string; supportHours: string; timeZone: string };
  /** The maker's web site: footer address and its contact and features pages. */
  site: { url: string; contactPage: string; featuresPage: string };
}

export function supportContact(): SupportContact {
  const site = setting('VITE_MAKER_SITE_URL', 'https://kestrium.vantrel.com').replace(/\/+$/, '');
  return {
    messaging: {
      enabled: setting('VITE_SUPPORT_WHATSAPP_ENABLED', 'true') !== 'false',
      number: setting('VITE_SUPPORT_WHATSAPP_NUMBER', '8801700000000'),
      defaultMessage: 'Hi, I need help with Kestrium',
      businessHours: '9:00 AM - 6:00 PM (BDT)',
      responseTime: 'Usually within 1-2 hours',
    },
    email: {
      enabled: setting('VITE_SUPPORT_EMAIL_ENABLED', 'true') !== 'false',
      address: setting('VITE_SUPPORT_EMAIL', 'support@vantrel.com'),
      subject: 'Kestrium Support Request',
      responseTime: 'Within 24 hours',
    },
    phone: {
      enabled: setting('VITE_SUPPORT_PHONE_ENABLED', 'true') !== 'false',
      number: setting('VITE_SUPPORT_PHONE', '+8801700000000'),
      businessHours: '9:00 AM - 6:00 PM (BDT)',
      note: 'For urgent issues only',
    },
    info: {
      companyName: setting('VITE_MAKER_NAME', 'Vantrel'),
      supportHours: 'Monday - Saturday, 9:00 AM - 6:00 PM (BDT)',
      timeZone: 'Asia/Dhaka',
    },
    site: {
      url: site,
      contactPage: setting('VITE_MAKER_CONTACT_URL', `${site}/contact`),
      featuresPage: setting('VITE_MAKER_FEATURES_URL', `${site}/features`),
    },
  };
}

export type SupportIssue = 'general' | 'bug' | 'feature' | 'technical';

const ISSUE_LINES: Record<SupportIssue, string> = {
  general: '❓ General Question',
  bug: '🐛 Bug Report',
  feature: '💡 Feature Request',
  technical: '⚙️ Technical Support',
};

/** The chat message: greeting, current view, the kind of issue and the user's text. */
export function supportChatMessage(defaultMessage: string, view: string | undefined, issue: SupportIssue, details?: string): string {
  const lines = [defaultMessage, ''];
  if (view) lines.push(`📍 Current View: ${view}`);
  lines.push(ISSUE_LINES[issue]);
  const d = details?.trim();
  if (d) lines.push('', '📝 Details:', d);
  else lines.push('', 'Please help me with my inquiry.');
  return lines.join('\n');
}

const digits = (s: string) => s.replace(/\D/g, '');

export function chatLink(number: string, message: string): string {
  return `https://wa.me/${digits(number)}?text=${encodeURIComponent(message)}`;
}

export function mailLink(address: string, subject: string, body?: string): string {
  // The address is a build setting; a query character in it would open a second parameter list.
  const to = encodeURIComponent(address).replace(/%40/g, '@');
  const params = [`subject=${encodeURIComponent(subject)}`];
  if (body !== undefined) params.push(`body=${encodeURIComponent(body)}`);
  return `mailto:${to}?${params.join('&')}`;
}

export function telLink(number: string): string {
  const plus = number.trim().startsWith('+') ? '+' : '';
  return `tel:${plus}${digits(number)}`;
}

export function supportMailBody(view: string | undefined): string {
  return ['Hello,', '', 'I need assistance with Kestrium.', '', `Current View: ${view || 'N/A'}`, '', 'Please help me with my inquiry.', '', 'Thank you!'].join('\n');
}

/** Only these leave the page. */
export function isExternalLinkAllowed(url: string): boolean {
  return /^https:\/\/[^/]/i.test(url) || /^mailto:/i.test(url) || /^tel:/i.test(url);
}

/**
 * Hands a link to the system's handler through a new window (the desktop
 * host opens it with the desktop and keeps its one window). Throws when the
 * link is not one that may leave the page.
 */
export function openExternal(url: string): void {
  if (!isExternalLinkAllowed(url)) throw new Error(`Refused to open ${url}`);
  window.open(url, '_blank', 'noopener,noreferrer');
}
