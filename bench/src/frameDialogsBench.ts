// Global search and all-data export figures over 1,000,000 CDRs and 200,000
// records of each other source. Run through bench/frame-dialogs.
import { datasetColumns, datasetCsvBlob, allDataDataset, type FrameSources } from '../../ui/shell/frameData';
import { prepareSearchIndex, searchSources, yieldToEventLoop, type SearchSource } from '../../ui/shell/globalSearch';
import { gc } from './benchKit';

const N_CDR = Number(process.env.FRAME_BENCH_CDR ?? 1_000_000);
const N_OTHER = Number(process.env.FRAME_BENCH_OTHER ?? 200_000);
const ms = (t: number) => `${t.toFixed(0)} ms`;
const mb = (b: number) => `${(b / 1048576).toFixed(0)} MB`;
const pad = (n: number, w = 2) => String(n).padStart(w, '0');

function imported(i: number, file: string) {
  return { id: `00000000-0000-4000-8000-${pad(i, 12)}`, sourceFileId: file, fileName: `${file}.xlsx`, rowIndex: i + 2 };
}

function cdr(i: number) {
  return {
    ...imported(i, 'cdr'),
    START_DTTIME: `2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:${pad((i * 7) % 60)}`,
    PROVIDER_NAME: i % 3 ? 'Grameenphone' : 'Robi',
    APARTY: `88017${pad(i % 100_000_000, 8)}`,
    BPARTY: `88018${pad((i * 7919) % 100_000_000, 8)}`,
    CALL_DURATION: String(i % 600),
    USAGE_TYPE: ['MOC', 'MTC', 'SMSMO', 'SMSMT'][i % 4],
    NETWORK_TYPE: '4G',
    MCCSTARTA: '470',
    MNCSTARTA: '01',
    LACSTARTA: String(1000 + (i % 500)),
    CISTARTA: String(10000 + (i % 9000)),
    IMEI: `35${pad(i, 13)}`,
    IMSI: `47001${pad(i, 10)}`,
    ADDRESS: `House ${i % 200}, Road ${i % 30}, Ward No. ${i % 50}, Dhaka`,
  };
}

const other = (label: string) => (i: number) => ({
  ...imported(i, label),
  Timestamp: `2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`,
  Number: `88019${pad(i, 8)}`,
  Other: `88016${pad((i * 31) % 100_000_000, 8)}`,
  Text: `${label} entry ${i} amount ${i % 5000}`,
});

function make<T>(n: number, f: (i: number) => T): T[] {
  const out = new Array<T>(n);
  for (let i = 0; i < n; i++) out[i] = f(i);
  return out;
}

/** Runs work with a yield function that notes the longest stretch between two yields. */
async function measured<T>(work: (yieldFn: () => Promise<void>) => Promise<T>) {
  let longest = 0;
  let resumed = performance.now();
  const yieldFn = async () => {
    longest = Math.max(longest, performance.now() - resumed);
    await yieldToEventLoop();
    resumed = performance.now();
  };
  const t0 = performance.now();
  const value = await work(yieldFn);
  longest = Math.max(longest, performance.now() - resumed);
  return { value, total: performance.now() - t0, longest };
}

const t0 = performance.now();
const records = {
  cdr: make(N_CDR, cdr), sms: make(N_OTHER, other('sms')), ipdr: make(N_OTHER, other('ipdr')),
  lac: make(N_OTHER, other('lac')), nagad: make(N_OTHER, other('nagad')), bkash: make(N_OTHER, other('bkash')),
};
console.log(`records: ${N_CDR.toLocaleString('en')} CDRs + ${N_OTHER.toLocaleString('en')} of each of 5 sources made in ${ms(performance.now() - t0)}`);
const sources: SearchSource[] = [
  { label: 'CDR', records: records.cdr }, { label: 'SMS', records: records.sms }, { label: 'IPDR', records: records.ipdr },
  { label: 'LAC', records: records.lac }, { label: 'Nagad', records: records.nagad }, { label: 'bKash', records: records.bkash },
];

gc();
const heap0 = process.memoryUsage().heapUsed;
const build = await measured((yieldFn) => prepareSearchIndex(sources, { yieldFn }));
gc();
console.log(`search text built (first query): ${ms(build.total)}, longest block ${ms(build.longest)}, +${mb(process.memoryUsage().heapUsed - heap0)} heap`);

// Each keystroke starts a new search (the dialog cancels the previous one).
const typed = ['8', '88', '880', '8801', '88019', '880190', '8801900', '88019001', '880190012', '8801900123'];
let worstFirst = 0;
let worstBlock = 0;
for (const q of typed) {
  const r = await measured((yieldFn) => searchSources(sources, q, { yieldFn, limit: 1 }));
  worstFirst = Math.max(worstFirst, r.total);
  worstBlock = Math.max(worstBlock, r.longest);
}
console.log(`per keystroke, first result: up to ${ms(worstFirst)} over ${typed.length} keystrokes (longest block ${ms(worstBlock)})`);
const hundred = await measured((yieldFn) => searchSources(sources, 'bkash entry 19', { yieldFn }));
console.log(`first 100 results of a late source: ${ms(hundred.total)} (${hundred.value!.length} hits, longest block ${ms(hundred.longest)})`);
const scans: number[] = [];
let scanBlock = 0;
for (const q of ['no such text', 'zz-nothing', '99999999999999']) {
  const r = await measured((yieldFn) => searchSources(sources, q, { yieldFn }));
  scans.push(r.total);
  scanBlock = Math.max(scanBlock, r.longest);
}
console.log(`full scan without a hit: ${scans.map(ms).join(', ')} (longest block ${ms(scanBlock)})`);

// All-data CSV export of 1,000,000 rows: the CDRs alone make the million.
const none = { records: [], files: [] };
const exportSources: FrameSources = {
  cdr: { records: records.cdr, files: [] }, sms: none, ipdr: none, lac: none, nagad: none, bkash: none, roket: none, voip: none,
};
gc();
const before = process.memoryUsage();
let peakHeap = before.heapUsed;
let peakRss = before.rss;
const exp = await measured(async (yieldFn) => {
  const watch = async () => {
    const m = process.memoryUsage();
    peakHeap = Math.max(peakHeap, m.heapUsed);
    peakRss = Math.max(peakRss, m.rss);
    await yieldFn();
  };
  const d = allDataDataset(exportSources);
  const columns = await datasetColumns(d, { yieldFn: watch });
  return datasetCsvBlob(d, columns, true, { yieldFn: watch });
});
console.log(
  `all-data CSV export, ${N_CDR.toLocaleString('en')} rows: ${ms(exp.total)}, ${mb(exp.value!.size)} file, longest block ${ms(exp.longest)}, ` +
    `peak heap +${mb(peakHeap - before.heapUsed)} (rss +${mb(peakRss - before.rss)})`,
);
