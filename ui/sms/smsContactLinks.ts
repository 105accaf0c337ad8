// Contact links: one per unordered pair of sender and receiver, with the
// count each way and the messages of the pair.
import { formatEpochDateTime } from '../base/dateUtils';
import { listTimes, smsSortTime, smsTimeText, sortByKey } from './smsKeys';
import type { SmsRecord } from './smsRecord';

export interface SmsContactLink {
  /** The smaller of the two numbers in plain code-unit order. */
  party1: string;
  party2: string;
  party1ToParty2Count: number;
  party2ToParty1Count: number;
  totalMessages: number;
  firstInteraction?: number;
  lastInteraction?: number;
  records: SmsRecord[];
}

export const linkKey = (l: Pick<SmsContactLink, 'party1' | 'party2'>) => `${l.party1}<->${l.party2}`;

export function buildSmsContactLinks(records: readonly SmsRecord[]): SmsContactLink[] {
  const links = new Map<string, SmsContactLink>();
  const times = listTimes(records);
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const from = r.Initiator;
    const to = r.Recipient;
    if (!from || !to) continue;
    const [party1, party2] = from <= to ? [from, to] : [to, from];
    const key = `${party1}<->${party2}`;
    let link = links.get(key);
    if (!link) {
      link = { party1, party2, party1ToParty2Count: 0, party2ToParty1Count: 0, totalMessages: 0, records: [] };
      links.set(key, link);
    }
    link.totalMessages++;
    link.records.push(r);
    const t = times[i];
    if (!Number.isNaN(t)) {
      if (link.firstInteraction === undefined || t < link.firstInteraction) link.firstInteraction = t;
      if (link.lastInteraction === undefined || t > link.lastInteraction) link.lastInteraction = t;
    }
    // A message to oneself counts as party 1 to party 2.
    if (from === party1 && to === party2) link.party1ToParty2Count++;
    else link.party2ToParty1Count++;
  }
  return [...links.values()];
}

export function searchLinks(links: readonly SmsContactLink[], text: string): SmsContactLink[] {
  const t = text.trim().toLowerCase();
  if (!t) return [...links];
  return links.filter((l) => l.party1.toLowerCase().includes(t) || l.party2.toLowerCase().includes(t));
}

export type LinkSortKey = 'party1' | 'party2' | 'party1ToParty2Count' | 'party2ToParty1Count' | 'totalMessages' | 'firstInteraction' | 'lastInteraction';
export type MessageSortKey = 'Timestamp' | 'Initiator' | 'Recipient' | 'Content' | 'fileName';
export interface Sort<K extends string> {
  key: K;
  dir: 'asc' | 'desc';
}

export const LINKS_PER_PAGE = 10;
export const MESSAGES_PER_PAGE = 10;
export const INITIAL_LINK_SORT: Sort<LinkSortKey> = { key: 'totalMessages', dir: 'desc' };

/** Current key descending -> ascending; anything else descending. */
export function nextDescFirst<K extends string>(current: Sort<K>, key: K): Sort<K> {
  return current.key === key && current.dir === 'desc' ? { key, dir: 'asc' } : { key, dir: 'desc' };
}

const collator = new Intl.Collator();

function compareValues(x: unknown, y: unknown): number {
  if (typeof x === 'number' && typeof y === 'number') return x - y;
  if (typeof x === 'string' && typeof y === 'string') return collator.compare(x, y);
  return 0;
}

export function sortLinks(links: readonly SmsContactLink[], sort: Sort<LinkSortKey>): SmsContactLink[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  return [...links].sort((a, b) => sign * compareValues(a[sort.key], b[sort.key]));
}

export function sortLinkMessages(records: readonly SmsRecord[], sort: Sort<MessageSortKey>): SmsRecord[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  if (sort.key === 'Timestamp') return sortByKey(records, smsSortTime, sort.dir);
  const key = sort.key;
  return [...records].sort((a, b) => sign * compareValues(a[key], b[key]));
}

const timeText = (t: number | undefined) => (t === undefined ? 'N/A' : formatEpochDateTime(t));
export { timeText as interactionText };

export const LINKS_CSV_HEADERS = ['Party 1', 'Party 2', 'Party1 -> Party2 Count', 'Party2 -> Party1 Count', 'Total Messages', 'First Interaction', 'Last Interaction'];

export function linksCsvRows(links: readonly SmsContactLink[]): unknown[][] {
  return links.map((l) => [
    l.party1, l.party2, l.party1ToParty2Count, l.party2ToParty1Count, l.totalMessages, timeText(l.firstInteraction), timeText(l.lastInteraction),
  ]);
}

export const MESSAGES_CSV_HEADERS = ['Timestamp', 'Sender (Initiator)', 'Recipient', 'Content', 'Source File', 'Original Direction'];

export function messagesCsvRows(records: readonly SmsRecord[]): unknown[][] {
  return records.map((r) => [smsTimeText(r), r.Initiator, r.Recipient, r.Content, r.fileName, r.OriginalDirection]);
}

export const linkDialogTitle = (l: SmsContactLink) => `Messages: ${l.party1} & ${l.party2}`;

/** "sms_link_details_" + the dialog title made file-safe, "&" written "vs". */
export const messagesCsvName = (title: string) => `sms_link_details_${title.replace(/[^a-zA-Z0-9&]/g, '_').replace(/&/g, 'vs')}.csv`;
