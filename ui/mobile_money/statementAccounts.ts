// A statement belongs to one account. With several statements loaded (two
// parties of one transfer, or two months of one account) every figure that
// depends on whose statement a row is in - owner, contacts, cash flow,
// balance - is worked out per statement account and then combined. Pure.
import type { ImportedRow } from '../records/uploadedDataFile';
import type { BkashRecord, NagadRecord } from './statementRecords';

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

function byFile<R extends ImportedRow>(records: readonly R[]): Map<string, R[]> {
  const files = new Map<string, R[]>();
  for (const r of records) {
    const key = r.sourceFileId ?? '';
    const list = files.get(key);
    if (list) list.push(r);
    else files.set(key, [r]);
  }
  return files;
}

function merge<R extends ImportedRow>(records: readonly R[], accountOfFile: Map<string, string | null>): StatementAccount<R>[] {
  const accounts = new Map<string | null, StatementAccount<R>>();
  for (const r of records) {
    const fileId = r.sourceFileId ?? '';
    const account = accountOfFile.get(fileId) ?? null;
    let a = accounts.get(account);
    if (!a) accounts.set(account, (a = { account, fileIds: [], records: [] }));
    if (!a.fileIds.includes(fileId)) a.fileIds.push(fileId);
    a.records.push(r);
  }
  return [...accounts.values()];
}

/** bKash: a file's account is its owner, the account seen most often as sender or receiver over the file's rows. */
export function bkashStatementAccounts(records: readonly BkashRecord[]): StatementAccount<BkashRecord>[] {
  const owners = new Map<string, string | null>();
  for (const [fileId, rows] of byFile(records)) owners.set(fileId, mostFrequentAccount(rows.flatMap((r) => [r.sender, r.receiver])));
  return merge(records, owners);
}

/** The statement account of every bKash file among the records, by file id. */
export function bkashOwnersByFile(records: readonly BkashRecord[]): Map<string, string | null> {
  const owners = new Map<string, string | null>();
  for (const a of bkashStatementAccounts(records)) for (const f of a.fileIds) owners.set(f, a.account);
  return owners;
}

/**
 * Nagad rows name their statement account (`STATEMENT_FOR_ACC`); a row
 * without one belongs to its file's most frequent account.
 */
export function nagadStatementAccounts(records: readonly NagadRecord[]): StatementAccount<NagadRecord>[] {
  const fileAccount = new Map<string, string | null>();
  for (const [fileId, rows] of byFile(records)) fileAccount.set(fileId, mostFrequentAccount(rows.map((r) => r.STATEMENT_FOR_ACC)));
  const accounts = new Map<string | null, StatementAccount<NagadRecord>>();
  for (const r of records) {
    const fileId = r.sourceFileId ?? '';
    const account = r.STATEMENT_FOR_ACC || fileAccount.get(fileId) || null;
    let a = accounts.get(account);
    if (!a) accounts.set(account, (a = { account, fileIds: [], records: [] }));
    if (!a.fileIds.includes(fileId)) a.fileIds.push(fileId);
    a.records.push(r);
  }
  return [...accounts.values()];
}

/**
 * A test that is true for the second sight of one transfer: a row of another
 * statement file with the same transaction id, parties (from, to) and amount.
 * Combined views (the account networks) count such a transfer once; rows
 * without an id are never taken for one another.
 */
export function repeatedTransferTest(): (fileId: string, txnId: string | undefined, from: string, to: string, amount: number) => boolean {
  const seen = new Map<string, string>();
  return (fileId, txnId, from, to, amount) => {
    if (!txnId) return false;
    const key = `${txnId}\u0000${from}\u0000${to}\u0000${amount}`;
    const first = seen.get(key);
    if (first === undefined) {
      seen.set(key, fileId);
      return false;
    }
    return first !== fileId;
  };
}
