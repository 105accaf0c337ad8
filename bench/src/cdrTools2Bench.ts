// The second set of CDR tools on synthetic records. Run through bench/cdr-tools2.
import { parseDate } from '../../ui/base/dateUtils';
import { runInSlicesNow, type Steps } from '../../ui/base/slicedWork';
import { mergedOf, timelineEventSteps, timelineViewSteps } from '../../ui/tools/advancedTimeline';
import { csvPartsSteps } from '../../ui/tools/batchExport';
import { communicationPatternSteps, filterPatterns, findClusterSteps } from '../../ui/tools/communicationPatterns';
import { dataQualitySteps } from '../../ui/tools/dataQuality';
import { queryResultSteps, type QueryCondition } from '../../ui/tools/queryBuilder';
import { gc, mulberry32 } from './benchKit';
import { makeToolRecords, makeToolSms, toolTimeline } from './syntheticCase';

const rand = mulberry32(20260311);
const pad = (n: number, w: number) => String(n).padStart(w, '0');
const BUDGET_MS = 40;

const records = (n: number) => makeToolRecords(n, rand);
const sms = makeToolSms;

const timeline = toolTimeline;

function sliced<T>(label: string, make: () => Steps<T>, describe: (r: T) => string): number {
  gc();
  const t0 = performance.now();
  const { value, longestSliceMs } = runInSlicesNow(make(), BUDGET_MS);
  const t = performance.now() - t0;
  console.log(`${label.padEnd(52)} ${t.toFixed(0).padStart(6)} ms  longest slice ${longestSliceMs.toFixed(0).padStart(3)} ms  ${describe(value)}`);
  return t;
}

function once<T>(label: string, f: () => T, describe: (r: T) => string): number {
  gc();
  const t0 = performance.now();
  const r = f();
  const t = performance.now() - t0;
  console.log(`${label.padEnd(52)} ${t.toFixed(0).padStart(6)} ms  (one block)        ${describe(r)}`);
  return t;
}

const query: QueryCondition[] = [
  { id: 'a', field: 'USAGE_TYPE', operator: 'in', value: 'moc, mtc' },
  { id: 'b', field: 'CALL_DURATION', operator: 'greaterThan', value: '300', logic: 'AND' },
  { id: 'c', field: 'START_DTTIME', operator: 'greaterThan', value: '2026-03-01T00:00', logic: 'OR' },
];

// `bench/cdr-tools2 1000000` runs the million-record pass only.
const sizes = process.argv[2] ? [Number(process.argv[2])] : [100_000, 1_000_000];
const rows: Record<string, number[]> = {};
const add = (k: string, t: number) => (rows[k] ??= []).push(t);
for (const n of sizes) {
  const recs = records(n);
  const texts = sms(n / 10);
  const n$ = n.toLocaleString('en');
  add('quality', sliced(`quality check, ${n$} records`, () => dataQualitySteps(recs), (r) => `score ${r.qualityScore}, ${r.totalIssues} issues, ${r.issues.length} kept`));
  let patterns: ReturnType<typeof communicationPatternSteps> extends Steps<infer T> ? T : never = [];
  add('patterns', sliced(`patterns, ${n$} CDR + ${(n / 10).toLocaleString('en')} SMS`, () => communicationPatternSteps(recs, texts), (r) => `${(patterns = r).length} pairs`));
  const kept = filterPatterns(patterns, { minInteractions: 1, strength: 'all', frequency: 'all' });
  add('clusters', sliced(`clusters of ${kept.length.toLocaleString('en')} patterns`, () => findClusterSteps(kept), (c) => `${c.length} clusters`));
  add('query', sliced(`query (3 conditions), ${n$} records`, () => queryResultSteps(recs, query), (r) => `${r.length} matches`));
  const entries = timeline(recs);
  let merged: ReturnType<typeof timelineEventSteps> extends Steps<infer T> ? T : never = [];
  add('timeline', sliced(`timeline merge, ${n$} CDR + ${(n / 10).toLocaleString('en')} SMS`, () => timelineEventSteps({ cdr: entries, sms: texts, ipdr: [] }), (r) => `${(merged = r).length} events`));
  add('timeline view', sliced(`timeline filter + day groups, ${merged.length.toLocaleString('en')} events`, () => timelineViewSteps(mergedOf(merged), {
    types: new Set(['cdr', 'sms', 'ipdr', 'lac']), parties: new Set([recs[0].APARTY]), startDay: '', endDay: '',
  }, 1), (g) => `${g.kept.length} events in ${g.starts.length} groups`));
  if (n === 1_000_000) {
    gc();
    const before = process.memoryUsage().heapUsed;
    let peak = before;
    const parts: BlobPart[] = [];
    const t0 = performance.now();
    const steps = csvPartsSteps(recs, parts);
    let longest = 0;
    for (;;) {
      const s = performance.now();
      let r = steps.next();
      while (!r.done && performance.now() - s < BUDGET_MS) r = steps.next();
      longest = Math.max(longest, performance.now() - s);
      peak = Math.max(peak, process.memoryUsage().heapUsed);
      if (r.done) break;
    }
    const blob = new Blob(parts, { type: 'text/csv' });
    const t = performance.now() - t0;
    console.log(`${'CSV export, 1,000,000 rows (Blob parts)'.padEnd(52)} ${t.toFixed(0).padStart(6)} ms  longest slice ${longest.toFixed(0).padStart(3)} ms  ${(blob.size / 1e6).toFixed(0)} MB file, heap +${((peak - before) / 1e6).toFixed(0)} MB at peak`);
  }
}
console.log('growth for x10 records:');
for (const [k, [a, b]] of Object.entries(rows)) if (b !== undefined) console.log(`  ${k}: x${(b / a).toFixed(1)}`);
