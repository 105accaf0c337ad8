// Tower database and CDR store figures on the 1,000,000-row demo tower set.
// Run through bench/tower-store, which generates the set and bundles this file.
import { loadTowerDatabaseFromAssets, type TowerRecord } from '../../ui/towers/towerDatabase';
import { buildTowerIndex, buildTowerIndexSliced, lookupTower, plainTowerNumber, type TowerIndex } from '../../ui/towers/towerIndex';
import { loadTowerDatabaseInBackground } from '../../ui/towers/towerLoadClient';
import { towerArray, type TowerList } from '../../ui/towers/towerList';
import {
  enrichedRecords, filterCdrRecords, filterCdrRecordsTimed, freshCdrFilterState, listFilesSliced, placeFilesSliced, prepareCdrSearch, type CdrFile,
} from '../../ui/cdr/cdrFilters';
import { keepRecordColumns, recordColumnSteps, recordColumns } from '../../ui/cdr/recordColumns';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { markWholeRecords, newWholeRecord } from '../../ui/cdr/wholeRecord';
import os from 'node:os';
import { gc, watched } from './benchKit';
import { fetchFrom, nodeTowerWorker, silently, towerReaders } from './nodeTowerLoad';

// The 1,000,000-row set, then the demo set of 100,000 rows.
const dir = process.argv[2];
const smallDir = process.argv[3];
if (!dir || !smallDir) throw new Error('usage: towerStoreBench <1,000,000-row folder> <100,000-row folder> [--towers] [--thread]');

const ms = (t: number) => `${t.toFixed(0)} ms`;
const mb = (b: number) => `${(b / 1048576).toFixed(0)} MB`;


/**
 * A text as the sheet reader hands it on: in one piece. A text put together
 * with a template is a chain of parts the engine joins (allocating) the
 * first time it reads a character of it, which the reader's texts never are.
 */
const whole = (parts: string[]) => parts.join('');

function syntheticCdrs(towers: TowerList, count: number): CdrFile[] {
  const usage = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];
  const files: CdrFile[] = [];
  const perFile = Math.ceil(count / 3);
  let n = 0;
  for (let f = 0; f < 3; f++) {
    const records: CdrRecord[] = [];
    for (let i = 0; i < perFile && n < count; i++, n++) {
      const t = towers.at((n * 7919) % towers.length)!;
      const day = 1 + (n % 28);
      const sec = n % 86400;
      // Made as the importer makes the records of a sheet of canonical columns: one literal each, the file's array marked.
      const r = newWholeRecord(`f${f}`, `f${f}.xlsx`);
      r.START_DTTIME = whole(['2026-03-', String(day).padStart(2, '0'), ' ', String(Math.floor(sec / 3600)).padStart(2, '0'), ':', String(Math.floor(sec / 60) % 60).padStart(2, '0'), ':', String(sec % 60).padStart(2, '0')]);
      r.PROVIDER_NAME = 'GP';
      r.APARTY = whole(['88017', String(11000000 + (n % 5000)).padStart(8, '0')]);
      r.BPARTY = whole(['88018', String(n % 90000).padStart(8, '0')]);
      r.CALL_DURATION = String(n % 600);
      r.USAGE_TYPE = usage[n % 4];
      r.NETWORK_TYPE = n % 3 ? '4G' : '2G';
      r.MCCSTARTA = '470';
      r.MNCSTARTA = '01';
      // Every tenth record carries the LAC with a leading zero, as some exports do.
      r.LACSTARTA = n % 10 === 0 ? whole(['0', t.lac]) : t.lac;
      r.CISTARTA = t.ci;
      r.IMEI = whole(['3567891', String(n % 100000).padStart(8, '0')]);
      r.IMSI = '470011234567890';
      r.id = `r${n}`;
      r.rowIndex = i + 2;
      records.push(r);
    }
    markWholeRecords(records);
    files.push({ id: `f${f}`, name: `f${f}.xlsx`, sourceName: `Case File ${f + 1}`, headers: [], records });
  }
  return files;
}

/** Lookups per second of `probe` over `pairs`, by the thread's own time (the wall clock on a shared machine mostly measures the others). */
function rate<T>(pairs: readonly T[], probe: (p: T) => unknown): { perSecond: number; hits: number } {
  let hits = 0;
  const rounds = 10;
  for (const p of pairs) if (probe(p) !== undefined) hits++; // warm-up
  hits = 0;
  const cpu0 = process.cpuUsage();
  for (let r = 0; r < rounds; r++) for (let i = 0; i < pairs.length; i++) if (probe(pairs[i]) !== undefined) hits++;
  const used = process.cpuUsage(cpu0);
  return { perSecond: (pairs.length * rounds) / ((used.user + used.system) / 1e6), hits: hits / rounds };
}

const millions = (r: number) => `${(r / 1e6).toFixed(2)} M/s`;

interface SizeFigures {
  rows: string;
  load: number;
  cpu: number;
  block: number;
  heap: number;
  texts: number;
  numbers: number;
  mixed: number;
}

const readers = towerReaders;

async function towerFigures(label: string, folder: string): Promise<{ towers: TowerList; index: TowerIndex; figures: SizeFigures }> {
  const load = await silently(() =>
    watched(() => loadTowerDatabaseInBackground({ fetch: fetchFrom(folder), pageUrl: 'file:///bench/index.html', createWorker: nodeTowerWorker, readers })),
  );
  if (Array.isArray(load.value)) throw new Error('the worker did not answer');
  const { towers, index } = load.value;
  console.log(
    `${label}: tower load on ${readers} reading workers and a merging one (${towers.length} unique towers, ${index.size} keys): ${ms(load.total)}, ` +
      `interface thread's longest block ${ms(load.longestBlock)} (longest collector pause ${ms(load.longestGc)}), peak heap of the interface thread ${mb(load.peakHeap)} (process ${mb(load.peakRss)}); CPU of both threads ${ms(load.cpu)}`,
  );

  // Records' texts: copies of the tower's own texts (as a sheet reader makes them), parsed at each lookup.
  const texts: Array<[string, string]> = [];
  const numbers: Array<[number, number]> = [];
  const mixed: Array<[string, string]> = [];
  for (let i = 0; i < 200_000; i++) {
    const t = towers.at((i * 104729) % towers.length)!;
    const pair: [string, string] = [` ${t.lac}`.slice(1), ` ${t.ci}`.slice(1)];
    texts.push(pair);
    numbers.push([plainTowerNumber(pair[0]), plainTowerNumber(pair[1])]);
    if (i % 4 === 0) mixed.push([` 0${t.lac} `, t.ci]);
    else if (i % 4 === 1) mixed.push(['99999', String(i)]);
    else mixed.push(pair);
  }
  const byText = rate(texts, ([l, c]) => lookupTower(index, l, c));
  const byNumber = rate(numbers, ([l, c]) => index.getNumber(l, c));
  const byMix = rate(mixed, ([l, c]) => lookupTower(index, l, c));
  console.log(
    `${label}: lookups, thread time: record texts ${millions(byText.perSecond)} (${byText.hits} of ${texts.length} found), ` +
      `numbers parsed once ${millions(byNumber.perSecond)}, mix of exact, padded/zero-led and misses ${millions(byMix.perSecond)} (goal: over 5 M/s)`,
  );

  if (process.argv.includes('--thread')) {
    const thread = await silently(() => watched(() => loadTowerDatabaseFromAssets({ fetch: fetchFrom(folder), pageUrl: 'file:///bench/index.html' })));
    const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
    const sliced = await watched(() => buildTowerIndexSliced(thread.value, zeroDelay));
    console.log(
      `${label}: on the interface thread in slices (where no worker starts): load ${ms(thread.total)}, longest block ${ms(thread.longestBlock)}; ` +
        `index in slices ${ms(sliced.total)}, longest block ${ms(sliced.longestBlock)}; same list: ${thread.value.length === towers.length}`,
    );
  }
  return {
    towers,
    index,
    figures: { rows: label, load: load.total, cpu: load.cpu, block: load.longestBlock, heap: load.peakHeap, texts: byText.perSecond, numbers: byNumber.perSecond, mixed: byMix.perSecond },
  };
}

async function main() {
  const small = process.argv.includes('--first') ? null : await towerFigures('100,000 rows', smallDir);
  const large = await towerFigures('1,000,000 rows', dir);
  const r = (k: keyof Omit<SizeFigures, 'rows'>) => (small ? large.figures[k] / small.figures[k] : NaN).toFixed(1);
  if (small) console.log(
    `ratio 1,000,000 / 100,000 rows: load ${r('load')}, longest block ${r('block')}, peak heap ${r('heap')}, ` +
      `lookups by text ${r('texts')}, by number ${r('numbers')} (near 10 for the load means linear; near 1 for the rates)`,
  );
  if (small) console.log('goals: load under 3,000 ms, no interface-thread block over 100 ms, over 5 M lookups/s');
  if (process.argv.includes('--towers')) return;
  const { towers, index } = large;

  const recordCount = Number(process.env.TOWER_BENCH_RECORDS ?? 1_000_000);
  const lookup = (l: unknown, c: unknown) => lookupTower(index, l, c);
  if (process.argv.includes('--first')) {
    // Each part at once, then the whole as the store runs it: record columns
    // read in steps (as the import reads them), placement and the list in
    // 12 ms slices with a turn between.
    const part = (label: string, w: { total: number; cpu: number; longestBlock: number; longestGc: number; peakHeap: number }) =>
      console.log(`  ${label}: ${ms(w.total)} (CPU ${ms(w.cpu)}), longest block ${ms(w.longestBlock)} (collector ${ms(w.longestGc)}), peak heap ${mb(w.peakHeap)}`);
    // The case measured at once is let go before the store's run: a store holds one case, not two.
    await (async () => {
      const files = syntheticCdrs(towers, recordCount);
      gc();
      const columns = await watched(() => files.map((f) => recordColumns(f.records)));
      const placed = await watched(() => files.map((f) => enrichedRecords(f.records, lookup, towers.length)));
      const listed = await watched(() => filterCdrRecords(files, freshCdrFilterState(), lookup, towers.length));
      console.log(`CDR store first computation at once, ${recordCount.toLocaleString('en-US')} records (load ${os.loadavg()[0].toFixed(1)}):`);
      part('record columns (validity, times, ids, cell keys)', columns);
      part('tower placement', placed);
      part(`the unfiltered list (${listed.value.length} kept)`, listed);
      const total = columns.total + placed.total + listed.total;
      console.log(`  in all: ${ms(total)} (CPU ${ms(columns.cpu + placed.cpu + listed.cpu)}) [goal 3,000 ms]`);
    })();
    const again = syntheticCdrs(towers, recordCount);
    gc();
    const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
    // The longest stretch of each phase without a turn, to tell which one holds the window.
    const longest = { columns: 0, placement: 0, list: 0, shown: 0 };
    const phase = async <T,>(name: keyof typeof longest, work: () => Promise<T> | T): Promise<T> => {
      let last = performance.now();
      const timer = setInterval(() => {
        const now = performance.now();
        longest[name] = Math.max(longest[name], now - last);
        last = now;
      }, 1);
      try {
        return await work();
      } finally {
        clearInterval(timer);
        longest[name] = Math.max(longest[name], performance.now() - last);
      }
    };
    const store = await watched(async () => {
      await phase('columns', async () => {
        for (const f of again) {
          const steps = recordColumnSteps(f.records);
          for (let r = steps.next(); ; r = steps.next()) {
            if (r.done) {
              keepRecordColumns(f.records, r.value);
              break;
            }
            await turn();
          }
        }
      });
      await phase('placement', () => placeFilesSliced(again, lookup, towers.length));
      await phase('list', () => listFilesSliced(again, freshCdrFilterState(), lookup, towers.length));
      return phase('shown', () => filterCdrRecordsTimed(again, freshCdrFilterState(), lookup, towers.length).records);
    });
    part(`as the store runs it, in steps and 12 ms slices (${store.value.length} kept)`, store);
    console.log(`    longest block of each phase: columns ${ms(longest.columns)}, placement ${ms(longest.placement)}, list ${ms(longest.list)}, the list shown ${ms(longest.shown)}`);
    return;
  }
  const files = syntheticCdrs(towers, recordCount);
  gc();
  let start = performance.now();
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
  const newIndex = buildTowerIndex(towerArray(towers).slice(0, Math.floor(towers.length / 2)));
  const newLookup = (l: unknown, c: unknown) => lookupTower(newIndex, l, c);
  start = performance.now();
  filterCdrRecords(files, freshCdrFilterState(), newLookup, Math.floor(towers.length / 2));
  console.log(`CDR store recompute after a tower-list change, 1,000,000 records: ${ms(performance.now() - start)}`);
}

await main();
