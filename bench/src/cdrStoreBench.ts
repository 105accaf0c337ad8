// The CDR store on synthetic cases of 100,000 and 1,000,000 records: the first
// computation (record columns, tower placement, the unfiltered list), each
// kind of filter change, search once the texts are built, and the placement
// on a new tower list; with the longest block of this thread, the heap and
// the ratio between the two sizes. Run through `bench/cdr-analytics --store`.
import {
  enrichedRecords, filterCdrRecordsTimed, freshCdrFilterState, placeFilesSliced, prepareCdrSearch, type CdrFile, type CdrFilterState,
} from '../../ui/cdr/cdrFilters';
import { keepRecordColumns, recordColumnSteps, type RecordColumns } from '../../ui/cdr/recordColumns';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { buildTowerIndex, lookupTower, type TowerRecord } from '../../ui/location';
import { gc, lcg, watched, type Watched } from './benchKit';

const ms = (t: number) => `${t.toFixed(0)} ms`;
const mb = (b: number) => `${(b / 1048576).toFixed(0)} MB`;
const pad = (n: number, w = 2) => String(n).padStart(w, '0');


/** `count` towers over 400 LACs; `version` changes every address, so a new list places every record anew. */
function makeTowers(count: number, version: string): TowerRecord[] {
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
function makeFiles(total: number, towers: readonly TowerRecord[]): CdrFile[] {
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

const CHANGES: Array<[string, Partial<CdrFilterState>]> = [
  ['date range', { dateFrom: '2026-02-10', dateTo: '2026-03-10' }],
  ['duration bounds', { minDuration: 30, maxDuration: 300 }],
  ['usage types', { usageTypes: ['MOC', 'MTC'] }],
  ['network types', { networkTypes: ['4G', '3G'] }],
];
const SEARCHES: Array<[string, Partial<CdrFilterState>]> = [
  ['search, a number', { searchTerm: '8801710001' }],
  ['search, letters', { searchTerm: 'site 12' }],
];

interface Figure {
  label: string;
  goal: string;
  w: Watched<unknown>;
  note: string;
}

async function measure(size: number): Promise<Figure[]> {
  const figures: Figure[] = [];
  const towers = makeTowers(200_000, 'First list');
  const index = buildTowerIndex(towers);
  const lookup = (l: unknown, c: unknown) => lookupTower(index, l, c);
  let files: CdrFile[] | null = makeFiles(size, towers);
  const fresh = freshCdrFilterState();
  // The record columns, read as the importer reads them: in steps with a turn of the event loop between.
  const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  const columns = await watched(async () => {
    const all: RecordColumns[] = [];
    for (const f of files!) {
      const steps = recordColumnSteps(f.records);
      for (let r = steps.next(); ; r = steps.next()) {
        if (r.done) {
          keepRecordColumns(f.records, r.value);
          all.push(r.value);
          break;
        }
        await zeroDelay();
      }
    }
    return all;
  });
  figures.push({ label: 'record columns (times, validity, ids, cell keys), read in steps at import', goal: '', w: columns, note: `${columns.value.reduce((k, c) => k + c.keyLacs.length, 0)} cell keys` });
  const placed = await watched(() => files!.map((f) => enrichedRecords(f.records, lookup, towers.length)));
  figures.push({ label: 'first placement on the tower list, at once (as the store does up to 50,000 records; above, in slices as below)', goal: '', w: placed, note: '' });
  const first = await watched(() => filterCdrRecordsTimed(files!, fresh, lookup, towers.length));
  figures.push({ label: 'the unfiltered list, first time', goal: '', w: first, note: `${first.value.records.length} kept` });
  for (const [label, patch] of CHANGES) {
    // Back and forth: the best of three runs of the change (the first also warms up the compiler).
    let best: Watched<ReturnType<typeof filterCdrRecordsTimed>> | null = null;
    for (let round = 0; round < 3; round++) {
      const w = await watched(() => filterCdrRecordsTimed(files!, { ...fresh, ...patch }, lookup, towers.length));
      if (!best || w.total < best.total) best = w;
      filterCdrRecordsTimed(files!, fresh, lookup, towers.length);
    }
    figures.push({ label: `filter change: ${label}`, goal: '150 ms', w: best!, note: `${best!.value.records.length} kept` });
  }
  const prepared = await watched(() => prepareCdrSearch(files!, lookup, towers.length));
  figures.push({ label: 'search texts built ahead in slices', goal: '', w: prepared, note: '' });
  for (const [label, patch] of SEARCHES) {
    const w = await watched(() => filterCdrRecordsTimed(files!, { ...fresh, ...patch }, lookup, towers.length));
    figures.push({ label: `filter change: ${label}`, goal: '300 ms', w, note: `${w.value.records.length} kept` });
  }
  // A new list: every address changes, a quarter of the towers are gone.
  const next = makeTowers(150_000, 'Second list');
  const nextIndex = buildTowerIndex(next);
  const nextLookup = (l: unknown, c: unknown) => lookupTower(nextIndex, l, c);
  const replaced = await watched(() => filterCdrRecordsTimed(files!, fresh, nextLookup, next.length));
  figures.push({ label: 'placement on a new tower list at once (up to 50,000 records), with the unfiltered list', goal: '2,000 ms', w: replaced, note: `${replaced.value.records.length} kept` });
  // As the store places a store of more than 50,000 records: in 12 ms slices, then the list on it.
  const third = makeTowers(150_000, 'Third list');
  const thirdIndex = buildTowerIndex(third);
  const thirdLookup = (l: unknown, c: unknown) => lookupTower(thirdIndex, l, c);
  const sliced = await watched(async () => {
    await placeFilesSliced(files!, thirdLookup, third.length);
    return filterCdrRecordsTimed(files!, fresh, thirdLookup, third.length);
  });
  figures.push({ label: 'placement on a new tower list in 12 ms slices (above 50,000 records), with the unfiltered list', goal: '2,000 ms', w: sliced, note: `${sliced.value.records.length} kept` });
  files = null;
  gc();
  return figures;
}

console.log('CDR store (synthetic case: 10 files, 200,000 towers, 1% unreadable times, 1% without usage type)');
const bySize: Figure[][] = [];
// STORE_BENCH_SIZES=100000 runs one size (for a profile).
const sizes = process.env.STORE_BENCH_SIZES ? process.env.STORE_BENCH_SIZES.split(',').map(Number) : [100_000, 1_000_000];
for (const size of sizes) {
  const figures = await measure(size);
  bySize.push(figures);
  console.log(`  ${size.toLocaleString('en-US')} records:`);
  for (const f of figures) {
    console.log(
      `    ${f.label}: ${ms(f.w.total)}, longest block ${ms(f.w.longestBlock)}, peak heap ${mb(f.w.peakHeap)}` +
        `${f.note ? ` (${f.note})` : ''}${f.goal ? ` [goal ${f.goal}]` : ''}`,
    );
  }
}
if (bySize.length === 2) console.log('  ratio 1,000,000 / 100,000 (near 10 is linear):');
if (bySize.length === 2) for (let i = 0; i < bySize[0].length; i++) {
  console.log(`    ${bySize[0][i].label}: ${(bySize[1][i].w.total / Math.max(1, bySize[0][i].w.total)).toFixed(1)}`);
}
