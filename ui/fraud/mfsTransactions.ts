// One pool of transactions over the three operators' statements, and the
// deterministic fraud rules that read it. A transfer between two accounts
// whose statements are both loaded shows in both (a debit in the sender's, a
// credit in the receiver's): the pool holds it once, with the other
// statement's row kept beside it. Pure functions: the fraud views rebuild the
// pool whenever one of the statement lists changes.
import { parseDate } from '../base/dateUtils';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import { groupDigits } from './amountText';
import { accountKey } from './accountKey';
import { passThroughSignals } from './passThrough';

export type MfsProvider = 'bkash' | 'nagad' | 'roket';

export interface MfsTransaction {
  id: string;
  provider: MfsProvider;
  txnId: string;
  /** The transaction time; the epoch when the record's time is absent or unreadable (see `hasTime`). */
  timestamp: Date;
  /** False when the time could not be read: such transactions stay out of the time-based rules. */
  hasTime: boolean;
  timestampStr: string;
  accountPrimary: string;
  accountCounterparty: string;
  direction: 'CREDIT' | 'DEBIT';
  amount: number;
  /** False when the record's amount was absent or not a number (it then counts as 0). */
  amountReadable: boolean;
  txnType: string;
  channel?: string;
  balance?: number;
  originalRecord: BkashRecord | NagadRecord | RoketRecord;
  /**
   * The same transfer as the other party's statement shows it (the credit in
   * the receiver's statement), when both statements are loaded. Set on the
   * debit the pool keeps; the pool does not list the counterpart itself.
   */
  counterpartLeg?: MfsTransaction;
}

export type RuleId = 'rapid_cash_in_out' | 'structuring' | 'high_burst' | 'multi_account_counterparty' | 'pass_through';

export interface RuleSignal {
  ruleId: RuleId;
  ruleName: string;
  severity: 'High' | 'Medium' | 'Low';
  description: string;
  accounts: string[];
  transactionIds: string[];
  supportingData: Record<string, number | string>;
  timestamp: Date;
}

const text = (v: unknown): string => (v == null ? '' : String(v));
const readable = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const amountOf = (v: unknown): number => (readable(v) ? v : 0);

function readTime(value: unknown): Date | null {
  return typeof value === 'string' && value !== '' ? parseDate(value) : null;
}

/** A transaction's time and amount members from the record's time text and amount. */
function timeAndAmount(timeValue: unknown, amountValue: unknown) {
  const time = readTime(timeValue);
  return {
    timestamp: time ?? new Date(0),
    hasTime: time !== null,
    timestampStr: text(timeValue),
    amount: amountOf(amountValue),
    amountReadable: readable(amountValue),
  };
}

function firstPresent(r: Record<string, unknown>, keys: readonly string[]): unknown {
  for (const k of keys) if (r[k] !== undefined && r[k] !== null) return r[k];
  return undefined;
}

function firstNonEmpty(r: Record<string, unknown>, keys: readonly string[]): string {
  for (const k of keys) {
    const v = text(r[k]);
    if (v !== '') return v;
  }
  return '';
}

function fromBkash(r: BkashRecord): MfsTransaction {
  const credit = r.transactionDirection === 'CREDIT';
  // Rows whose type names no direction are read from the sender's side as
  // money out: the pair of parties and the direction then agree.
  return {
    id: r.id,
    provider: 'bkash',
    txnId: text(r.trxId) || r.id,
    ...timeAndAmount(r.transactionDate, r.transactedAmount),
    accountPrimary: text(credit ? r.receiver : r.sender),
    accountCounterparty: text(credit ? r.sender : r.receiver),
    direction: credit ? 'CREDIT' : 'DEBIT',
    txnType: text(r.trxType),
    balance: r.balance,
    originalRecord: r,
  };
}

function fromNagad(r: NagadRecord): MfsTransaction {
  return {
    id: r.id,
    provider: 'nagad',
    txnId: text(r.TXN_ID) || r.id,
    ...timeAndAmount(r.TXN_DATE_TIME, r.TXN_AMT),
    accountPrimary: text(r.STATEMENT_FOR_ACC),
    accountCounterparty: text(r.TXN_WITH_ACC),
    direction: r.TXN_TYPE_DR_CR === 'CREDIT' ? 'CREDIT' : 'DEBIT',
    txnType: text(r.TXN_TYPE),
    channel: r.CHANNEL,
    balance: r.AVAILABLE_BLC_AFTER_TXN,
    originalRecord: r,
  };
}

function fromRoket(r: RoketRecord): MfsTransaction | null {
  const rec = r as Record<string, unknown>;
  const primary = firstNonEmpty(rec, ['STATEMENT_FOR_ACC', 'sender', 'account']);
  const counterparty = firstNonEmpty(rec, ['TXN_WITH_ACC', 'receiver', 'counterparty']);
  if (primary === '' || counterparty === '') return null;
  const timeText = firstNonEmpty(rec, ['TXN_DATE_TIME', 'transactionDate', 'date']);
  const dir = text(firstPresent(rec, ['TXN_TYPE_DR_CR', 'transactionDirection'])).toUpperCase();
  // A present amount that is not a number counts as 0, as for the other operators.
  const raw = firstPresent(rec, ['TXN_AMT', 'transactedAmount', 'amount']);
  const amount = typeof raw === 'string' && raw.trim() !== '' ? Number(raw) : raw;
  return {
    id: text(r.id),
    provider: 'roket',
    txnId: firstNonEmpty(rec, ['TXN_ID', 'trxId', 'id']),
    ...timeAndAmount(timeText, amount),
    accountPrimary: primary,
    accountCounterparty: counterparty,
    direction: dir === 'CREDIT' ? 'CREDIT' : 'DEBIT',
    txnType: text(firstPresent(rec, ['TXN_TYPE', 'trxType'])),
    originalRecord: r,
  };
}

/**
 * The pool built a chunk at a time: yields the fraction done after every
 * `chunk` records, so a caller can give the window a turn in between.
 */
export function* normalizeMfsTransactionsInSteps(
  bkash: readonly BkashRecord[],
  nagad: readonly NagadRecord[],
  roket: readonly RoketRecord[],
  chunk = 5_000,
): Generator<number, MfsTransaction[], void> {
  const total = bkash.length + nagad.length + roket.length || 1;
  const pool: MfsTransaction[] = [];
  let done = 0;
  for (const r of bkash) {
    pool.push(fromBkash(r));
    if (++done % chunk === 0) yield (0.7 * done) / total;
  }
  for (const r of nagad) {
    pool.push(fromNagad(r));
    if (++done % chunk === 0) yield (0.7 * done) / total;
  }
  for (const r of roket) {
    const t = fromRoket(r);
    if (t) pool.push(t);
    if (++done % chunk === 0) yield (0.7 * done) / total;
  }
  // Reading the rows is most of the work; pairing the two sides of transfers the rest.
  const pairing = pairTransfersInSteps(sortByTime(pool), chunk);
  for (;;) {
    const r = pairing.next();
    if (r.done) return r.value;
    yield 0.7 + 0.3 * r.value;
  }
}

/** The pool: bKash, then Nagad, then Roket, stably sorted by time (untimed transactions first), one entry per transfer. */
export function normalizeMfsTransactions(
  bkash: readonly BkashRecord[],
  nagad: readonly NagadRecord[],
  roket: readonly RoketRecord[],
): MfsTransaction[] {
  const steps = normalizeMfsTransactionsInSteps(bkash, nagad, roket, Infinity);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

function sortByTime(list: MfsTransaction[]): MfsTransaction[] {
  // Times read once into an array; ties broken by position keep the sort stable.
  const n = list.length;
  const keys = new Float64Array(n);
  let sorted = true;
  for (let i = 0; i < n; i++) {
    keys[i] = list[i].timestamp.getTime();
    if (i > 0 && keys[i] < keys[i - 1]) sorted = false;
  }
  if (sorted) return list.slice();
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  const idx = Array.from(order).sort((a, b) => keys[a] - keys[b] || a - b);
  const out = new Array<MfsTransaction>(n);
  for (let i = 0; i < n; i++) out[i] = list[idx[i]];
  return out;
}

// ---------------------------------------------------------------- transfers seen from both sides

/** The two statements' rows of one transfer are at most this far apart. */
export const TRANSFER_PAIR_WINDOW_MS = 300_000;

/** The operator's own transaction id of a row, empty when the row has none (the pool then uses the record id). */
function operatorTxnId(t: MfsTransaction): string {
  const r = t.originalRecord as Record<string, unknown>;
  const id = t.provider === 'bkash' ? r.trxId : t.provider === 'nagad' ? r.TXN_ID : r.TXN_ID ?? r.trxId;
  return text(id).trim();
}

const pairable = (t: MfsTransaction) =>
  t.hasTime && t.amount > 0 && t.accountPrimary !== '' && t.accountCounterparty !== '' && t.accountCounterparty.toUpperCase() !== 'SYSTEM';

/**
 * Pairs the debit of A's statement with the matching credit of B's: same
 * operator and amount, each names the other as counterparty, times at most
 * TRANSFER_PAIR_WINDOW_MS apart, and equal transaction ids where both rows
 * carry one. A debit takes the credit with its own id first, else the
 * nearest in time; each row pairs once. The pool keeps the debit, with the
 * credit as its `counterpartLeg`, in time order. Yields the share done every
 * `chunk` rows, so a large pool leaves the window its turns.
 */
export function* pairTransfersInSteps(legs: readonly MfsTransaction[], chunk = 5_000): Generator<number, MfsTransaction[], void> {
  // Accounts repeat: each text is keyed once.
  const keys = new Map<string, string>();
  const keyOf = (a: string) => {
    let k = keys.get(a);
    if (k === undefined) keys.set(a, (k = accountKey(a)));
    return k;
  };
  /** provider | from | to | amount in paisa: a debit of A to B and a credit of B from A share it. */
  const transferKey = (t: MfsTransaction) => {
    const [from, to] = t.direction === 'DEBIT' ? [t.accountPrimary, t.accountCounterparty] : [t.accountCounterparty, t.accountPrimary];
    return `${t.provider}|${keyOf(from)}|${keyOf(to)}|${Math.round(t.amount * 100)}`;
  };
  const n = legs.length;
  const credits = new Map<string, MfsTransaction[]>();
  for (let i = 0; i < n; i++) {
    const t = legs[i];
    if (t.direction === 'CREDIT' && pairable(t)) {
      const key = transferKey(t);
      const list = credits.get(key);
      if (list) list.push(t);
      else credits.set(key, [t]);
    }
    if ((i + 1) % chunk === 0) yield (i + 1) / (2 * n);
  }
  if (credits.size === 0) return legs.slice();
  const taken = new Set<MfsTransaction>();
  for (let i = 0; i < n; i++) {
    if ((i + 1) % chunk === 0) yield 0.5 + (i + 1) / (2 * n);
    const debit = legs[i];
    if (debit.direction !== 'DEBIT' || !pairable(debit)) continue;
    const list = credits.get(transferKey(debit));
    if (!list) continue;
    const id = operatorTxnId(debit);
    const own = keyOf(debit.accountPrimary);
    const at = debit.timestamp.getTime();
    let best: MfsTransaction | null = null;
    let bestScore = Infinity;
    for (const c of list) {
      if (taken.has(c) || keyOf(c.accountPrimary) === own) continue;
      const gap = Math.abs(c.timestamp.getTime() - at);
      if (gap > TRANSFER_PAIR_WINDOW_MS) continue;
      const cid = operatorTxnId(c);
      if (id !== '' && cid !== '' && id !== cid) continue;
      // A shared id beats any time gap.
      const score = id !== '' && id === cid ? -1 : gap;
      if (score < bestScore) {
        best = c;
        bestScore = score;
      }
    }
    if (!best) continue;
    taken.add(best);
    debit.counterpartLeg = best;
  }
  return taken.size === 0 ? legs.slice() : legs.filter((t) => !taken.has(t));
}

const legsCache = new WeakMap<readonly MfsTransaction[], MfsTransaction[]>();

/**
 * Every statement row of the pool, in time order: each transfer and, where
 * the other party's statement is loaded too, its counterpart. This is what
 * each account's own statement shows; the per-account rules and detectors
 * read it, while pooled totals count the pool's distinct transfers.
 */
export function accountLegs(pool: readonly MfsTransaction[]): MfsTransaction[] {
  let legs = legsCache.get(pool);
  if (legs) return legs;
  const all: MfsTransaction[] = [];
  let paired = false;
  for (const t of pool) {
    all.push(t);
    if (t.counterpartLeg) {
      all.push(t.counterpartLeg);
      paired = true;
    }
  }
  legs = paired ? sortByTime(all) : (pool as MfsTransaction[]);
  legsCache.set(pool, legs);
  return legs;
}

/** The source rows of one pooled transfer: its own and, when paired, the other statement's. */
export function sourceRecordsOf(t: MfsTransaction): Array<BkashRecord | NagadRecord | RoketRecord> {
  return t.counterpartLeg ? [t.originalRecord, t.counterpartLeg.originalRecord] : [t.originalRecord];
}

export interface PoolFigures {
  /** Distinct transfers (the pool's length). */
  transfers: number;
  /** Transfers found in both parties' statements. */
  pairedTransfers: number;
  /** Statement rows behind them (transfers + paired counterparts). */
  statementRows: number;
  /** Distinct primaries and counterparties other than the operator. */
  accounts: number;
  /** Sum of the distinct transfers' amounts. */
  totalAmount: number;
  /** The same two counts per operator. */
  byProvider: Record<MfsProvider, { transfers: number; statementRows: number }>;
}

/**
 * The one count of mobile-money transactions every view shows: a transfer
 * that both parties' statements hold is one transfer (the pool keeps one
 * entry for it), beside the statement rows behind the transfers.
 */
export function poolFigures(pool: readonly MfsTransaction[]): PoolFigures {
  let paired = 0;
  let total = 0;
  const accounts = new Set<string>();
  const byProvider: PoolFigures['byProvider'] = { nagad: { transfers: 0, statementRows: 0 }, bkash: { transfers: 0, statementRows: 0 }, roket: { transfers: 0, statementRows: 0 } };
  for (const t of pool) {
    const p = byProvider[t.provider];
    p.transfers++;
    p.statementRows++;
    if (t.counterpartLeg) {
      paired++;
      byProvider[t.counterpartLeg.provider].statementRows++;
    }
    total += t.amount;
    for (const a of [t.accountPrimary, t.accountCounterparty]) if (a !== '' && a.toUpperCase() !== 'SYSTEM') accounts.add(a);
  }
  return { transfers: pool.length, pairedTransfers: paired, statementRows: pool.length + paired, accounts: accounts.size, totalAmount: total, byProvider };
}

/** How many transactions of the pool have no readable time (kept, but out of the time-based rules). */
export function countUntimedTransactions(pool: readonly MfsTransaction[]): number {
  let n = 0;
  for (const t of pool) if (!t.hasTime) n++;
  return n;
}

/** Earliest and latest readable times of the pool; null when none can be read. */
export function poolTimeRange(pool: readonly MfsTransaction[]): { start: Date; end: Date } | null {
  let lo = Infinity;
  let hi = -Infinity;
  for (const t of pool) {
    if (!t.hasTime) continue;
    const ms = t.timestamp.getTime();
    if (ms < lo) lo = ms;
    if (ms > hi) hi = ms;
  }
  return lo === Infinity ? null : { start: new Date(lo), end: new Date(hi) };
}

export const RAPID_GAP_MS = 300_000;
export const STRUCTURING_THRESHOLD = 50_000;
export const BURST_SIZE = 10;
export const BURST_WINDOW_MS = 1_800_000;
const DAY_MS = 86_400_000;

const bdt = groupDigits;

/** Timed transactions per primary account, accounts in order of their first transaction, each list by time. */
function timedByAccount(pool: readonly MfsTransaction[]): Map<string, MfsTransaction[]> {
  const groups = new Map<string, MfsTransaction[]>();
  for (const t of pool) {
    if (!t.hasTime || t.accountPrimary === '') continue;
    let list = groups.get(t.accountPrimary);
    if (!list) groups.set(t.accountPrimary, (list = []));
    list.push(t);
  }
  for (const [account, list] of groups) groups.set(account, sortByTime(list));
  return groups;
}

function rapidCashInOut(groups: Map<string, MfsTransaction[]>): RuleSignal[] {
  const out: RuleSignal[] = [];
  for (const [account, list] of groups) {
    for (let i = 0; i + 1 < list.length; i++) {
      const a = list[i];
      const b = list[i + 1];
      if (a.direction !== 'CREDIT' || b.direction !== 'DEBIT') continue;
      const gap = b.timestamp.getTime() - a.timestamp.getTime();
      if (gap < 0 || gap > RAPID_GAP_MS) continue;
      const gapMinutes = Math.round(gap / 60_000);
      out.push({
        ruleId: 'rapid_cash_in_out',
        ruleName: 'Rapid Cash-in → Cash-out',
        severity: 'High',
        description: `Account ${account} received BDT ${bdt(a.amount)} and sent BDT ${bdt(b.amount)} within ${gapMinutes} minutes.`,
        accounts: [account],
        transactionIds: [a.txnId, b.txnId],
        supportingData: { cashInAmount: a.amount, cashOutAmount: b.amount, gapMinutes },
        timestamp: b.timestamp,
      });
    }
  }
  return out;
}

function structuring(groups: Map<string, MfsTransaction[]>): RuleSignal[] {
  const out: RuleSignal[] = [];
  for (const [account, list] of groups) {
    const small = list.filter((t) => t.amount > 0 && t.amount < STRUCTURING_THRESHOLD);
    if (small.length < 3) continue;
    const days = new Map<number, MfsTransaction[]>();
    for (const t of small) {
      const day = Math.floor(t.timestamp.getTime() / DAY_MS);
      let l = days.get(day);
      if (!l) days.set(day, (l = []));
      l.push(t);
    }
    for (const dayList of days.values()) {
      if (dayList.length < 3) continue;
      let total = 0;
      for (const t of dayList) total += t.amount;
      if (total < STRUCTURING_THRESHOLD) continue;
      out.push({
        ruleId: 'structuring',
        ruleName: 'Structuring (৫০,০০০ এর নিচে ভাগ)',
        severity: 'High',
        description: `Account ${account} made ${dayList.length} transactions below BDT 50,000 totaling BDT ${bdt(total)} in same day.`,
        accounts: [account],
        transactionIds: dayList.map((t) => t.txnId),
        supportingData: { transactionCount: dayList.length, totalAmount: total, threshold: STRUCTURING_THRESHOLD },
        timestamp: dayList[dayList.length - 1].timestamp,
      });
    }
  }
  return out;
}

function highBurst(groups: Map<string, MfsTransaction[]>): RuleSignal[] {
  const out: RuleSignal[] = [];
  for (const [account, list] of groups) {
    for (let i = 0; i + BURST_SIZE <= list.length; i++) {
      const first = list[i];
      const last = list[i + BURST_SIZE - 1];
      if (last.timestamp.getTime() - first.timestamp.getTime() > BURST_WINDOW_MS) continue;
      const window = list.slice(i, i + BURST_SIZE);
      const total = window.reduce((s, t) => s + t.amount, 0);
      out.push({
        ruleId: 'high_burst',
        ruleName: 'High Transaction Burst',
        severity: 'Medium',
        description: `Account ${account} made 10+ transactions (BDT ${bdt(total)}) within 30 minutes.`,
        accounts: [account],
        transactionIds: window.map((t) => t.txnId),
        supportingData: { transactionCount: BURST_SIZE, totalAmount: total, windowMinutes: 30 },
        timestamp: last.timestamp,
      });
      break;
    }
  }
  return out;
}

function multiAccountCounterparty(pool: readonly MfsTransaction[], now: Date): RuleSignal[] {
  // counterparty -> primary -> distinct transaction ids; Map keeps first-pair order.
  const byCounterparty = new Map<string, Map<string, Set<string>>>();
  for (const t of pool) {
    if (t.accountPrimary === '' || t.accountCounterparty === '' || t.accountCounterparty.toUpperCase() === 'SYSTEM') continue;
    let primaries = byCounterparty.get(t.accountCounterparty);
    if (!primaries) byCounterparty.set(t.accountCounterparty, (primaries = new Map()));
    let ids = primaries.get(t.accountPrimary);
    if (!ids) primaries.set(t.accountPrimary, (ids = new Set()));
    ids.add(t.txnId);
  }
  const out: RuleSignal[] = [];
  for (const [counterparty, primaries] of byCounterparty) {
    if (primaries.size < 3) continue;
    let total = 0;
    for (const ids of primaries.values()) total += ids.size;
    if (total < 10) continue;
    out.push({
      ruleId: 'multi_account_counterparty',
      ruleName: 'Multiple Accounts → Same Counterparty',
      severity: 'Medium',
      description: `${primaries.size} accounts transacting frequently with same counterparty ${counterparty}.`,
      accounts: [...primaries.keys()],
      transactionIds: [],
      supportingData: { accountCount: primaries.size, totalTransactions: total, counterparty },
      timestamp: now,
    });
  }
  return out;
}

export function runFraudRules(pool: readonly MfsTransaction[]): RuleSignal[] {
  if (pool.length === 0) return [];
  // Each account's rules read its own statement's rows.
  const legs = accountLegs(pool);
  const groups = timedByAccount(legs);
  return [
    ...rapidCashInOut(groups), ...structuring(groups), ...highBurst(groups), ...multiAccountCounterparty(legs, new Date()),
    ...passThroughSignals(pool),
  ];
}
