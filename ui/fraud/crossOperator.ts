// The three operators at once: accounts that occur with two or three of them,
// the data-quality check of the pool, its totals and the query filter.
import { parseDate } from '../base/dateUtils';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { normalizeBdNumber } from '../location';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import { poolFigures, type MfsProvider, type MfsTransaction, type PoolFigures } from './mfsTransactions';
import { isRealCounterparty, isSystemAccount } from './poolIndex';

/** One key per account across operators: the phone number when it is one, else the text without case or blanks. */
export function mfsAccountKey(text: string): string {
  const trimmed = (text ?? '').trim();
  return normalizeBdNumber(trimmed) || trimmed.toLowerCase().replace(/\s+/g, '');
}

/** A Bangladeshi number in its local form ("0" and ten digits); other texts as they are. */
export function formatBdNumberDisplay(text: string): string {
  const n = normalizeBdNumber(text);
  if (n.length === 13 && n.startsWith('880')) return `0${n.slice(-10)}`;
  return n || text;
}

export interface CrossOperatorAccount {
  accountKey: string;
  displayAccount: string;
  inNagad: boolean;
  inBkash: boolean;
  inRoket: boolean;
  nagadCount: number;
  bkashCount: number;
  roketCount: number;
  totalTxns: number;
  operatorCount: number;
}

const str = (v: unknown) => (v == null ? '' : String(v).trim());
function firstPresent(r: Record<string, unknown>, keys: readonly string[]): string {
  for (const k of keys) if (r[k] !== undefined && r[k] !== null) return str(r[k]);
  return '';
}

export function findCrossOperatorAccounts(
  nagad: readonly NagadRecord[], bkash: readonly BkashRecord[], roket: readonly RoketRecord[], minOperators = 2,
): CrossOperatorAccount[] {
  const byKey = new Map<string, CrossOperatorAccount>();
  const add = (raw: string, op: MfsProvider) => {
    if (raw === '') return;
    const key = mfsAccountKey(raw);
    if (key === '') return;
    let a = byKey.get(key);
    if (!a) {
      byKey.set(key, (a = {
        accountKey: key, displayAccount: raw, inNagad: false, inBkash: false, inRoket: false,
        nagadCount: 0, bkashCount: 0, roketCount: 0, totalTxns: 0, operatorCount: 0,
      }));
    }
    if (op === 'nagad') a.nagadCount++;
    else if (op === 'bkash') a.bkashCount++;
    else a.roketCount++;
  };
  const other = (v: string) => (isSystemAccount(v) ? '' : v);
  for (const r of nagad) {
    add(str(r.STATEMENT_FOR_ACC), 'nagad');
    add(other(str(r.TXN_WITH_ACC)), 'nagad');
  }
  for (const r of bkash) {
    add(str(r.sender), 'bkash');
    add(other(str(r.receiver)), 'bkash');
  }
  for (const r of roket) {
    const rec = r as Record<string, unknown>;
    add(firstPresent(rec, ['STATEMENT_FOR_ACC', 'sender', 'account']), 'roket');
    add(other(firstPresent(rec, ['TXN_WITH_ACC', 'receiver', 'counterparty'])), 'roket');
  }
  const out: CrossOperatorAccount[] = [];
  for (const a of byKey.values()) {
    a.inNagad = a.nagadCount > 0;
    a.inBkash = a.bkashCount > 0;
    a.inRoket = a.roketCount > 0;
    a.operatorCount = Number(a.inNagad) + Number(a.inBkash) + Number(a.inRoket);
    a.totalTxns = a.nagadCount + a.bkashCount + a.roketCount;
    if (a.operatorCount >= Math.max(2, minOperators)) out.push(a);
  }
  return out.sort((x, y) => y.operatorCount - x.operatorCount || y.totalTxns - x.totalTxns);
}

/**
 * The accounts of several operators over the pool's distinct transfers: a
 * transfer both parties' statements show counts once for each of its accounts.
 */
export function findCrossOperatorAccountsInPool(pool: readonly MfsTransaction[], minOperators = 2): CrossOperatorAccount[] {
  const nagad: NagadRecord[] = [];
  const bkash: BkashRecord[] = [];
  const roket: RoketRecord[] = [];
  for (const t of pool) {
    if (t.provider === 'nagad') nagad.push(t.originalRecord as NagadRecord);
    else if (t.provider === 'bkash') bkash.push(t.originalRecord as BkashRecord);
    else roket.push(t.originalRecord as RoketRecord);
  }
  return findCrossOperatorAccounts(nagad, bkash, roket, minOperators);
}

/** What the money views' transaction counts count, in their own words (Bengali, digits by `digits`). */
export function transferCountNote(f: Pick<PoolFigures, 'transfers' | 'statementRows' | 'pairedTransfers'>, digits: (n: number) => string): string {
  const rule = 'দুই পক্ষের স্টেটমেন্টে থাকা একই লেনদেন একবার গোনা হয়';
  return f.pairedTransfers > 0
    ? `${digits(f.statementRows)}টি স্টেটমেন্ট সারি থেকে ${digits(f.transfers)}টি লেনদেন: ${rule} (${digits(f.pairedTransfers)}টি)।`
    : `${digits(f.transfers)}টি লেনদেন; ${rule}।`;
}

// ---------------------------------------------------------------- quality check

export interface MfsQualityIssue {
  id: string;
  type: 'missing' | 'invalid' | 'duplicate';
  severity: 'error' | 'warning';
  provider: MfsProvider;
  recordId: string;
  description: string;
  suggestion: string;
}

export interface MfsQualityReport {
  totalRecords: number;
  validRecords: number;
  qualityScore: number;
  issues: MfsQualityIssue[];
  byProvider: Record<MfsProvider, number>;
  stats: { duplicates: number; invalidDate: number; invalidAmount: number; missingAccount: number };
}

/**
 * Every transaction is checked for missing accounts, a missing or unreadable
 * time, a missing, unreadable or negative amount, and repeats. Missing
 * accounts and missing or unreadable amounts are errors (such a row cannot be
 * followed or counts as 0 Taka); dates and negative amounts are warnings.
 * Score: 100 - 30 x errors/total - 10 x duplicates/total - 10 x date and
 * negative-amount warnings/total.
 */
export function checkMfsDataQuality(pool: readonly MfsTransaction[]): MfsQualityReport {
  const issues: MfsQualityIssue[] = [];
  const stats = { duplicates: 0, invalidDate: 0, invalidAmount: 0, missingAccount: 0 };
  const byProvider: Record<MfsProvider, number> = { nagad: 0, bkash: 0, roket: 0 };
  const seen = new Map<string, number>();
  let errors = 0;
  let warnings = 0;
  pool.forEach((t, i) => {
    byProvider[t.provider]++;
    const recordId = t.id || `r_${i}`;
    const issue = (id: string, type: MfsQualityIssue['type'], severity: MfsQualityIssue['severity'], description: string, suggestion: string) => {
      issues.push({ id: id + i, type, severity, provider: t.provider, recordId, description, suggestion });
      if (severity === 'error') errors++;
    };
    if (t.accountPrimary === '' || t.accountCounterparty === '') {
      stats.missingAccount++;
      issue('missing_', 'missing', 'error', 'অ্যাকাউন্ট তথ্য অনুপস্থিত', 'প্রেরক/প্রাপক তথ্য যাচাই করুন');
    }
    if (t.timestampStr.trim() === '') {
      stats.invalidDate++;
      warnings++;
      issue('invdate_', 'missing', 'warning', 'তারিখ অনুপস্থিত', 'প্রতিটি লেনদেনের তারিখ ও সময় থাকা উচিত');
    } else if (!t.hasTime || parseDate(t.timestampStr) === null) {
      stats.invalidDate++;
      warnings++;
      issue('invdate_', 'invalid', 'warning', `অবৈধ তারিখ ফরম্যাট: ${t.timestampStr}`, 'তারিখ YYYY-MM-DD বা স্ট্যান্ডার্ড ফরম্যাটে থাকা উচিত');
    }
    if (!t.amountReadable) {
      stats.invalidAmount++;
      issue('invamt_', 'invalid', 'error', 'টাকার পরিমাণ অনুপস্থিত বা পড়া যায়নি', 'টাকার পরিমাণ ধনাত্মক সংখ্যা হতে হবে');
    } else if (t.amount < 0) {
      stats.invalidAmount++;
      warnings++;
      issue('invamt_', 'invalid', 'warning', `অবৈধ টাকার পরিমাণ: ${t.amount}`, 'টাকার পরিমাণ ধনাত্মক সংখ্যা হতে হবে');
    }
    const key = [t.provider, t.txnId, t.timestampStr, t.accountPrimary, t.accountCounterparty, t.amount].join('|');
    const first = seen.get(key);
    if (first === undefined) seen.set(key, i);
    else {
      stats.duplicates++;
      issue('dup_', 'duplicate', 'warning', `সম্ভাব্য ডুপ্লিকেট (রেকর্ড #${first})`, 'ডুপ্লিকেট সরাতে ডেটা পরিষ্কার করুন');
    }
  });
  const total = pool.length;
  const raw = total === 0 ? 100 : 100 - 30 * (errors / total) - 10 * (stats.duplicates / total) - 10 * (warnings / total);
  return {
    totalRecords: total,
    validRecords: total - errors,
    qualityScore: Math.round(Math.min(100, Math.max(0, raw)) * 10) / 10,
    issues,
    byProvider,
    stats,
  };
}

// ---------------------------------------------------------------- dashboard

export interface MfsPoolSummary {
  totalTransactions: number;
  totalAmount: number;
  uniqueAccounts: number;
  byProvider: Record<MfsProvider, number>;
  first: Date | null;
  last: Date | null;
}

export function summariseMfsPool(pool: readonly MfsTransaction[]): MfsPoolSummary {
  const accounts = new Set<string>();
  // The counts are the pool's distinct transfers, as every money view counts them.
  const figures = poolFigures(pool);
  const byProvider: Record<MfsProvider, number> = {
    nagad: figures.byProvider.nagad.transfers, bkash: figures.byProvider.bkash.transfers, roket: figures.byProvider.roket.transfers,
  };
  let lo = Infinity;
  let hi = -Infinity;
  for (const t of pool) {
    if (isRealCounterparty(t.accountPrimary)) accounts.add(t.accountPrimary);
    if (isRealCounterparty(t.accountCounterparty)) accounts.add(t.accountCounterparty);
    if (!t.hasTime) continue;
    const ms = t.timestamp.getTime();
    if (ms < lo) lo = ms;
    if (ms > hi) hi = ms;
  }
  return {
    totalTransactions: figures.transfers, totalAmount: figures.totalAmount, uniqueAccounts: accounts.size, byProvider,
    first: lo === Infinity ? null : new Date(lo), last: hi === -Infinity ? null : new Date(hi),
  };
}

// ---------------------------------------------------------------- query

export interface MfsQuery {
  dateFrom?: string;
  dateTo?: string;
  minAmount?: number | null;
  maxAmount?: number | null;
  search?: string;
  direction?: 'ALL' | 'CREDIT' | 'DEBIT';
  providers?: readonly MfsProvider[];
}

export function runMfsQuery(pool: readonly MfsTransaction[], q: MfsQuery): MfsTransaction[] {
  const providers = q.providers && q.providers.length > 0 ? new Set(q.providers) : null;
  const from = q.dateFrom ? startOfLocalDay(q.dateFrom) : NaN;
  const to = q.dateTo ? endOfLocalDay(q.dateTo) : NaN;
  const min = typeof q.minAmount === 'number' && Number.isFinite(q.minAmount) ? q.minAmount : null;
  const max = typeof q.maxAmount === 'number' && Number.isFinite(q.maxAmount) ? q.maxAmount : null;
  const needle = (q.search ?? '').trim().toLowerCase();
  return pool.filter((t) => {
    if (providers && !providers.has(t.provider)) return false;
    if (q.direction && q.direction !== 'ALL' && t.direction !== q.direction) return false;
    const ms = t.timestamp.getTime();
    // A transaction without a readable time cannot be placed in a date range.
    if ((!Number.isNaN(from) || !Number.isNaN(to)) && !t.hasTime) return false;
    if (!Number.isNaN(from) && ms < from) return false;
    if (!Number.isNaN(to) && ms > to) return false;
    if (min !== null && t.amount < min) return false;
    if (max !== null && t.amount > max) return false;
    if (needle && !t.accountPrimary.toLowerCase().includes(needle) && !t.accountCounterparty.toLowerCase().includes(needle)) return false;
    return true;
  });
}
