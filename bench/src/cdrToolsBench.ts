// CDR tools on synthetic records. Run through bench/cdr-tools.
import { parseDate } from '../../ui/base/dateUtils';
import { computeCdrAnalytics } from '../../ui/cdr/cdrAnalytics';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { detectSameNumberABParty } from '../../ui/location/sameNumber';
import { computeActivityStats, rankingTables } from '../../ui/tools/activityRanking';
import { calculateBehavioralSimilarity } from '../../ui/tools/behavioralSimilarity';
import { CDR_SAME_NUMBER_FIELDS } from '../../ui/tools/cdrSameNumber';
import { sortDevices, sortSims, swappingDevices, swappingSims } from '../../ui/tools/deviceSwaps';
import { gc, mulberry32 } from './benchKit';

const rand = mulberry32(20260306);
const timesOf = (recs: CdrRecord[]) => Float64Array.from(recs, (r) => parseDate(r.START_DTTIME)?.getTime() ?? NaN);
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];
const pad = (n: number, w: number) => String(n).padStart(w, '0');

function records(n: number): CdrRecord[] {
  const out: CdrRecord[] = [];
  const start = Date.UTC(2026, 1, 1);
  for (let i = 0; i < n; i++) {
    const sub = Math.floor(rand() * 20);
    const d = new Date(start + Math.floor(rand() * 60 * 86_400_000));
    const usage = USAGE[Math.floor(rand() * 4)];
    out.push({
      id: `r${i}`, sourceFileId: `f${sub}`, fileName: `f${sub}.xlsx`, rowIndex: i + 2,
      START_DTTIME: `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)} ${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}:00`,
      PROVIDER_NAME: 'GP', APARTY: `88019${pad(20_000_000 + sub, 8)}`, BPARTY: rand() < 0.05 ? `88019${pad(20_000_000 + Math.floor(rand() * 20), 8)}` : `88017${pad(Math.floor(rand() * 50_000), 8)}`,
      CALL_DURATION: usage.startsWith('SMS') ? '0' : String(Math.floor(rand() * 600)), USAGE_TYPE: usage, NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01',
      LACSTARTA: String(1000 + Math.floor(rand() * 30)), CISTARTA: String(10_000 + Math.floor(rand() * 40)),
      IMEI: `35${pad(sub * 3 + Math.floor(i / 40_000) % 3, 13)}`, IMSI: `470${pad(sub * 2 + Math.floor(i / 90_000) % 2, 12)}`, ADDRESS: '',
    } as CdrRecord);
  }
  return JSON.parse(JSON.stringify(out)) as CdrRecord[];
}

function time<T>(label: string, f: () => T, describe: (r: T) => string): number {
  gc();
  const t0 = performance.now();
  const r = f();
  const t = performance.now() - t0;
  console.log(`${label.padEnd(58)} ${t.toFixed(0).padStart(6)} ms (one block)  ${describe(r)}`);
  return t;
}

const ratios: string[] = [];
for (const part of ['ranking statistics + four tables', 'swap tables (filter + sort)'] as const) {
  const t: number[] = [];
  for (const n of [100_000, 1_000_000]) {
    const recs = records(n);
    if (part === 'ranking statistics + four tables') {
      t.push(time(`${part}, ${n.toLocaleString('en')} records`, () => rankingTables(computeActivityStats(recs)), (x) => `${x.mostCalls.length} numbers`));
    } else {
      const a = computeCdrAnalytics({ records: recs, times: timesOf(recs), filesToAnalyze: [], lookup: () => undefined, towerCount: 0 });
      t.push(time(`${part}, ${n.toLocaleString('en')} records`, () => [sortSims(swappingSims(a.simCardAnalytics), { key: 'imeiChangeCount', dir: 'desc' }),
        sortDevices(swappingDevices(a.deviceAnalyticsData), { key: 'simChangeCount', dir: 'desc' })], (x) => `${x[0].length} SIMs, ${x[1].length} devices`));
    }
  }
  ratios.push(`  ${part}: x${(t[1] / t[0]).toFixed(1)} for x10 records`);
}
console.log(ratios.join('\n'));
{
  const recs = records(1_000_000);
  const a = computeCdrAnalytics({ records: recs.slice(0, 200_000), times: timesOf(recs.slice(0, 200_000)), filesToAnalyze: [], lookup: () => undefined, towerCount: 0 });
  const [fa, fb] = a.behavioralFingerprints;
  time('similarity of two numbers', () => calculateBehavioralSimilarity(fa, fb), (r) => `${r.overallSimilarityScore}%`);
  time('same-number over CDRs, 1,000,000 records', () => detectSameNumberABParty(recs, CDR_SAME_NUMBER_FIELDS), (e) => `${e.length} numbers`);
}
