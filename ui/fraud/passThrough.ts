// Pass-through chains: money that enters an account and, most of it, leaves
// again within about an hour, followed hop by hop across accounts and
// operators. A cash-in on another operator of most of what came in counts as
// the same money moving on (cashed out at an agent on one service, cashed in
// on the other). Deterministic; reads each transfer of the pool once.
import { accountKey } from './accountKey';
import type { MfsProvider, MfsTransaction, RuleSignal } from './mfsTransactions';
import { groupDigits } from './amountText';

/** Money moves on within this time of coming in. */
export const PASS_THROUGH_WINDOW_MS = 3_600_000;
/** At least this share of what came in moves on (and never more than came in). */
export const PASS_THROUGH_SHARE = 0.8;
/** Smaller sums are everyday money, not a chain worth a signal. */
export const PASS_THROUGH_MIN_AMOUNT = 5_000;

export interface PassThroughHop {
  from: string;
  to: string;
  amount: number;
  time: Date;
  provider: MfsProvider;
  txnId: string;
  /** A transfer between two accounts, or a cash-in (the money entering another operator). */
  kind: 'transfer' | 'cash_in';
}

export interface PassThroughChain {
  /** The accounts the money went through, from where it came to where it went. */
  accounts: string[];
  hops: PassThroughHop[];
  /** The accounts that passed most of what they got on. */
  passThroughAccounts: string[];
  /** From the first hop to the last, in whole minutes. */
  minutes: number;
  /** The operators the chain used, in order of first use. */
  operators: MfsProvider[];
}

interface Move extends PassThroughHop {
  fromKey: string;
  toKey: string;
  at: number;
}

const real = (a: string) => a !== '' && a.toUpperCase() !== 'SYSTEM';

function movesOf(pool: readonly MfsTransaction[]): Move[] {
  const out: Move[] = [];
  // Accounts repeat: each text is keyed once.
  const keys = new Map<string, string>();
  const keyOf = (a: string) => {
    let k = keys.get(a);
    if (k === undefined) keys.set(a, (k = accountKey(a)));
    return k;
  };
  for (const t of pool) {
    if (!t.hasTime || !(t.amount > 0)) continue;
    const [from, to] = t.direction === 'DEBIT' ? [t.accountPrimary, t.accountCounterparty] : [t.accountCounterparty, t.accountPrimary];
    if (!real(from) || !real(to)) continue;
    const kind = t.txnType.toLowerCase().includes('cash in') && t.direction === 'CREDIT' ? 'cash_in' : 'transfer';
    out.push({
      from, to, amount: t.amount, time: t.timestamp, provider: t.provider, txnId: t.txnId, kind,
      fromKey: keyOf(from), toKey: keyOf(to), at: t.timestamp.getTime(),
    });
  }
  return out.sort((a, b) => a.at - b.at);
}

function push<K, V>(map: Map<K, V[]>, key: K, value: V) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/** Calls `visit` for the moves of a time-ordered list from `at` to `at` + the window. */
function inWindow(list: readonly Move[] | undefined, at: number, visit: (m: Move) => void) {
  if (!list) return;
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid].at < at) lo = mid + 1;
    else hi = mid;
  }
  for (let i = lo; i < list.length && list[i].at - at <= PASS_THROUGH_WINDOW_MS; i++) visit(list[i]);
}

/** What can follow money that came in with `m`: most of it going out of the account, or a cash-in on another operator. */
function successors(moves: readonly Move[]): Map<Move, Move[]> {
  const outOf = new Map<string, Move[]>();
  const cashInTo = new Map<string, Move[]>();
  for (const m of moves) {
    push(outOf, m.fromKey, m);
    if (m.kind === 'cash_in') push(cashInTo, m.toKey, m);
  }
  const next = new Map<Move, Move[]>();
  for (const m of moves) {
    if (m.amount < PASS_THROUGH_MIN_AMOUNT) continue;
    const fits = (n: Move) => n !== m && n.at >= m.at && n.at - m.at <= PASS_THROUGH_WINDOW_MS
      && n.amount <= m.amount && n.amount >= PASS_THROUGH_SHARE * m.amount;
    const found: Move[] = [];
    // Sending it straight back is a refund, not a pass-through.
    inWindow(outOf.get(m.toKey), m.at, (n) => {
      if (fits(n) && n.toKey !== m.fromKey) found.push(n);
    });
    inWindow(cashInTo.get(m.toKey), m.at, (n) => {
      if (fits(n) && n.provider !== m.provider) found.push(n);
    });
    if (found.length > 0) next.set(m, found.sort((a, b) => a.at - b.at));
  }
  return next;
}

/** The longest way on from every move (ties to the earliest next move). */
function longestPaths(next: Map<Move, Move[]>): (m: Move) => Move[] {
  const memo = new Map<Move, Move[]>();
  const open = new Set<Move>();
  const walk = (m: Move): Move[] => {
    const known = memo.get(m);
    if (known) return known;
    if (open.has(m)) return [m];
    open.add(m);
    let best: Move[] = [];
    for (const n of next.get(m) ?? []) {
      const p = walk(n);
      if (p.length > best.length) best = p;
    }
    open.delete(m);
    const path = [m, ...best];
    memo.set(m, path);
    return path;
  };
  return walk;
}

function chainOf(path: readonly Move[]): PassThroughChain | null {
  const accounts = [path[0].from, path[0].to];
  const through: string[] = [];
  const operators: MfsProvider[] = [];
  for (const m of path) if (!operators.includes(m.provider)) operators.push(m.provider);
  for (let i = 1; i < path.length; i++) {
    const m = path[i];
    if (m.kind === 'cash_in' && m.toKey === path[i - 1].toKey) continue;
    through.push(m.from);
    accounts.push(m.to);
  }
  if (through.length === 0) return null;
  const hops = path.map(({ from, to, amount, time, provider, txnId, kind }) => ({ from, to, amount, time, provider, txnId, kind }));
  return { accounts, hops, passThroughAccounts: through, minutes: Math.round((path[path.length - 1].at - path[0].at) / 60_000), operators };
}

const chainsCache = new WeakMap<readonly MfsTransaction[], PassThroughChain[]>();

/** Every chain, earliest first; a transfer belongs to one chain at most. Kept per pool (the rules and the typologies both ask). */
export function findPassThroughChains(pool: readonly MfsTransaction[]): PassThroughChain[] {
  let chains = chainsCache.get(pool);
  if (!chains) chainsCache.set(pool, (chains = findChains(pool)));
  return chains;
}

function findChains(pool: readonly MfsTransaction[]): PassThroughChain[] {
  const moves = movesOf(pool);
  const next = successors(moves);
  if (next.size === 0) return [];
  const hasPredecessor = new Set<Move>();
  for (const list of next.values()) for (const n of list) hasPredecessor.add(n);
  const longest = longestPaths(next);
  const used = new Set<Move>();
  const out: PassThroughChain[] = [];
  for (const m of moves) {
    if (!next.has(m) || hasPredecessor.has(m) || used.has(m)) continue;
    const path: Move[] = [];
    for (const step of longest(m)) {
      if (used.has(step)) break;
      path.push(step);
    }
    if (path.length < 2) continue;
    const chain = chainOf(path);
    if (!chain) continue;
    for (const step of path) used.add(step);
    out.push(chain);
  }
  return out;
}

const PROVIDER_NAME: Record<MfsProvider, string> = { bkash: 'bKash', nagad: 'Nagad', roket: 'Roket' };

/** One "Pass-through Chain" signal per chain: High across two or more accounts or operators. */
export function passThroughSignals(pool: readonly MfsTransaction[]): RuleSignal[] {
  return findPassThroughChains(pool).map((c) => {
    const first = c.hops[0];
    const last = c.hops[c.hops.length - 1];
    const many = c.passThroughAccounts.length > 1 || c.operators.length > 1;
    const accountsWord = c.passThroughAccounts.length === 1 ? 'account' : 'accounts';
    return {
      ruleId: 'pass_through',
      ruleName: 'Pass-through Chain',
      severity: many ? 'High' : 'Medium',
      description: `Money passed through ${c.passThroughAccounts.length} ${accountsWord} within ${c.minutes} minutes: ${c.accounts.join(' → ')} `
        + `(BDT ${c.hops.map((h) => groupDigits(h.amount)).join(' → ')}; ${c.operators.map((o) => PROVIDER_NAME[o]).join(', ')}).`,
      accounts: c.accounts,
      transactionIds: c.hops.map((h) => h.txnId),
      supportingData: {
        hops: c.hops.length, passThroughAccounts: c.passThroughAccounts.length, firstAmount: first.amount, lastAmount: last.amount,
        minutes: c.minutes, operators: c.operators.join(','),
      },
      timestamp: last.time,
    };
  });
}
