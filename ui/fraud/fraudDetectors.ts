// The account-level fraud detectors over the pool: mule accounts, fraud
// typologies, accounts linked through shared counterparties, the account
// network, the behavioural timeline and agent risk. Deterministic and pure;
// each reads the shared pool index. Time-based steps use only transactions
// whose time could be read (see `hasTime`).
import type { MfsTransaction } from './mfsTransactions';
import { indexMfsPool, isRealCounterparty } from './poolIndex';
import { groupDigits } from './amountText';
import { accountKey } from './accountKey';
import { findPassThroughChains } from './passThrough';

const DAY_MS = 86_400_000;
const TEN_MINUTES = 600_000;
const bdt = groupDigits;
const utcDay = (t: MfsTransaction) => Math.floor(t.timestamp.getTime() / DAY_MS);
const timed = (list: readonly MfsTransaction[]) => list.filter((t) => t.hasTime);

// ---------------------------------------------------------------- mule accounts

export interface MuleAccountResult {
  accountId: string;
  muleLikelihoodScore: number;
  indicators: string[];
  supportingData: Partial<Record<'suddenActivityCount' | 'uniqueSenders' | 'immediateCashOutCount' | 'inOutRatio' | 'passThroughAmount', number>>;
}

/** Neighbouring CREDIT-then-DEBIT pairs of a time-ordered list whose gap passes `within`. */
function creditThenDebit(list: readonly MfsTransaction[], within: (gap: number) => boolean): number {
  let n = 0;
  for (let i = 0; i + 1 < list.length; i++) {
    if (list[i].direction !== 'CREDIT' || list[i + 1].direction !== 'DEBIT') continue;
    const gap = list[i + 1].timestamp.getTime() - list[i].timestamp.getTime();
    if (gap >= 0 && within(gap)) n++;
  }
  return n;
}

/**
 * Senders of money into an account: the counterparties of its credits. A
 * cash-in is the holder's own money paid in at an agent, so its agent is no
 * sender (eight cash-ins are not eight people paying one account).
 */
function distinctSenders(list: readonly MfsTransaction[]): number {
  const senders = new Set<string>();
  for (const t of list) if (t.direction === 'CREDIT' && !t.txnType.toLowerCase().includes('cash in')) senders.add(t.accountCounterparty);
  return senders.size;
}

/**
 * The accounts the per-account detectors look at: every statement holder
 * with its own rows, then the accounts that passed money on in a chain
 * without a statement of their own (their rows are in other statements);
 * and, per account key, the chains' pass-through hops into it.
 */
function detectorAccounts(pool: readonly MfsTransaction[]): { accounts: Array<[string, readonly MfsTransaction[]]>; passedOn: Map<string, { amount: number; minutes: number }> } {
  const passedOn = new Map<string, { amount: number; minutes: number }>();
  const names = new Map<string, string>();
  for (const c of findPassThroughChains(pool)) {
    for (const a of c.passThroughAccounts) {
      const key = accountKey(a);
      if (passedOn.has(key)) continue;
      const into = c.hops.find((h) => accountKey(h.to) === key)!;
      const out = c.hops.find((h) => accountKey(h.from) === key)!;
      passedOn.set(key, { amount: into.amount, minutes: Math.round((out.time.getTime() - into.time.getTime()) / 60_000) });
      names.set(key, a);
    }
  }
  const byPrimary = indexMfsPool(pool).byPrimary;
  const accounts: Array<[string, readonly MfsTransaction[]]> = [...byPrimary];
  const seen = new Set([...byPrimary.keys()].map(accountKey));
  for (const [key, account] of names) if (!seen.has(key)) accounts.push([account, []]);
  return { accounts, passedOn };
}

export function detectMuleAccounts(pool: readonly MfsTransaction[]): MuleAccountResult[] {
  const out: MuleAccountResult[] = [];
  const { accounts, passedOn } = detectorAccounts(pool);
  for (const [accountId, all] of accounts) {
    const list = timed(all);
    let score = 0;
    const indicators: string[] = [];
    const supportingData: MuleAccountResult['supportingData'] = {};
    if (list.length >= 5 && list[list.length - 1].timestamp.getTime() - list[0].timestamp.getTime() < 7 * DAY_MS) {
      indicators.push('Sudden high activity after dormancy or new account');
      supportingData.suddenActivityCount = list.length;
      score += 25;
    }
    const senders = distinctSenders(all);
    if (senders >= 5) {
      indicators.push(`Multiple senders (${senders}) → single receiver`);
      supportingData.uniqueSenders = senders;
      score += 30;
    }
    const quick = creditThenDebit(list, (gap) => gap <= TEN_MINUTES);
    if (quick >= 2) {
      indicators.push(`Immediate cash-out pattern (${quick} instances within 10 min)`);
      supportingData.immediateCashOutCount = quick;
      score += 25;
    }
    let credit = 0;
    let debit = 0;
    for (const t of all) {
      if (t.direction === 'CREDIT') credit += t.amount;
      else debit += t.amount;
    }
    if (credit >= 50_000 && debit / credit >= 0.9) {
      indicators.push('Pass-through: ~100% funds moved out');
      supportingData.inOutRatio = Math.round((debit / credit) * 100);
      score += 20;
    }
    // The chain rule's finding, so this tab and the typologies agree about the account.
    const chain = passedOn.get(accountKey(accountId));
    if (chain) {
      indicators.push(`Pass-through chain: passed most of BDT ${bdt(chain.amount)} on within ${chain.minutes} minutes`);
      supportingData.passThroughAmount = chain.amount;
      score += 30;
    }
    if (score >= 30) out.push({ accountId, muleLikelihoodScore: Math.min(100, score), indicators, supportingData });
  }
  // Array sort is stable: equal scores keep account order.
  return out.sort((a, b) => b.muleLikelihoodScore - a.muleLikelihoodScore);
}

// ---------------------------------------------------------------- typologies

export type FraudTypologyKey =
  | 'otp_fraud' | 'fake_job_scam' | 'loan_scam' | 'kyc_phishing' | 'agent_collusion'
  | 'investment_scam' | 'structuring' | 'mule_account' | 'unknown';

export interface FraudTypology {
  key: FraudTypologyKey;
  name: string;
  indicators: string[];
}

export const fraudTypologies: readonly FraudTypology[] = [
  { key: 'otp_fraud', name: 'OTP Fraud', indicators: ['small_amount', 'rapid_sequence', 'multiple_receivers', 'odd_hours'] },
  { key: 'fake_job_scam', name: 'Fake Job Scam', indicators: ['advance_fee', 'single_large_debit', 'job_keywords'] },
  { key: 'loan_scam', name: 'Loan Scam', indicators: ['processing_fee', 'multiple_small_debits', 'loan_keywords'] },
  { key: 'kyc_phishing', name: 'KYC Phishing', indicators: ['verification_fee', 'urgent_small_amount', 'kyc_keywords'] },
  { key: 'agent_collusion', name: 'Agent Collusion', indicators: ['agent_channel', 'high_volume_agent', 'shared_agent'] },
  { key: 'investment_scam', name: 'Investment Scam', indicators: ['promised_returns', 'pyramid_pattern', 'multiple_investors'] },
  { key: 'structuring', name: 'Structuring', indicators: ['below_50k', 'split_transactions', 'same_day_multiple'] },
  { key: 'mule_account', name: 'Mule Account', indicators: ['pass_through', 'multiple_senders', 'immediate_cashout'] },
  { key: 'unknown', name: 'Unknown', indicators: [] },
];

export function typologyDisplayName(key: string): string {
  return fraudTypologies.find((t) => t.key === key)?.name ?? key;
}

export interface TypologyMatch {
  typology: string;
  matchScore: number;
  description: string;
  indicators: string[];
  /** The account the match is about. */
  accountId: string;
}

function typologyCandidates(all: readonly MfsTransaction[], passesMoneyOn: boolean): { typology: FraudTypologyKey; score: number; indicators: string[] }[] {
  const list = timed(all);
  const out: { typology: FraudTypologyKey; score: number; indicators: string[] }[] = [];

  const perDay = new Map<number, number>();
  for (const t of list) if (t.amount > 0 && t.amount < 50_000) perDay.set(utcDay(t), (perDay.get(utcDay(t)) ?? 0) + 1);
  let busyDays = 0;
  for (const n of perDay.values()) if (n >= 3) busyDays++;
  if (busyDays > 0) out.push({ typology: 'structuring', score: Math.min(100, 25 * busyDays), indicators: ['below_50k', 'same_day_multiple'] });

  // Points only for what fired, and only those indicators listed.
  const mule: string[] = [];
  let mulePoints = 0;
  if (passesMoneyOn) {
    mule.push('pass_through');
    mulePoints += 50;
  }
  const senders = distinctSenders(all);
  if (senders >= 5) {
    mule.push('multiple_senders');
    mulePoints += Math.min(50, 10 * senders);
  }
  const quick = creditThenDebit(list, (gap) => gap < TEN_MINUTES);
  if (quick >= 2) {
    mule.push('immediate_cashout');
    mulePoints += Math.min(40, 20 * quick);
  }
  if (mule.length > 0) out.push({ typology: 'mule_account', score: Math.min(100, mulePoints), indicators: mule });

  let agentRows = 0;
  let agentSum = 0;
  for (const t of all) {
    const where = t.channel ? t.channel : t.txnType;
    if (where.toLowerCase().includes('agent')) {
      agentRows++;
      agentSum += t.amount;
    }
  }
  if (agentRows >= 5 && agentSum >= 100_000) out.push({ typology: 'agent_collusion', score: 70, indicators: ['agent_channel', 'high_volume_agent'] });

  const small = list.filter((t) => t.amount > 0 && t.amount < 5_000);
  if (small.length >= 5) {
    let rapid = 0;
    for (let i = 0; i + 1 < small.length; i++) if (small[i + 1].timestamp.getTime() - small[i].timestamp.getTime() < 300_000) rapid++;
    if (rapid >= 2) out.push({ typology: 'otp_fraud', score: 60, indicators: ['small_amount', 'rapid_sequence'] });
  }
  return out;
}

export function matchFraudTypologies(pool: readonly MfsTransaction[]): TypologyMatch[] {
  const out: TypologyMatch[] = [];
  const { accounts, passedOn } = detectorAccounts(pool);
  for (const [account, all] of accounts) {
    for (const c of typologyCandidates(all, passedOn.has(accountKey(account)))) {
      if (c.score < 40) continue;
      out.push({
        typology: c.typology, matchScore: c.score, description: `${typologyDisplayName(c.typology)} pattern detected for account ${account}`,
        indicators: c.indicators, accountId: account,
      });
    }
  }
  return out.sort((a, b) => b.matchScore - a.matchScore);
}

// ---------------------------------------------------------------- linkage

export interface AccountLinkage {
  accountId: string;
  /** The linked accounts in first-seen order, at most LINKED_ACCOUNTS_SHOWN of them. */
  linkedAccounts: string[];
  /** How many linked accounts there are in all (more than listed when a shared counterparty is very busy). */
  linkedAccountCount: number;
  linkType: 'frequent_counterparty';
  strength: number;
  evidence: string[];
}

export const LINKED_ACCOUNTS_SHOWN = 50;
const EVIDENCE_SHOWN = 20;

/**
 * Accounts linked through counterparties they share. Work grows with the
 * (account, counterparty) pairs, not with the pairs of accounts: a
 * counterparty shared by thousands of accounts is one group, and each
 * member's list is cut to the first LINKED_ACCOUNTS_SHOWN others.
 */
export function detectAccountLinkage(pool: readonly MfsTransaction[]): AccountLinkage[] {
  const index = indexMfsPool(pool);
  // Counterparties per primary, in order of first appearance; the member lists are built once per counterparty.
  const sharedBy = new Map<string, string[]>();
  const members = new Map<string, string[]>();
  for (const [c, primaries] of index.primariesByCounterparty) {
    if (primaries.size < 2) continue;
    members.set(c, [...primaries.keys()]);
    for (const p of primaries.keys()) {
      const l = sharedBy.get(p);
      if (l) l.push(c);
      else sharedBy.set(p, [c]);
    }
  }
  const out: AccountLinkage[] = [];
  // Only primaries can share a counterparty; they come in order of first appearance.
  for (const account of index.byPrimary.keys()) {
    const shared = sharedBy.get(account);
    if (!shared) continue;
    const linked = new Set<string>();
    let strengthSum = 0;
    let largestOther = 0;
    const evidence: string[] = [];
    for (const c of shared) {
      const set = index.primariesByCounterparty.get(c)!;
      const own = set.get(account) ?? 0;
      strengthSum += Math.min(1, (own / 10) * 0.5 + (set.size / 10) * 0.5);
      largestOther = Math.max(largestOther, set.size - 1);
      if (linked.size < LINKED_ACCOUNTS_SHOWN + 1) {
        for (const m of members.get(c)!) {
          if (m === account) continue;
          linked.add(m);
          if (linked.size > LINKED_ACCOUNTS_SHOWN) break;
        }
      }
      if (evidence.length < EVIDENCE_SHOWN) evidence.push(`Shared counterparty: ${c}`, `${set.size} accounts transact with ${c}`);
    }
    if (linked.size < 2) continue;
    const list = [...linked].slice(0, LINKED_ACCOUNTS_SHOWN);
    // Exact when the lists were not cut; otherwise at least the busiest shared counterparty's other members.
    const count = linked.size > LINKED_ACCOUNTS_SHOWN ? Math.max(largestOther, linked.size) : linked.size;
    out.push({
      accountId: account,
      linkedAccounts: list,
      linkedAccountCount: count,
      linkType: 'frequent_counterparty',
      strength: Math.min(1, strengthSum / shared.length),
      evidence: [...new Set(evidence)],
    });
  }
  return out;
}

// ---------------------------------------------------------------- network

export interface AccountNetworkNode {
  id: string;
  label: string;
  type: 'account';
  transactionCount: number;
  totalAmount: number;
}

export interface AccountNetworkEdge {
  id: string;
  source: string;
  target: string;
  weight: number;
  amount: number;
}

export interface AccountNetwork {
  nodes: AccountNetworkNode[];
  edges: AccountNetworkEdge[];
}

export function buildAccountNetwork(pool: readonly MfsTransaction[]): AccountNetwork {
  const nodes = new Map<string, AccountNetworkNode>();
  const edges = new Map<string, AccountNetworkEdge>();
  const touch = (id: string, amount: number) => {
    let n = nodes.get(id);
    if (!n) nodes.set(id, (n = { id, label: id, type: 'account', transactionCount: 0, totalAmount: 0 }));
    n.transactionCount += 1;
    n.totalAmount += amount;
  };
  for (const t of pool) {
    if (t.accountPrimary === '' || !isRealCounterparty(t.accountCounterparty)) continue;
    const id = `${t.accountPrimary}->${t.accountCounterparty}`;
    let e = edges.get(id);
    if (!e) edges.set(id, (e = { id, source: t.accountPrimary, target: t.accountCounterparty, weight: 0, amount: 0 }));
    e.weight += 1;
    e.amount += t.amount;
    touch(t.accountPrimary, t.amount);
    touch(t.accountCounterparty, t.amount);
  }
  return { nodes: [...nodes.values()], edges: [...edges.values()] };
}

/** The `count` nodes with most transactions (stable for equal counts). */
export function topNetworkNodes(network: AccountNetwork, count: number): AccountNetworkNode[] {
  return [...network.nodes].sort((a, b) => b.transactionCount - a.transactionCount).slice(0, count);
}

// ---------------------------------------------------------------- behavioural timeline

export interface BehaviourEvent {
  id: string;
  timestamp: Date;
  type: 'transaction' | 'activity_spike';
  title: string;
  details: Record<string, string | number | undefined>;
}

function transactionEvent(t: MfsTransaction): BehaviourEvent {
  const toFrom = t.direction === 'DEBIT' ? 'to' : 'from';
  return {
    id: t.id, timestamp: t.timestamp, type: 'transaction',
    title: `${t.direction} BDT ${bdt(t.amount)} ${toFrom} ${t.accountCounterparty}`,
    details: { txnId: t.txnId, txnType: t.txnType, amount: t.amount, channel: t.channel },
  };
}

function activitySpikes(pool: readonly MfsTransaction[]): BehaviourEvent[] {
  const spikes: BehaviourEvent[] = [];
  for (const [account, all] of indexMfsPool(pool).byPrimary) {
    const perDay = new Map<number, number>();
    for (const t of all) if (t.hasTime) perDay.set(utcDay(t), (perDay.get(utcDay(t)) ?? 0) + 1);
    if (perDay.size === 0) continue;
    let total = 0;
    for (const n of perDay.values()) total += n;
    const avg = total / perDay.size;
    for (const [day, count] of perDay) {
      if (count < 5 || count < 2 * avg) continue;
      spikes.push({
        id: `spike-${account}-${day}`, timestamp: new Date(day * DAY_MS), type: 'activity_spike',
        title: `Activity spike: ${account} - ${count} transactions in one day`, details: { accountId: account, count, avg },
      });
    }
  }
  return spikes.sort((a, b) => a.timestamp.getTime() - b.timestamp.getTime());
}

/**
 * The first `limit` events of the timeline and how many there are in all,
 * without building an event for every transaction (the hub shows the head).
 */
export function behaviouralTimelineHead(pool: readonly MfsTransaction[], limit: number): { events: BehaviourEvent[]; total: number } {
  const spikes = activitySpikes(pool);
  // The pool is in time order with the untimed transactions first.
  let i = 0;
  while (i < pool.length && !pool[i].hasTime) i++;
  const timed = pool.length - i;
  const events: BehaviourEvent[] = [];
  let j = 0;
  while (events.length < limit && (i < pool.length || j < spikes.length)) {
    // At equal times transactions come first.
    if (j >= spikes.length || (i < pool.length && pool[i].timestamp.getTime() <= spikes[j].timestamp.getTime())) events.push(transactionEvent(pool[i++]));
    else events.push(spikes[j++]);
  }
  return { events, total: timed + spikes.length };
}

export function buildBehaviouralTimeline(pool: readonly MfsTransaction[]): BehaviourEvent[] {
  return behaviouralTimelineHead(pool, Infinity).events;
}

// ---------------------------------------------------------------- agent risk

export interface AgentRiskProfile {
  agentId: string;
  riskScore: number;
  anomalyCount: number;
  flaggedAccounts: string[];
  indicators: string[];
}

function isAgentRow(t: MfsTransaction): boolean {
  const type = t.txnType.toLowerCase();
  return (t.channel ?? '').toLowerCase().includes('agent') || type.includes('agent') || type.includes('cash out');
}

export function profileAgentRisk(pool: readonly MfsTransaction[]): AgentRiskProfile[] {
  const groups = new Map<string, MfsTransaction[]>();
  for (const t of pool) {
    if (!isAgentRow(t)) continue;
    const key = t.channel || t.txnType || 'Unknown Agent';
    const l = groups.get(key);
    if (l) l.push(t);
    else groups.set(key, [t]);
  }
  const out: AgentRiskProfile[] = [];
  for (const [agentId, rows] of groups) {
    const indicators: string[] = [];
    const flagged = new Set<string>();
    const flag = (a: string) => {
      if (a !== '') flagged.add(a);
    };
    const debits = rows.filter((t) => t.direction === 'DEBIT').length;
    if (debits >= 20) indicators.push(`High withdrawal frequency: ${debits} transactions`);
    const night = rows.filter((t) => {
      if (!t.hasTime) return false;
      const h = t.timestamp.getHours();
      return h >= 22 || h < 5;
    });
    if (night.length >= 3) {
      indicators.push(`Late night unusual activity: ${night.length} transactions`);
      for (const t of night) {
        flag(t.accountPrimary);
        flag(t.accountCounterparty);
      }
    }
    const accounts = new Set<string>();
    for (const t of rows) {
      if (t.accountPrimary !== '') accounts.add(t.accountPrimary);
      if (t.accountCounterparty !== '') accounts.add(t.accountCounterparty);
    }
    if (accounts.size >= 5) {
      indicators.push(`Shared agent across ${accounts.size} accounts`);
      for (const a of accounts) flag(a);
    }
    const anomalies = indicators.length;
    const riskScore = Math.min(100, 30 * anomalies + 10 * indicators.length);
    if (riskScore >= 20) out.push({ agentId, riskScore, anomalyCount: anomalies, flaggedAccounts: [...flagged], indicators });
  }
  return out.sort((a, b) => b.riskScore - a.riskScore);
}
