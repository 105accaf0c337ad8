// The money figures of the known-answer case: statement owners per file,
// the one transfer both bKash holders' statements show counted once in the
// pool, pooled totals equal to the distinct transfers, and the pass-through
// chain across Nagad and bKash. The view-model functions these read are
// looked up by name: a check whose function is not in the tree yet is
// skipped (and named as such), so the file runs before and after they land.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import { buildKnownCase, type KnownCase } from './testing/knownCase';
import { loadKnownCase, type LoadedKnownCase } from './testing/loadKnownCase';

type Fn = (...args: never[]) => unknown;
const found = import.meta.glob<Record<string, unknown>>([
  '../sms/detectRecharge.ts', '../mobile_money/statementAccounts.ts', '../mobile_money/frequentContacts.ts', '../mobile_money/bkashServices.ts',
  '../fraud/mfsTransactions.ts', '../fraud/crossOperator.ts', '../fraud/passThrough.ts',
]);
const fns: Record<string, Fn> = {};
const exported = new Set<string>();
for (const load of Object.values(found)) {
  for (const [name, value] of Object.entries(await load())) {
    exported.add(name);
    if (typeof value === 'function') fns[name] = value as Fn;
  }
}
// The recharge rule that needs recharge wording replaced the old content keyword list.
const RECHARGE_RULE_PENDING = exported.has('rechargeContentKeywords');
/** A function of the money view models by name, typed by the caller. */
const fn = <F extends Fn>(name: string) => fns[name] as unknown as F;
const has = (...names: string[]) => names.every((n) => n in fns);

interface Account { account: string | null; fileIds: string[] }
interface Hop { from: string; to: string; amount: number }
interface Chain { accounts: string[]; hops: Hop[]; minutes: number }
interface Txn { amount: number; counterpartLeg?: unknown }
type Pool = Txn[];

/** Account texts compared by their local form. */
const local = (t: string) => {
  const d = String(t ?? '').replace(/\D/g, '');
  return d.startsWith('880') ? `0${d.slice(3)}` : d;
};

let c: KnownCase;
let loaded: LoadedKnownCase;
let pool: Pool = [];

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  c = buildKnownCase(1);
  loaded = await loadKnownCase(c);
  if (has('normalizeMfsTransactions')) {
    pool = fn<(b: BkashRecord[], n: NagadRecord[], r: RoketRecord[]) => Pool>('normalizeMfsTransactions')(loaded.bkash, loaded.nagad, []);
  }
}, 60_000);

describe('the known case: money', () => {
  it.skipIf(RECHARGE_RULE_PENDING)('lists the recharge SMS and not the Nagad transfer SMS', () => {
    const list = fn<(r: LoadedKnownCase['sms']) => Array<{ rechargeAmount?: number }>>('rechargeList')(loaded.sms);
    expect(list.map((r) => ({ amount: r.rechargeAmount }))).toEqual(c.answers.sms.recharges);
  });

  it('reads every statement row', () => {
    expect(loaded.bkash.length + loaded.nagad.length).toBe(c.answers.money.statementRows);
  });

  it.skipIf(!has('bkashStatementAccounts', 'nagadStatementAccounts'))('names each statement file\'s own holder', () => {
    const bkash = fn<(r: BkashRecord[]) => Account[]>('bkashStatementAccounts')(loaded.bkash);
    const nagad = fn<(r: NagadRecord[]) => Account[]>('nagadStatementAccounts')(loaded.nagad);
    const owners: Record<string, string> = {};
    for (const a of [...bkash, ...nagad]) for (const id of a.fileIds) owners[id] = local(a.account ?? '');
    expect(owners).toEqual(c.answers.money.owners);
  });

  it.skipIf(!has('bkashCashFlow', 'bkashStatementAccounts'))('gives each bKash holder its own cash-ins', () => {
    const flow = fn<(r: BkashRecord[]) => { accounts: Array<{ account: string; cashIn: { total: number } }> }>('bkashCashFlow')(loaded.bkash);
    expect(Object.fromEntries(flow.accounts.map((a) => [local(a.account), a.cashIn.total]))).toEqual(c.answers.money.bkashCashIn);
  });

  it.skipIf(!has('bkashFrequentContacts', 'bkashStatementAccounts'))('counts the shared transfer once in each holder\'s statement', () => {
    const { contacts } = fn<(r: BkashRecord[]) => { contacts: Array<{ statementAccount: string | null; contactAccountNumber: string; sentFromStatementCount: number; receivedByStatementCount: number }> }>(
      'bkashFrequentContacts')(loaded.bkash);
    const t = c.answers.money.sharedTransfer;
    // One transfer is one interaction in each statement: below the list's two, never "2 sends" in one.
    const between = contacts.filter((k) => [t.from, t.to].includes(local(k.statementAccount ?? '')) && [t.from, t.to].includes(local(k.contactAccountNumber)));
    expect(between).toEqual([]);
    expect(new Set(contacts.map((k) => local(k.statementAccount ?? '')))).toEqual(new Set([t.from, t.to]));
  });

  it.skipIf(!has('normalizeMfsTransactions', 'poolFigures', 'accountLegs'))('pools one entry per distinct transfer and keeps both rows for the trace', () => {
    const m = c.answers.money;
    const figures = fn<(p: Pool) => { transfers: number; pairedTransfers: number; statementRows: number; totalAmount: number }>('poolFigures')(pool);
    expect([figures.transfers, figures.pairedTransfers, figures.statementRows]).toEqual([m.distinctTransfers, m.pairedTransfers, m.statementRows]);
    expect(figures.totalAmount).toBeCloseTo(m.pooledAmount, 2);
    expect(fn<(p: Pool) => Txn[]>('accountLegs')(pool)).toHaveLength(m.statementRows);
    const paired = pool.filter((t) => t.counterpartLeg);
    expect(paired.map((t) => t.amount)).toEqual([m.sharedTransfer.amount]);
  });

  it.skipIf(!has('normalizeMfsTransactions', 'summariseMfsPool', 'poolFigures'))('gives the Unified Dashboard the pooled totals of the distinct transfers', () => {
    const s = fn<(p: Pool) => { totalTransactions: number; totalAmount: number }>('summariseMfsPool')(pool);
    expect(s.totalTransactions).toBe(c.answers.money.distinctTransfers);
    expect(s.totalAmount).toBeCloseTo(c.answers.money.pooledAmount, 2);
  });

  it.skipIf(!has('normalizeMfsTransactions', 'findPassThroughChains', 'poolFigures'))('finds the pass-through chain across both operators', () => {
    const chains = fn<(p: Pool) => Chain[]>('findPassThroughChains')(pool);
    const want = c.answers.money.chain;
    expect(chains.map((ch) => ch.accounts.map(local))).toContainEqual(want.accounts);
    const chain = chains.find((ch) => ch.accounts.map(local).join() === want.accounts.join())!;
    expect(chain.hops.map((h) => h.amount)).toEqual(want.amounts);
    expect(chain.minutes).toBe(want.minutes);
  });

  it.skipIf(!has('normalizeMfsTransactions', 'findPassThroughChains', 'runFraudRules'))('signals the chain among the fraud rules, naming its accounts', () => {
    const signals = fn<(p: Pool) => Array<{ ruleId: string; accounts: string[] }>>('runFraudRules')(pool).filter((s) => s.ruleId === 'pass_through');
    expect(signals.some((s) => c.answers.money.chain.accounts.every((a) => s.accounts.map(local).includes(a)))).toBe(true);
  });
});
