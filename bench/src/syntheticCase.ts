// A synthetic case for the CDR store benchmarks: a tower list and subscriber
// files of CDRs placed on it (deterministic, so runs compare).
import type { CdrFile } from '../../ui/cdr/cdrFilters';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import type { TowerRecord } from '../../ui/location';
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
