// Generated cases against their truth: every run checks the fixed seeds below
// and one new seed (printed; KESTRIUM_CASE_SEED=<n> replays it). A seed that
// fails becomes a line of FIXED_SEEDS. The view models' figures are checked
// against the truth written beside the case and against each other.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { filterCdrRecordsTimed, freshCdrFilterState, runToEnd, type CdrRecord } from '../cdr';
import { computeCdrAnalytics, deviceTotals, type CdrDerivedAnalytics } from '../cdr/cdrAnalytics';
import { computeCdrSummary } from '../cdr/cdrSummary';
import { deletableCount, duplicateScanSteps } from '../cdr/duplicates';
import { findCrossOperatorAccountsInPool, normalizeMfsTransactions, poolFigures, summariseMfsPool } from '../fraud';
import { detectSameNumberABParty, LAC_SAME_NUMBER_FIELDS, normalizeBdNumber } from '../location';
import { smsDashboard } from '../sms/smsDailyActivity';
import { computeActivityStats } from '../tools/activityRanking';
import { CDR_SAME_NUMBER_FIELDS } from '../tools/cdrSameNumber';
import { communicationPatternSteps } from '../tools/communicationPatterns';
import { entityProfileSteps } from '../suspects/entityProfile';
import { dashboardFigures } from './dashboardFigures';
import { generateCase, type GeneratedCase } from './testing/generatedCase';

/** Seeds that once failed, kept as fixed cases (with what they caught). */
const FIXED_SEEDS: ReadonlyArray<[number, string]> = [
  [1, 'two SIMs moved to a second handset, three conversations, three transfers in both bKash statements'],
  [20260317, 'no handset change, a repeated row'],
];

function freshSeed(): number {
  const env = process.env.KESTRIUM_CASE_SEED;
  if (env !== undefined && env.trim() !== '') return Number(env) >>> 0;
  return Math.floor(Math.random() * 2 ** 31);
}
const seed = freshSeed();
process.stdout.write(`generated case seed: ${seed} (replay with KESTRIUM_CASE_SEED=${seed})\n`);

/** Local form of any written number, the truth's key. */
const local = (t: unknown) => {
  const n = normalizeBdNumber(String(t ?? ''));
  return n.startsWith('880') ? `0${n.slice(3)}` : n;
};

interface Loaded {
  c: GeneratedCase;
  cdr: { records: readonly CdrRecord[]; times: Float64Array };
  analytics: CdrDerivedAnalytics;
}

function load(s: number): Loaded {
  const c = generateCase(s);
  const lookup = () => undefined;
  const state = { ...freshCdrFilterState(), selectedFileIds: c.cdrFiles.map((f) => f.id) };
  const cdr = filterCdrRecordsTimed(c.cdrFiles, state, lookup, 0);
  const analytics = computeCdrAnalytics({ ...cdr, filesToAnalyze: c.cdrFiles, lookup, towerCount: 0 });
  return { c, cdr, analytics };
}

const cases: Array<[string, number]> = [...FIXED_SEEDS.map(([s, why]): [string, number] => [`seed ${s} (${why})`, s]), [`new seed ${seed}`, seed]];

describe.each(cases)('generated case, %s', (_, s) => {
  let g: Loaded;
  beforeAll(() => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    g = load(s);
  });

  it('reads every CDR row of the files', () => {
    expect(g.cdr.records).toHaveLength(g.c.truth.cdrRows);
    expect(computeCdrSummary(g.cdr.records, g.cdr.times).totalRecords).toBe(g.c.truth.cdrRows);
  });

  it('finds the row delivered twice and never the two sides of one call', () => {
    const groups = runToEnd(duplicateScanSteps(g.cdr.records, g.cdr.times));
    expect([groups.length, deletableCount(groups)]).toEqual([g.c.truth.duplicateGroups, g.c.truth.duplicateRows]);
  });

  it('gives Device Analysis the handsets and SIMs of the rows, the average from the same distinct counts', () => {
    const t = g.c.truth;
    const devices = g.analytics.deviceAnalyticsData;
    const totals = deviceTotals(devices);
    expect([totals.devices, totals.sims, totals.records]).toEqual([t.handsets, t.sims, t.cdrRows]);
    expect(totals.simsPerDevice).toBeCloseTo(t.handsets ? t.sims / t.handsets : 0);
    expect(g.analytics.simCardAnalytics.filter((x) => x.associatedImeis.length > 1)).toHaveLength(t.simsInSeveralHandsets);
    // Device Analysis and the SIM list agree.
    expect(g.analytics.simCardAnalytics).toHaveLength(totals.sims);
  });

  it('names the file owners who are also B party of another file as same-number A/B', () => {
    const entries = detectSameNumberABParty(g.cdr.records, { ...CDR_SAME_NUMBER_FIELDS });
    const dual = [...new Set(entries.filter((e) => e.countAsAParty > 0 && e.countAsBParty > 0).map((e) => local(e.number)))].sort();
    expect(dual).toEqual(g.c.truth.bothSides);
  });

  it('names the numbers the LAC dump shows on both sides, whatever form each row writes', () => {
    const entries = detectSameNumberABParty(g.c.lac, { ...LAC_SAME_NUMBER_FIELDS });
    const dual = [...new Set(entries.filter((e) => e.countAsAParty > 0 && e.countAsBParty > 0).map((e) => local(e.number)))].sort();
    expect(dual).toEqual(g.c.truth.lacBothSides);
  });

  it('counts each mobile-money transfer once, in every money figure', () => {
    const m = g.c.truth.money;
    const pool = normalizeMfsTransactions(g.c.bkash, g.c.nagad, []);
    const f = poolFigures(pool);
    expect([f.transfers, f.statementRows, f.pairedTransfers]).toEqual([m.transfers, m.statementRows, m.pairedTransfers]);
    expect(f.totalAmount).toBeCloseTo(m.totalAmount, 2);
    expect([f.byProvider.bkash.transfers, f.byProvider.nagad.transfers]).toEqual([m.bkashTransfers, m.nagadTransfers]);
    const unified = summariseMfsPool(pool);
    expect([unified.totalTransactions, unified.byProvider.bkash, unified.byProvider.nagad]).toEqual([m.transfers, m.bkashTransfers, m.nagadTransfers]);
    expect(unified.totalAmount).toBeCloseTo(m.totalAmount, 2);
    // The cross-operator view counts each account's distinct transfers per operator.
    for (const a of findCrossOperatorAccountsInPool(pool)) {
      const want = g.c.truth.moneyPerAccount[local(a.displayAccount)];
      expect([local(a.displayAccount), a.bkashCount, a.nagadCount]).toEqual([local(a.displayAccount), want.bkash, want.nagad]);
    }
    // The dashboard's card shows the same transfers.
    const card = dashboardFigures({
      cdr: 0, ipdr: 0, lac: 0, sms: 0, voip: 0, mobileFinanceTransfers: f.transfers, mobileFinanceRows: g.c.bkash.length + g.c.nagad.length, whatsappMessages: 0,
    }).cards.find((x) => x.view === 'mobileFinanceAnalysis')!;
    expect(card.count).toBe(m.transfers);
  });

  it('counts on the dashboard every source that holds records', () => {
    const t = g.c.truth;
    const f = dashboardFigures({
      cdr: g.cdr.records.length, ipdr: 0, lac: g.c.lac.length, sms: g.c.sms.length, voip: 0,
      mobileFinanceTransfers: t.money.transfers, mobileFinanceRows: t.money.statementRows, whatsappMessages: 0,
    });
    const holding = [t.cdrRows, t.lacRows, t.smsRows, t.money.statementRows].filter((n) => n > 0).length;
    expect([f.activeSources, f.totalRecords]).toEqual([holding, t.cdrRows + t.lacRows + t.smsRows + t.money.statementRows]);
  });

  // Views that count calls, SMS and numbers: a call or SMS held in both
  // parties' files (or a row delivered twice) is one event, a number one
  // whatever form a file writes it in.
  it('CDR Summary: distinct numbers across number forms (01..., 8801... and +8801... one number)', () => {
    expect(computeCdrSummary(g.cdr.records, g.cdr.times).uniqueNumbers).toBe(g.c.truth.cdrNumbers);
  });

  it('Activity Ranking: each owner\'s calls, SMS and seconds, a call in both files once', () => {
    const stats = computeActivityStats(g.cdr.records);
    const byNumber = new Map<string, { calls: number; sms: number; seconds: number }>();
    for (const x of stats) {
      const k = local(x.number);
      const o = byNumber.get(k) ?? { calls: 0, sms: 0, seconds: 0 };
      byNumber.set(k, { calls: o.calls + x.totalCalls, sms: o.sms + x.totalSMS, seconds: o.seconds + x.totalCallDuration });
    }
    for (const [n, want] of Object.entries(g.c.truth.perOwner)) expect([n, byNumber.get(n)]).toEqual([n, want]);
  });

  it('Pattern Analyzer: calls and SMS per pair by usage type, a call in both files once', () => {
    const patterns = runToEnd(communicationPatternSteps(g.cdr.records, []));
    const got: Record<string, { calls: number; sms: number }> = {};
    for (const p of patterns) {
      const [a, b] = [local(p.aparty), local(p.bparty)].sort();
      const o = (got[`${a}|${b}`] ??= { calls: 0, sms: 0 });
      o.calls += p.callCount;
      o.sms += p.smsCount;
    }
    expect(got).toEqual(g.c.truth.perPair);
  });

  it('Pattern Analyzer with the SMS sheet: an SMS in a CDR file and in the sheet counts once', () => {
    const patterns = runToEnd(communicationPatternSteps(g.cdr.records, g.c.sms));
    const got: Record<string, { calls: number; sms: number }> = {};
    for (const p of patterns) {
      const [a, b] = [local(p.aparty), local(p.bparty)].sort();
      const o = (got[`${a}|${b}`] ??= { calls: 0, sms: 0 });
      o.calls += p.callCount;
      o.sms += p.smsCount;
    }
    expect(got).toEqual(g.c.truth.perPair);
  });

  it('Entity Profiler: each owner\'s calls, SMS and seconds in the CDRs, a call in both files once, in any spelling', () => {
    const sources = { cdr: g.cdr.records, sms: g.c.sms, nagad: g.c.nagad, bkash: g.c.bkash, roket: [], lac: g.c.lac, ipdr: [], voip: [] };
    for (const [n, want] of Object.entries(g.c.truth.perOwner)) {
      const out = g.c.truth.perOwnerOutgoing[n];
      for (const query of [n, `+880${n.slice(1)}`]) {
        const c = runToEnd(entityProfileSteps(query, sources))?.profile.cdrData;
        const calls = c ? c.callStats.outgoing + c.callStats.incoming : 0;
        const sms = c ? c.smsStatsCDR.outgoing + c.smsStatsCDR.incoming : 0;
        expect([query, { calls, sms, seconds: c?.callStats.totalDurationSeconds ?? 0 }]).toEqual([query, want]);
        expect([query, c?.callStats.outgoing ?? 0, c?.smsStatsCDR.outgoing ?? 0, c?.callStats.uniqueContacts ?? 0]).toEqual([query, out.calls, out.sms, out.callContacts]);
      }
    }
  });

  it('SMS dashboard: distinct numbers of the sheet, initiators and recipients together, forms joined', () => {
    const d = smsDashboard(g.c.sms);
    expect(d.totals.totalSMS).toBe(g.c.truth.smsRows);
    expect(d.totals.uniqueNumbers).toBe(g.c.truth.smsNumbers);
  });

  it('Conversation Chains: one chain per run of a pair\'s events, a call in both files one event', () => {
    expect(g.analytics.conversationChainAnalytics.map((ch) => ch.calls.length).sort((a, b) => a - b)).toEqual(g.c.truth.chainLengths);
  });
});

describe('the case generator', () => {
  it('gives one case per seed and keeps its truth beside it', () => {
    const a = generateCase(7);
    const b = generateCase(7);
    expect(a.truth).toEqual(b.truth);
    expect(a.cdrFiles.map((f) => f.records.length)).toEqual(b.cdrFiles.map((f) => f.records.length));
    // The records write numbers in several forms.
    const forms = new Set(a.cdrFiles.flatMap((f) => f.records.map((r) => (r.APARTY.startsWith('+') ? '+880' : r.APARTY.startsWith('880') ? '880' : '0'))));
    expect([...forms].sort()).toEqual(['+880', '0', '880']);
  });
});
