// A statement belongs to one account. With several statements loaded (two
// parties of one transfer, or two months of one account) every figure that
// depends on whose statement a row is in - owner, contacts, cash flow,
// balance - is worked out per statement account and then combined. Pure.
import type { ImportedRow } from '../records/uploadedDataFile';
import type { BkashRecord, NagadRecord } from './statementRecords';
import { fieldsByPlace, pickRows } from '../records/rowColumns';

export interface StatementAccount<R> {
  /** The statement holder; null when the file's rows name no account. */
  account: string | null;
  /** The files of this account, in the order their first record comes. */
  fileIds: string[];
  /** Its records, in list order. */
  records: R[];
}

/**
 * The account seen most often among the given texts; on equal counts the one
 * first seen last wins. Null when there is none.
 */
export function mostFrequentAccount(accounts: Iterable<string | undefined>): string | null {
  const counts = new Map<string, number>();
  for (const a of accounts) if (a) counts.set(a, (counts.get(a) ?? 0) + 1);
  return mostCounted(counts);
}

function mostCounted(counts: Map<string, number>): string | null {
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

/** The accounts in order, each with its records at its places: over a list kept as columns, a list over the same objects (no record held for it). */
function accountsOver<R>(records: readonly R[], places: Map<StatementAccount<R>, number[]>): StatementAccount<R>[] {
  for (const [a, rows] of places) a.records = pickRows(records, rows);
  return [...places.keys()];
}

function merge<R extends ImportedRow>(records: readonly R[], accountOfFile: Map<string, string | null>): StatementAccount<R>[] {
  const accounts = new Map<string | null, StatementAccount<R>>();
  const places = new Map<StatementAccount<R>, number[]>();
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const fileId = at(i).sourceFileId ?? '';
    const account = accountOfFile.get(fileId) ?? null;
    let a = accounts.get(account);
    if (!a) {
      accounts.set(account, (a = { account, fileIds: [], records: [] }));
      places.set(a, []);
    }
    if (!a.fileIds.includes(fileId)) a.fileIds.push(fileId);
    places.get(a)!.push(i);
  }
  return accountsOver(records, places);
}

/** bKash: a file's account is its owner, the account seen most often as sender or receiver over the file's rows. */
export function bkashStatementAccounts(records: readonly BkashRecord[]): StatementAccount<BkashRecord>[] {
  return merge(records, bkashOwnersByFile(records));
}

/** The statement account of every bKash file among the records, by file id (one pass, no lists built). */
export function bkashOwnersByFile(records: readonly BkashRecord[]): Map<string, string | null> {
  const perFile = new Map<string, Map<string, number>>();
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    const fileId = r.sourceFileId ?? '';
    let counts = perFile.get(fileId);
    if (!counts) perFile.set(fileId, (counts = new Map()));
    if (r.sender) counts.set(r.sender, (counts.get(r.sender) ?? 0) + 1);
    if (r.receiver) counts.set(r.receiver, (counts.get(r.receiver) ?? 0) + 1);
  }
  const owners = new Map<string, string | null>();
  for (const [fileId, counts] of perFile) owners.set(fileId, mostCounted(counts));
  return owners;
}

/**
 * The statement account of each Nagad row: its `STATEMENT_FOR_ACC`, or for a
 * row without one its file's most frequent account (null when none).
 */
export function nagadStatementAccountOf(records: readonly NagadRecord[]): (r: NagadRecord) => string | null {
  // Only files with rows that lack the account need their most frequent one.
  const lacking = new Set<string>();
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    if (!r.STATEMENT_FOR_ACC) lacking.add(r.sourceFileId ?? '');
  }
  const fileAccount = new Map<string, string | null>();
  if (lacking.size > 0) {
    // Each such file's accounts, read by place, in row order.
    const accounts = new Map<string, (string | undefined)[]>();
    for (let i = 0; i < records.length; i++) {
      const r = at(i);
      const fileId = r.sourceFileId ?? '';
      if (!lacking.has(fileId)) continue;
      const list = accounts.get(fileId);
      if (list) list.push(r.STATEMENT_FOR_ACC);
      else accounts.set(fileId, [r.STATEMENT_FOR_ACC]);
    }
    for (const [fileId, list] of accounts) fileAccount.set(fileId, mostFrequentAccount(list));
  }
  return (r) => r.STATEMENT_FOR_ACC || fileAccount.get(r.sourceFileId ?? '') || null;
}

/** Nagad rows name their statement account (`STATEMENT_FOR_ACC`); a row without one belongs to its file's most frequent account. */
export function nagadStatementAccounts(records: readonly NagadRecord[]): StatementAccount<NagadRecord>[] {
  const accountOf = nagadStatementAccountOf(records);
  const accounts = new Map<string | null, StatementAccount<NagadRecord>>();
  const places = new Map<StatementAccount<NagadRecord>, number[]>();
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    const fileId = r.sourceFileId ?? '';
    const account = accountOf(r);
    let a = accounts.get(account);
    if (!a) {
      accounts.set(account, (a = { account, fileIds: [], records: [] }));
      places.set(a, []);
    }
    if (!a.fileIds.includes(fileId)) a.fileIds.push(fileId);
    places.get(a)!.push(i);
  }
  return accountsOver(records, places);
}

/**
 * A test that is true for the second sight of one transfer: a row of another
 * statement file with the same transaction id, parties (from, to) and amount.
 * Combined views (the account networks) count such a transfer once; rows
 * without an id are never taken for one another. With one file loaded
 * nothing can repeat, and the test costs nothing.
 */
export function repeatedTransferTest(records: readonly ImportedRow[]): (fileId: string, txnId: string | undefined, from: string, to: string, amount: number) => boolean {
  const first = records[0]?.sourceFileId;
  if (!records.some((r) => r.sourceFileId !== first)) return () => false;
  const seen = new Map<string, { fileId: string; from: string; to: string; amount: number }>();
  return (fileId, txnId, from, to, amount) => {
    if (!txnId) return false;
    const s = seen.get(txnId);
    if (!s) {
      seen.set(txnId, { fileId, from, to, amount });
      return false;
    }
    return s.fileId !== fileId && s.from === from && s.to === to && s.amount === amount;
  };
}
