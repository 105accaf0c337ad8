// What the WhatsApp views compute from one chat export. Pure functions over
// the parsed messages: no React, so they run in tests as they are.
import type { WhatsAppMessage } from './whatsAppRecords';

const ISO = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:?\d{2})?$/;

/** The message's time in ms: only an ISO 8601 timestamp counts; raw export text is no time. */
export function messageTime(m: WhatsAppMessage): number | null {
  const t = m.timestamp;
  if (!t || !ISO.test(t)) return null;
  const ms = new Date(t).getTime();
  return Number.isNaN(ms) ? null : ms;
}

export function senderOf(m: WhatsAppMessage): string {
  return m.sender ? m.sender : 'Unknown';
}

export function localTimeText(m: WhatsAppMessage): string {
  const t = messageTime(m);
  return t === null ? '' : new Date(t).toLocaleString();
}

export function timeOrNA(m: WhatsAppMessage): string {
  return localTimeText(m) || 'N/A';
}

/** Increments a count in a map (accounts or names of any text are plain keys). */
function bump<K>(map: Map<K, number>, key: K, by = 1): void {
  map.set(key, (map.get(key) ?? 0) + by);
}

/** Entries sorted by count, most first; equal counts keep first-met order. */
export function topEntries<K>(map: Map<K, number>, limit = Infinity): [K, number][] {
  return [...map.entries()]
    .map((e, i) => [e, i] as const)
    .sort((a, b) => b[0][1] - a[0][1] || a[1] - b[1])
    .slice(0, limit)
    .map(([e]) => e);
}

// ---------- home ----------

const HOME_MEDIA = ['<media', '<image', '<video', '<audio', '<document'];
export function isHomeMedia(text: string): boolean {
  const t = text.toLowerCase();
  return HOME_MEDIA.some((m) => t.includes(m));
}

export interface HomeStats {
  total: number;
  participants: number;
  media: number;
  avgPerUser: number;
  topParticipants: [string, number][];
  hourly: number[];
}

export function homeStats(messages: readonly WhatsAppMessage[]): HomeStats {
  const bySender = new Map<string, number>();
  const hourly = new Array<number>(24).fill(0);
  let media = 0;
  for (const m of messages) {
    bump(bySender, senderOf(m));
    if (isHomeMedia(m.text)) media++;
    const t = messageTime(m);
    if (t !== null) hourly[new Date(t).getHours()]++;
  }
  const participants = bySender.size;
  return {
    total: messages.length,
    participants,
    media,
    avgPerUser: participants ? Math.round(messages.length / participants) : 0,
    topParticipants: topEntries(bySender, 5),
    hourly,
  };
}

export type HomeSort = 'recent' | 'sender';

export function homeMessages(messages: readonly WhatsAppMessage[], search: string, sort: HomeSort): { shown: WhatsAppMessage[]; matches: number } {
  const q = search.trim().toLowerCase();
  const matching = q ? messages.filter((m) => senderOf(m).toLowerCase().includes(q) || m.text.toLowerCase().includes(q)) : messages.slice();
  if (sort === 'recent') matching.sort((a, b) => (messageTime(b) ?? 0) - (messageTime(a) ?? 0));
  else {
    const collator = new Intl.Collator();
    matching.sort((a, b) => collator.compare(senderOf(a), senderOf(b)));
  }
  return { shown: matching.slice(0, 200), matches: matching.length };
}

// ---------- data grid ----------

export function isGridMedia(text: string): boolean {
  const t = text.toLowerCase();
  return t.includes('<media') || t.includes('omitted');
}

export function wordCount(text: string): number {
  const words = text.match(/\S+/g);
  return words ? words.length : 0;
}

export interface GridStats {
  messages: number;
  senders: number;
  media: number;
  avgLength: number;
  totalChars: number;
  words: number;
}

export interface SenderRow {
  sender: string;
  messages: number;
  media: number;
  avgLength: number;
  totalChars: number;
  words: number;
}

export function gridStats(messages: readonly WhatsAppMessage[]): { stats: GridStats; senders: SenderRow[] } {
  const rows = new Map<string, SenderRow>();
  const senderValues = new Set<string>();
  let media = 0;
  let chars = 0;
  let words = 0;
  for (const m of messages) {
    senderValues.add(m.sender);
    const name = senderOf(m);
    let r = rows.get(name);
    if (!r) rows.set(name, (r = { sender: name, messages: 0, media: 0, avgLength: 0, totalChars: 0, words: 0 }));
    const w = wordCount(m.text);
    const isMedia = isGridMedia(m.text);
    r.messages++;
    r.totalChars += m.text.length;
    r.words += w;
    if (isMedia) r.media++;
    if (isMedia) media++;
    chars += m.text.length;
    words += w;
  }
  const senders = [...rows.values()]
    .map((r) => ({ ...r, avgLength: r.messages ? Math.round(r.totalChars / r.messages) : 0 }))
    .sort((a, b) => b.messages - a.messages);
  return {
    stats: { messages: messages.length, senders: senderValues.size, media, avgLength: messages.length ? Math.round(chars / messages.length) : 0, totalChars: chars, words },
    senders,
  };
}

export interface GridFilter {
  sender: string;
  type: 'all' | 'text' | 'media';
  from: string;
  to: string;
  minLength: number;
  sort: 'recent' | 'length' | 'sender';
}

export const initialGridFilter: GridFilter = { sender: '', type: 'all', from: '', to: '', minLength: 0, sort: 'recent' };

/** "yyyy-mm-dd" -> local midnight (or the last millisecond of that day). */
export function localDayBound(day: string, end: boolean): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!m) return null;
  const d = end ? new Date(+m[1], +m[2] - 1, +m[3], 23, 59, 59, 999) : new Date(+m[1], +m[2] - 1, +m[3], 0, 0, 0, 0);
  return d.getTime();
}

export function filterGrid(messages: readonly WhatsAppMessage[], f: GridFilter): WhatsAppMessage[] {
  const sender = f.sender.trim().toLowerCase();
  const from = f.from ? localDayBound(f.from, false) : null;
  const to = f.to ? localDayBound(f.to, true) : null;
  const minLength = Number.isFinite(f.minLength) ? Math.max(0, Math.floor(f.minLength)) : 0;
  const out = messages.filter((m) => {
    if (sender && !m.sender.toLowerCase().includes(sender)) return false;
    if (f.type !== 'all' && isGridMedia(m.text) !== (f.type === 'media')) return false;
    if (from !== null || to !== null) {
      const t = messageTime(m);
      if (t === null) return false;
      if (from !== null && t < from) return false;
      if (to !== null && t > to) return false;
    }
    return m.text.length >= minLength;
  });
  if (f.sort === 'recent') out.sort((a, b) => (messageTime(b) ?? 0) - (messageTime(a) ?? 0));
  else if (f.sort === 'length') out.sort((a, b) => b.text.length - a.text.length);
  else {
    const collator = new Intl.Collator();
    out.sort((a, b) => collator.compare(senderOf(a), senderOf(b)));
  }
  return out;
}

const q = (s: string) => '"' + s.replaceAll('"', '""') + '"';
const oneLine = (s: string) => s.replace(/\r?\n|\r/g, ' ');

export function gridCsv(messages: readonly WhatsAppMessage[]): string {
  const lines = ['Timestamp,Sender,Message Length,Message Type,Message'];
  for (const m of messages) {
    lines.push([q(localTimeText(m)), q(senderOf(m)), String(m.text.length), q(isGridMedia(m.text) ? 'Media' : 'Text'), q(oneLine(m.text))].join(','));
  }
  return lines.join('\n');
}

export type ExportFormat = 'csv' | 'json' | 'txt';

export function chatExport(messages: readonly WhatsAppMessage[], format: ExportFormat): string {
  if (format === 'json') return JSON.stringify(messages, null, 2);
  if (format === 'txt') return messages.map((m) => `[${localTimeText(m)}] ${senderOf(m)}: ${m.text}`).join('\n');
  return ['Timestamp,Sender,Message', ...messages.map((m) => [q(localTimeText(m)), q(senderOf(m)), q(oneLine(m.text))].join(','))].join('\n');
}

// ---------- reply steps ----------

export interface ReplyStep {
  from: string;
  to: string;
  /** Minutes between the two messages, when both have a time. */
  minutes: number | null;
}

export function replySteps(messages: readonly WhatsAppMessage[]): ReplyStep[] {
  const out: ReplyStep[] = [];
  for (let i = 0; i + 1 < messages.length; i++) {
    const a = senderOf(messages[i]);
    const b = senderOf(messages[i + 1]);
    if (a === b) continue;
    const ta = messageTime(messages[i]);
    const tb = messageTime(messages[i + 1]);
    out.push({ from: a, to: b, minutes: ta !== null && tb !== null ? Math.abs(tb - ta) / 60_000 : null });
  }
  return out;
}

export interface ConversationSender {
  sender: string;
  messages: number;
  totalChars: number;
  avgLength: number;
  media: number;
  avgResponse: number;
}

export interface ConversationStats {
  senders: ConversationSender[];
  patterns: [string, number][];
  hourly: number[];
  peakHour: number;
  avgGapSeconds: number;
  longest: { sender: string; length: number } | null;
  topSenders: ConversationSender[];
}

export function conversationStats(messages: readonly WhatsAppMessage[]): ConversationStats {
  const rows = new Map<string, ConversationSender & { responses: number[] }>();
  const hourly = new Array<number>(24).fill(0);
  const firstHour = new Map<number, number>();
  let longest: { sender: string; length: number } | null = null;
  messages.forEach((m, i) => {
    const s = senderOf(m);
    let r = rows.get(s);
    if (!r) rows.set(s, (r = { sender: s, messages: 0, totalChars: 0, avgLength: 0, media: 0, avgResponse: 0, responses: [] }));
    r.messages++;
    r.totalChars += m.text.length;
    if (m.text.toLowerCase().includes('<media')) r.media++;
    const t = messageTime(m);
    if (t !== null) {
      const h = new Date(t).getHours();
      hourly[h]++;
      if (!firstHour.has(h)) firstHour.set(h, i);
    }
    if (!longest || m.text.length > longest.length) longest = { sender: s, length: m.text.length };
  });
  const patterns = new Map<string, number>();
  for (const step of replySteps(messages)) {
    bump(patterns, `${step.from} → ${step.to}`);
    if (step.minutes !== null) rows.get(step.to)!.responses.push(step.minutes);
  }
  let gapSum = 0;
  let gapCount = 0;
  for (let i = 0; i + 1 < messages.length; i++) {
    const a = messageTime(messages[i]);
    const b = messageTime(messages[i + 1]);
    if (a === null || b === null) continue;
    gapSum += Math.abs(b - a) / 1000;
    gapCount++;
  }
  let peakHour = 0;
  let best = 0;
  for (const [h, at] of [...firstHour.entries()].sort((a, b) => a[1] - b[1])) {
    if (hourly[h] > best) {
      best = hourly[h];
      peakHour = h;
    }
    void at;
  }
  const senders = [...rows.values()].map(({ responses, ...r }) => ({
    ...r,
    avgLength: r.messages ? Math.round(r.totalChars / r.messages) : 0,
    avgResponse: responses.length ? Math.round(responses.reduce((x, y) => x + y, 0) / responses.length) : 0,
  }));
  return {
    senders,
    patterns: topEntries(patterns),
    hourly,
    peakHour,
    avgGapSeconds: gapCount ? Math.round(gapSum / gapCount) : 0,
    longest,
    topSenders: [...senders].map((s, i) => [s, i] as const).sort((a, b) => b[0].messages - a[0].messages || a[1] - b[1]).slice(0, 10).map(([s]) => s),
  };
}

// ---------- contact network ----------

export interface NetworkParticipant {
  name: string;
  connections: number;
  messages: number;
  media: number;
}

export interface NetworkStats {
  participants: NetworkParticipant[];
  pairs: [string, number][];
  density: number;
  avgDegree: number;
  hubs: NetworkParticipant[];
  isolated: NetworkParticipant[];
}

const round2 = (x: number) => Math.round(x * 100) / 100;

function partnersOf(steps: readonly ReplyStep[]): Map<string, Set<string>> {
  const partners = new Map<string, Set<string>>();
  const add = (a: string, b: string) => {
    let s = partners.get(a);
    if (!s) partners.set(a, (s = new Set()));
    s.add(b);
  };
  for (const st of steps) {
    add(st.from, st.to);
    add(st.to, st.from);
  }
  return partners;
}

export function networkStats(messages: readonly WhatsAppMessage[]): NetworkStats {
  const order = new Map<string, NetworkParticipant>();
  for (const m of messages) {
    const s = senderOf(m);
    let p = order.get(s);
    if (!p) order.set(s, (p = { name: s, connections: 0, messages: 0, media: 0 }));
    p.messages++;
    if (m.text.toLowerCase().includes('<media')) p.media++;
  }
  const steps = replySteps(messages);
  const pairs = new Map<string, number>();
  for (const st of steps) bump(pairs, `${st.from}->${st.to}`);
  const partners = partnersOf(steps);
  for (const p of order.values()) p.connections = partners.get(p.name)?.size ?? 0;
  const participants = [...order.values()];
  const n = participants.length;
  const avgConnections = n ? participants.reduce((s, p) => s + p.connections, 0) / n : 0;
  return {
    participants,
    pairs: topEntries(pairs),
    density: n < 2 ? 0 : round2((pairs.size / (n * (n - 1))) * 100),
    avgDegree: n ? round2((2 * pairs.size) / n) : 0,
    hubs: participants.filter((p) => p.connections > avgConnections + 1).sort((a, b) => b.connections - a.connections).slice(0, 5),
    isolated: participants.filter((p) => p.connections === 0).slice(0, 5),
  };
}

// ---------- link graph ----------

export type ContactRole = 'hub' | 'bridge' | 'follower' | 'isolated';

export interface LinkContact {
  name: string;
  messages: number;
  outgoing: number;
  incoming: number;
  connections: number;
  avgResponse: number | null;
  influence: number;
  role: ContactRole;
}

export interface Link {
  source: string;
  target: string;
  strength: number;
  bidirectional: boolean;
  share: number;
  type: 'strong' | 'medium' | 'weak';
}

export interface LinkGraphStats {
  contacts: LinkContact[];
  links: Link[];
  pairCount: number;
  density: number;
  bidirectional: number;
  bridges: LinkContact[];
}

export function linkGraphStats(messages: readonly WhatsAppMessage[], minStrength = 1): LinkGraphStats {
  const total = messages.length;
  const order = new Map<string, { messages: number; incoming: number; responses: number[] }>();
  for (const m of messages) {
    const s = senderOf(m);
    const c = order.get(s) ?? { messages: 0, incoming: 0, responses: [] };
    c.messages++;
    order.set(s, c);
  }
  const steps = replySteps(messages);
  const pairs = new Map<string, { source: string; target: string; count: number }>();
  for (const st of steps) {
    const key = `${st.from}\u0000${st.to}`;
    const p = pairs.get(key) ?? { source: st.from, target: st.to, count: 0 };
    p.count++;
    pairs.set(key, p);
    const c = order.get(st.to)!;
    c.incoming++;
    if (st.minutes !== null) c.responses.push(st.minutes);
  }
  const partners = partnersOf(steps);
  const contacts: LinkContact[] = [...order.entries()].map(([name, c]) => {
    const connections = partners.get(name)?.size ?? 0;
    const role: ContactRole =
      connections === 0 ? 'isolated' : c.messages > total * 0.1 && connections > 3 ? 'hub' : c.incoming > 0 && c.messages > 0 && connections > 2 ? 'bridge' : 'follower';
    return {
      name,
      messages: c.messages,
      outgoing: c.messages,
      incoming: c.incoming,
      connections,
      avgResponse: c.responses.length ? Math.round(c.responses.reduce((x, y) => x + y, 0) / c.responses.length) : null,
      influence: Math.round(0.4 * c.messages + 0.6 * connections),
      role,
    };
  });
  const ranked = contacts.map((c, i) => [c, i] as const).sort((a, b) => b[0].influence - a[0].influence || a[1] - b[1]).map(([c]) => c);
  let bidirectional = 0;
  const links: Link[] = [];
  for (const p of pairs.values()) {
    const reverse = pairs.has(`${p.target}\u0000${p.source}`);
    if (reverse) bidirectional++;
    const share = total ? (p.count / total) * 100 : 0;
    links.push({ source: p.source, target: p.target, strength: p.count, bidirectional: reverse, share, type: share >= 5 ? 'strong' : share >= 1 ? 'medium' : 'weak' });
  }
  const n = contacts.length;
  return {
    contacts: ranked,
    links: links.filter((l) => l.strength >= minStrength).sort((a, b) => b.strength - a.strength),
    pairCount: pairs.size,
    density: n < 2 ? 0 : round2((pairs.size / (n * (n - 1))) * 100),
    bidirectional: bidirectional / 2,
    bridges: ranked.filter((c) => c.role === 'bridge').slice(0, 5),
  };
}

// ---------- media ----------

const EXECUTABLE = new Set(['.exe', '.bat', '.com', '.msi', '.scr', '.pif', '.cmd', '.reg']);

export interface MediaItem {
  sender: string;
  text: string;
  type: string;
  time: number | null;
}

export interface MediaStats {
  types: Map<string, number>;
  bySender: Map<string, number>;
  suspicious: MediaItem[];
  activity: MediaItem[];
  total: number;
}

/** File types named in a text: a dot and 2-4 word characters before white space, ")" or the end. */
export function fileTypesIn(lowerText: string): string[] {
  const out: string[] = [];
  for (const m of lowerText.matchAll(/\.[a-z0-9_]{2,4}(?=\s|\)|$)/g)) out.push(m[0]);
  return out;
}

export function mediaStats(messages: readonly WhatsAppMessage[]): MediaStats {
  const types = new Map<string, number>();
  const bySender = new Map<string, number>();
  const suspicious: MediaItem[] = [];
  const activity: MediaItem[] = [];
  for (const m of messages) {
    const lower = m.text.toLowerCase();
    const time = messageTime(m);
    for (const type of fileTypesIn(lower)) {
      bump(types, type);
      if (m.sender) bump(bySender, m.sender);
      activity.push({ sender: senderOf(m), text: lower.slice(0, 60), type, time });
      if (EXECUTABLE.has(type)) suspicious.push({ sender: senderOf(m), text: lower.slice(0, 100), type: 'Executable', time });
    }
    if (lower.includes('<media omitted>')) {
      bump(types, '<media>');
      if (m.sender) bump(bySender, m.sender);
    }
  }
  let total = 0;
  for (const v of types.values()) total += v;
  return { types, bySender, suspicious, activity, total };
}

// ---------- insights ----------

const STOP_WORDS = new Set(['which', 'there', 'these', 'those', 'about', 'where', 'when', 'what', 'have', 'that', 'this', 'with']);
const POSITIVE = ['good', 'great', 'excellent', 'happy', 'love', 'awesome', 'nice', 'wonderful', 'thanks'];
const NEGATIVE = ['bad', 'sad', 'hate', 'angry', 'disappointed', 'awful', 'poor', 'terrible', 'sorry'];

export interface InsightStats {
  keywords: [string, number][];
  positive: number;
  neutral: number;
  negative: number;
  entities: string[];
  participants: number;
}

export function insightStats(messages: readonly WhatsAppMessage[]): InsightStats {
  const words = new Map<string, number>();
  let pos = 0;
  let neg = 0;
  const entities: string[] = [];
  const seen = new Set<string>();
  const senders = new Set<string>();
  for (const m of messages) {
    senders.add(m.sender);
    const lower = m.text.toLowerCase();
    for (const w of lower.split(/[^a-z0-9_]+/)) {
      if (w.length >= 5 && !STOP_WORDS.has(w)) bump(words, w);
    }
    const p = POSITIVE.some((x) => lower.includes(x));
    const n = NEGATIVE.some((x) => lower.includes(x));
    if (p && !n) pos++;
    else if (n && !p) neg++;
    const add = (e: string) => {
      if (!seen.has(e)) {
        seen.add(e);
        entities.push(e);
      }
    };
    for (const u of lower.matchAll(/https?:\/\/\S+/g)) add(u[0]);
    for (const d of lower.matchAll(/(?<![\w])\d{10,}(?![\w])/g)) add(`Phone: ${d[0]}`);
  }
  const total = messages.length;
  const share = (c: number) => (total ? Math.round((c / total) * 100) : 0);
  return {
    keywords: topEntries(words, 10),
    positive: share(pos),
    neutral: share(total - pos - neg),
    negative: share(neg),
    entities: entities.slice(0, 10),
    participants: senders.size,
  };
}

// ---------- timeline ----------

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export function dayLabel(d: Date): string {
  return `${MONTHS[d.getMonth()]} ${d.getDate()}, ${String(d.getFullYear() % 100).padStart(2, '0')}`;
}

export interface TimelineStats {
  hourly: number[];
  daily: { label: string; count: number }[];
  heatmap: number[][];
  senderHourly: { sender: string; hours: number[]; total: number }[];
  peakHour: number;
  peakDay: string | null;
  quietestHour: number;
  activeHours: number;
}

export function timelineStats(messages: readonly WhatsAppMessage[]): TimelineStats {
  const hourly = new Array<number>(24).fill(0);
  const heatmap = Array.from({ length: 7 }, () => new Array<number>(24).fill(0));
  const days = new Map<number, { label: string; count: number }>();
  const senders = new Map<string, { sender: string; hours: number[]; total: number }>();
  for (const m of messages) {
    const t = messageTime(m);
    if (t === null) continue;
    const d = new Date(t);
    const h = d.getHours();
    hourly[h]++;
    heatmap[d.getDay()][h]++;
    const dayKey = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
    const day = days.get(dayKey) ?? { label: dayLabel(d), count: 0 };
    day.count++;
    days.set(dayKey, day);
    const s = senderOf(m);
    const row = senders.get(s) ?? { sender: s, hours: new Array<number>(24).fill(0), total: 0 };
    row.hours[h]++;
    row.total++;
    senders.set(s, row);
  }
  const daily = [...days.entries()].sort((a, b) => a[0] - b[0]).map(([, v]) => v);
  let peakDay: string | null = null;
  let peakCount = 0;
  for (const d of daily) {
    if (d.count > peakCount) {
      peakCount = d.count;
      peakDay = d.label;
    }
  }
  let peakHour = 0;
  let quietestHour = 0;
  let quietest = Infinity;
  for (let h = 0; h < 24; h++) {
    if (hourly[h] > hourly[peakHour]) peakHour = h;
    if (hourly[h] > 0 && hourly[h] < quietest) {
      quietest = hourly[h];
      quietestHour = h;
    }
  }
  return {
    hourly,
    daily,
    heatmap,
    senderHourly: [...senders.values()].map((s, i) => [s, i] as const).sort((a, b) => b[0].total - a[0].total || a[1] - b[1]).slice(0, 5).map(([s]) => s),
    peakHour,
    peakDay,
    quietestHour,
    activeHours: hourly.filter((c) => c > 0).length,
  };
}

// ---------- anomalies ----------

export interface Burst {
  index: number;
  sender: string;
  count: number;
  span: string;
}

export interface Gap {
  index: number;
  hours: number;
  from: number;
  to: number;
}

/**
 * Bursts and gaps use only windows and pairs whose two ends carry a time:
 * text before the first message line and raw timestamps cannot make a gap of
 * half a century or a burst that ends before it starts.
 */
export function anomalyStats(messages: readonly WhatsAppMessage[]): { bursts: Burst[]; gaps: Gap[]; deleted: number } {
  const times = messages.map(messageTime);
  const bursts: Burst[] = [];
  const gaps: Gap[] = [];
  let deleted = 0;
  for (let i = 0; i < messages.length; i++) {
    const t0 = times[i];
    if (i + 10 < messages.length) {
      const t10 = times[i + 10];
      if (t0 !== null && t10 !== null && t10 >= t0 && t10 - t0 < 300_000) {
        bursts.push({ index: i, sender: senderOf(messages[i]), count: 11, span: `${Math.round((t10 - t0) / 1000)}s` });
      }
    }
    if (i + 1 < messages.length) {
      const t1 = times[i + 1];
      if (t0 !== null && t1 !== null && t1 - t0 > 3_600_000) gaps.push({ index: i, hours: Math.round((t1 - t0) / 3_600_000), from: t0, to: t1 });
    }
    const lower = messages[i].text.toLowerCase();
    if (lower.includes('you deleted this message') || lower.includes('message deleted') || lower.includes('<deleted message>')) deleted++;
  }
  return { bursts, gaps, deleted };
}
