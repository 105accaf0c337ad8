// What every IPDR view reads from a record the same way: event and end time,
// data volume, megabytes, the byte formatter, the host name of a URL and the
// texts of the tables' cells.
import { ipdrRecordKey } from './ipdrImport';
import { formatEpochDateTime, parseDate } from '../base/dateUtils';
import type { IpdrRecord } from './ipdrRecord';

const BYTE_UNITS = ['Bytes', 'KB', 'MB', 'GB', 'TB'];

/**
 * "1.5 KB": the value in the largest unit of 1024 it reaches, trailing zeros
 * dropped. Values below 1 byte stay in bytes and values past the terabyte
 * stay in terabytes (the unit index is clamped to the table).
 */
export function formatBytes(bytes: unknown, decimals = 2): string {
  if (typeof bytes !== 'number' || Number.isNaN(bytes) || bytes === 0) return '0 Bytes';
  const dm = decimals < 0 ? 0 : decimals;
  const raw = Math.floor(Math.log(Math.abs(bytes)) / Math.log(1024));
  const i = Number.isFinite(raw) ? Math.min(Math.max(raw, 0), BYTE_UNITS.length - 1) : 0;
  return `${Number.parseFloat((bytes / 1024 ** i).toFixed(dm))} ${BYTE_UNITS[i]}`;
}

/** As formatBytes, but "N/A" for an absent value or a non-number. */
export function formatBytesOrNA(bytes: unknown): string {
  if (typeof bytes !== 'number' || Number.isNaN(bytes)) return 'N/A';
  return formatBytes(bytes, 2);
}

/** Uplink plus downlink, an absent value counting as 0. */
export const recordVolume = (r: IpdrRecord) => (r.uplinkTrafficByte ?? 0) + (r.downlinkTrafficByte ?? 0);

export const toMB = (bytes: number) => bytes / 1_048_576;
export const mbText = (bytes: number) => toMB(bytes).toFixed(2);
/** Megabytes to two places, as a number (the charts' values). */
export const mb = (bytes: number) => Number(toMB(bytes).toFixed(2));

/** A time in ms as the tables show it; "N/A" when absent or unreadable. */
export const seen = (t: number | undefined) => (t === undefined || Number.isNaN(t) ? 'N/A' : formatEpochDateTime(t));
/** A value as text; "N/A" when absent or blank. */
export const na = (v: unknown) => (v === undefined || v === null || String(v).trim() === '' ? 'N/A' : String(v));
export const grouped = (n: number) => n.toLocaleString();

/** Start time, else NAT begin time, in ms; NaN when neither reads. */
export function eventTime(r: IpdrRecord): number {
  const v = r.startTime !== undefined ? r.startTime : r.natBeginTime;
  const d = v !== undefined ? parseDate(v) : null;
  return d ? d.getTime() : NaN;
}

/** End time, else NAT end time, in ms; NaN when neither reads. */
export function endTimeOf(r: IpdrRecord): number {
  const v = r.endTime !== undefined ? r.endTime : r.natEndTime;
  const d = v !== undefined ? parseDate(v) : null;
  return d ? d.getTime() : NaN;
}

const SCHEME = /^[a-zA-Z]+:\/\//;
const HOST_TOKEN = /^[a-zA-Z0-9-]+(?:\.[a-zA-Z0-9-]+)+/;
const cutWww = (host: string) => (host.startsWith('www.') ? host.slice(4) : host);

function hostnameOf(url: unknown, fallback: boolean): string | undefined {
  if (typeof url !== 'string' || url.trim() === '') return undefined;
  const trimmed = url.trim();
  let candidate: string;
  if (SCHEME.test(trimmed)) candidate = trimmed;
  else if (trimmed.includes('.') && !/\s/.test(trimmed) && !trimmed.startsWith('/')) candidate = `http://${trimmed}`;
  else return url;
  try {
    return cutWww(new URL(candidate).hostname);
  } catch {
    if (!fallback) return url;
    const m = HOST_TOKEN.exec(url);
    return m ? cutWww(m[0]) : url;
  }
}

// Many records share a URL: each distinct URL is parsed once.
const hostMemo = new Map<string, string | undefined>();
const MEMO_LIMIT = 200_000;

/** The lower-case host name of a URL without "www.", by the standard URL parser with a host-token fallback. */
export function extractHostname(url: unknown): string | undefined {
  if (typeof url !== 'string') return undefined;
  if (hostMemo.has(url)) return hostMemo.get(url);
  const host = hostnameOf(url, true);
  if (hostMemo.size >= MEMO_LIMIT) hostMemo.clear();
  hostMemo.set(url, host);
  return host;
}

/** As extractHostname, but the input unchanged whenever the URL parse fails (AI summary). */
export const extractHostnameBasic = (url: unknown) => hostnameOf(url, false);

/** The record key a column shows: the key the import kept the column's values under. */
export const ipdrColumnField = (header: string) => ipdrRecordKey(header);

/**
 * The subscriber a record belongs to: its MSISDN, else its IMSI (trimmed;
 * neither gives none). Every IPDR view counts users by this one rule, so a
 * subscriber seen with both identities is one user everywhere.
 */
export function ipdrUser(r: Pick<IpdrRecord, 'msisdn' | 'imsi'>): string | undefined {
  const m = r.msisdn?.trim();
  if (m) return m;
  const i = r.imsi?.trim();
  return i || undefined;
}
