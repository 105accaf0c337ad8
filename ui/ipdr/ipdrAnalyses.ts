// The per-host, per-domain, per-application and per-service summaries of
// the IPDR analysis views; no React. Event times and host names of a list
// are worked out once per list (see listKeys).
import { eventTime, extractHostname, ipdrUser, recordVolume } from './ipdrFormat';
import type { IpdrRecord } from './ipdrRecord';

export interface ListKeys {
  times: Float64Array;
  volumes: Float64Array;
  hosts: Array<string | undefined>;
}

const keysCache = new WeakMap<readonly IpdrRecord[], ListKeys>();

/** Event time, volume and URL host name of every record of the list, kept while the list lives. */
export function listKeys(records: readonly IpdrRecord[]): ListKeys {
  let k = keysCache.get(records);
  if (!k) {
    const n = records.length;
    k = { times: new Float64Array(n), volumes: new Float64Array(n), hosts: new Array(n) };
    for (let i = 0; i < n; i++) {
      const r = records[i];
      k.times[i] = eventTime(r);
      k.volumes[i] = recordVolume(r);
      k.hosts[i] = r.url !== undefined ? extractHostname(r.url) || undefined : undefined;
    }
    keysCache.set(records, k);
  }
  return k;
}

const widen = (row: { firstSeen?: number; lastSeen?: number }, t: number) => {
  if (Number.isNaN(t)) return;
  if (row.firstSeen === undefined || t < row.firstSeen) row.firstSeen = t;
  if (row.lastSeen === undefined || t > row.lastSeen) row.lastSeen = t;
};
const nonBlank = (v: string | undefined): v is string => v !== undefined && v.trim() !== '';

/** The record's user (MSISDN, else IMSI) into the set. */
export function addUsers(set: Set<string>, r: IpdrRecord) {
  const u = ipdrUser(r);
  if (u !== undefined) set.add(u);
}

export function uniqueUsers(records: readonly IpdrRecord[]): number {
  const s = new Set<string>();
  for (const r of records) addUsers(s, r);
  return s.size;
}

// ---------- browsing ----------

export interface BrowsingEvent extends IpdrRecord {
  hostname?: string;
  totalTrafficBytes: number;
  eventTimeMs: number;
}

export function browsingEvents(records: readonly IpdrRecord[]): BrowsingEvent[] {
  const k = listKeys(records);
  const out: BrowsingEvent[] = [];
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    if (r.url === undefined && !(r.applicationType ?? '').toLowerCase().includes('http')) continue;
    out.push({ ...r, hostname: k.hosts[i], totalTrafficBytes: k.volumes[i], eventTimeMs: k.times[i] });
  }
  return out;
}

export interface WebsiteRow {
  hostname: string;
  visits: number;
  volume: number;
  users: Set<string>;
  firstSeen?: number;
  lastSeen?: number;
}

export function websiteRows(events: readonly BrowsingEvent[]): WebsiteRow[] {
  const rows = new Map<string, WebsiteRow>();
  for (const e of events) {
    if (!e.hostname) continue;
    let row = rows.get(e.hostname);
    if (!row) rows.set(e.hostname, (row = { hostname: e.hostname, visits: 0, volume: 0, users: new Set() }));
    row.visits++;
    row.volume += e.totalTrafficBytes;
    addUsers(row.users, e);
    widen(row, e.eventTimeMs);
  }
  return [...rows.values()];
}

// ---------- domains ----------

export interface DomainRow {
  domain: string;
  visits: number;
  volume: number;
  users: Set<string>;
  devices: Set<string>;
  firstSeen?: number;
  lastSeen?: number;
}

export function domainRows(records: readonly IpdrRecord[]): DomainRow[] {
  const k = listKeys(records);
  const rows = new Map<string, DomainRow>();
  for (let i = 0; i < records.length; i++) {
    const host = k.hosts[i];
    if (!host) continue;
    const r = records[i];
    let row = rows.get(host);
    if (!row) rows.set(host, (row = { domain: host, visits: 0, volume: 0, users: new Set(), devices: new Set() }));
    row.visits++;
    row.volume += k.volumes[i];
    addUsers(row.users, r);
    if (nonBlank(r.imeisv)) row.devices.add(r.imeisv);
    widen(row, k.times[i]);
  }
  return [...rows.values()];
}

export interface DetailEntry {
  id: string;
  records: number;
  volume: number;
  firstSeen?: number;
  lastSeen?: number;
}

/** Users (MSISDN, else IMSI) and devices (IMEI) of every record of the list on one host, most records first. */
export function domainDetail(records: readonly IpdrRecord[], domain: string): { users: DetailEntry[]; devices: DetailEntry[] } {
  const k = listKeys(records);
  const users = new Map<string, DetailEntry>();
  const devices = new Map<string, DetailEntry>();
  const add = (map: Map<string, DetailEntry>, id: string, i: number) => {
    let e = map.get(id);
    if (!e) map.set(id, (e = { id, records: 0, volume: 0 }));
    e.records++;
    e.volume += k.volumes[i];
    widen(e, k.times[i]);
  };
  for (let i = 0; i < records.length; i++) {
    if (k.hosts[i] !== domain) continue;
    const r = records[i];
    const user = ipdrUser(r);
    if (user !== undefined) add(users, user, i);
    if (nonBlank(r.imeisv)) add(devices, r.imeisv, i);
  }
  const byRecords = (m: Map<string, DetailEntry>) => [...m.values()].map((e, i) => ({ e, i })).sort((a, b) => b.e.records - a.e.records || a.i - b.i).map((x) => x.e);
  return { users: byRecords(users), devices: byRecords(devices) };
}

// ---------- applications ----------

export interface AppRow {
  applicationType: string;
  volume: number;
  uplink: number;
  downlink: number;
  records: number;
  servers: Set<string>;
  users: Set<string>;
  firstSeen?: number;
  lastSeen?: number;
}

export function appRows(records: readonly IpdrRecord[]): AppRow[] {
  const k = listKeys(records);
  const rows = new Map<string, AppRow>();
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const app = r.applicationType ?? 'Unknown';
    let row = rows.get(app);
    if (!row) rows.set(app, (row = { applicationType: app, volume: 0, uplink: 0, downlink: 0, records: 0, servers: new Set(), users: new Set() }));
    row.volume += k.volumes[i];
    row.uplink += r.uplinkTrafficByte ?? 0;
    row.downlink += r.downlinkTrafficByte ?? 0;
    row.records++;
    if (r.serverIP !== undefined) row.servers.add(r.serverIP);
    addUsers(row.users, r);
    widen(row, k.times[i]);
  }
  return [...rows.values()];
}

// ---------- social media ----------

export const SOCIAL_MEDIA_APP_KEYWORDS: ReadonlyArray<readonly [string, readonly string[]]> = [
  ['Facebook', ['facebook', 'fb.com', 'messenger']],
  ['WhatsApp', ['whatsapp']],
  ['YouTube', ['youtube', 'googlevideo']],
  ['TikTok', ['tiktok']],
  ['Instagram', ['instagram']],
  ['Telegram', ['telegram']],
  ['IMO', ['imo.im']],
  ['Viber', ['viber']],
  ['Signal', ['signal']],
  ['X (Twitter)', ['twitter', 'x.com']],
  ['LinkedIn', ['linkedin']],
  ['Snapchat', ['snapchat']],
  ['Discord', ['discord']],
  ['WeChat', ['wechat', 'weixin']],
  ['Skype', ['skype']],
];

/** The first service in table order one of whose keywords is in the application type or the URL. */
export function classifySocialMediaApp(applicationType: string | undefined, url: string | undefined): string | undefined {
  const app = (applicationType ?? '').toLowerCase();
  const link = (url ?? '').toLowerCase();
  for (const [name, keywords] of SOCIAL_MEDIA_APP_KEYWORDS) {
    for (const k of keywords) if (app.includes(k) || link.includes(k)) return name;
  }
  return undefined;
}

export interface SocialRecord extends IpdrRecord {
  appName: string;
  totalData: number;
  eventTimeMs: number;
}

export function socialRecords(records: readonly IpdrRecord[]): SocialRecord[] {
  const k = listKeys(records);
  const out: SocialRecord[] = [];
  for (let i = 0; i < records.length; i++) {
    const r = records[i];
    const appName = classifySocialMediaApp(r.applicationType, r.url);
    if (appName) out.push({ ...r, appName, totalData: k.volumes[i], eventTimeMs: k.times[i] });
  }
  return out;
}

export interface ServiceRow {
  appName: string;
  sessions: number;
  volume: number;
  users: Set<string>;
}

export function serviceRows(records: readonly SocialRecord[]): ServiceRow[] {
  const rows = new Map<string, ServiceRow>();
  for (const r of records) {
    let row = rows.get(r.appName);
    if (!row) rows.set(r.appName, (row = { appName: r.appName, sessions: 0, volume: 0, users: new Set() }));
    row.sessions++;
    row.volume += r.totalData;
    addUsers(row.users, r);
  }
  return [...rows.values()];
}
