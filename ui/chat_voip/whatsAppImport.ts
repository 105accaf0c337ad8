// WhatsApp chat exports in their plain-text form. Time stamps are read here,
// by hand: engines disagree on what Date parsing accepts, and the desktop web
// view must give the same messages as the browser.
import type { WhatsAppMessage } from './whatsAppRecords';

const LINE_PATTERNS: RegExp[] = [
  /^(\d{1,2}\/\d{1,2}\/\d{2,4}),?\s+(\d{1,2}:\d{2}(?::\d{2})?\s?(?:AM|PM|am|pm)?)\s*-\s*(.*?):\s*(.*)$/,
  /^(\d{1,2}\/\d{1,2}\/\d{2,4}),?\s+(\d{1,2}:\d{2}(?::\d{2})?)\s*-\s*(.*?):\s*(.*)$/,
  /^(\d{4}-\d{2}-\d{2}),?\s+(\d{1,2}:\d{2}(?::\d{2})?)\s*-\s*(.*?):\s*(.*)$/,
  /^\[(.+?)\]\s*(.*?):\s*(.*)$/,
];

const STAMP = /^(?:(\d{1,2})\/(\d{1,2})\/(\d{2,4})|(\d{4})-(\d{2})-(\d{2}))[,\s]+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$/;

/**
 * A chat time stamp as a local time: slashed dates month first, two-digit
 * years in 2000-2099, 12- or 24-hour clock. Null for anything else,
 * including days that do not exist.
 */
export function parseWhatsAppTimestamp(text: string): Date | null {
  const m = STAMP.exec(text.trim());
  if (!m) return null;
  let year: number, month: number, day: number;
  if (m[1] !== undefined) {
    month = Number(m[1]);
    day = Number(m[2]);
    year = Number(m[3]);
    if (m[3].length === 2) year += 2000;
    else if (m[3].length !== 4) return null;
  } else {
    year = Number(m[4]);
    month = Number(m[5]);
    day = Number(m[6]);
  }
  let hour = Number(m[7]);
  const minute = Number(m[8]);
  const second = m[9] === undefined ? 0 : Number(m[9]);
  if (m[10] !== undefined) {
    if (hour < 1 || hour > 12) return null;
    const pm = m[10].toLowerCase() === 'pm';
    if (hour === 12) hour = pm ? 12 : 0;
    else if (pm) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59 || month < 1 || month > 12 || day < 1) return null;
  const d = new Date(2000, month - 1, day, hour, minute, second, 0);
  d.setFullYear(year, month - 1, day);
  if (d.getFullYear() !== year || d.getMonth() !== month - 1 || d.getDate() !== day) return null;
  return d;
}

export function parseWhatsAppChat(text: string): WhatsAppMessage[] {
  const messages: WhatsAppMessage[] = [];
  let open: WhatsAppMessage | null = null;
  for (const line of text.split(/\r?\n/)) {
    if (line === '') {
      if (open) open.text += '\n';
      continue;
    }
    let opened: WhatsAppMessage | null = null;
    for (let p = 0; p < LINE_PATTERNS.length; p++) {
      const m = LINE_PATTERNS[p].exec(line);
      if (!m) continue;
      const stamp = (p === 3 ? m[1] : `${m[1]} ${m[2]}`).trim();
      const sender = p === 3 ? m[2] : m[3];
      const body = p === 3 ? m[3] : m[4];
      const when = parseWhatsAppTimestamp(stamp);
      opened = { id: crypto.randomUUID(), timestamp: when ? when.toISOString() : stamp, sender: sender.trim(), text: body ?? '' };
      break;
    }
    if (opened) {
      if (open) messages.push(open);
      open = opened;
    } else if (open) {
      open.text += open.text === '' ? line : `\n${line}`;
    } else {
      open = { id: crypto.randomUUID(), sender: 'Unknown', text: line };
    }
  }
  if (open) messages.push(open);
  return messages;
}
