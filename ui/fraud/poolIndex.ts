// The pool indexed by account, built once per pool and shared by the trace,
// the detectors and the hub: they look accounts up here instead of scanning
// the pool per hop or per account pair. Each account's lists hold the rows of
// its own statement (a transfer between two loaded statements is a debit in
// one account's list and a credit in the other's).
import { accountLegs, type MfsTransaction } from './mfsTransactions';

/** "SYSTEM" (any case) is the operator itself, never a party to follow. */
export const isSystemAccount = (account: string): boolean => account.toUpperCase() === 'SYSTEM';

/** A counterparty worth following: present and not the operator. */
export const isRealCounterparty = (account: string): boolean => account !== '' && !isSystemAccount(account);

export interface MfsPoolIndex {
  /** Transactions per non-empty primary account, accounts in order of their first transaction, each list in pool (time) order. */
  byPrimary: Map<string, MfsTransaction[]>;
  /** Money out of each primary: its DEBIT rows with an amount above 0. */
  debitsByPrimary: Map<string, MfsTransaction[]>;
  /** Money into each primary: its CREDIT rows with an amount above 0. */
  creditsByPrimary: Map<string, MfsTransaction[]>;
  /** For every real counterparty, the primaries that deal with it and how many transactions each has with it. */
  primariesByCounterparty: Map<string, Map<string, number>>;
  /** Distinct primaries and real counterparties. */
  accountCount: number;
}

function push<K, V>(map: Map<K, V[]>, key: K, value: V) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

function build(pool: readonly MfsTransaction[]): MfsPoolIndex {
  const byPrimary = new Map<string, MfsTransaction[]>();
  const debitsByPrimary = new Map<string, MfsTransaction[]>();
  const creditsByPrimary = new Map<string, MfsTransaction[]>();
  const primariesByCounterparty = new Map<string, Map<string, number>>();
  const accounts = new Set<string>();
  for (const t of accountLegs(pool)) {
    const primary = t.accountPrimary;
    const other = t.accountCounterparty;
    const real = isRealCounterparty(other);
    if (real) accounts.add(other);
    if (primary === '') continue;
    if (!isSystemAccount(primary)) accounts.add(primary);
    push(byPrimary, primary, t);
    if (t.amount > 0) push(t.direction === 'DEBIT' ? debitsByPrimary : creditsByPrimary, primary, t);
    if (real) {
      let primaries = primariesByCounterparty.get(other);
      if (!primaries) primariesByCounterparty.set(other, (primaries = new Map()));
      primaries.set(primary, (primaries.get(primary) ?? 0) + 1);
    }
  }
  return { byPrimary, debitsByPrimary, creditsByPrimary, primariesByCounterparty, accountCount: accounts.size };
}

const cache = new WeakMap<readonly MfsTransaction[], MfsPoolIndex>();

/** The index of a pool; the same pool list always gives the same index. */
export function indexMfsPool(pool: readonly MfsTransaction[]): MfsPoolIndex {
  let index = cache.get(pool);
  if (!index) cache.set(pool, (index = build(pool)));
  return index;
}
