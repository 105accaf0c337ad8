// The activity profile of one number or one handset (IMEI) across every
// loaded call record, its AI prompt and its CSV rows.
import { formatDateTime, formatDuration, parseDate } from '../base/dateUtils';
import { isCallUsage, isOutgoingCall, isOutgoingSMS, isSMSUsage, rowReader, type CdrRecord, type Steps } from '../cdr';
import { rowsForFields } from '../base/rowList';

export interface SuspectProfile {
  id: string;
  type: 'IMEI' | 'Number';
  general: { firstSeen: string; lastSeen: string; totalRecords: number; sourceFiles: string[] };
  communicationStats: {
    outgoingCalls: number; incomingCalls: number; totalCallDuration: number; outgoingSms: number; incomingSms: number;
    uniqueCallContacts: number; uniqueSmsContacts: number;
  };
  deviceAssociations: { associatedEntities: string[] };
  activityPatterns: {
    dominantTimeSlot: string;
    hourlyActivity: Array<{ hour: string; interactions: number }>;
    dailyActivity: Array<{ day: string; interactions: number }>;
    /** All 24 hours and all 7 days, for the bars. */
    hourCounts: number[];
    dayCounts: number[];
  };
  locationInsights: { topTowers: Array<{ towerId: string; count: number; address: string }> };
}

export const PROFILE_CHUNK = 5_000;
export const DAY_NAMES = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));

export const identifierType = (x: string): 'IMEI' | 'Number' => (/^\d{14,16}$/.test(x) ? 'IMEI' : 'Number');

/** The distinct non-empty A party, B party and IMEI values, in plain code-unit order. */
export function profileIdentifiers(records: readonly CdrRecord[]): string[] {
  const seen = new Set<string>();
  // Fields placement never fills: read from beneath a placed list, no placed record made.
  const row = rowsForFields(records, ['APARTY', 'BPARTY', 'IMEI']);
  for (let i = 0; i < records.length; i++) {
    const r = row(i);
    if (r.APARTY) seen.add(r.APARTY);
    if (r.BPARTY) seen.add(r.BPARTY);
    if (r.IMEI) seen.add(r.IMEI);
  }
  return [...seen].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

/** Top n of counts by value descending; ties keep the earlier index. */
function topIndexes(counts: readonly number[], n: number): number[] {
  return counts.map((c, i) => [c, i] as const).filter(([c]) => c > 0).sort((x, y) => y[0] - x[0] || x[1] - y[1]).slice(0, n).map(([, i]) => i);
}

/**
 * Morning 06-11, afternoon 12-17, evening 18-21, night 22-05: the slot with
 * the largest sum, a tie going to the later slot (so no timed record gives "night").
 */
export function dominantTimeSlot(hours: readonly number[]): string {
  const sum = (hs: number[]) => hs.reduce((n, h) => n + hours[h], 0);
  const slots: Array<[string, number]> = [
    ['morning', sum([6, 7, 8, 9, 10, 11])], ['afternoon', sum([12, 13, 14, 15, 16, 17])], ['evening', sum([18, 19, 20, 21])],
    ['night', sum([22, 23, 0, 1, 2, 3, 4, 5])],
  ];
  let best = slots[0];
  for (const s of slots) if (s[1] >= best[1]) best = s;
  return best[0];
}

/** The profile of x as steps of one chunk each; null when no record names x. */
export function* suspectProfileSteps(all: readonly CdrRecord[], x: string): Steps<SuspectProfile | null> {
  const type = identifierType(x);
  // The rows naming x, picked from beneath a placed list: only theirs are made.
  const stored = rowsForFields(all, ['IMEI', 'APARTY', 'BPARTY']);
  const row = rowReader(all);
  const records: CdrRecord[] = [];
  for (let i = 0; i < all.length; i++) {
    const r = stored(i);
    if (type === 'IMEI' ? r.IMEI === x : r.APARTY === x || r.BPARTY === x) records.push(row(i));
  }
  if (records.length === 0) return null;
  let first: Date | null = null;
  let last: Date | null = null;
  const files = new Set<string>();
  const callContacts = new Set<string>();
  const smsContacts = new Set<string>();
  const associated = new Set<string>();
  const towers = new Map<string, { count: number; address: string }>();
  const hours = new Array<number>(24).fill(0);
  const days = new Array<number>(7).fill(0);
  const s = { outgoingCalls: 0, incomingCalls: 0, totalCallDuration: 0, outgoingSms: 0, incomingSms: 0 };
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const t = parseDate(r.START_DTTIME);
    if (t) {
      if (!first || t < first) first = t;
      if (!last || t > last) last = t;
      hours[t.getHours()]++;
      days[t.getDay()]++;
    }
    if (r.fileName) files.add(r.fileName);
    // A handset's records are its user's own rows (A party = the SIM in it),
    // so for an IMEI the usage type alone gives the direction.
    const own = type === 'IMEI' || r.APARTY === x;
    const other = own ? r.BPARTY : r.APARTY;
    if (isCallUsage(r)) {
      if (own && isOutgoingCall(r)) s.outgoingCalls++;
      else s.incomingCalls++;
      const d = parseInt(text(r.CALL_DURATION).trim(), 10);
      s.totalCallDuration += Number.isNaN(d) ? 0 : d;
      if (other) callContacts.add(other);
    } else if (isSMSUsage(r)) {
      if (type === 'IMEI' ? isOutgoingSMS(r) : r.APARTY === x) s.outgoingSms++;
      else s.incomingSms++;
      if (other) smsContacts.add(other);
    }
    // A row's IMEI is the handset of its A party: a number is linked only to
    // the handsets of its own rows, never to those of the people who called it.
    const link = type === 'IMEI' ? r.APARTY : r.APARTY === x ? r.IMEI : '';
    if (link) associated.add(link);
    if (r.LACSTARTA && r.CISTARTA) {
      const id = `${r.LACSTARTA}-${r.CISTARTA}`;
      const tower = towers.get(id) ?? { count: 0, address: '' };
      tower.count++;
      if (!tower.address && text(r.ADDRESS).trim()) tower.address = text(r.ADDRESS);
      towers.set(id, tower);
    }
    if ((i + 1) % PROFILE_CHUNK === 0) yield (i + 1) / records.length;
  }
  const topTowers = [...towers].map(([towerId, t]) => ({ towerId, count: t.count, address: t.address })).sort((a, b) => b.count - a.count).slice(0, 5);
  return {
    id: x, type,
    general: { firstSeen: first ? formatDateTime(first) : 'N/A', lastSeen: last ? formatDateTime(last) : 'N/A', totalRecords: records.length, sourceFiles: [...files] },
    communicationStats: { ...s, uniqueCallContacts: callContacts.size, uniqueSmsContacts: smsContacts.size },
    deviceAssociations: { associatedEntities: [...associated] },
    activityPatterns: {
      dominantTimeSlot: dominantTimeSlot(hours),
      hourlyActivity: topIndexes(hours, 3).map((h) => ({ hour: `${String(h).padStart(2, '0')}:00`, interactions: hours[h] })),
      dailyActivity: topIndexes(days, 3).map((d) => ({ day: DAY_NAMES[d], interactions: days[d] })),
      hourCounts: hours, dayCounts: days,
    },
    locationInsights: { topTowers },
  };
}

export function buildSuspectSummaryPrompt(p: SuspectProfile): string {
  const c = p.communicationStats;
  return [
    'You are an intelligence analyst. Write a concise natural-language summary (2-3 sentences) of the most important patterns of this suspect identifier.',
    '',
    `Type: ${p.type}`,
    `First seen: ${p.general.firstSeen}`,
    `Last seen: ${p.general.lastSeen}`,
    `Total records: ${p.general.totalRecords}`,
    `Outgoing calls: ${c.outgoingCalls}`,
    `Incoming calls: ${c.incomingCalls}`,
    `Total call duration: ${formatDuration(c.totalCallDuration)}`,
    `Unique call contacts: ${c.uniqueCallContacts}`,
    `Outgoing SMS: ${c.outgoingSms}`,
    `Incoming SMS: ${c.incomingSms}`,
    `Used with ${p.deviceAssociations.associatedEntities.length} other ${p.type === 'Number' ? 'IMEIs' : 'Numbers'}`,
    `Dominant activity time: ${p.activityPatterns.dominantTimeSlot}`,
    '',
    'Focus on one-sidedness of the communication, the total duration, the primary time of activity and the device usage. Be direct and analytical.',
  ].join('\n');
}

/** The CSV rows (no header row): category, metric, value, with an empty row between groups. */
export function suspectProfileRows(p: SuspectProfile): string[][] {
  const c = p.communicationStats;
  const a = p.activityPatterns;
  return [
    ['Category', 'Metric', 'Value'],
    ['General Information', 'First Seen', p.general.firstSeen],
    ['General Information', 'Last Seen', p.general.lastSeen],
    ['General Information', 'Total Records', String(p.general.totalRecords)],
    ['General Information', 'Source Files', p.general.sourceFiles.join('; ')],
    [],
    ['Communication Statistics', 'Outgoing Calls', String(c.outgoingCalls)],
    ['Communication Statistics', 'Incoming Calls', String(c.incomingCalls)],
    ['Communication Statistics', 'Total Call Duration', formatDuration(c.totalCallDuration)],
    ['Communication Statistics', 'Outgoing SMS', String(c.outgoingSms)],
    ['Communication Statistics', 'Incoming SMS', String(c.incomingSms)],
    ['Communication Statistics', 'Unique Call Contacts', String(c.uniqueCallContacts)],
    ['Communication Statistics', 'Unique SMS Contacts', String(c.uniqueSmsContacts)],
    [],
    ['Device Associations', 'Associated Entities', p.deviceAssociations.associatedEntities.join('; ')],
    [],
    ['Activity Patterns', 'Dominant Time Slot', a.dominantTimeSlot],
    ['Activity Patterns', 'Top Hourly Activity', a.hourlyActivity.map((h) => `${h.hour} (${h.interactions} interactions)`).join('; ')],
    ['Activity Patterns', 'Top Daily Activity', a.dailyActivity.map((d) => `${d.day} (${d.interactions} interactions)`).join('; ')],
    [],
    ['Location Insights', 'Top Towers', p.locationInsights.topTowers.map((t) => `${t.towerId} (${t.count} records)`).join('; ')],
  ];
}
