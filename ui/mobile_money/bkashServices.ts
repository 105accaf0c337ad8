// The bKash service breakdowns: cash flow by agent, airtime, merchant payments
// and send money. Rows are picked by a word in the lower-cased transaction
// type; a row without a type belongs to no service. Pure; accounts are Map keys.
import { recordTime } from './recordTime';
import { bkashOwnersByFile } from './statementAccounts';
import type { BkashRecord } from './statementRecords';

const typeHas = (r: BkashRecord, ...words: string[]) => {
  const t = r.trxType?.toLowerCase();
  return !!t && words.some((w) => t.includes(w));
};
const amount = (r: BkashRecord) => (Number.isFinite(r.transactedAmount) ? r.transactedAmount : 0);
const timeOf = (r: BkashRecord): number | null => recordTime(r, r.transactionDate);
const byAmount = <T>(key: (t: T) => number) => (a: T, b: T) => key(b) - key(a);

export interface AgentEntry {
  agent: string;
  amount: number;
  count: number;
}

export interface CashFlowSide {
  total: number;
  count: number;
  agents: AgentEntry[];
}

export interface CashFlowDay {
  date: string;
  cashIn: number;
  cashOut: number;
}

/** One statement account's cash in and cash out. */
export interface CashFlowAccount {
  account: string;
  cashIn: CashFlowSide;
  cashOut: CashFlowSide;
}

export interface CashFlow {
  /** The statement owners joined by ", "; null when no statement names an account. */
  statementOwner: string | null;
  statementOwners: string[];
  /** Per statement account; the sides below are their sums. */
  accounts: CashFlowAccount[];
  cashIn: CashFlowSide;
  cashOut: CashFlowSide;
  daily: CashFlowDay[];
}

function side(rows: Array<[BkashRecord, string]>): CashFlowSide {
  const agents = new Map<string, AgentEntry>();
  let total = 0;
  for (const [r, agent] of rows) {
    const a = amount(r);
    total += a;
    const e = agents.get(agent) ?? { agent, amount: 0, count: 0 };
    e.amount += a;
    e.count += 1;
    agents.set(agent, e);
  }
  return { total, count: rows.length, agents: [...agents.values()].sort(byAmount((e) => e.amount)) };
}

/**
 * Cash in and out per statement: a file's cash-ins are those its owner
 * received, its cash-outs those its owner sent; the accounts' sides are then
 * added up. `ownersByFile` as for `bkashFrequentContacts`.
 */
export function bkashCashFlow(records: readonly BkashRecord[], ownersByFile: ReadonlyMap<string, string | null> = bkashOwnersByFile(records)): CashFlow {
  const perAccount = new Map<string, { ins: Array<[BkashRecord, string]>; outs: Array<[BkashRecord, string]> }>();
  const owners: string[] = [];
  const days = new Map<string, CashFlowDay>();
  for (const r of records) {
    const owner = ownersByFile.get(r.sourceFileId) ?? null;
    if (owner === null) continue;
    let a = perAccount.get(owner);
    if (!a) {
      perAccount.set(owner, (a = { ins: [], outs: [] }));
      owners.push(owner);
    }
    const isIn = typeHas(r, 'cash in') && r.receiver === owner;
    const isOut = !isIn && typeHas(r, 'cash out') && r.sender === owner;
    if (!isIn && !isOut) continue;
    if (isIn) a.ins.push([r, r.sender ?? '']);
    else a.outs.push([r, r.receiver ?? '']);
    const t = timeOf(r);
    if (t === null) continue;
    const date = new Date(t).toISOString().slice(0, 10);
    const d = days.get(date) ?? { date, cashIn: 0, cashOut: 0 };
    if (isIn) d.cashIn += amount(r);
    else d.cashOut += amount(r);
    days.set(date, d);
  }
  const accounts = owners.map((account) => ({ account, cashIn: side(perAccount.get(account)!.ins), cashOut: side(perAccount.get(account)!.outs) }));
  const all = [...perAccount.values()];
  return {
    statementOwner: owners.length === 0 ? null : owners.join(', '),
    statementOwners: owners,
    accounts,
    cashIn: side(all.flatMap((a) => a.ins)),
    cashOut: side(all.flatMap((a) => a.outs)),
    daily: [...days.values()].sort((a, b) => a.date.localeCompare(b.date)),
  };
}

interface Span {
  first: number | null;
  last: number | null;
}

function stretch(s: Span, t: number | null) {
  if (t === null) return;
  if (s.first === null || t < s.first) s.first = t;
  if (s.last === null || t > s.last) s.last = t;
}

export interface AirtimeEntry {
  number: string;
  totalAmount: number;
  rechargeCount: number;
  firstRecharge: number | null;
  lastRecharge: number | null;
}

export function bkashAirtime(records: readonly BkashRecord[]): { total: number; entries: AirtimeEntry[] } {
  let total = 0;
  const map = new Map<string, AirtimeEntry & Span>();
  for (const r of records) {
    if (!typeHas(r, 'airtime', 'mobile recharge')) continue;
    total += amount(r);
    if (!r.receiver) continue;
    const e = map.get(r.receiver) ?? { number: r.receiver, totalAmount: 0, rechargeCount: 0, firstRecharge: null, lastRecharge: null, first: null, last: null };
    e.totalAmount += amount(r);
    e.rechargeCount += 1;
    stretch(e, timeOf(r));
    map.set(r.receiver, e);
  }
  const entries = [...map.values()].map(({ first, last, ...e }) => ({ ...e, firstRecharge: first, lastRecharge: last }));
  return { total, entries: entries.sort(byAmount((e) => e.totalAmount)) };
}

export interface PaymentEntry {
  merchantAccount: string;
  merchantName: string | null;
  totalAmount: number;
  paymentCount: number;
}

export function bkashPayments(records: readonly BkashRecord[]): { total: number; entries: PaymentEntry[] } {
  let total = 0;
  const map = new Map<string, PaymentEntry>();
  for (const r of records) {
    if (!typeHas(r, 'payment')) continue;
    total += amount(r);
    if (!r.receiver) continue;
    const e = map.get(r.receiver) ?? { merchantAccount: r.receiver, merchantName: null, totalAmount: 0, paymentCount: 0 };
    if (!e.merchantName && r.receiverName && r.receiverName.trim() !== '') e.merchantName = r.receiverName;
    e.totalAmount += amount(r);
    e.paymentCount += 1;
    map.set(r.receiver, e);
  }
  return { total, entries: [...map.values()].sort(byAmount((e) => e.totalAmount)) };
}

export interface SendMoneyEntry {
  number: string;
  totalAmountSent: number;
  transactionCount: number;
  firstTransaction: number | null;
  lastTransaction: number | null;
}

export function bkashSendMoney(records: readonly BkashRecord[]): { total: number; count: number; entries: SendMoneyEntry[] } {
  let total = 0;
  let count = 0;
  const map = new Map<string, SendMoneyEntry & Span>();
  for (const r of records) {
    if (!typeHas(r, 'send money')) continue;
    total += amount(r);
    count += 1;
    if (!r.receiver) continue;
    const e = map.get(r.receiver) ?? { number: r.receiver, totalAmountSent: 0, transactionCount: 0, firstTransaction: null, lastTransaction: null, first: null, last: null };
    e.totalAmountSent += amount(r);
    e.transactionCount += 1;
    stretch(e, timeOf(r));
    map.set(r.receiver, e);
  }
  const entries = [...map.values()].map(({ first, last, ...e }) => ({ ...e, firstTransaction: first, lastTransaction: last }));
  return { total, count, entries: entries.sort(byAmount((e) => e.totalAmountSent)) };
}
