// WhatsApp chat exports in their plain-text form. Time stamps are read here,
// by hand: engines disagree on what Date parsing accepts, and the desktop web
// view must give the same messages as the browser. Whether a slashed date is
// day or month first is decided once per file, from all its stamps.
import type { WhatsAppMessage } from './whatsAppRecords';

const LINE_PATTERNS: RegExp[] = [
  /^(\d{1,2}\/\d{1,2}\/\d{2,4}),?\s+(\d{1,2}:\d{2}(?::\d{2})?\s?(?:AM|PM|am|pm)?)\s*-\s*(.*?):\s*(.*)$/,
  /^(\d{1,2}\/\d{1,2}\/\d{2,4}),?\s+(\d{1,2}:\d{2}(?::\d{2})?)\s*-\s*(.*?):\s*(.*)$/,
  /^(\d{4}-\d{2}-\d{2}),?\s+(\d{1,2}:\d{2}(?::\d{2})?)\s*-\s*(.*?):\s*(.*)$/,
  /^\[(.+?)\]\s*(.*?):\s*(.*)$/,
];

const STAMP = /^(?:(\d{1,2})\/(\d{1,2})\/(\d{2,4})|(\d{4})-(\d{2})-(\d{2}))[,\s]+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$/;
const SLASHED = /^(\d{1,2})\/(\d{1,2})\//;

/** Which field of a slashed date is the day: phones in Bangladesh write day first, US-English ones month first. */
export type WhatsAppDateOrder = 'day-first' | 'month-first';

// Invisible direction marks (LRM, RLM, ALM, the embeddings, overrides and
// isolates) and a byte-order mark that iOS puts before attachment lines.
const LEADING_MARKS = /^[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069\ufeff]+/;

/**
 * A chat time stamp as a local time: slashed dates in the given order (month
 * first unless told), two-digit years in 2000-2099, 12- or 24-hour clock.
 * Null for anything else, including days that do not exist.
 */
export function parseWhatsAppTimestamp(text: string, order: WhatsAppDateOrder = 'month-first'): Date | null {
  const m = STAMP.exec(text.trim());
  if (!m) return null;
  let year: number, month: number, day: number;
  if (m[1] !== undefined) {
    month = Number(order === 'day-first' ? m[2] : m[1]);
    day = Number(order === 'day-first' ? m[1] : m[2]);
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

/** Whether the stamps read in this order never go back in time from one message to the next. */
function keepsFileOrder(stamps: readonly string[], order: WhatsAppDateOrder): boolean {
  let last = -Infinity;
  for (const stamp of stamps) {
    const t = parseWhatsAppTimestamp(stamp, order)?.getTime();
    if (t === undefined) continue;
    if (t < last) return false;
    last = t;
  }
  return true;
}

/**
 * The order of a file's slashed dates, from all its stamps at once: a first
 * field above 12 settles day first, a second above 12 month first; where
 * every stamp could be either, the order that keeps the messages in file
 * order, day first when both do (or neither). Null without slashed stamps.
 */
export function decideDateOrder(stamps: readonly string[]): WhatsAppDateOrder | null {
  let any = false;
  let secondAbove12 = false;
  for (const stamp of stamps) {
    const m = SLASHED.exec(stamp.trim());
    if (!m) continue;
    any = true;
    if (Number(m[1]) > 12) return 'day-first';
    if (Number(m[2]) > 12) secondAbove12 = true;
  }
  if (!any) return null;
  if (secondAbove12) return 'month-first';
  const slashed = stamps.filter((s) => SLASHED.test(s.trim()));
  if (keepsFileOrder(slashed, 'month-first') && !keepsFileOrder(slashed, 'day-first')) return 'month-first';
  return 'day-first';
}

export interface WhatsAppChatReading {
  messages: WhatsAppMessage[];
  /** The order the slashed dates were read in; null when the export has none. */
  dateOrder: WhatsAppDateOrder | null;
}

interface StampedLine {
  stamp: string;
  sender: string;
  text: string;
}

function matchLine(line: string): StampedLine | null {
  for (let p = 0; p < LINE_PATTERNS.length; p++) {
    const m = LINE_PATTERNS[p].exec(line);
    if (!m) continue;
    return p === 3
      ? { stamp: m[1].trim(), sender: m[2], text: m[3] ?? '' }
      : { stamp: `${m[1]} ${m[2]}`.trim(), sender: m[3], text: m[4] ?? '' };
  }
  return null;
}

/** The messages of a chat export and the date order its stamps were read in. */
export function readWhatsAppChat(text: string): WhatsAppChatReading {
  const lines = text.split(/\r?\n/);
  // The break that ends the file's last line opens no empty line of its own.
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  const matched = lines.map((line) => (line === '' ? null : matchLine(line.replace(LEADING_MARKS, ''))));
  const dateOrder = decideDateOrder(matched.flatMap((m) => (m ? [m.stamp] : [])));
  const messages: WhatsAppMessage[] = [];
  let open: WhatsAppMessage | null = null;
  lines.forEach((line, i) => {
    if (line === '') {
      if (open) open.text += '\n';
      return;
    }
    const m = matched[i];
    if (m) {
      if (open) messages.push(open);
      const when = parseWhatsAppTimestamp(m.stamp, dateOrder ?? 'day-first');
      open = { id: crypto.randomUUID(), timestamp: when ? when.toISOString() : m.stamp, sender: m.sender.trim(), text: m.text };
    } else if (open) {
      open.text += open.text === '' ? line : `\n${line}`;
    } else {
      open = { id: crypto.randomUUID(), sender: 'Unknown', text: line };
    }
  });
  if (open) messages.push(open);
  return { messages, dateOrder };
}

export function parseWhatsAppChat(text: string): WhatsAppMessage[] {
  return readWhatsAppChat(text).messages;
}

/** What the import says about the order it read the dates in. */
export function dateOrderNote(order: WhatsAppDateOrder | null): string | null {
  if (order === 'day-first') return 'dates read day first (31/12/2024)';
  if (order === 'month-first') return 'dates read month first (12/31/2024)';
  return null;
}
