// Benchmark of the fraud engines. Prints figures; asserts nothing.
// Run: bench/fraud
import { it } from 'vitest';
import type { BkashRecord, NagadRecord } from '../../mobile_money';
import { normalizeMfsTransactions, normalizeMfsTransactionsInSteps, runFraudRules, type MfsTransaction } from '../mfsTransactions';
import { traceMoneyFlow } from '../moneyFlowTrace';
import { behaviouralTimelineHead, buildAccountNetwork, detectAccountLinkage, detectMuleAccounts, matchFraudTypologies, profileAgentRisk } from '../fraudDetectors';
import { indexMfsPool } from '../poolIndex';
import { findPassThroughChains } from '../passThrough';

const pad = (n: number, w: number) => String(n).padStart(w, '0');
const account = (i: number) => `017${pad(i % 2000, 8)}`;

function statements(n: number): { bkash: BkashRecord[]; nagad: NagadRecord[] } {
  const bkash: BkashRecord[] = [];
  const nagad: NagadRecord[] = [];
  const iso = (i: number) => new Date(Date.UTC(2026, 2, 1) + i * 41_000).toISOString();
  for (let i = 0; i < n; i++) {
    const base = { id: `r${i}`, sourceFileId: 'f', fileName: 'f', rowIndex: i };
    if (i % 2) {
      bkash.push({ ...base, trxId: `B${i}`, transactionDate: iso(i), sender: account(i), receiver: account(i * 13 + 1), transactedAmount: (i % 60) * 1000 + 500, transactionDirection: i % 4 === 1 ? 'CREDIT' : 'DEBIT', trxType: i % 3 ? 'Send Money' : 'Cash Out' });
    } else {
      nagad.push({ ...base, TXN_ID: `N${i}`, TXN_DATE_TIME: iso(i), STATEMENT_FOR_ACC: account(i), TXN_WITH_ACC: account(i * 7 + 3), TXN_AMT: (i % 45) * 1000 + 200, TXN_TYPE_DR_CR: i % 4 === 0 ? 'CREDIT' : 'DEBIT', TXN_TYPE: 'Cash Out', CHANNEL: i % 5 ? 'APP' : 'AGENT' });
    }
  }
  return { bkash, nagad };
}

const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

function timeAll(sizes: number[], rounds = 5): number[] {
  const inputs = sizes.map(statements);
  const totals = sizes.map(() => [] as number[]);
  const longest = sizes.map(() => 0);
  const names = ['pool (longest chunk)', 'rules', 'index', 'mule', 'typology', 'linkage', 'network', 'timeline', 'agent'];
  const steps = sizes.map(() => names.map(() => [] as number[]));
  for (let round = 0; round < rounds; round++) {
    inputs.forEach(({ bkash, nagad }, k) => {
      // The hub builds the pool, runs the rules, then one detector per turn: each step is one block.
      const t0 = performance.now();
      const blocks: number[] = [];
      let t = performance.now();
      const step = (work: () => unknown) => {
        work();
        const now = performance.now();
        blocks.push(now - t);
        t = now;
      };
      let pool: MfsTransaction[] = [];
      // The pool is built a chunk at a time; its longest chunk counts as its block.
      const chunks = normalizeMfsTransactionsInSteps(bkash, nagad, []);
      let chunkStart = performance.now();
      let longestChunk = 0;
      for (;;) {
        const r = chunks.next();
        const now = performance.now();
        longestChunk = Math.max(longestChunk, now - chunkStart);
        chunkStart = now;
        if (r.done) {
          pool = r.value;
          break;
        }
      }
      blocks.push(longestChunk);
      t = performance.now();
      step(() => runFraudRules(pool));
      step(() => indexMfsPool(pool));
      for (const detector of [detectMuleAccounts, matchFraudTypologies, detectAccountLinkage, buildAccountNetwork, (p: MfsTransaction[]) => behaviouralTimelineHead(p, 100), profileAgentRisk]) {
        step(() => detector(pool));
      }
      totals[k].push(performance.now() - t0);
      longest[k] = Math.max(longest[k], Math.max(...blocks));
      blocks.forEach((ms, j) => steps[k][j].push(ms));
    });
  }
  return sizes.map((n, k) => {
    const m = median(totals[k]);
    console.log(`pool + rules + all detectors, ${n.toLocaleString('en-US')} transactions: ${m.toFixed(0)} ms (median of ${rounds}); longest single step ${longest[k].toFixed(0)} ms`);
    console.log(`  steps (median ms): ${names.map((name, j) => `${name} ${median(steps[k][j]).toFixed(0)}`).join(', ')}`);
    return m;
  });
}

it('fraud engines', () => {
  console.log(`Fraud benchmark: Node ${process.version}`);
  const [a, b] = timeAll([50_000, 100_000]);
  console.log(`ratio 100,000 / 50,000: ${(b / a).toFixed(2)} (2 means linear)`);

  const shared: MfsTransaction[] = normalizeMfsTransactions([], Array.from({ length: 5000 }, (_, i) => ({
    id: `s${i}`, sourceFileId: 'f', fileName: 'f', rowIndex: i, TXN_ID: `S${i}`, TXN_DATE_TIME: new Date(Date.UTC(2026, 2, 1) + i * 1000).toISOString(),
    STATEMENT_FOR_ACC: `018${pad(i, 8)}`, TXN_WITH_ACC: '01999999999', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 100,
  })), []);
  const t0 = performance.now();
  const links = detectAccountLinkage(shared);
  console.log(`linkage, one counterparty shared by 5,000 accounts: ${(performance.now() - t0).toFixed(0)} ms, ${links.length} entries of ${links[0].linkedAccounts.length} listed (${links[0].linkedAccountCount} linked)`);

  // 500 accounts, each paying 10 others.
  const chain = normalizeMfsTransactions([], Array.from({ length: 5000 }, (_, i) => ({
    id: `c${i}`, sourceFileId: 'f', fileName: 'f', rowIndex: i, TXN_ID: `C${i}`, TXN_DATE_TIME: new Date(Date.UTC(2026, 2, 1) + i * 1000).toISOString(),
    STATEMENT_FOR_ACC: `019${pad(Math.floor(i / 10), 8)}`, TXN_WITH_ACC: `019${pad((Math.floor(i / 10) * 7 + (i % 10) * 31 + 1) % 500, 8)}`, TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1000 + i,
  })), []);
  const times: number[] = [];
  let trace = traceMoneyFlow(chain, '01900000000', { maxHops: 5 });
  for (let r = 0; r < 5; r++) {
    const t = performance.now();
    trace = traceMoneyFlow(chain, '01900000000', { maxHops: 5 });
    times.push(performance.now() - t);
  }
  // Both parties' statements of every transfer: 50,000 transfers, 100,000 rows; every
  // tenth transfer forwards most of the one before it (pass-through chains).
  const twice: BkashRecord[] = [];
  for (let i = 0; i < 50_000; i++) {
    const from = account(i);
    const to = account(i * 13 + 1);
    const amount = i % 10 ? (i % 60) * 1000 + 500 : 20_000 - (i % 7) * 100;
    const at = new Date(Date.UTC(2026, 2, 1) + i * 41_000).toISOString();
    const row = { sourceFileId: 'f', fileName: 'f', transactionDate: at, sender: from, receiver: to, transactedAmount: amount, trxId: `P${i}`, trxType: 'Send Money' };
    twice.push({ ...row, id: `d${i}`, sourceFileId: `s${from}`, rowIndex: 2 * i, transactionDirection: 'DEBIT' });
    twice.push({ ...row, id: `c${i}`, sourceFileId: `s${to}`, rowIndex: 2 * i + 1, transactionDirection: 'CREDIT', trxType: 'Receive Money' });
  }
  const pairTimes: number[] = [];
  const chainTimes: number[] = [];
  let paired: MfsTransaction[] = [];
  for (let r = 0; r < 3; r++) {
    let t = performance.now();
    paired = normalizeMfsTransactions(twice, [], []);
    pairTimes.push(performance.now() - t);
    t = performance.now();
    findPassThroughChains(paired);
    chainTimes.push(performance.now() - t);
  }
  console.log(`both statements of 50,000 transfers (100,000 rows): pool with pairing ${median(pairTimes).toFixed(0)} ms (median of 3), ${paired.length} transfers; pass-through chains ${median(chainTimes).toFixed(0)} ms, ${findPassThroughChains(paired).length} chains`);

  console.log(`depth-5 trace over 500 accounts x 10 payees: ${median(times).toFixed(0)} ms (median of 5), ${trace[0].nodes.length} nodes, ${trace[0].edges.length} edges, ${trace[0].paths.length} paths, ${trace[0].circularPaths.length} circular`);
});
