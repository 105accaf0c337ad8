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
import { buildTowerIndex, lookupTower } from '../../ui/location';
import { gc, watched, type Watched } from './benchKit';
import { makeFiles, makeTowers } from './syntheticCase';

const ms = (t: number) => `${t.toFixed(0)} ms`;
const mb = (b: number) => `${(b / 1048576).toFixed(0)} MB`;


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
