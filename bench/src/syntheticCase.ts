// A synthetic case for the CDR store benchmarks: a tower list and subscriber
// files of CDRs placed on it (deterministic, so runs compare).
import type { CdrFile } from '../../ui/cdr/cdrFilters';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import type { LocationTimelineEntry } from '../../ui/cdr/cdrAnalytics';
import { parseDate } from '../../ui/base/dateUtils';
import type { TowerRecord } from '../../ui/location';
import type { SmsRecord } from '../../ui/sms/smsRecord';
import { lcg } from './benchKit';

const pad = (n: number, w = 2) => String(n).padStart(w, '0');

/** `count` towers over 400 LACs; `version` changes every address, so a new list places every record anew. */
export function makeTowers(count: number, version: string): TowerRecord[] {
  const towers: TowerRecord[] = [];
  for (let i = 0; i < count; i++) {
    const lac = String(1000 + (i % 400));
    const ci = String(10_000 + Math.floor(i / 400));
    towers.push({
      id: `${lac}-${ci}`, lac, ci, latitude: 22 + (i % 1000) / 1000, longitude: 90 + Math.floor(i / 1000) / 1000,
      address: `${version} site ${i}, Dhaka`,
    });
  }
  return towers;
}

const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];
const NETWORK = ['2G', '3G', '4G', ''];

/**
 * `total` records over 10 subscriber files, 60 days, each file on 3,000 of
 * the cells (every tenth LAC written with a leading zero, 5% on cells no list
 * holds); 1% with an unreadable time and 1% without usage type.
 */
export function makeFiles(total: number, towers: readonly TowerRecord[]): CdrFile[] {
  const rand = lcg(4242);
  const files: CdrFile[] = [];
  const perFile = Math.ceil(total / 10);
  let made = 0;
  for (let f = 0; f < 10 && made < total; f++) {
    const id = `file-${f}`;
    const a = `88019${pad(20_000_000 + f, 8)}`;
    const cells = Array.from({ length: 3000 }, () => towers[Math.floor(rand() * towers.length)]);
    const records: CdrRecord[] = [];
    const n = Math.min(perFile, total - made);
    let t = Date.UTC(2026, 1, 1, 0, 0, 0);
    for (let i = 0; i < n; i++) {
      t += Math.floor(rand() * ((60 * 86_400_000) / perFile) * 2);
      const d = new Date(t);
      const usage = USAGE[Math.floor(rand() * 4)];
      const cell = cells[Math.floor(rand() * cells.length)];
      const r = rand();
      const lac = r < 0.05 ? '77' : r < 0.15 ? `0${cell.lac}` : cell.lac;
      records.push({
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: i % 100 === 7 ? 'N/A' : `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`,
        PROVIDER_NAME: 'Grameenphone', APARTY: a, BPARTY: `88017${pad(10_000_000 + Math.floor(rand() * 5000) * 37, 8)}`,
        CALL_DURATION: usage.startsWith('SMS') ? '0' : String(Math.floor(rand() * 600)),
        USAGE_TYPE: i % 100 === 13 ? '' : usage, NETWORK_TYPE: NETWORK[Math.floor(rand() * 4)], MCCSTARTA: '470', MNCSTARTA: '01',
        LACSTARTA: lac, CISTARTA: cell.ci, IMEI: `3567891${pad(f, 4)}000${i % 3}`, IMSI: `47001${pad(f, 5)}0000${i % 2}`,
        ADDRESS: i % 50 === 0 ? 'Own address' : '',
      } as CdrRecord);
    }
    made += n;
    files.push({ id, name: `${id}.xlsx`, sourceName: `Subscriber ${f + 1}`, headers: [], records });
  }
  return files;
}

const ANALYTICS_USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];
const ANALYTICS_NETWORK = ['2G', '3G', '4G'];

/** `total` records over 10 subscriber files, 60 days, 2,000 contacts per file and 300 shared, 2,000 cells. */
export function makeAnalyticsFiles(total: number, rand: () => number): CdrFile[] {
  const pick = <T,>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
  const files: CdrFile[] = [];
  const perFile = Math.ceil(total / 10);
  // Each subscriber has a contact circle of its own; 300 numbers are shared by several files.
  const shared = Array.from({ length: 300 }, (_, i) => `88018${pad(10_000_000 + i * 37, 8)}`);
  let made = 0;
  for (let f = 0; f < 10 && made < total; f++) {
    const id = `file-${f}`;
    const a = `88019${pad(20_000_000 + f, 8)}`;
    const imeis = [`3567891${pad(f, 4)}0001`, `3567891${pad(f, 4)}0002`, `3524680${pad(f, 4)}0003`];
    const imsis = [`47001${pad(f, 5)}00001`, `47001${pad(f, 5)}00002`];
    const others = Array.from({ length: 2_000 }, (_, i) => `88017${pad(10_000_000 + f * 100_000 + i * 37, 8)}`);
    const records: CdrRecord[] = [];
    const n = Math.min(perFile, total - made);
    let t = Date.UTC(2026, 1, 1, 0, 0, 0);
    for (let i = 0; i < n; i++) {
      t += Math.floor(rand() * ((60 * 86_400_000) / perFile) * 2);
      const d = new Date(t);
      const usage = pick(ANALYTICS_USAGE);
      // A few other subscribers appear in several files, as in a real case.
      const r = rand();
      const b = r < 0.02 ? `88019${pad(20_000_000 + Math.floor(rand() * 10), 8)}` : r < 0.1 ? pick(shared) : pick(others);
      const lac = 1000 + Math.floor(rand() * 40);
      records.push({
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`,
        PROVIDER_NAME: 'Grameenphone', APARTY: a, BPARTY: b,
        CALL_DURATION: usage.startsWith('SMS') ? '0' : String(Math.floor(rand() * 600)),
        USAGE_TYPE: usage, NETWORK_TYPE: pick(ANALYTICS_NETWORK), MCCSTARTA: '470', MNCSTARTA: '01',
        LACSTARTA: String(lac), CISTARTA: String(10_000 + Math.floor(rand() * 50)),
        IMEI: imeis[Math.floor(i / 5000) % 3], IMSI: imsis[Math.floor(i / 20_000) % 2], ADDRESS: `Cell site ${lac}`,
      } as CdrRecord);
    }
    made += n;
    files.push({ id, name: `${id}.xlsx`, sourceName: `Subscriber ${f + 1}`, headers: [], records });
  }
  return files;
}

const TOOL_USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];

/** `n` CDRs of 20 subscribers over 50,000 contacts and 60 days; 1% unreadable times, 2% without provider (bench/cdr-tools2). */
export function makeToolRecords(n: number, rand: () => number): CdrRecord[] {
  const out: CdrRecord[] = [];
  const start = Date.UTC(2026, 1, 1);
  for (let i = 0; i < n; i++) {
    const sub = Math.floor(rand() * 20);
    const d = new Date(start + Math.floor(rand() * 60 * 86_400_000));
    const usage = TOOL_USAGE[Math.floor(rand() * 4)];
    out.push({
      id: `r${i}`, sourceFileId: `f${sub}`, fileName: `f${sub}.xlsx`, rowIndex: i + 2,
      START_DTTIME: rand() < 0.01 ? 'n/a' : `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)} ${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}:00`,
      PROVIDER_NAME: rand() < 0.02 ? '' : 'GP', APARTY: `88019${pad(20_000_000 + sub, 8)}`,
      BPARTY: rand() < 0.05 ? `88019${pad(20_000_000 + Math.floor(rand() * 20), 8)}` : `88017${pad(Math.floor(rand() * 50_000), 8)}`,
      CALL_DURATION: usage.startsWith('SMS') ? (rand() < 0.1 ? '3' : '0') : String(Math.floor(rand() * 600)), USAGE_TYPE: usage, NETWORK_TYPE: '4G',
      MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: String(1000 + Math.floor(rand() * 30)), CISTARTA: String(10_000 + Math.floor(rand() * 40)),
      IMEI: `35${pad(sub, 13)}`, IMSI: `470${pad(sub, 12)}`, ADDRESS: '',
    } as CdrRecord);
  }
  return JSON.parse(JSON.stringify(out)) as CdrRecord[];
}

/** `n` SMS of the same subscribers. */
export function makeToolSms(n: number): SmsRecord[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `s${i}`, sourceFileId: 's', fileName: 's.xlsx', rowIndex: i + 2, Content: 'x',
    Initiator: `88019${pad(20_000_000 + (i % 20), 8)}`, Recipient: `88017${pad(i % 50_000, 8)}`, Timestamp: `2026-02-${pad(1 + (i % 28), 2)} 10:${pad(i % 60, 2)}:00`,
  }));
}

/** The location timeline entries of records, as the timeline merge reads them (bench/cdr-tools2). */
export function toolTimeline(recs: readonly CdrRecord[]): LocationTimelineEntry[] {
  return recs.map((r) => ({
    id: r.id, timestamp: parseDate(r.START_DTTIME) ?? new Date(NaN), aparty: r.APARTY, bparty: r.BPARTY, usageType: r.USAGE_TYPE,
    locationId: `${r.LACSTARTA}-${r.CISTARTA}`, address: '', durationApproximationMinutes: 1, sourceFileId: r.sourceFileId, fileName: r.fileName,
  }) as LocationTimelineEntry).filter((e) => !Number.isNaN(e.timestamp.getTime()));
}
