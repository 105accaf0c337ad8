// What the Nagad and bKash dashboards draw: totals, daily volume (UTC calendar
// days), balance trend (one line per statement account: two accounts'
// balances are not one series) and the distributions. Pure.
import { formatEpochDateTime } from '../base/dateUtils';
import { recordTimesOf } from './recordTime';
import { fieldsByPlace } from '../records/rowColumns';
import { bkashOwnersByFile, nagadStatementAccountOf } from './statementAccounts';
import type { BkashRecord, NagadRecord } from './statementRecords';

export interface NameValue {
  name: string;
  value: number;
}

export interface BalancePoint {
  time: number;
  balance: number;
  /** The statement account whose balance it is (null: a statement naming no account). */
  account: string | null;
}

/** One statement account's balance line, points by time. */
export interface BalanceSeries {
  account: string | null;
  points: BalancePoint[];
}

/** A chart of many thousand points draws no better than one of a few thousand: every n-th point, the last kept. */
export function thinPoints<T>(points: readonly T[], max = 2000): T[] {
  if (points.length <= max) return [...points];
  const step = points.length / max;
  const out: T[] = [];
  for (let i = 0; i < max; i++) out.push(points[Math.floor(i * step)]);
  out[out.length - 1] = points[points.length - 1];
  return out;
}

/** The balance trend with its shown time, as the chart and the CSV carry it. */
export const withTooltipDate = (points: readonly BalancePoint[]) => points.map((p) => ({ ...p, tooltipDate: formatEpochDateTime(p.time) }));

export interface NagadDailyEntry {
  date: string;
  creditCount: number;
  debitCount: number;
  totalCount: number;
  creditAmount: number;
  debitAmount: number;
}

export interface BkashDailyEntry {
  date: string;
  sentCount: number;
  receivedCount: number;
  totalCount: number;
  sentAmount: number;
  receivedAmount: number;
}

export interface PartyCount {
  name: string;
  count: number;
  volume: number;
}

export interface NagadDashboard {
  totalTransactions: number;
  totalCredit: number;
  totalDebit: number;
  netFlow: number;
  uniquePartners: number;
  firstTime: number | null;
  lastTime: number | null;
  daily: NagadDailyEntry[];
  /** Every balance point by time with its account (the CSV's rows). */
  balanceTrend: BalancePoint[];
  balanceTrends: BalanceSeries[];
  typeDistribution: NameValue[];
  channelDistribution: NameValue[];
}

export interface BkashDashboard {
  totalTransactions: number;
  totalSent: number;
  totalReceived: number;
  netFlow: number;
  uniquePartners: number;
  firstTime: number | null;
  lastTime: number | null;
  daily: BkashDailyEntry[];
  balanceTrend: BalancePoint[];
  balanceTrends: BalanceSeries[];
  typeDistribution: NameValue[];
  topSenders: PartyCount[];
  topReceivers: PartyCount[];
}

const utcDay = (ms: number) => new Date(ms).toISOString().slice(0, 10);
const amountOf = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function countBy(map: Map<string, number>, key: string) {
  map.set(key, (map.get(key) ?? 0) + 1);
}

/** Largest first; equal counts keep the order of first appearance. */
export function distribution(map: Map<string, number>): NameValue[] {
  return [...map].map(([name, value]) => ({ name, value })).sort((a, b) => b.value - a.value);
}

function span(times: Array<number | null>) {
  let lo: number | null = null;
  let hi: number | null = null;
  for (const t of times) {
    if (t === null) continue;
    if (lo === null || t < lo) lo = t;
    if (hi === null || t > hi) hi = t;
  }
  return { firstTime: lo, lastTime: hi };
}

function trend<R extends object>(records: readonly R[], times: Array<number | null>, balanceOf: (r: R) => unknown, accountOf: (r: R) => string | null): BalancePoint[] {
  const out: BalancePoint[] = [];
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    const t = times[i];
    const b = balanceOf(r);
    if (t !== null && isNumber(b)) out.push({ time: t, balance: b, account: accountOf(r) });
  }
  return out.sort((a, b) => a.time - b.time);
}

/** The points split by account, accounts in order of their first point. */
export function balanceSeries(points: readonly BalancePoint[]): BalanceSeries[] {
  const series = new Map<string | null, BalancePoint[]>();
  for (const p of points) {
    const list = series.get(p.account);
    if (list) list.push(p);
    else series.set(p.account, [p]);
  }
  return [...series].map(([account, pts]) => ({ account, points: pts }));
}

const balances = (points: BalancePoint[]) => ({ balanceTrend: points, balanceTrends: balanceSeries(points) });

export function nagadDashboard(records: readonly NagadRecord[]): NagadDashboard {
  const statementOf = nagadStatementAccountOf(records);
  let totalCredit = 0;
  let totalDebit = 0;
  const partners = new Set<string>();
  const days = new Map<string, NagadDailyEntry>();
  const types = new Map<string, number>();
  const channels = new Map<string, number>();
  // Fields read by place: a statement kept as columns makes no record for its dashboard.
  const times = recordTimesOf(records, (r) => r.TXN_DATE_TIME);
  const at = fieldsByPlace(records);
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    const amount = amountOf(r.TXN_AMT);
    const credit = r.TXN_TYPE_DR_CR === 'CREDIT';
    const debit = r.TXN_TYPE_DR_CR === 'DEBIT';
    if (credit) totalCredit += amount;
    if (debit) totalDebit += amount;
    if (r.TXN_WITH_ACC && r.TXN_WITH_ACC.trim() !== '') partners.add(r.TXN_WITH_ACC);
    countBy(types, r.TXN_TYPE || 'Unknown');
    countBy(channels, r.CHANNEL || 'Unknown');
    const t = times[i];
    if (t === null) continue;
    const date = utcDay(t);
    let d = days.get(date);
    if (!d) days.set(date, (d = { date, creditCount: 0, debitCount: 0, totalCount: 0, creditAmount: 0, debitAmount: 0 }));
    d.totalCount += 1;
    if (credit) {
      d.creditCount += 1;
      d.creditAmount += amount;
    } else if (debit) {
      d.debitCount += 1;
      d.debitAmount += amount;
    }
  }
  return {
    totalTransactions: records.length, totalCredit, totalDebit, netFlow: totalCredit - totalDebit, uniquePartners: partners.size,
    ...span(times),
    daily: [...days.values()].sort((a, b) => a.date.localeCompare(b.date)),
    ...balances(trend(records, times, (r) => r.AVAILABLE_BLC_AFTER_TXN, statementOf)),
    typeDistribution: distribution(types),
    channelDistribution: distribution(channels),
  };
}

function topParties(map: Map<string, PartyCount>): PartyCount[] {
  return [...map.values()].sort((a, b) => b.count - a.count).slice(0, 10);
}

/** `ownersByFile`: whose statement each file is (read over the given records when not given). */
export function bkashDashboard(records: readonly BkashRecord[], ownersByFile: ReadonlyMap<string, string | null> = bkashOwnersByFile(records)): BkashDashboard {
  let totalSent = 0;
  let totalReceived = 0;
  const partners = new Set<string>();
  const days = new Map<string, BkashDailyEntry>();
  const types = new Map<string, number>();
  const senders = new Map<string, PartyCount>();
  const receivers = new Map<string, PartyCount>();
  // Fields read by place: a statement kept as columns makes no record for its dashboard.
  const times = recordTimesOf(records, (r) => r.transactionDate);
  const at = fieldsByPlace(records);
  const party = (map: Map<string, PartyCount>, name: string, amount: number) => {
    let p = map.get(name);
    if (!p) map.set(name, (p = { name, count: 0, volume: 0 }));
    p.count += 1;
    p.volume += amount;
  };
  for (let i = 0; i < records.length; i++) {
    const r = at(i);
    const amount = amountOf(r.transactedAmount);
    const sent = r.transactionDirection === 'DEBIT';
    const received = r.transactionDirection === 'CREDIT';
    if (sent) totalSent += amount;
    if (received) totalReceived += amount;
    for (const a of [r.sender, r.receiver]) if (a && a.trim() !== '' && a.trim().toLowerCase() !== 'system') partners.add(a);
    countBy(types, r.trxType || 'Unknown');
    if (sent && r.sender) party(senders, r.sender, amount);
    if (received && r.receiver) party(receivers, r.receiver, amount);
    const t = times[i];
    if (t === null) continue;
    const date = utcDay(t);
    let d = days.get(date);
    if (!d) days.set(date, (d = { date, sentCount: 0, receivedCount: 0, totalCount: 0, sentAmount: 0, receivedAmount: 0 }));
    d.totalCount += 1;
    if (sent) {
      d.sentCount += 1;
      d.sentAmount += amount;
    } else if (received) {
      d.receivedCount += 1;
      d.receivedAmount += amount;
    }
  }
  return {
    totalTransactions: records.length, totalSent, totalReceived, netFlow: totalReceived - totalSent, uniquePartners: partners.size,
    ...span(times),
    daily: [...days.values()].sort((a, b) => a.date.localeCompare(b.date)),
    ...balances(trend(records, times, (r) => r.balance, (r) => ownersByFile.get(r.sourceFileId) ?? null)),
    typeDistribution: distribution(types),
    topSenders: topParties(senders),
    topReceivers: topParties(receivers),
  };
}
