// The account networks of the Nagad and bKash statements: one node per
// account, one directed edge per pair of accounts that exchanged money. Pure:
// the views hand the result to the graph library. Accounts are keyed in Maps,
// so an account text such as "__proto__" is an ordinary key.
import type { ElementDefinition } from 'cytoscape';
import { parseDate } from '../base/dateUtils';
import { formatCompactAmount } from './graphLayout';
import { repeatedTransferTest } from './statementAccounts';
import type { BkashRecord, NagadRecord } from './statementRecords';

export const SYSTEM_NODE = 'SYSTEM_NODE';

export interface AccountNode {
  id: string;
  type: 'account';
  transactionCount: number;
  /** Nagad: a statement account of any uploaded file. */
  isStatementAccount?: boolean;
  /** Nagad: net money into the account. */
  totalAmount?: number;
  /** bKash. */
  totalSent?: number;
  totalReceived?: number;
}

export interface AccountEdge {
  id: string;
  source: string;
  target: string;
  callCount: number;
  /** Sum of the amounts (named as the call graphs name their edge weight). */
  durationSum: number;
  transactionTypes: Set<string>;
  /** bKash: ms of the earliest and latest readable transaction time. */
  firstTimestamp?: number;
  lastTimestamp?: number;
}

export interface AccountGraph {
  nodes: Map<string, AccountNode>;
  edges: Map<string, AccountEdge>;
}

export const edgeId = (source: string, target: string) => `${source}->${target}`;

function typeAllowed(type: string | undefined, ticked: ReadonlySet<string>): boolean {
  return ticked.size === 0 || !type || ticked.has(type);
}

function nodeOf(nodes: Map<string, AccountNode>, id: string, init: Partial<AccountNode>): AccountNode {
  let n = nodes.get(id);
  if (!n) {
    n = { id, type: 'account', transactionCount: 0, ...init };
    nodes.set(id, n);
  }
  return n;
}

function edgeOf(edges: Map<string, AccountEdge>, source: string, target: string): AccountEdge {
  const id = edgeId(source, target);
  let e = edges.get(id);
  if (!e) {
    e = { id, source, target, callCount: 0, durationSum: 0, transactionTypes: new Set() };
    edges.set(id, e);
  }
  return e;
}

const isAmount = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** Every statement account of the given files (all uploaded files, not only the filtered records). */
export function statementAccountsOf(files: readonly { records: readonly NagadRecord[] }[]): Set<string> {
  const out = new Set<string>();
  for (const f of files) for (const r of f.records) if (r.STATEMENT_FOR_ACC) out.add(r.STATEMENT_FOR_ACC);
  return out;
}

export function buildNagadGraph(records: readonly NagadRecord[], statementAccounts: ReadonlySet<string>, tickedTypes: readonly string[] = []): AccountGraph {
  const ticked = new Set(tickedTypes);
  // A transfer between two loaded statements is one edge, not two.
  const repeated = repeatedTransferTest(records);
  const nodes = new Map<string, AccountNode>();
  const edges = new Map<string, AccountEdge>();
  for (const r of records) {
    const p = r.STATEMENT_FOR_ACC;
    const rawC = r.TXN_WITH_ACC;
    if (!p || !rawC || !isAmount(r.TXN_AMT) || !typeAllowed(r.TXN_TYPE, ticked)) continue;
    const c = rawC === 'SYSTEM' ? SYSTEM_NODE : rawC;
    const amount = r.TXN_AMT;
    const credit = r.TXN_TYPE_DR_CR === 'CREDIT';
    if (repeated(r.sourceFileId, r.TXN_ID, credit ? c : p, credit ? p : c, amount)) continue;
    const pn = nodeOf(nodes, p, { isStatementAccount: true, totalAmount: 0 });
    pn.isStatementAccount = true;
    pn.transactionCount += 1;
    pn.totalAmount = (pn.totalAmount ?? 0) + (credit ? amount : -amount);
    const cn = nodeOf(nodes, c, { isStatementAccount: false, totalAmount: 0 });
    if (c !== SYSTEM_NODE && statementAccounts.has(c)) cn.isStatementAccount = true;
    cn.transactionCount += 1;
    cn.totalAmount = (cn.totalAmount ?? 0) + (credit ? -amount : amount);
    const e = credit ? edgeOf(edges, c, p) : edgeOf(edges, p, c);
    e.callCount += 1;
    e.durationSum += amount;
    if (r.TXN_TYPE) e.transactionTypes.add(r.TXN_TYPE);
  }
  return { nodes, edges };
}

export function buildBkashGraph(records: readonly BkashRecord[], tickedTypes: readonly string[] = []): AccountGraph {
  const ticked = new Set(tickedTypes);
  const repeated = repeatedTransferTest(records);
  const nodes = new Map<string, AccountNode>();
  const edges = new Map<string, AccountEdge>();
  for (const r of records) {
    const s = r.sender;
    const t = r.receiver;
    if (!s || !t || !isAmount(r.transactedAmount) || !typeAllowed(r.trxType, ticked)) continue;
    const amount = r.transactedAmount;
    if (repeated(r.sourceFileId, r.trxId, s, t, amount)) continue;
    const sn = nodeOf(nodes, s, { totalSent: 0, totalReceived: 0 });
    sn.transactionCount += 1;
    sn.totalSent = (sn.totalSent ?? 0) + amount;
    const tn = nodeOf(nodes, t, { totalSent: 0, totalReceived: 0 });
    tn.transactionCount += 1;
    tn.totalReceived = (tn.totalReceived ?? 0) + amount;
    const e = edgeOf(edges, s, t);
    e.callCount += 1;
    e.durationSum += amount;
    if (r.trxType) e.transactionTypes.add(r.trxType);
    const ms = r.transactionDate ? parseDate(r.transactionDate)?.getTime() : undefined;
    if (ms !== undefined && !Number.isNaN(ms)) {
      if (e.firstTimestamp === undefined || ms < e.firstTimestamp) e.firstTimestamp = ms;
      if (e.lastTimestamp === undefined || ms > e.lastTimestamp) e.lastTimestamp = ms;
    }
  }
  return { nodes, edges };
}

export interface VisibilityRules {
  hiddenNodes: ReadonlySet<string>;
  hiddenEdges: ReadonlySet<string>;
  minTransactions: number;
}

export interface VisibleGraph {
  nodes: AccountNode[];
  edges: AccountEdge[];
}

export function visibleGraph(graph: AccountGraph, rules: VisibilityRules): VisibleGraph {
  const nodes: AccountNode[] = [];
  const shown = new Set<string>();
  for (const n of graph.nodes.values()) {
    if (rules.hiddenNodes.has(n.id) || n.transactionCount < rules.minTransactions) continue;
    nodes.push(n);
    shown.add(n.id);
  }
  const edges: AccountEdge[] = [];
  for (const e of graph.edges.values()) {
    if (shown.has(e.source) && shown.has(e.target) && !rules.hiddenEdges.has(e.id)) edges.push(e);
  }
  return { nodes, edges };
}

/** Distinct transaction types of the records, sorted. */
export function graphTypeChoices<R>(records: readonly R[], typeOf: (r: R) => string | undefined): string[] {
  const set = new Set<string>();
  for (const r of records) {
    const t = typeOf(r);
    if (t) set.add(t);
  }
  return [...set].sort((a, b) => a.localeCompare(b));
}

export interface GraphStatistics {
  nodeCount: number;
  edgeCount: number;
  totalAmount: number;
  topHub: { id: string; transactionCount: number } | null;
}

export function graphStatistics(g: VisibleGraph): GraphStatistics {
  let totalAmount = 0;
  for (const e of g.edges) totalAmount += e.durationSum;
  let topHub: GraphStatistics['topHub'] = null;
  for (const n of g.nodes) {
    if (!topHub || n.transactionCount > topHub.transactionCount) topHub = { id: n.id, transactionCount: n.transactionCount };
  }
  return { nodeCount: g.nodes.length, edgeCount: g.edges.length, totalAmount, topHub };
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export type CustomNames = ReadonlyMap<string, string>;

/** The name shown for a node: the custom name, else "SYSTEM" for the operator, else the account. */
export function nodeDisplayName(id: string, names: CustomNames): string {
  return names.get(id) ?? (id === SYSTEM_NODE ? 'SYSTEM' : id);
}

const typesLine = (types: Set<string>, max: number) =>
  types.size >= 1 && types.size <= max ? `\n[${[...types].join(', ')}]` : '';

/** Element data of the Nagad network; colours and sizes travel in the data, the style reads them. */
export function nagadGraphElements(g: VisibleGraph, names: CustomNames): ElementDefinition[] {
  const statement = new Map<string, boolean>();
  const out: ElementDefinition[] = [];
  for (const n of g.nodes) {
    const isSystem = n.id === SYSTEM_NODE;
    const isStatement = !!n.isStatementAccount && !isSystem;
    statement.set(n.id, isStatement);
    const name = nodeDisplayName(n.id, names);
    out.push({
      group: 'nodes',
      data: {
        id: n.id, type: n.type, transactionCount: n.transactionCount, isStatementAccount: !!n.isStatementAccount,
        totalAmount: n.totalAmount ?? 0, customName: names.get(n.id) ?? '', displayName: name,
        label: `${name}${isStatement ? ' (SFA)' : ''}\n(Tx: ${n.transactionCount}, Net: ${formatCompactAmount(n.totalAmount ?? 0)})`,
        color: isSystem ? '#f59e0b' : isStatement ? '#3b82f6' : '#6b7280',
        borderColor: isSystem ? '#d97706' : isStatement ? '#1d4ed8' : '#4b5563',
        size: clamp(n.transactionCount * 2.5 + 30, 35, 90),
      },
    });
  }
  for (const e of g.edges) {
    out.push({
      group: 'edges',
      data: {
        id: e.id, source: e.source, target: e.target, callCount: e.callCount, durationSum: e.durationSum,
        transactionTypes: [...e.transactionTypes],
        label: `${e.callCount} Txn(s), ${formatCompactAmount(e.durationSum)}${typesLine(e.transactionTypes, 3)}`,
        color: statement.get(e.source) ? '#ef4444' : statement.get(e.target) ? '#10b981' : '#a1a1aa',
        width: clamp(e.callCount * 0.6 + 1.5, 1.5, 9),
      },
    });
  }
  return out;
}

const BKASH_EDGE_COLOURS: ReadonlyArray<readonly [readonly string[], string]> = [
  [['send money'], '#D946EF'],
  [['payment'], '#10B981'],
  [['cash in'], '#22C55E'],
  [['cash out'], '#EF4444'],
  [['mobile recharge', 'airtime topup'], '#0EA5E9'],
];

/** The colour of the first service (in the table's order) among the edge's types. */
export function bkashEdgeColour(types: Iterable<string>): string {
  const lower = new Set([...types].map((t) => t.trim().toLowerCase()));
  for (const [names, colour] of BKASH_EDGE_COLOURS) if (names.some((n) => lower.has(n))) return colour;
  return '#A1A1AA';
}

export function bkashGraphElements(g: VisibleGraph, names: CustomNames): ElementDefinition[] {
  const out: ElementDefinition[] = [];
  for (const n of g.nodes) {
    const name = nodeDisplayName(n.id, names);
    out.push({
      group: 'nodes',
      data: {
        id: n.id, type: n.type, transactionCount: n.transactionCount, totalSent: n.totalSent ?? 0, totalReceived: n.totalReceived ?? 0,
        customName: names.get(n.id) ?? '', displayName: name,
        label: `${name}\n(Tx: ${n.transactionCount}, S: ${formatCompactAmount(n.totalSent ?? 0)}, R: ${formatCompactAmount(n.totalReceived ?? 0)})`,
        size: clamp(n.transactionCount * 2 + 35, 40, 100),
      },
    });
  }
  for (const e of g.edges) {
    out.push({
      group: 'edges',
      data: {
        id: e.id, source: e.source, target: e.target, callCount: e.callCount, durationSum: e.durationSum,
        transactionTypes: [...e.transactionTypes], firstTimestamp: e.firstTimestamp ?? null, lastTimestamp: e.lastTimestamp ?? null,
        label: `${e.callCount} Tx(s), ${formatCompactAmount(e.durationSum)}${typesLine(e.transactionTypes, 2)}`,
        color: bkashEdgeColour(e.transactionTypes),
        width: clamp(e.callCount * 0.8 + 1.5, 2, 10),
      },
    });
  }
  return out;
}
