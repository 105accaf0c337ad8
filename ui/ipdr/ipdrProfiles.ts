// Profiles of one subscriber, one IP address and one device over IPDR
// records; no React.
import { endTimeOf, eventTime, extractHostname, ipdrUser, recordVolume, toMB } from './ipdrFormat';
import type { IpdrRecord } from './ipdrRecord';

const widen = (row: { firstSeen?: number; lastSeen?: number }, t: number) => {
  if (Number.isNaN(t)) return;
  if (row.firstSeen === undefined || t < row.firstSeen) row.firstSeen = t;
  if (row.lastSeen === undefined || t > row.lastSeen) row.lastSeen = t;
};
const nonBlank = (v: string | undefined): v is string => v !== undefined && v.trim() !== '';

export interface CountVolume {
  name: string;
  count: number;
  volume: number;
}

function countBy(records: readonly IpdrRecord[], keyOf: (r: IpdrRecord) => string | undefined): CountVolume[] {
  const m = new Map<string, CountVolume>();
  for (const r of records) {
    const k = keyOf(r);
    if (k === undefined) continue;
    let e = m.get(k);
    if (!e) m.set(k, (e = { name: k, count: 0, volume: 0 }));
    e.count++;
    e.volume += recordVolume(r);
  }
  return [...m.values()];
}

const byDesc = <T>(rows: T[], m: (r: T) => number) => rows.map((r, i) => ({ r, i })).sort((a, b) => m(b.r) - m(a.r) || a.i - b.i).map((x) => x.r);

export function hourly(records: readonly IpdrRecord[]): { counts: number[]; bytes: number[] } {
  const counts = new Array<number>(24).fill(0);
  const bytes = new Array<number>(24).fill(0);
  for (const r of records) {
    const t = eventTime(r);
    if (Number.isNaN(t)) continue;
    const h = new Date(t).getHours();
    counts[h]++;
    bytes[h] += recordVolume(r);
  }
  return { counts, bytes };
}

export interface UserProfile {
  records: number;
  uplink: number;
  downlink: number;
  firstSeen?: number;
  lastSeen?: number;
  apps: CountVolume[];
  hosts: CountVolume[];
  publicIPs: number;
  imeis: number;
  hourly: number[];
  averageSeconds: number;
}

export function userProfile(records: readonly IpdrRecord[]): UserProfile {
  const p: UserProfile = { records: records.length, uplink: 0, downlink: 0, apps: [], hosts: [], publicIPs: 0, imeis: 0, hourly: [], averageSeconds: 0 };
  const ips = new Set<string>();
  const imeis = new Set<string>();
  let durations = 0;
  for (const r of records) {
    p.uplink += r.uplinkTrafficByte ?? 0;
    p.downlink += r.downlinkTrafficByte ?? 0;
    const t = eventTime(r);
    widen(p, t);
    if (r.publicIP !== undefined) ips.add(r.publicIP);
    if (r.imeisv !== undefined) imeis.add(r.imeisv);
    const end = endTimeOf(r);
    if (!Number.isNaN(t) && !Number.isNaN(end)) durations += (end - t) / 1000;
  }
  p.apps = byDesc(countBy(records, (r) => r.applicationType), (e) => e.count);
  p.hosts = byDesc(countBy(records, (r) => (r.url !== undefined ? extractHostname(r.url) || undefined : undefined)), (e) => e.count);
  p.publicIPs = ips.size;
  p.imeis = imeis.size;
  p.hourly = hourly(records).counts;
  const avg = durations / records.length;
  p.averageSeconds = Number.isFinite(avg) ? avg : 0;
  return p;
}

export interface Associated {
  id: string;
  type?: string;
  records: number;
  volume: number;
  firstSeen?: number;
  lastSeen?: number;
}

function collect(map: Map<string, Associated>, id: string, type: string | undefined, r: IpdrRecord) {
  let e = map.get(id);
  if (!e) map.set(id, (e = { id, type, records: 0, volume: 0 }));
  e.records++;
  e.volume += recordVolume(r);
  widen(e, eventTime(r));
}

export type IpRole = 'both' | 'public' | 'server';

export function ipRecords(records: readonly IpdrRecord[], ip: string, role: IpRole): IpdrRecord[] {
  return records.filter((r) => (role !== 'server' && r.publicIP === ip) || (role !== 'public' && r.serverIP === ip));
}

export interface IpProfile {
  ip: string;
  volume: number;
  uplink: number;
  downlink: number;
  msisdns: number;
  imsis: number;
  imeis: number;
  uniqueUsers: number;
  records: number;
  firstSeen?: number;
  lastSeen?: number;
  asPublic: boolean;
  asServer: boolean;
  users: Associated[];
  devices: Associated[];
  apps: Array<{ name: string; mb: number; count: number }>;
  hosts: CountVolume[];
  hourly: { counts: number[]; bytes: number[] };
}

export function ipProfile(ip: string, matched: readonly IpdrRecord[]): IpProfile {
  const msisdns = new Set<string>();
  const imsis = new Set<string>();
  const imeis = new Set<string>();
  const users = new Map<string, Associated>();
  const devices = new Map<string, Associated>();
  const p: IpProfile = {
    ip, volume: 0, uplink: 0, downlink: 0, msisdns: 0, imsis: 0, imeis: 0, uniqueUsers: 0, records: matched.length, asPublic: false, asServer: false,
    users: [], devices: [], apps: [], hosts: [], hourly: hourly(matched),
  };
  for (const r of matched) {
    p.volume += recordVolume(r);
    p.uplink += r.uplinkTrafficByte ?? 0;
    p.downlink += r.downlinkTrafficByte ?? 0;
    widen(p, eventTime(r));
    if (nonBlank(r.msisdn)) msisdns.add(r.msisdn.trim());
    if (nonBlank(r.imsi)) imsis.add(r.imsi.trim());
    if (nonBlank(r.imeisv)) imeis.add(r.imeisv);
    if (r.publicIP === ip) p.asPublic = true;
    if (r.serverIP === ip) p.asServer = true;
    const user = ipdrUser(r);
    if (user) collect(users, user, undefined, r);
    if (nonBlank(r.imeisv)) collect(devices, r.imeisv, undefined, r);
  }
  p.msisdns = msisdns.size;
  p.imsis = imsis.size;
  p.imeis = imeis.size;
  p.uniqueUsers = users.size;
  p.users = byDesc([...users.values()], (e) => e.volume);
  p.devices = byDesc([...devices.values()], (e) => e.volume);
  p.apps = byDesc(countBy(matched, (r) => r.applicationType), (e) => e.volume).slice(0, 10).map((a) => ({ name: a.name, mb: Number(toMB(a.volume).toFixed(2)), count: a.count }));
  p.hosts = byDesc(countBy(matched, (r) => (r.url !== undefined ? extractHostname(r.url) || r.url : undefined)), (e) => e.count).slice(0, 10);
  return p;
}

export interface DeviceProfile {
  imei: string;
  records: number;
  volume: number;
  firstSeen?: number;
  lastSeen?: number;
  users: Associated[];
  ips: Associated[];
  msisdns: number;
  imsis: number;
  publicIPs: number;
  serverIPs: number;
  hourly: number[];
}

/** Entries keyed by value: a value met first in one role keeps that type and also collects its records in the other. */
export function deviceProfile(imei: string, records: readonly IpdrRecord[]): DeviceProfile {
  const users = new Map<string, Associated>();
  const ips = new Map<string, Associated>();
  const msisdns = new Set<string>();
  const imsis = new Set<string>();
  const p: DeviceProfile = { imei, records: records.length, volume: 0, users: [], ips: [], msisdns: 0, imsis: 0, publicIPs: 0, serverIPs: 0, hourly: hourly(records).counts };
  for (const r of records) {
    p.volume += recordVolume(r);
    widen(p, eventTime(r));
    const user = ipdrUser(r);
    if (user !== undefined) collect(users, user, user === r.msisdn?.trim() ? 'msisdn' : 'imsi', r);
    if (nonBlank(r.msisdn)) msisdns.add(r.msisdn.trim());
    if (nonBlank(r.imsi)) imsis.add(r.imsi.trim());
    if (r.publicIP !== undefined) collect(ips, r.publicIP, 'publicIP', r);
    if (r.serverIP !== undefined) collect(ips, r.serverIP, 'serverIP', r);
  }
  p.users = [...users.values()];
  p.ips = [...ips.values()];
  p.msisdns = msisdns.size;
  p.imsis = imsis.size;
  p.publicIPs = p.ips.filter((u) => u.type === 'publicIP').length;
  p.serverIPs = p.ips.filter((u) => u.type === 'serverIP').length;
  return p;
}
