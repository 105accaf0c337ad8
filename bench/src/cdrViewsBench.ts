// The CDR views' heavy steps on synthetic data: inter-CDR links across five
// files, the duplicate scan and removal, and conversation chains when every
// pair is distinct. Each line gives the time and the longest stretch the main
// thread would be busy without a turn. Run through bench/cdr-views.
import { filterCdrRecordsTimed, freshCdrFilterState, type CdrFile } from '../../ui/cdr/cdrFilters';
import type { CdrRecord } from '../../ui/cdr/cdrRecord';
import { conversationChainSteps, interCdrLinkSteps } from '../../ui/cdr/cdrAnalytics';
import { duplicateScanSteps, idsToDelete } from '../../ui/cdr/duplicates';
import { removeRecordsFromFiles } from '../../ui/cdr/removeRecords';
import { runInSlicesNow } from '../../ui/base/slicedWork';
import { gridColumns, sortRowsSteps, type GridSort } from '../../ui/cdr/cdrGridModel';
import { referenceGridSort } from '../../ui/cdr/testing/gridSortReference';
import { gc, lcg } from './benchKit';

const ms = (t: number) => `${t.toFixed(0)} ms`;
const rand = lcg(4242);
const pad = (n: number, w = 2) => String(n).padStart(w, '0');
const USAGE = ['MOC', 'MTC', 'SMSMO', 'SMSMT'];
const noTower = () => undefined;

function stamp(t: number): string {
  const d = new Date(t);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
}

/** `perFile` records in each of `count` files; `party(f, i)` gives the B party; a repeat share of records is a copy of the one before. */
function makeFiles(count: number, perFile: number, party: (f: number, i: number) => string, repeatShare = 0): CdrFile[] {
  const files: CdrFile[] = [];
  for (let f = 0; f < count; f++) {
    const id = `file-${f}`;
    const a = `88019${pad(20_000_000 + f, 8)}`;
    const records: CdrRecord[] = [];
    let t = Date.UTC(2026, 1, 1);
    for (let i = 0; i < perFile; i++) {
      if (i > 0 && rand() < repeatShare) {
        records.push({ ...records[i - 1], id: `${id}-${i}`, rowIndex: i + 2 });
        continue;
      }
      t += 1000 + Math.floor(rand() * 20_000);
      const usage = USAGE[Math.floor(rand() * 4)];
      records.push({
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: stamp(t), PROVIDER_NAME: 'GP', APARTY: a, BPARTY: party(f, i),
        CALL_DURATION: usage.startsWith('SMS') ? '0' : String(Math.floor(rand() * 600)), USAGE_TYPE: usage, NETWORK_TYPE: '4G',
        MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: String(1000 + Math.floor(rand() * 40)), CISTARTA: String(10_000 + Math.floor(rand() * 50)),
        IMEI: '356789100000001', IMSI: '470010000000001', ADDRESS: '',
      } as CdrRecord);
    }
    files.push({ id, name: `${id}.xlsx`, sourceName: `Subscriber ${f + 1}`, headers: [], records });
  }
  return files;
}

function filtered(files: CdrFile[]) {
  const filter = { ...freshCdrFilterState(), selectedFileIds: files.map((f) => f.id) };
  filterCdrRecordsTimed(files, filter, noTower, 0); // parses the times once, as the first load does
  return filterCdrRecordsTimed(files, filter, noTower, 0);
}

const BUDGET_MS = 40;

/** The faster of two runs (the first also warms up the compiler). */
function bestOf<T>(run: () => { value: T; longestSliceMs: number }): { value: T; ms: number; longest: number } {
  let out: { value: T; ms: number; longest: number } | null = null;
  for (let i = 0; i < 2; i++) {
    const t0 = performance.now();
    const r = run();
    const took = performance.now() - t0;
    if (!out || took < out.ms) out = { value: r.value, ms: took, longest: r.longestSliceMs };
    gc();
  }
  return out!;
}
console.log(`CDR analysis views (sliced steps give the event loop a turn after ${BUDGET_MS} ms of work; removal is one synchronous step)`);

{
  // The data grid's sort of the list an import of 1,000,000 rows leaves, by the time descending (the
  // first sort, after "records added.") and by the B party (200,000 numbers) ascending: the grid's
  // first sort at once (one block, its whole time) against the steps in 10 ms slices as the grid runs them.
  const files = makeFiles(1, 1_000_000, () => `88017${pad(Math.floor(rand() * 200_000), 8)}`);
  const inOrder = filtered(files);
  // The same rows out of time order (files merged, a dump not sorted by its operator).
  const shuffled = files[0].records.slice();
  for (let i = shuffled.length - 1; i > 0; i--) {
    const j = Math.floor(rand() * (i + 1));
    [shuffled[i], shuffled[j]] = [shuffled[j], shuffled[i]];
  }
  const mixed = filtered([{ ...files[0], records: shuffled }]);
  const columns = gridColumns(files, false);
  gc();
  const cases: [string, typeof inOrder, GridSort][] = [
    ['in time order', inOrder, { column: 'START_DTTIME', direction: 'desc' }],
    ['out of time order', mixed, { column: 'START_DTTIME', direction: 'desc' }],
    ['out of time order', mixed, { column: 'BPARTY', direction: 'asc' }],
  ];
  for (const [how, { records, times }, sort] of cases) {
    const timeOf = (_: CdrRecord, i: number) => times[i];
    const col = columns.find((c) => c.name === sort.column);
    const before = bestOf(() => {
      const t0 = performance.now();
      const value = referenceGridSort(records, sort, col, timeOf);
      return { value, longestSliceMs: performance.now() - t0 };
    });
    const after = bestOf(() => runInSlicesNow(sortRowsSteps(records, sort, col, timeOf), 10));
    const same = before.value.every((r, i) => r === after.value[i]);
    console.log(
      `  data grid sort, 1,000,000 records ${how}, by ${sort.column} ${sort.direction}: at once (the first sort) ${ms(before.ms)}, one block; ` +
        `in 10 ms slices ${ms(after.ms)}, longest block ${ms(after.longest)}${same ? '' : ' (ORDER DIFFERS)'}`,
    );
    gc();
  }
}
gc();
// VIEWS_BENCH_ONLY=grid: the grid's sort alone.
if (process.env.VIEWS_BENCH_ONLY === 'grid') process.exit(0);

{
  // 5 subscribers, each with 20,000 contacts of its own and 500 shared by all.
  const shared = Array.from({ length: 500 }, (_, i) => `88018${pad(10_000_000 + i, 8)}`);
  const files = makeFiles(5, 200_000, (f, i) => (i % 10 === 0 ? shared[Math.floor(rand() * 500)] : `88017${pad(f * 1_000_000 + Math.floor(rand() * 20_000), 8)}`));
  const { records } = filtered(files);
  gc();
  const best = bestOf(() => runInSlicesNow(interCdrLinkSteps(files, records), BUDGET_MS));
  console.log(`  inter-CDR links, 5 files x 200,000 records: ${ms(best.ms)} (${best.value.length.toLocaleString('en-US')} links), longest block ${ms(best.longest)}`);
}
gc();

{
  const files = makeFiles(5, 200_000, (f) => `88017${pad(f, 8)}`, 0.1);
  const { records, times } = filtered(files);
  gc();
  const t0 = performance.now();
  const { value: groups, longestSliceMs } = runInSlicesNow(duplicateScanSteps(records, times), BUDGET_MS);
  const scan = performance.now() - t0;
  const ids = idsToDelete(groups, new Map());
  const t1 = performance.now();
  const left = removeRecordsFromFiles(files, new Set(ids));
  const removal = performance.now() - t1;
  const kept = left.reduce((s, f) => s + f.records.length, 0);
  console.log(
    `  duplicate scan, 1,000,000 records: ${ms(scan)} (${groups.length.toLocaleString('en-US')} groups), longest block ${ms(longestSliceMs)};` +
      ` removal of ${ids.length.toLocaleString('en-US')} by id set: ${ms(removal)} (${kept.toLocaleString('en-US')} left), longest block ${ms(removal)} (synchronous)`,
  );
}
gc();

const chainTimes: number[] = [];
for (const size of [100_000, 1_000_000]) {
  // Every record its own pair: no chain forms, the search still visits every record.
  let n = 0;
  const files = makeFiles(1, size, () => `88016${pad(n++, 8)}`);
  const { records, times } = filtered(files);
  gc();
  const best = bestOf(() => runInSlicesNow(conversationChainSteps(records, times), BUDGET_MS));
  chainTimes.push(best.ms);
  console.log(`  conversation chains, ${size.toLocaleString('en-US')} records, all pairs distinct: ${ms(best.ms)} (${best.value.length} chains), longest block ${ms(best.longest)}`);
}
console.log(`  chains ratio 1,000,000 / 100,000: ${(chainTimes[1] / chainTimes[0]).toFixed(1)} (linear is about 10)`);
console.log('  goal: each under 2,000 ms at 1,000,000 records, no block over 200 ms');
