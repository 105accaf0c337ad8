// Tower database and CDR store figures on the 1,000,000-row demo tower set.
// Run through bench/tower-store, which generates the set and bundles this file.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { loadTowerDatabaseFromAssets, type TowerRecord } from '../../ui/location/towerDatabase';
import { buildTowerIndex, buildTowerIndexSliced, lookupTower } from '../../ui/location/towerIndex';
import { filterCdrRecords, freshCdrFilterState, prepareCdrSearch, type CdrFile } from '../../ui/cdr/cdrFilters';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { gc } from './benchKit';

const dir = process.argv[2];
if (!dir) throw new Error('usage: towerStoreBench <tower-database folder>');

const ms = (t: number) => `${t.toFixed(0)} ms`;
const mb = (b: number) => `${(b / 1048576).toFixed(0)} MB`;

/** Longest stretch the event loop could not run a 1 ms timer, and the peak heap, while `work` runs. */
async function watched<T>(work: () => Promise<T>): Promise<{ value: T; total: number; cpu: number; longestBlock: number; peakHeap: number }> {
  gc();
  const cpu0 = process.cpuUsage();
  let peakHeap = process.memoryUsage().heapUsed;
  let last = performance.now();
  let longestBlock = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longestBlock = Math.max(longestBlock, now - last);
    last = now;
    peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
  }, 1);
  const histogram = monitorEventLoopDelay({ resolution: 1 });
  histogram.enable();
  const start = performance.now();
  const value = await work();
  const total = performance.now() - start;
  histogram.disable();
  clearInterval(timer);
  longestBlock = Math.max(longestBlock, performance.now() - last, histogram.max / 1e6);
  peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
  const cpuUsed = process.cpuUsage(cpu0);
  return { value, total, cpu: (cpuUsed.user + cpuUsed.system) / 1000, longestBlock, peakHeap };
}

// The asset scheme answers each file from memory; here the files come from
// disk. The body is handed over as it is: Node's own Response copies a large
// body on the calling thread (some 0.4 s for 12 MB), which a page's fetch
// does off it.
const fetchFromDisk = async (url: string) => {
  const name = decodeURIComponent(url.slice(url.lastIndexOf('/') + 1));
  try {
    const bytes = await readFile(join(dir, name));
    const body = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    return {
      ok: true,
      status: 200,
      arrayBuffer: async () => body,
      text: async () => new TextDecoder().decode(bytes),
    } as unknown as Response;
  } catch {
    return new Response('', { status: 404 });
  }
};

function syntheticCdrs(towers: TowerRecord[], count: number): CdrFile[] {
  const usage = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];
  const files: CdrFile[] = [];
  const perFile = Math.ceil(count / 3);
  let n = 0;
  for (let f = 0; f < 3; f++) {
    const records: CdrRecord[] = [];
    for (let i = 0; i < perFile && n < count; i++, n++) {
      const t = towers[(n * 7919) % towers.length];
      const day = 1 + (n % 28);
      const sec = n % 86400;
      records.push({
        id: `r${n}`, sourceFileId: `f${f}`, fileName: `f${f}.xlsx`, rowIndex: i + 2,
        START_DTTIME: `2026-03-${String(day).padStart(2, '0')} ${String(Math.floor(sec / 3600)).padStart(2, '0')}:${String(Math.floor(sec / 60) % 60).padStart(2, '0')}:${String(sec % 60).padStart(2, '0')}`,
        PROVIDER_NAME: 'GP', APARTY: `88017${String(11000000 + (n % 5000)).padStart(8, '0')}`, BPARTY: `88018${String(n % 90000).padStart(8, '0')}`,
        CALL_DURATION: String(n % 600), USAGE_TYPE: usage[n % 4], NETWORK_TYPE: n % 3 ? '4G' : '2G', MCCSTARTA: '470', MNCSTARTA: '01',
        // Every tenth record carries the LAC with a leading zero, as some exports do.
        LACSTARTA: n % 10 === 0 ? `0${t.lac}` : t.lac, CISTARTA: t.ci, IMEI: `3567891${String(n % 100000).padStart(8, '0')}`, IMSI: '470011234567890',
        ADDRESS: '',
      });
    }
    files.push({ id: `f${f}`, name: `f${f}.xlsx`, sourceName: `Case File ${f + 1}`, headers: [], records });
  }
  return files;
}

async function main() {
  const quiet = console.log;
  const warn = console.warn;
  console.log = () => {};
  console.warn = () => {};
  const load = await watched(() => loadTowerDatabaseFromAssets({ fetch: fetchFromDisk, pageUrl: 'file:///bench/index.html' }));
  console.log = quiet;
  console.warn = warn;
  const towers = load.value;
  console.log(`tower load (1,000,000 demo rows, ${towers.length} unique towers): total ${ms(load.total)} (CPU ${ms(load.cpu)}), longest main-thread block ${ms(load.longestBlock)}, peak heap ${mb(load.peakHeap)}`);

  let start = performance.now();
  const index = buildTowerIndex(towers);
  console.log(`towerIndex build at once: ${ms(performance.now() - start)} (${index.size} keys)`);
  const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  const sliced = await watched(() => buildTowerIndexSliced(towers, zeroDelay));
  console.log(
    `towerIndex build in slices, as the store does above 50,000 towers: ${ms(sliced.total)} (CPU ${ms(sliced.cpu)}), longest block ${ms(sliced.longestBlock)}; ` +
      `load + index ${ms(load.total + sliced.total)} (CPU ${ms(load.cpu + sliced.cpu)}) (goal: under 3,000 ms, no block over 100 ms)`,
  );

  const probes: Array<[string, string]> = [];
  for (let i = 0; i < 200_000; i++) {
    const t = towers[(i * 104729) % towers.length];
    if (i % 4 === 0) probes.push([` 0${t.lac} `, t.ci]);
    else if (i % 4 === 1) probes.push(['99999', String(i)]);
    else probes.push([t.lac, t.ci]);
  }
  let found = 0;
  const lookupCpu0 = process.cpuUsage();
  start = performance.now();
  const rounds = 10;
  for (let r = 0; r < rounds; r++) for (const [l, c] of probes) if (lookupTower(index, l, c)) found++;
  const lookupWall = performance.now() - start;
  const lookupCpu = process.cpuUsage(lookupCpu0);
  // The thread's own time: on a machine shared with other work the wall clock mostly measures the others.
  const lookupMs = (lookupCpu.user + lookupCpu.system) / 1000;
  console.log(`getTowerInfo wall clock: ${((probes.length * rounds) / (lookupWall / 1000) / 1e6).toFixed(2)} million lookups/s`);
  console.log(`getTowerInfo, thread time: ${((probes.length * rounds) / (lookupMs / 1000) / 1e6).toFixed(2)} million lookups/s (mix: exact, padded/zero-led, misses; ${found} hits; goal: over 5 million)`);
  if (process.argv.includes('--towers')) return;

  const recordCount = Number(process.env.TOWER_BENCH_RECORDS ?? 1_000_000);
  const files = syntheticCdrs(towers, recordCount);
  const lookup = (l: unknown, c: unknown) => lookupTower(index, l, c);
  gc();
  start = performance.now();
  const first = filterCdrRecords(files, freshCdrFilterState(), lookup, towers.length);
  console.log(`CDR store first computation (1,000,000 records: validity, times, tower placement): ${ms(performance.now() - start)} (${first.length} kept)`);

  const changes: Array<[string, Partial<ReturnType<typeof freshCdrFilterState>>]> = [
    ['date range', { dateFrom: '2026-03-05', dateTo: '2026-03-20' }],
    ['usage types', { usageTypes: ['MOC', 'MTC'] }],
    ['duration bounds', { minDuration: 30, maxDuration: 300 }],
  ];
  for (const [label, patch] of changes) {
    start = performance.now();
    const kept = filterCdrRecords(files, { ...freshCdrFilterState(), ...patch }, lookup, towers.length);
    console.log(`CDR store recompute after a filter change (${label}), 1,000,000 records: ${ms(performance.now() - start)} (${kept.length} kept; goal 150 ms)`);
  }
  // The store builds the search texts in the background after a load or a tower change.
  const prepared = await watched(() => prepareCdrSearch(files, lookup, towers.length));
  console.log(`CDR search texts built ahead in slices (as the store does 1.5 s after a change): ${ms(prepared.total)} (CPU ${ms(prepared.cpu)}), longest block ${ms(prepared.longestBlock)}, peak heap ${mb(prepared.peakHeap)}`);
  changes.length = 0;
  changes.push(
    ['search term, first search', { searchTerm: '88017110012' }],
    ['search term, next keystroke', { searchTerm: '880171100123' }],
    ['search term in letters', { searchTerm: 'dhaka' }],
  );
  for (const [label, patch] of changes) {
    start = performance.now();
    const kept = filterCdrRecords(files, { ...freshCdrFilterState(), ...patch }, lookup, towers.length);
    console.log(`CDR store recompute after a filter change (${label}), 1,000,000 records: ${ms(performance.now() - start)} (${kept.length} kept; goal 300 ms)`);
  }
  const newIndex = buildTowerIndex(towers.slice(0, Math.floor(towers.length / 2)));
  const newLookup = (l: unknown, c: unknown) => lookupTower(newIndex, l, c);
  start = performance.now();
  filterCdrRecords(files, freshCdrFilterState(), newLookup, Math.floor(towers.length / 2));
  console.log(`CDR store recompute after a tower-list change, 1,000,000 records: ${ms(performance.now() - start)}`);
}

await main();
