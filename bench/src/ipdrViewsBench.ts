// IPDR views on synthetic sessions: the store search per keystroke, the grid
// sort by time and by volume, the domain view build and the picker lists.
// Run through bench/ipdr-views.
import { filterIpdrRecords } from '../../ui/ipdr/ipdrFilters';
import { initialIpdrFilterState, type IpdrRecord } from '../../ui/ipdr/ipdrRecord';
import { sortIpdrRows } from '../../ui/ipdr/ipdrGridModel';
import { domainRows } from '../../ui/ipdr/ipdrAnalyses';
import { uniqueFieldValues } from '../../ui/records/fileStoreState';
import { gc, lcg } from './benchKit';

const ms = (t: number) => `${t.toFixed(0)} ms`;
const rand = lcg(777);
const pick = <T,>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
const HOSTS = Array.from({ length: 5_000 }, (_, i) => `https://site${i}.example.com/path/${i % 17}`);
const APPS = ['Facebook', 'WhatsApp', 'YouTube', 'HTTP', 'bKash', 'Nagad', 'IMO', 'TikTok', 'Telegram'];

function makeRecords(n: number): IpdrRecord[] {
  const out: IpdrRecord[] = [];
  const users = 100_000;
  const start = Date.UTC(2026, 0, 1);
  for (let i = 0; i < n; i++) {
    const u = Math.floor(rand() * users);
    const t = start + Math.floor(rand() * 30 * 86_400_000);
    out.push({
      id: `${i}`, sourceFileId: 'f', fileName: 'ipdr.xlsx', rowIndex: i + 2,
      msisdn: `88017${String(10_000_000 + u).padStart(8, '0')}`, imsi: `47001${String(u).padStart(10, '0')}`, imeisv: `35${String(u * 7).padStart(14, '0')}`,
      startTime: new Date(t).toISOString(), endTime: new Date(t + 60_000).toISOString(),
      publicIP: `103.${u % 200}.${(u >> 8) % 255}.${u % 250}`, serverIP: `157.240.${i % 50}.${i % 200}`, serverPort: 443,
      uplinkTrafficByte: Math.floor(rand() * 1e6), downlinkTrafficByte: Math.floor(rand() * 1e7), applicationType: pick(APPS), url: pick(HOSTS),
    });
  }
  return out;
}

function time<T>(f: () => T): [T, number] {
  const t0 = performance.now();
  const v = f();
  return [v, performance.now() - t0];
}

const n = 500_000;
const records = makeRecords(n);
gc();
const rows: Array<[string, number]> = [];
rows.push(['store search "fac", first (search texts made)', time(() => filterIpdrRecords(records, { ...initialIpdrFilterState(), searchTerm: 'fac' }))[1]]);
for (const term of ['face', 'faceb', '8801710', 'site42.', 'no such text']) {
  rows.push([`store search "${term}"`, time(() => filterIpdrRecords(records, { ...initialIpdrFilterState(), searchTerm: term }))[1]]);
}
rows.push(['grid sort by start time, first (parses times)', time(() => sortIpdrRows(records, { field: 'startTime', dir: 'desc' }))[1]]);
rows.push(['grid sort by start time, again', time(() => sortIpdrRows(records, { field: 'startTime', dir: 'asc' }))[1]]);
rows.push(['grid sort by volume (downlink bytes)', time(() => sortIpdrRows(records, { field: 'downlinkTrafficByte', dir: 'desc' }))[1]]);
rows.push(['domain view build (first: host names and times)', time(() => domainRows(records))[1]]);
rows.push(['domain view build, again', time(() => domainRows([...records]))[1]]);
rows.push(['picker list (distinct MSISDNs)', time(() => uniqueFieldValues(records, 'msisdn'))[1]]);
rows.push(['picker list (distinct IMEIs)', time(() => uniqueFieldValues(records, 'imeisv'))[1]]);
console.log(`\n${n.toLocaleString('en-US')} sessions, 100,000 subscribers`);
for (const [label, t] of rows) console.log(`  ${label.padEnd(52)} ${ms(t).padStart(8)}`);
const longest = rows.reduce((a, b) => (b[1] > a[1] ? b : a));
console.log(`  longest main-thread block: ${ms(longest[1])} (${longest[0]}); goal each under 300 ms`);
