// Frequent contacts of a statement account: the accounts with two or more
// transactions with it, per side. Pure; accounts are Map keys.
import { recordTime } from './recordTime';
import type { BkashRecord, NagadRecord } from './statementRecords';

export interface NagadFrequentContact {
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

function stretch(c: { firstInteractionDate: number | null; lastInteractionDate: number | null }, t: number | null) {
  if (t === null) return;
  if (c.firstInteractionDate === null || t < c.firstInteractionDate) c.firstInteractionDate = t;
  if (c.lastInteractionDate === null || t > c.lastInteractionDate) c.lastInteractionDate = t;
}

export function nagadFrequentContacts(records: readonly NagadRecord[]): NagadFrequentContact[] {
  const map = new Map<string, NagadFrequentContact>();
  for (const r of records) {
    const acc = r.TXN_WITH_ACC;
    if (!acc || acc.trim() === '' || isSystem(acc)) continue;
    let c = map.get(acc);
    if (!c) {
      c = {
        contactAccountNumber: acc, sentToStatementCount: 0, sentToStatementAmount: 0, receivedFromStatementCount: 0,
        receivedFromStatementAmount: 0, totalInteractions: 0, firstInteractionDate: null, lastInteractionDate: null,
      };
      map.set(acc, c);
    }
    c.totalInteractions += 1;
    stretch(c, recordTime(r, r.TXN_DATE_TIME));
    if (r.TXN_TYPE_DR_CR === 'CREDIT') {
      c.sentToStatementCount += 1;
      c.sentToStatementAmount += amountOf(r.TXN_AMT);
    } else if (r.TXN_TYPE_DR_CR === 'DEBIT') {
      c.receivedFromStatementCount += 1;
      c.receivedFromStatementAmount += amountOf(r.TXN_AMT);
    }
  }
  return [...map.values()].filter((c) => c.totalInteractions >= MIN_INTERACTIONS).sort((a, b) => b.totalInteractions - a.totalInteractions);
}

/**
 * The account seen most often as sender or receiver; on equal counts the one
 * first seen last wins. Null when no record names an account.
 */
export function statementOwnerOf(records: readonly BkashRecord[]): string | null {
  const counts = new Map<string, number>();
  for (const r of records) {
    for (const a of [r.sender, r.receiver]) if (a) counts.set(a, (counts.get(a) ?? 0) + 1);
  }
  let best: string | null = null;
  let bestCount = 0;
  // Map order is the order of first appearance, so ">=" lets a later-seen account win a tie.
  for (const [a, n] of counts) {
    if (n >= bestCount) {
      best = a;
      bestCount = n;
    }
  }
  return best;
}

/** The owner is read from the first 20 records. */
export function bkashFrequentContacts(records: readonly BkashRecord[]): { owner: string | null; contacts: BkashFrequentContact[] } {
  const owner = statementOwnerOf(records.slice(0, 20));
  const map = new Map<string, BkashFrequentContact>();
  if (owner === null) return { owner, contacts: [] };
  for (const r of records) {
    let contact: string | undefined;
    let sent: boolean;
    if (r.sender === owner && r.transactionDirection === 'DEBIT') [contact, sent] = [r.receiver, true];
    else if (r.receiver === owner && r.transactionDirection === 'CREDIT') [contact, sent] = [r.sender, false];
    else if (r.sender === owner) [contact, sent] = [r.receiver, true];
    else if (r.receiver === owner) [contact, sent] = [r.sender, false];
    else continue;
    if (!contact || contact.trim() === '' || isSystem(contact) || contact === owner) continue;
    let c = map.get(contact);
    if (!c) {
      c = {
        contactAccountNumber: contact, sentFromStatementCount: 0, sentFromStatementAmount: 0, receivedByStatementCount: 0,
        receivedByStatementAmount: 0, totalInteractions: 0, firstInteractionDate: null, lastInteractionDate: null,
      };
      map.set(contact, c);
    }
    c.totalInteractions += 1;
    stretch(c, recordTime(r, r.transactionDate));
    if (sent) {
      c.sentFromStatementCount += 1;
      c.sentFromStatementAmount += amountOf(r.transactedAmount);
    } else {
      c.receivedByStatementCount += 1;
      c.receivedByStatementAmount += amountOf(r.transactedAmount);
    }
  }
  const contacts = [...map.values()].filter((c) => c.totalInteractions >= MIN_INTERACTIONS).sort((a, b) => b.totalInteractions - a.totalInteractions);
  return { owner, contacts };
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
