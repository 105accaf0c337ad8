// Following money from one account, forward (where it went) and backward
// (where it came from), hop by hop, with the victim and mastermind roles
// scored over the whole pool. Pure: the trace view calls it on demand.
import { accountLegs, type MfsTransaction } from './mfsTransactions';
import { indexMfsPool, isRealCounterparty, isSystemAccount } from './poolIndex';

export type TraceDirection = 'forward' | 'backward';

export interface FlowNode {
  id: string;
  label: string;
  /** The highest hop at which the account was reached (the start is 0). */
  level: number;
  totalIn: number;
  totalOut: number;
  txCount: number;
  isCashOut: boolean;
  isCircular: boolean;
}

export interface FlowEdge {
  id: string;
  source: string;
  target: string;
  amount: number;
  txCount: number;
  txIds: string[];
  firstTxTime: number;
  lastTxTime: number;
}

export interface SplitFlow {
  account: string;
  targets: string[];
  amounts: number[];
}

export interface SankeyEntry {
  source: string;
  target: string;
  value: number;
}

export interface MoneyFlowTrace {
  startAccount: string;
  direction: TraceDirection;
  nodes: FlowNode[];
  edges: FlowEdge[];
  paths: string[][];
  totalTracedAmount: number;
  isCircular: boolean;
  circularPaths: string[][];
  splitFlows: SplitFlow[];
  cashOutNodes: string[];
  sankeyData: SankeyEntry[];
  victimAccounts: string[];
  mastermindAccounts: string[];
}

export interface TraceOptions {
  maxHops?: number;
  minAmount?: number | null;
}

export interface RoleLists {
  victims: string[];
  masterminds: string[];
}

export const DEFAULT_TRACE_DEPTH = 3;
export const MAX_TRACE_DEPTH = 5;
const MIN_ROLE_ACCOUNTS = 2;
const TOP_ROLES = 5;

const CASH_OUT_WORDS = ['cash out', 'cashout', 'agent withdrawal', 'withdrawal', 'agent', 'cash withdrawal'];

export function isCashOutType(type: string | null | undefined): boolean {
  if (!type) return false;
  const lower = type.toLowerCase();
  return CASH_OUT_WORDS.some((w) => lower.includes(w));
}

export function clampTraceDepth(maxHops: number | undefined): number {
  const n = maxHops === undefined || !Number.isFinite(maxHops) ? DEFAULT_TRACE_DEPTH : Math.trunc(maxHops);
  return Math.min(MAX_TRACE_DEPTH, Math.max(1, n));
}

function topByScore(scores: Map<string, number>, exclude?: ReadonlySet<string>): string[] {
  return [...scores]
    .filter(([account, score]) => score > 0 && !exclude?.has(account))
    .sort((a, b) => b[1] - a[1])
    .slice(0, TOP_ROLES)
    .map(([account]) => account);
}

/** Likely masterminds (most cashed out or sent) and victims (most often paying), or null when the pool holds fewer than two statement holders. */
export function scoreVictimsAndMasterminds(pool: readonly MfsTransaction[]): RoleLists | null {
  // Statement holders from every statement's rows; the scores count each transfer once.
  const primaries = new Set<string>();
  for (const t of accountLegs(pool)) {
    const p = t.accountPrimary.trim();
    if (p !== '') primaries.add(p);
  }
  if (primaries.size < MIN_ROLE_ACCOUNTS) return null;

  const mastermind = new Map<string, number>();
  const victim = new Map<string, number>();
  for (const t of pool) {
    if (t.amount <= 0) continue;
    const realOther = isRealCounterparty(t.accountCounterparty);
    if (t.direction === 'DEBIT' && t.accountPrimary !== '' && realOther) {
      const weight = isCashOutType(t.txnType) ? 1.5 * t.amount + 5_000 : t.amount + 3_000;
      mastermind.set(t.accountPrimary, (mastermind.get(t.accountPrimary) ?? 0) + weight);
    }
    const sender = t.direction === 'DEBIT' ? t.accountPrimary : realOther ? t.accountCounterparty : '';
    if (sender !== '') victim.set(sender, (victim.get(sender) ?? 0) + 2_000 + t.amount);
  }
  const masterminds = topByScore(mastermind);
  return { masterminds, victims: topByScore(victim, new Set(masterminds)) };
}

interface Group {
  counterparty: string;
  sum: number;
  rows: MfsTransaction[];
}

function groupByCounterparty(rows: readonly MfsTransaction[]): Group[] {
  const groups = new Map<string, Group>();
  for (const t of rows) {
    const c = t.accountCounterparty;
    if (c === '' || isSystemAccount(c)) continue;
    let g = groups.get(c);
    if (!g) groups.set(c, (g = { counterparty: c, sum: 0, rows: [] }));
    g.sum += t.amount;
    g.rows.push(t);
  }
  return [...groups.values()];
}

function directionalTrace(
  index: ReturnType<typeof indexMfsPool>, start: string, direction: TraceDirection, depth: number,
): MoneyFlowTrace {
  const forward = direction === 'forward';
  const source = forward ? index.debitsByPrimary : index.creditsByPrimary;
  const nodes = new Map<string, FlowNode>();
  const edges = new Map<string, FlowEdge>();
  const node = (id: string): FlowNode => {
    let n = nodes.get(id);
    if (!n) nodes.set(id, (n = { id, label: id, level: 0, totalIn: 0, totalOut: 0, txCount: 0, isCashOut: false, isCircular: false }));
    return n;
  };
  node(start);
  const trace: MoneyFlowTrace = {
    startAccount: start, direction, nodes: [], edges: [], paths: [], totalTracedAmount: 0, isCircular: false,
    circularPaths: [], splitFlows: [], cashOutNodes: [], sankeyData: [], victimAccounts: [], mastermindAccounts: [],
  };
  const cashOut = new Set<string>();
  // Every account is queued, and so expanded, once: further paths to it are
  // listed, but its movements are recorded only the first time.
  const queued = new Set<string>([start]);
  const queue: { account: string; path: string[]; hop: number }[] = [{ account: start, path: [start], hop: 0 }];
  for (let head = 0; head < queue.length; head++) {
    const { account, path, hop } = queue[head];
    if (hop >= depth) continue;
    const groups = groupByCounterparty(source.get(account) ?? []);
    if (groups.length > 1) {
      trace.splitFlows.push({ account, targets: groups.map((g) => g.counterparty), amounts: groups.map((g) => g.sum) });
    }
    for (const { counterparty: c, sum, rows } of groups) {
      const other = node(c);
      const self = node(account);
      other.level = Math.max(other.level, hop + 1);
      other.txCount += rows.length;
      self.txCount += rows.length;
      if (forward) {
        other.totalIn += sum;
        self.totalOut += sum;
        if (!other.isCashOut && rows.some((r) => isCashOutType(r.txnType))) {
          other.isCashOut = true;
          if (!cashOut.has(c)) {
            cashOut.add(c);
            trace.cashOutNodes.push(c);
          }
        }
      } else {
        other.totalOut += sum;
        self.totalIn += sum;
      }
      const from = forward ? account : c;
      const to = forward ? c : account;
      const id = `${from}->${to}`;
      let edge = edges.get(id);
      if (!edge) edges.set(id, (edge = { id, source: from, target: to, amount: 0, txCount: 0, txIds: [], firstTxTime: Infinity, lastTxTime: -Infinity }));
      for (const r of rows) {
        const ms = r.timestamp.getTime();
        edge.amount += r.amount;
        edge.txCount += 1;
        edge.txIds.push(r.txnId);
        if (ms < edge.firstTxTime) edge.firstTxTime = ms;
        if (ms > edge.lastTxTime) edge.lastTxTime = ms;
      }
      trace.totalTracedAmount += sum;
      const newPath = forward ? [...path, c] : [c, ...path];
      if (path.includes(c)) {
        trace.circularPaths.push(newPath);
        other.isCircular = true;
        continue;
      }
      trace.paths.push(newPath);
      if (!queued.has(c)) {
        queued.add(c);
        queue.push({ account: c, path: newPath, hop: hop + 1 });
      }
    }
  }
  trace.nodes = [...nodes.values()];
  trace.edges = [...edges.values()];
  trace.isCircular = trace.circularPaths.length > 0;
  trace.sankeyData = trace.edges.map((e) => ({ source: e.source, target: e.target, value: e.amount }));
  return trace;
}

/** The forward and the backward trace of `startAccount` (both always computed, forward first). */
export function traceMoneyFlow(pool: readonly MfsTransaction[], startAccount: string, options: TraceOptions = {}): [MoneyFlowTrace, MoneyFlowTrace] {
  const depth = clampTraceDepth(options.maxHops);
  const min = options.minAmount;
  const reduced = typeof min === 'number' && Number.isFinite(min) ? pool.filter((t) => t.amount >= min) : pool;
  const roles = scoreVictimsAndMasterminds(reduced);
  const index = indexMfsPool(reduced);
  const both = (['forward', 'backward'] as const).map((d) => {
    const trace = directionalTrace(index, startAccount, d, depth);
    if (roles) {
      const ids = new Set(trace.nodes.map((n) => n.id));
      trace.victimAccounts = roles.victims.filter((a) => ids.has(a));
      trace.mastermindAccounts = roles.masterminds.filter((a) => ids.has(a));
    }
    return trace;
  });
  return [both[0], both[1]];
}
