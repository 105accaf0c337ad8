// The known-answer case at x100 (or the scale given): generation, the
// operator workbooks, the load through every importer, and the view models'
// headline figures, each timed, with the planted answers checked on the way.
// Run through bench/known-case [scale].
import { filterCdrRecordsTimed, freshCdrFilterState, runToEnd } from '../../ui/cdr';
import { computeCdrAnalytics } from '../../ui/cdr/cdrAnalytics';
import { duplicateScanSteps } from '../../ui/cdr/duplicates';
import { computeVoipDashboardStats } from '../../ui/chat_voip';
import { uniqueUsers } from '../../ui/ipdr/ipdrAnalyses';
import { normalizeMfsTransactions } from '../../ui/fraud/mfsTransactions';
import { buildTowerIndex, detectSameNumberABParty, LAC_SAME_NUMBER_FIELDS, lookupTower } from '../../ui/location';
import { findCoLocationEvents } from '../../ui/location/coLocation';
import { CDR_SAME_NUMBER_FIELDS } from '../../ui/tools/cdrSameNumber';
import { buildKnownCase, knownCaseWorkbook, MEET } from '../../ui/shell/testing/knownCase';
import { loadKnownCase } from '../../ui/shell/testing/loadKnownCase';
import { gc } from './benchKit';

const scale = Number(process.argv[2] ?? 100);
console.log = ((log) => (...a: unknown[]) => { if (!String(a[0]).startsWith('📊')) log(...a); })(console.log);
console.warn = () => {};

const rows: Array<[string, string]> = [];
async function timed<T>(what: string, f: () => T | Promise<T>, note: (v: T) => string = () => ''): Promise<T> {
  gc();
  const t0 = performance.now();
  const v = await f();
  const ms = performance.now() - t0;
  rows.push([what, `${ms.toFixed(0)} ms${note(v) ? ` (${note(v)})` : ''}`]);
  return v;
}
const checks: string[] = [];
const check = (what: string, ok: boolean) => { if (!ok) checks.push(what); };

const c = await timed(`generate the case x${scale}`, () => buildKnownCase(scale), (k) => `${k.files.length} files`);
await timed('write the operator workbooks', () => c.files.filter((f) => f.rows).map(knownCaseWorkbook),
  (books) => `${(books.reduce((s, b) => s + b.length, 0) / 1e6).toFixed(1)} MB`);
const loaded = await timed('load every file through its importer', () => loadKnownCase(c),
  (l) => `${l.cdrFiles.reduce((s, f) => s + f.records.length, 0)} CDRs, ${l.lac.length} LAC, ${l.ipdr.length} IPDR, ${l.bkash.length + l.nagad.length} statement rows`);
const ix = buildTowerIndex(c.towers);
const lookup = (lac: unknown, ci: unknown) => lookupTower(ix, lac, ci);
const cdr = await timed('CDR store filter and placement', () =>
  filterCdrRecordsTimed(loaded.cdrFiles, { ...freshCdrFilterState(), selectedFileIds: loaded.cdrFiles.map((f) => f.id) }, lookup, c.towers.length));
check('CDR records', cdr.records.length === c.answers.cdr.records);
const a = await timed('the seven derived analyses', () => computeCdrAnalytics({ ...cdr, filesToAnalyze: loaded.cdrFiles, lookup, towerCount: c.towers.length }),
  (v) => `${v.deviceAnalyticsData.length} handsets, ${v.simCardAnalytics.length} SIMs, ${v.conversationChainAnalytics.length} conversations`);
check('handsets', a.deviceAnalyticsData.length === c.answers.cdr.devices.length);
check('SIMs in several handsets', a.simCardAnalytics.filter((s) => s.associatedImeis.length > 1).length === c.answers.cdr.simsInSeveralHandsets);
const dup = await timed('duplicate scan', () => runToEnd(duplicateScanSteps(cdr.records, cdr.times)), (g) => `${g.length} groups`);
check('duplicate groups', dup.length === c.answers.cdr.duplicateGroups);
const same = await timed('CDR same-number at the meeting cell', () =>
  detectSameNumberABParty(cdr.records, { ...CDR_SAME_NUMBER_FIELDS, placeValues: [MEET.lac, MEET.ci] }), (e) => `${e.length} numbers`);
check('CDR same-number', same.map((e) => e.number).sort().join() === c.answers.cdr.sameNumberAtMeetCell.join());
const lacSame = await timed('LAC same-number', () => detectSameNumberABParty(loaded.lac, LAC_SAME_NUMBER_FIELDS), (e) => `${e.length} numbers`);
check('LAC same-number', c.answers.lac.sameNumber.every((n) => lacSame.some((e) => e.number === n)));
const co = await timed('co-location (5 minutes, 2 numbers)', () =>
  findCoLocationEvents(loaded.lac, { windowSeconds: 300, minCluster: 2 }, undefined, (l, ci) => lookupTower(ix, l, ci)?.address), (e) => `${e.length} events`);
check('co-location of the pair', co.some((e) => c.answers.lac.coLocation.numbers.every((n) => e.involvedMsisdns.includes(n))));
const users = await timed('IPDR unique users', () => uniqueUsers(loaded.ipdr), (n) => `${n}`);
check('IPDR users', users === c.answers.ipdr.uniqueUsers);
await timed('VoIP dashboard', () => computeVoipDashboardStats(loaded.voip), (s) => `${s.totalCalls} calls`);
await timed('money pool', () => normalizeMfsTransactions(loaded.bkash, loaded.nagad, []), (p) => `${p.length} transactions`);

const width = Math.max(...rows.map(([w]) => w.length));
for (const [what, figure] of rows) console.log(`${what.padEnd(width)}  ${figure}`);
console.log(checks.length ? `planted answers NOT found: ${checks.join(', ')}` : 'planted answers: all found');
process.exitCode = checks.length ? 1 : 0;
