// Frequent contacts of each statement account: the accounts with two or more
// transactions with it, per side. With several statements loaded, every
// statement is read from its own account's side, so a transfer between two
// loaded accounts counts once in each statement and never twice in one.
// Pure; accounts are Map keys.
import { recordTime } from './recordTime';
import { bkashOwnersByFile, mostFrequentAccount, nagadStatementAccountOf } from './statementAccounts';
import type { BkashRecord, NagadRecord } from './statementRecords';

export interface NagadFrequentContact {
  /** The statement account the contact dealt with (null: a statement naming no account). */
  statementAccount: string | null;
  contactAccountNumber: string;
  sentToStatementCount: number;
  sentToStatementAmount: number;
  receivedFromStatementCount: number;
  receivedFromStatementAmount: number;
  totalInteractions: number;
  firstInteractionDate: number | null;
  lastInteractionDate: number | null;
}

export interface BkashFrequentContact {
  /** The statement account (its file's owner) the contact dealt with. */
  statementAccount: string | null;
  contactAccountNumber: string;
  sentFromStatementCount: number;
  sentFromStatementAmount: number;
  receivedByStatementCount: number;
  receivedByStatementAmount: number;
  totalInteractions: number;
  firstInteractionDate: number | null;
  lastInteractionDate: number | null;
}

export const MIN_INTERACTIONS = 2;

const amountOf = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const isSystem = (a: string) => a.trim().toLowerCase() === 'system';

/** One side's tally of a contact: how many transactions, and their amount. */
interface Side {
  count: number;
  amount: number;
}

interface Tally {
  statement: string | null;
  account: string;
  sent: Side;
  received: Side;
  total: number;
  first: number | null;
  last: number | null;
}

/**
 * Tallies every transaction with a contact; `side` says which side it counts
 * on (none: only in the total). Contacts with fewer than MIN_INTERACTIONS
 * go; the rest come most interactions first, ties in order of first sight.
 */
function tallyContacts<R>(
  records: readonly R[],
  contactOf: (r: R) => { statement: string | null; account: string; side: 'sent' | 'received' | null; time: number | null; amount: unknown } | null,
): Tally[] {
  const map = new Map<string, Tally>();
  for (const r of records) {
    const t = contactOf(r);
    if (!t) continue;
    const key = `${t.statement ?? ''}\u0000${t.account}`;
    let c = map.get(key);
    if (!c) {
      c = { statement: t.statement, account: t.account, sent: { count: 0, amount: 0 }, received: { count: 0, amount: 0 }, total: 0, first: null, last: null };
      map.set(key, c);
    }
    c.total += 1;
    if (t.time !== null) {
      if (c.first === null || t.time < c.first) c.first = t.time;
      if (c.last === null || t.time > c.last) c.last = t.time;
    }
    if (t.side) {
      c[t.side].count += 1;
      c[t.side].amount += amountOf(t.amount);
    }
  }
  return [...map.values()].filter((c) => c.total >= MIN_INTERACTIONS).sort((a, b) => b.total - a.total);
}

const usable = (account: string | undefined): account is string => !!account && account.trim() !== '' && !isSystem(account);

/** Nagad: a CREDIT is money the contact sent to the statement account, a DEBIT money it received from it. */
export function nagadFrequentContacts(records: readonly NagadRecord[]): NagadFrequentContact[] {
  const statementOf = nagadStatementAccountOf(records);
  return tallyContacts(records, (r) => {
    const acc = r.TXN_WITH_ACC;
    const statement = statementOf(r);
    if (!usable(acc) || acc === statement) return null;
    const side = r.TXN_TYPE_DR_CR === 'CREDIT' ? 'sent' : r.TXN_TYPE_DR_CR === 'DEBIT' ? 'received' : null;
    return { statement, account: acc, side, time: recordTime(r, r.TXN_DATE_TIME), amount: r.TXN_AMT };
  }).map((c) => ({
    statementAccount: c.statement, contactAccountNumber: c.account, sentToStatementCount: c.sent.count, sentToStatementAmount: c.sent.amount,
    receivedFromStatementCount: c.received.count, receivedFromStatementAmount: c.received.amount,
    totalInteractions: c.total, firstInteractionDate: c.first, lastInteractionDate: c.last,
  }));
}

/**
 * The account seen most often as sender or receiver; on equal counts the one
 * first seen last wins. Null when no record names an account.
 */
export function statementOwnerOf(records: readonly BkashRecord[]): string | null {
  return mostFrequentAccount(records.flatMap((r) => [r.sender, r.receiver]));
}

/**
 * Contacts per statement: every file is read from its owner's side.
 * `ownersByFile` gives the owner of each file (the views pass the owners read
 * over all of a file's records, so a filter cannot change whose statement it
 * is); without it the owners are read over the given records.
 */
export function bkashFrequentContacts(
  records: readonly BkashRecord[], ownersByFile: ReadonlyMap<string, string | null> = bkashOwnersByFile(records),
): { owners: string[]; owner: string | null; contacts: BkashFrequentContact[] } {
  const owners: string[] = [];
  const contacts = tallyContacts(records, (r) => {
    const owner = ownersByFile.get(r.sourceFileId) ?? null;
    if (owner === null) return null;
    if (!owners.includes(owner)) owners.push(owner);
    let contact: string | undefined;
    let sent: boolean;
    if (r.sender === owner && r.transactionDirection === 'DEBIT') [contact, sent] = [r.receiver, true];
    else if (r.receiver === owner && r.transactionDirection === 'CREDIT') [contact, sent] = [r.sender, false];
    else if (r.sender === owner) [contact, sent] = [r.receiver, true];
    else if (r.receiver === owner) [contact, sent] = [r.sender, false];
    else return null;
    if (!usable(contact) || contact === owner) return null;
    return { statement: owner, account: contact, side: sent ? 'sent' : 'received', time: recordTime(r, r.transactionDate), amount: r.transactedAmount };
  }).map((c) => ({
    statementAccount: c.statement, contactAccountNumber: c.account, sentFromStatementCount: c.sent.count, sentFromStatementAmount: c.sent.amount,
    receivedByStatementCount: c.received.count, receivedByStatementAmount: c.received.amount,
    totalInteractions: c.total, firstInteractionDate: c.first, lastInteractionDate: c.last,
  }));
  return { owners, owner: owners[0] ?? null, contacts };
}

export type SortDirection = 'asc' | 'desc';

/** Numbers and times numerically (missing times last), texts in locale order. */
export function sortContacts<C extends object>(contacts: readonly C[], key: keyof C, direction: SortDirection): C[] {
  const sign = direction === 'asc' ? 1 : -1;
  return [...contacts].sort((a, b) => {
    const x = a[key] as unknown;
    const y = b[key] as unknown;
    if (x === null || x === undefined) return y === null || y === undefined ? 0 : 1;
    if (y === null || y === undefined) return -1;
    if (typeof x === 'number' && typeof y === 'number') return (x - y) * sign;
    return String(x).localeCompare(String(y)) * sign;
  });
}
