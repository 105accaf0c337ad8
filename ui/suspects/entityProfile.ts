// The entity profile: one phone number (MSISDN) or handset (IMEI) followed
// through every loaded source. Each store's party numbers are indexed once
// per record list (national form -> record positions), so a search compares
// the query with each distinct number of a store, never with every record.
// Written as steps (see runSliced) so a million records never block the window.
import { parseDate } from '../base/dateUtils';
import { rowsForFields } from '../base/rowList';
import type { CdrRecord, Steps } from '../cdr';
import { cdrCaseEvent, partyFigures, type CaseEvent } from '../records/caseModel';
import type { SmsRecord } from '../sms';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import type { LacRecord } from '../location';
import type { IpdrRecord } from '../ipdr';
import type { VoipRecord } from '../chat_voip';
import { normalizePhoneNumber, normalizedNumbersMatch } from '../records/phoneNumberMatching';
import { handsetKey as handsetOfText, type KeyRole, type ProfileLookup, type ProfileSource } from './profilerIndex';

export type { KeyRole, ProfileLookup, ProfileSource } from './profilerIndex';

export type EntityEventType =
  | 'CDR_CALL'
  | 'CDR_SMS'
  | 'SMS_MESSAGE'
  | 'NAGAD_TXN'
  | 'BKASH_TXN'
  | 'ROKET_TXN'
  | 'LAC_EVENT'
  | 'IPDR_SESSION'
  | 'VOIP_CALL';

/** Labels of the event types, in the order the timeline offers them. */
export const entityEventTypeLabels: Readonly<Record<EntityEventType, string>> = {
  CDR_CALL: 'Call',
  CDR_SMS: 'CDR SMS',
  SMS_MESSAGE: 'SMS',
  NAGAD_TXN: 'Nagad',
  BKASH_TXN: 'bKash',
  ROKET_TXN: 'Roket',
  LAC_EVENT: 'Location',
  IPDR_SESSION: 'IPDR',
  VOIP_CALL: 'VoIP',
};

export const ENTITY_EVENT_TYPES = Object.keys(entityEventTypeLabels) as EntityEventType[];

export interface EntityTimelineEvent {
  /** Source prefix ("cdr-", "sms-", ...) and the record's id. */
  id: string;
  timestamp: Date;
  type: EntityEventType;
  title: string;
  /** Label -> value; empty values are not shown. */
  details: Record<string, string>;
  originalRecord: unknown;
}

export type EntityType = 'MSISDN' | 'IMEI';

export interface EntityProfile {
  id: string;
  type: EntityType;
  profileGeneratedAt: Date;
  general: {
    firstSeen: Date | null; lastSeen: Date | null; dataSources: string[]; totalRecordsAcrossSources: number;
    /** Records matched per source (the case report counts its sources the same way). */
    recordsPerSource?: Record<string, number>;
  };
  cdrData?: {
    associatedEntities: { id: string; type: EntityType; count: number }[];
    callStats: { outgoing: number; incoming: number; totalDurationSeconds: number; uniqueContacts: number };
    smsStatsCDR: { outgoing: number; incoming: number; uniqueContacts: number };
    topCallContactsCDR: { number: string; count: number; duration: number }[];
    topSmsContactsCDR: { number: string; count: number }[];
    topTowersCDR: { towerId: string; count: number; address: string }[];
  };
  dedicatedSmsData?: { totalMessages: number; topContactsSMS: { number: string; sentTo: number; receivedFrom: number; total: number }[] };
  mfsDataList?: {
    serviceName: 'Nagad' | 'bKash' | 'Roket';
    totalSentAmount: number;
    totalReceivedAmount: number;
    transactionCount: number;
    topInteractingPartners: never[];
  }[];
  lacData?: { distinctTowersVisited: number; topFrequentTowersLAC: { towerId: string; count: number; firstSeen: Date; lastSeen: Date }[] };
  ipdrData?: { totalSessions: number; totalDataVolumeMB: number; topApps: { app: string; count: number }[]; topServerIPs: { ip: string; count: number }[] };
  voipData?: { totalCalls: number; totalDurationMinutes: number; topContacts: { number: string; count: number }[] };
}

export interface EntitySources {
  cdr: readonly CdrRecord[];
  sms: readonly SmsRecord[];
  nagad: readonly NagadRecord[];
  bkash: readonly BkashRecord[];
  roket: readonly RoketRecord[];
  lac: readonly LacRecord[];
  ipdr: readonly IpdrRecord[];
  voip: readonly VoipRecord[];
}

export interface EntityProfileResult {
  profile: EntityProfile;
  /** Newest first. */
  events: EntityTimelineEvent[];
}

/** 14 to 16 digits: a handset identifier. */
export function isImeiText(text: string): boolean {
  return /^\d{14,16}$/.test(text);
}

// ---------------------------------------------------------------- indexes

type KeyIndex = Map<string, number[]>;
// Records between two yields: small enough that a slice stays short on a loaded machine.
const STEP = 1024;

function text(v: unknown): string {
  if (typeof v === 'string') return v.trim();
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

/** The first value that is present (not missing, not blank). */
function firstPresent(r: Record<string, unknown>, keys: readonly string[]): unknown {
  for (const k of keys) {
    const v = r[k];
    if (v !== undefined && v !== null && !(typeof v === 'string' && v.trim() === '')) return v;
  }
  return undefined;
}

// An IMEISV is the IMEI's first 14 digits and a software version: handsets compare on those 14 digits.
function handsetKey(v: unknown): string {
  return handsetOfText(text(v));
}

type KeyOf<R> = (r: R, normal: (v: unknown) => string) => string[];

const indexCache = new WeakMap<object, Map<string, KeyIndex>>();

function* buildIndex<R>(records: readonly R[], name: string, keysOf: KeyOf<R>, progress: (done: number) => number): Steps<KeyIndex> {
  const cached = indexCache.get(records)?.get(name);
  if (cached) return cached;
  const memo = new Map<string, string>();
  const normal = (v: unknown): string => {
    const t = text(v);
    if (t === '') return '';
    let n = memo.get(t);
    if (n === undefined) memo.set(t, (n = normalizePhoneNumber(t)));
    return n;
  };
  const index: KeyIndex = new Map();
  const fields = FIELDS_READ[name];
  const row = fields ? rowsForFields(records, fields) : (i: number) => records[i];
  for (let i = 0; i < records.length; i++) {
    const keys = keysOf(row(i), normal);
    for (let k = 0; k < keys.length; k++) {
      const key = keys[k];
      if (key === '' || (k > 0 && keys.indexOf(key) < k)) continue;
      const list = index.get(key);
      if (list) list.push(i);
      else index.set(key, [i]);
    }
    if ((i & (STEP - 1)) === STEP - 1) yield progress(i + 1);
  }
  let byName = indexCache.get(records);
  if (!byName) indexCache.set(records, (byName = new Map()));
  byName.set(name, index);
  return index;
}

/** Positions of the records under any of the keys, in record order. */
function positions(index: KeyIndex, keys: ReadonlySet<string>): number[] {
  const out: number[] = [];
  for (const k of keys) {
    const list = index.get(k);
    if (list) for (const i of list) out.push(i);
  }
  if (keys.size <= 1) return out;
  // A record under two of the keys (a call between two of them) counts once.
  out.sort((a, b) => a - b);
  let n = 0;
  for (let i = 0; i < out.length; i++) if (i === 0 || out[i] !== out[i - 1]) out[n++] = out[i];
  out.length = n;
  return out;
}

// ---------------------------------------------------------------- counting

class Counter<T extends { count: number }> {
  readonly map = new Map<string, T>();
  constructor(private readonly make: (key: string) => T) {}
  get(key: string): T {
    let v = this.map.get(key);
    if (!v) this.map.set(key, (v = this.make(key)));
    return v;
  }
  /** The largest counts; ties keep first-seen order (the sort is stable). */
  top(n: number): T[] {
    return [...this.map.values()].sort((a, b) => b.count - a.count).slice(0, n);
  }
}

function amount(v: unknown): number {
  const n = typeof v === 'number' ? v : parseFloat(String(v ?? '').replace(/,/g, ''));
  return Number.isFinite(n) ? n : 0;
}

// ---------------------------------------------------------------- the search

const ROKET_ACCOUNT = ['STATEMENT_FOR_ACC', 'account', 'sender', 'receiver'] as const;
const ROKET_OTHER = ['TXN_WITH_ACC', 'receiver', 'sender'] as const;

/** The fields each source is searched under, per role (see `KeyRole`), in the order a record lists them. */
export const SEARCHED_FIELDS: { readonly [S in ProfileSource]: Partial<Record<KeyRole, (r: EntitySources[S][number]) => unknown[]>> } = {
  cdr: { phone: (r) => [r.APARTY, r.BPARTY], imei: (r) => [r.IMEI] },
  sms: { phone: (r) => [r.Initiator, r.Recipient] },
  nagad: { phone: (r) => [r.STATEMENT_FOR_ACC, r.TXN_WITH_ACC] },
  bkash: { phone: (r) => [r.sender, r.receiver] },
  // Roket has no fixed layout yet, so each field is the first present of its names.
  roket: { phone: (r) => [firstPresent(r, ROKET_ACCOUNT), firstPresent(r, ROKET_OTHER)] },
  lac: { phone: (r) => [r.MSISDN], imei: (r) => [r.IMEI] },
  ipdr: { phone: (r) => [r.msisdn], handset: (r) => [r.imeisv] },
  voip: { phone: (r) => [r.sourcePhoneNumber, r.destinationPhoneNumber] },
};

// The fields an index reads, where a store's list may fill others when a
// row is read (the CDR store's placed list): read beneath it, no row made.
const FIELDS_READ: Readonly<Record<string, readonly string[]>> = { 'cdr-phone': ['APARTY', 'BPARTY'], 'cdr-imei': ['IMEI'] };

/** The trimmed text of a searched field as the index reads it: strings and finite numbers, "" otherwise. */
export const searchedText = text;

function keysOfRole<R>(fields: (r: R) => unknown[], role: KeyRole): KeyOf<R> {
  if (role === 'phone') return (r, n) => fields(r).map(n);
  if (role === 'handset') return (r) => fields(r).map(handsetKey);
  return (r) => fields(r).map(text);
}

const keysOf = (source: ProfileSource, role: KeyRole): KeyOf<unknown> => keysOfRole(SEARCHED_FIELDS[source][role] as (r: unknown) => unknown[], role);

const CDR_PHONE = keysOf('cdr', 'phone');
const SMS_PHONE = keysOf('sms', 'phone');
const NAGAD_PHONE = keysOf('nagad', 'phone');
const BKASH_PHONE = keysOf('bkash', 'phone');

/** The party-number indexes other searches share (the case report): national form -> record positions. */
export function* partyNumberIndexSteps(
  kind: 'cdr' | 'sms' | 'nagad' | 'bkash',
  records: readonly CdrRecord[] | readonly SmsRecord[] | readonly NagadRecord[] | readonly BkashRecord[],
): Steps<ReadonlyMap<string, readonly number[]>> {
  const keys = { cdr: CDR_PHONE, sms: SMS_PHONE, nagad: NAGAD_PHONE, bkash: BKASH_PHONE }[kind] as KeyOf<unknown>;
  return yield* buildIndex(records as readonly unknown[], `${kind}-phone`, keys, (done) => done / (records.length || 1));
}

/** Record positions under any of the keys, in record order. */
export function positionsUnder(index: ReadonlyMap<string, readonly number[]>, keys: Iterable<string>): number[] {
  return positions(index as KeyIndex, new Set(keys));
}

const SOURCES: readonly ProfileSource[] = ['cdr', 'sms', 'nagad', 'bkash', 'roket', 'lac', 'ipdr', 'voip'];

/**
 * What a search of `query` (trimmed) reads of each source: the role of the
 * fields and the key to find exactly, or none to take every number the
 * query's national form matches (a partly written number matches on its last
 * digits). An IMEI is looked for as itself among handsets and as a number
 * among the statements and messages; VoIP numbers are subscriber numbers only.
 */
export function profileLookups(query: string): ProfileLookup[] {
  const id = query.trim();
  if (!isImeiText(id)) return SOURCES.map((source) => ({ source, role: 'phone' }));
  const national = normalizePhoneNumber(id);
  return [
    { source: 'cdr', role: 'imei', exact: id },
    { source: 'sms', role: 'phone', exact: national },
    { source: 'nagad', role: 'phone', exact: national },
    { source: 'bkash', role: 'phone', exact: national },
    { source: 'roket', role: 'phone', exact: national },
    { source: 'lac', role: 'imei', exact: id },
    { source: 'ipdr', role: 'handset', exact: handsetKey(id) },
  ];
}

/** Every source and role a search may read: phone numbers first (the usual search), then handsets. */
export const ALL_PROFILE_LOOKUPS: readonly ProfileLookup[] = [
  ...profileLookups('01700000000'),
  { source: 'cdr', role: 'imei' }, { source: 'lac', role: 'imei' }, { source: 'ipdr', role: 'handset' },
];

/**
 * Builds every index a search reads, ahead of the first search (the view
 * runs this in slices whenever the stores change); built ones are kept.
 */
export function* warmEntityIndexSteps(s: EntitySources): Steps<void> {
  const total = Object.values(s).reduce((n, list) => n + list.length, 0) * 1.5 || 1;
  let base = 0;
  const progress = (done: number) => Math.min(1, (base + done) / total);
  for (const { source, role } of ALL_PROFILE_LOOKUPS) {
    const list = s[source] as readonly unknown[];
    yield* buildIndex(list, `${source}-${role}`, keysOf(source, role), progress);
    base += list.length;
  }
}

/** Per source: the keys that name the searched entity and the positions of the records under them, ascending. */
export type ProfileMatches = Partial<Record<ProfileSource, { keys: ReadonlySet<string>; hits: ArrayLike<number> & Iterable<number> }>>;

/** The matches of `query` over the sources through the indexes of this thread (built on the way when missing). */
export function* profileMatchSteps(query: string, sources: EntitySources, progress: (share: number) => number = (p) => p): Steps<ProfileMatches> {
  const id = query.trim();
  const national = normalizePhoneNumber(id);
  const lookups = profileLookups(id);
  const total = lookups.reduce((n, l) => n + sources[l.source].length, 0) || 1;
  let base = 0;
  const out: ProfileMatches = {};
  for (const { source, role, exact } of lookups) {
    const list = sources[source] as readonly unknown[];
    const index = yield* buildIndex(list, `${source}-${role}`, keysOf(source, role), (done) => progress((base + done) / total));
    const keys = new Set<string>();
    if (exact !== undefined) {
      if (index.has(exact)) keys.add(exact);
    } else {
      for (const k of index.keys()) if (normalizedNumbersMatch(national, k)) keys.add(k);
    }
    out[source] = { keys, hits: positions(index, keys) };
    base += list.length;
  }
  return out;
}

/**
 * Whether a record of the source holds one of the keys in its searched
 * fields under the role (the check of a match found elsewhere, against the records themselves).
 */
export function recordHoldsKey(source: ProfileSource, role: KeyRole, keys: ReadonlySet<string>): (record: unknown) => boolean {
  const memo = new Map<string, string>();
  const normal = (v: unknown) => {
    const t = text(v);
    let n = memo.get(t);
    if (n === undefined) memo.set(t, (n = normalizePhoneNumber(t)));
    return n;
  };
  const keysOfRecord = keysOf(source, role);
  return (record) => {
    for (const k of keysOfRecord(record, normal)) if (k !== '' && keys.has(k)) return true;
    return false;
  };
}

/**
 * Builds the profile of `query` (trimmed by the caller) over the sources;
 * null when no source holds it. The steps yield progress from 0 to 1.
 */
export function* entityProfileSteps(query: string, sources: EntitySources, now: Date = new Date()): Steps<EntityProfileResult | null> {
  const matches = yield* profileMatchSteps(query, sources, (share) => share * 0.9);
  return yield* profileOfMatchesSteps(query, sources, matches, now, (share) => 0.9 + share * 0.1);
}

/**
 * The profile of `query` from its matches (found here or by the index
 * worker): objects are made only for the matching records.
 */
export function* profileOfMatchesSteps(
  query: string,
  sources: EntitySources,
  matches: ProfileMatches,
  now: Date = new Date(),
  progress: (share: number) => number = (p) => p,
): Steps<EntityProfileResult | null> {
  const id = query.trim();
  const imei = isImeiText(id);
  const none = { keys: new Set<string>() as ReadonlySet<string>, hits: [] as ArrayLike<number> & Iterable<number> };
  const matchOf = (source: ProfileSource) => matches[source] ?? none;
  const total = SOURCES.reduce((n, s) => n + matchOf(s).hits.length, 0) || 1;
  let base = 0;
  const step = (h: number) => progress(Math.min(1, (base + h) / total));
  const phoneOf = (v: unknown) => normalizePhoneNumber(text(v));

  const events: EntityTimelineEvent[] = [];
  let firstSeen: number | null = null;
  let lastSeen: number | null = null;
  const seen = (d: Date) => {
    const t = d.getTime();
    if (firstSeen === null || t < firstSeen) firstSeen = t;
    if (lastSeen === null || t > lastSeen) lastSeen = t;
  };
  const sourcesWithMatches: string[] = [];
  const recordsPerSource: Record<string, number> = {};
  let totalRecords = 0;
  const profile: EntityProfile = {
    id,
    type: imei ? 'IMEI' : 'MSISDN',
    profileGeneratedAt: now,
    general: { firstSeen: null, lastSeen: null, dataSources: [], totalRecordsAcrossSources: 0 },
  };
  const found = (name: string, n: number) => {
    if (n === 0) return false;
    sourcesWithMatches.push(name);
    recordsPerSource[name] = n;
    totalRecords += n;
    return true;
  };
  const event = (prefix: string, r: { id?: unknown }, timestamp: Date, type: EntityEventType, title: string, details: Record<string, string>) => {
    events.push({ id: `${prefix}${String(r.id ?? '')}`, timestamp, type, title, details, originalRecord: r });
  };

  // CDR
  {
    const list = sources.cdr;
    const { keys, hits } = matchOf('cdr');
    if (found('CDR', hits.length)) {
      const associated = new Set<string>();
      const towers = new Counter((towerId) => ({ towerId, count: 0, address: '' }));
      // The figures are the case model's: each call and SMS once, seen from the
      // searched number (a handset's records are its subscriber's).
      const matched: CaseEvent[] = new Array(hits.length);
      const spelling = new Map<string, string>();
      for (let h = 0; h < hits.length; h++) {
        const r = list[hits[h]];
        const e = cdrCaseEvent(r, hits[h]);
        matched[h] = e;
        const a = text(r.APARTY);
        const b = text(r.BPARTY);
        const other = imei ? a : text(r.IMEI);
        if (other) associated.add(other);
        const subjectIsA = imei || keys.has(phoneOf(a));
        const outgoing = subjectIsA === (e.direction !== 'in');
        const counterpart = subjectIsA ? b || a : a;
        const form = subjectIsA ? e.other || e.subscriber : e.subscriber;
        if (form && !spelling.has(form)) spelling.set(form, counterpart);
        const call = e.kind === 'call';
        const lac = text(r.LACSTARTA);
        const ci = text(r.CISTARTA);
        if (lac || ci) {
          const t = towers.get(`${lac}-${ci}`);
          t.count++;
          if (!t.address) t.address = text(r.ADDRESS);
        }
        const when = parseDate(r.START_DTTIME);
        if (when) {
          seen(when);
          const dir = outgoing ? 'Outgoing' : 'Incoming';
          event('cdr-', r, when, call ? 'CDR_CALL' : 'CDR_SMS', call ? `${dir} Call with ${counterpart}` : `${dir} SMS to/from ${counterpart}`, {
            Type: text(r.USAGE_TYPE),
            Duration: text(r.CALL_DURATION),
            Tower: `${lac}-${ci}`,
          });
        }
        if ((h & (STEP - 1)) === STEP - 1) yield step(h);
      }
      const f = partyFigures(matched, imei ? () => true : (n) => keys.has(phoneOf(n)));
      recordsPerSource.CDR = f.events;
      const shown = (n: string) => spelling.get(n) ?? n;
      const top = <T extends { count: number }>(list: T[]) => list.sort((x, y) => y.count - x.count).slice(0, 5);
      profile.cdrData = {
        associatedEntities: [...associated].map((e) => ({ id: e, type: imei ? 'MSISDN' : 'IMEI', count: 0 })),
        callStats: { outgoing: f.callsOut, incoming: f.callsIn, totalDurationSeconds: f.callSeconds, uniqueContacts: f.callContacts.size },
        smsStatsCDR: { outgoing: f.smsOut, incoming: f.smsIn, uniqueContacts: f.smsContacts.size },
        topCallContactsCDR: top([...f.callContacts].map(([n, c]) => ({ number: shown(n), count: c.calls, duration: c.seconds }))),
        topSmsContactsCDR: top([...f.smsContacts].map(([n, count]) => ({ number: shown(n), count }))),
        topTowersCDR: towers.top(5),
      };
    }
    base += hits.length;
  }

  const mfs: NonNullable<EntityProfile['mfsDataList']> = [];

  {
    // SMS
    const list = sources.sms;
    const { keys, hits } = matchOf('sms');
    if (found('SMS', hits.length)) {
      const contacts = new Counter((number) => ({ number, sentTo: 0, receivedFrom: 0, total: 0, count: 0 }));
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(r.Timestamp);
        if (!when) continue;
        seen(when);
        const sent = keys.has(phoneOf(r.Initiator));
        const counterpart = text(sent ? r.Recipient : r.Initiator);
        const c = contacts.get(counterpart);
        if (sent) c.sentTo++;
        else c.receivedFrom++;
        c.total++;
        c.count++;
        const content = r.Content ?? '';
        event('sms-', r, when, 'SMS_MESSAGE', sent ? `Sent SMS to ${counterpart}` : `Received SMS from ${counterpart}`, {
          Content: content.length > 50 ? `${content.slice(0, 50)}...` : content,
        });
      }
      profile.dedicatedSmsData = {
        totalMessages: hits.length,
        topContactsSMS: contacts.top(5).map(({ number, sentTo, receivedFrom, total }) => ({ number, sentTo, receivedFrom, total })),
      };
    }
    base += hits.length;
  }

  {
    // Nagad. Seen from the searched number: a debit of its own statement is
    // money sent, a debit of a counterpart's statement towards it is money received.
    const list = sources.nagad;
    const { keys, hits } = matchOf('nagad');
    if (found('Nagad', hits.length)) {
      const m = { serviceName: 'Nagad' as const, totalSentAmount: 0, totalReceivedAmount: 0, transactionCount: hits.length, topInteractingPartners: [] };
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(r.TXN_DATE_TIME);
        if (!when) continue;
        seen(when);
        const own = keys.has(phoneOf(r.STATEMENT_FOR_ACC));
        const dir = text(r.TXN_TYPE_DR_CR).toUpperCase();
        const amt = amount(r.TXN_AMT);
        if (dir === 'DEBIT') {
          if (own) m.totalSentAmount += amt;
          else m.totalReceivedAmount += amt;
        } else if (dir === 'CREDIT') {
          if (own) m.totalReceivedAmount += amt;
          else m.totalSentAmount += amt;
        }
        const outward = own ? dir === 'DEBIT' : dir === 'CREDIT';
        const party = text(own ? r.TXN_WITH_ACC : r.STATEMENT_FOR_ACC);
        event('nagad-', r, when, 'NAGAD_TXN', `${text(r.TXN_TYPE) || 'Transaction'} of ${amt} ${outward ? 'to' : 'from'} ${party}`, {
          Channel: text(r.CHANNEL),
          TxnID: text(r.TXN_ID),
        });
      }
      mfs.push(m);
    }
    base += hits.length;
  }

  {
    // bKash
    const list = sources.bkash;
    const { keys, hits } = matchOf('bkash');
    if (found('bKash', hits.length)) {
      const m = { serviceName: 'bKash' as const, totalSentAmount: 0, totalReceivedAmount: 0, transactionCount: hits.length, topInteractingPartners: [] };
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(r.transactionDate);
        if (!when) continue;
        seen(when);
        const sender = keys.has(phoneOf(r.sender));
        const amt = amount(r.transactedAmount);
        if (sender) m.totalSentAmount += amt;
        else m.totalReceivedAmount += amt;
        const party = text(sender ? r.receiver : r.sender);
        event('bkash-', r, when, 'BKASH_TXN', `${text(r.trxType) || 'Transaction'} of ${amt} ${sender ? 'to' : 'from'} ${party}`, {
          Reference: text(r.reference),
          TxnID: text(r.trxId),
        });
      }
      mfs.push(m);
    }
    base += hits.length;
  }

  {
    // Roket: no fixed layout yet, so each field is the first present of its names.
    const list = sources.roket;
    const { keys, hits } = matchOf('roket');
    if (found('Roket', hits.length)) {
      const m = { serviceName: 'Roket' as const, totalSentAmount: 0, totalReceivedAmount: 0, transactionCount: hits.length, topInteractingPartners: [] };
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(firstPresent(r, ['TXN_DATE_TIME', 'transactionDate', 'date']));
        if (!when) continue;
        seen(when);
        const account = text(firstPresent(r, ROKET_ACCOUNT));
        const other = text(firstPresent(r, ROKET_OTHER));
        const amt = amount(firstPresent(r, ['TXN_AMT', 'transactedAmount', 'amount']));
        const dir = text(firstPresent(r, ['TXN_TYPE_DR_CR', 'transactionDirection'])).toUpperCase();
        const debit = dir === 'DEBIT' || dir === 'D';
        const credit = dir === 'CREDIT' || dir === 'C';
        const own = keys.has(phoneOf(account));
        if (own && debit) m.totalSentAmount += amt;
        else if (own && credit) m.totalReceivedAmount += amt;
        else if (!own && debit) m.totalReceivedAmount += amt;
        else if (!own && credit) m.totalSentAmount += amt;
        const outward = own ? debit : !debit;
        const kind = text(firstPresent(r, ['TXN_TYPE', 'trxType'])) || 'Transaction';
        event('roket-', r, when, 'ROKET_TXN', `${kind} of ${amt} ${outward ? 'to' : 'from'} ${own ? other : account}`, {
          TxnID: text(firstPresent(r, ['TXN_ID', 'trxId'])),
        });
      }
      mfs.push(m);
    }
    base += hits.length;
  }
  if (mfs.length > 0) profile.mfsDataList = mfs;

  {
    // LAC/cell
    const list = sources.lac;
    const { keys, hits } = matchOf('lac');
    if (found('LAC', hits.length)) {
      const towers = new Counter((towerId) => ({ towerId, count: 0, firstSeen: new Date(0), lastSeen: new Date(0) }));
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(r.DATE_TIME);
        if (!when) continue;
        seen(when);
        const tower = `${text(r.LAC)}-${text(r.CELL_ID)}`;
        const t = towers.get(tower);
        if (t.count === 0 || when < t.firstSeen) t.firstSeen = when;
        if (t.count === 0 || when > t.lastSeen) t.lastSeen = when;
        t.count++;
        event('lac-', r, when, 'LAC_EVENT', `Presence at Tower ${tower}`, { Type: text(r.USAGE_TYPE), Address: text(r.ADDRESS) });
      }
      profile.lacData = { distinctTowersVisited: towers.map.size, topFrequentTowersLAC: towers.top(5) };
    }
    base += hits.length;
  }

  {
    // IPDR
    const list = sources.ipdr;
    const { hits } = matchOf('ipdr');
    if (found('IPDR', hits.length)) {
      let bytes = 0;
      const apps = new Counter((app) => ({ app, count: 0 }));
      const servers = new Counter((ip) => ({ ip, count: 0 }));
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(r.startTime) ?? parseDate(r.natBeginTime);
        if (!when) continue;
        seen(when);
        bytes += amount(r.uplinkTrafficByte) + amount(r.downlinkTrafficByte);
        const app = text(r.applicationType);
        const server = text(r.serverIP);
        if (app) apps.get(app).count++;
        if (server) servers.get(server).count++;
        event('ipdr-', r, when, 'IPDR_SESSION', `Data Session via ${text(r.publicIP)}`, { App: app, Server: server, URL: text(r.url) });
      }
      profile.ipdrData = { totalSessions: hits.length, totalDataVolumeMB: bytes / 1_048_576, topApps: apps.top(5), topServerIPs: servers.top(5) };
    }
    base += hits.length;
  }

  if (!imei) {
    // VoIP numbers are subscriber numbers only.
    const list = sources.voip;
    const { keys, hits } = matchOf('voip');
    if (found('VoIP', hits.length)) {
      let minutes = 0;
      const contacts = new Counter((number) => ({ number, count: 0 }));
      for (const i of hits) {
        const r = list[i];
        const when = parseDate(r.timestamp);
        if (!when) continue;
        seen(when);
        minutes += amount(r.durationMinutes);
        const fromHere = keys.has(phoneOf(r.sourcePhoneNumber));
        const counterpart = text(fromHere ? r.destinationPhoneNumber : r.sourcePhoneNumber);
        if (counterpart) contacts.get(counterpart).count++;
        event('voip-', r, when, 'VOIP_CALL', `${r.direction} VoIP call with ${counterpart}`, {
          Type: text(r.callType),
          Duration: r.durationMinutes === undefined ? '' : String(r.durationMinutes),
          IP: text(r.ipAddress),
        });
      }
      profile.voipData = { totalCalls: hits.length, totalDurationMinutes: minutes, topContacts: contacts.top(5) };
    }
  }

  if (sourcesWithMatches.length === 0) return null;
  profile.general = {
    firstSeen: firstSeen === null ? null : new Date(firstSeen),
    lastSeen: lastSeen === null ? null : new Date(lastSeen),
    dataSources: [...sourcesWithMatches].sort(),
    totalRecordsAcrossSources: totalRecords,
    recordsPerSource,
  };
  events.sort((x, y) => y.timestamp.getTime() - x.timestamp.getTime());
  return { profile, events };
}
