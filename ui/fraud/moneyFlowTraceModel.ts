// What the money-flow trace view draws, as plain data: the role of every
// account, the graph's elements and the Sankey diagram's nodes and links.
// No React and no drawing library here.
import { sankey, sankeyLinkHorizontal } from 'd3-sankey';
import { fileSafeName } from '../base/exportUtils';
import { formatCompactAmount } from '../mobile_money';
import type { MfsTransaction } from './mfsTransactions';
import type { FlowEdge, FlowNode, MoneyFlowTrace } from './moneyFlowTrace';
import { isRealCounterparty } from './poolIndex';
import { groupDigits } from './amountText';

export type TraceRole = 'victim' | 'mastermind' | 'start' | 'cashout' | 'circular' | 'intermediate';

export const ROLE_COLOURS: Record<TraceRole, { fill: string; graphBorder: string; sankeyBorder: string; label: string }> = {
  victim: { fill: '#0D9488', graphBorder: '#0f766e', sankeyBorder: '#0f766e', label: 'ভিকটিম' },
  mastermind: { fill: '#BE185D', graphBorder: '#9d174d', sankeyBorder: '#9d174d', label: 'চিটার' },
  start: { fill: '#7C3AED', graphBorder: '#5b21b6', sankeyBorder: '#5b21b6', label: 'Start' },
  cashout: { fill: '#DC2626', graphBorder: '#b91c1c', sankeyBorder: '#b91c1c', label: 'Cash-Out' },
  circular: { fill: '#F59E0B', graphBorder: '#1f2937', sankeyBorder: '#d97706', label: 'Circular' },
  intermediate: { fill: '#E2136E', graphBorder: '#1f2937', sankeyBorder: '#374151', label: 'Intermediate' },
};

export const LINK_COLOUR = '#6366F1';
export const CASH_OUT_LINK = '#B91C1C';

export type TimeWindow = 'all' | '24h' | '7d' | '30d';
const WINDOW_MS: Record<TimeWindow, number> = { all: Infinity, '24h': 86_400_000, '7d': 604_800_000, '30d': 2_592_000_000 };

/** The transactions not older than the window before `now` ("all" keeps every one). */
export function withinWindow(pool: readonly MfsTransaction[], window: TimeWindow, now: number): readonly MfsTransaction[] {
  if (window === 'all') return pool;
  const from = now - WINDOW_MS[window];
  return pool.filter((t) => t.hasTime && t.timestamp.getTime() >= from);
}

/** The first 100 accounts of the pool, sorted as text, for the account field's suggestions. */
export function traceAccountSuggestions(pool: readonly MfsTransaction[], limit = 100): string[] {
  const all = new Set<string>();
  for (const t of pool) {
    if (isRealCounterparty(t.accountPrimary)) all.add(t.accountPrimary);
    if (isRealCounterparty(t.accountCounterparty)) all.add(t.accountCounterparty);
  }
  return [...all].sort().slice(0, limit);
}

export interface RoleFacts {
  victims: ReadonlySet<string>;
  masterminds: ReadonlySet<string>;
  start: string;
  cashOut: ReadonlySet<string>;
  /** Graph: nodes reached again on a path; Sankey: every account of any circular path. */
  circular: ReadonlySet<string>;
}

export function roleFacts(trace: MoneyFlowTrace, circular: 'graph' | 'sankey'): RoleFacts {
  return {
    victims: new Set(trace.victimAccounts),
    masterminds: new Set(trace.mastermindAccounts),
    start: trace.startAccount,
    cashOut: new Set(trace.cashOutNodes),
    circular: new Set(circular === 'graph' ? trace.nodes.filter((n) => n.isCircular).map((n) => n.id) : trace.circularPaths.flat()),
  };
}

/** The role an account is drawn in: the first of victim, mastermind, start, cash-out, circular, intermediate. */
export function roleOf(id: string, f: RoleFacts): TraceRole {
  if (f.victims.has(id)) return 'victim';
  if (f.masterminds.has(id)) return 'mastermind';
  if (id === f.start) return 'start';
  if (f.cashOut.has(id)) return 'cashout';
  if (f.circular.has(id)) return 'circular';
  return 'intermediate';
}

/** Every role badge that applies to an account (the tooltip lists them all). */
export function roleBadges(node: FlowNode, f: RoleFacts): string[] {
  const out: string[] = [];
  if (f.victims.has(node.id)) out.push('ভিকটিম');
  if (f.masterminds.has(node.id)) out.push('চিটার');
  if (node.id === f.start) out.push('Start');
  if (node.isCashOut) out.push('Cash-Out');
  if (node.isCircular) out.push('Circular');
  return out;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
export const bdt = groupDigits;

export interface TraceElement {
  group: 'nodes' | 'edges';
  data: Record<string, string | number | boolean>;
}

/** The graph's nodes and edges, leaving out hidden nodes, hidden edges and edges at a hidden node. */
export function traceGraphElements(trace: MoneyFlowTrace, hiddenNodes: ReadonlySet<string>, hiddenEdges: ReadonlySet<string>): TraceElement[] {
  const f = roleFacts(trace, 'graph');
  const out: TraceElement[] = [];
  for (const n of trace.nodes) {
    if (hiddenNodes.has(n.id)) continue;
    const total = n.totalIn + n.totalOut;
    const lines = [n.id, formatCompactAmount(total)];
    if (f.victims.has(n.id)) lines.push('[ভিকটিম]');
    if (f.masterminds.has(n.id)) lines.push('[চিটার]');
    const role = roleOf(n.id, f);
    out.push({
      group: 'nodes',
      data: {
        id: n.id, label: lines.join('\n'), role, fill: ROLE_COLOURS[role].fill, border: ROLE_COLOURS[role].graphBorder,
        size: clamp(Math.sqrt(total || 1) / 50 + 40, 45, 90),
      },
    });
  }
  for (const e of trace.edges) {
    if (hiddenEdges.has(e.id) || hiddenNodes.has(e.source) || hiddenNodes.has(e.target)) continue;
    out.push({
      group: 'edges',
      data: {
        id: e.id, source: e.source, target: e.target, label: `${e.txCount} Tx · BDT ${bdt(e.amount)}`,
        colour: f.cashOut.has(e.target) ? CASH_OUT_LINK : LINK_COLOUR, width: clamp(e.amount / 3000 + 1.5, 2, 12),
      },
    });
  }
  return out;
}

export function tracePngName(start: string, date: string): string {
  return `money_flow_trace_${start.trim() ? fileSafeName(start.trim()) : 'graph'}_${date}.png`;
}

export function edgeTooltip(e: FlowEdge, f: RoleFacts, when: (ms: number) => string): [string, string][] {
  const rows: [string, string][] = [[`${e.source} → ${e.target}`, '']];
  if (f.cashOut.has(e.target)) rows.push(['Cash-Out', '']);
  rows.push(['Amount:', `BDT ${bdt(e.amount)}`], ['Transactions:', String(e.txCount)], ['First:', when(e.firstTxTime)], ['Last:', when(e.lastTxTime)]);
  return rows;
}

export function nodeTooltip(n: FlowNode, f: RoleFacts): [string, string][] {
  const badges = roleBadges(n, f);
  return [[n.id, badges.join(' · ')], ['Total Flow:', `BDT ${bdt(n.totalIn + n.totalOut)}`], ['Transactions:', String(n.txCount)], ['Hop Level:', String(n.level)]];
}

// ---------------------------------------------------------------- Sankey

export interface SankeyBar {
  id: string;
  x0: number;
  x1: number;
  y0: number;
  y1: number;
  fill: string;
  border: string;
}

export interface SankeyRibbon {
  source: string;
  target: string;
  value: number;
  path: string;
  colour: string;
  width: number;
}

export interface SankeyPicture {
  bars: SankeyBar[];
  ribbons: SankeyRibbon[];
  /** Links left out because they would close a loop, which a Sankey diagram cannot draw. */
  loopLinks: number;
}

export const SANKEY_HEIGHT = 500;
const SANKEY_MARGIN = { top: 35, bottom: 35, left: 120, right: 120 };

function ribbonColour(target: string, f: RoleFacts): string {
  if (f.cashOut.has(target)) return CASH_OUT_LINK;
  if (f.masterminds.has(target)) return ROLE_COLOURS.mastermind.fill;
  if (f.victims.has(target)) return ROLE_COLOURS.victim.fill;
  return LINK_COLOUR;
}

/** The Sankey layout of a trace for a drawing `width` pixels wide. */
export function sankeyPicture(trace: MoneyFlowTrace, width: number): SankeyPicture {
  const f = roleFacts(trace, 'sankey');
  const order: string[] = [];
  const seen = new Set<string>();
  const note = (id: string) => {
    if (!seen.has(id)) {
      seen.add(id);
      order.push(id);
    }
  };
  // Links are added in order; one that would close a loop is left out.
  const next = new Map<string, string[]>();
  const reaches = (from: string, to: string) => {
    const stack = [from];
    const visited = new Set<string>();
    while (stack.length) {
      const at = stack.pop()!;
      if (at === to) return true;
      if (visited.has(at)) continue;
      visited.add(at);
      for (const n of next.get(at) ?? []) stack.push(n);
    }
    return false;
  };
  const links: { source: string; target: string; value: number }[] = [];
  let loopLinks = 0;
  for (const d of trace.sankeyData) {
    if (d.value <= 0) continue;
    if (d.source === d.target || reaches(d.target, d.source)) {
      loopLinks++;
      continue;
    }
    note(d.source);
    note(d.target);
    links.push({ ...d });
    const l = next.get(d.source);
    if (l) l.push(d.target);
    else next.set(d.source, [d.target]);
  }
  if (links.length === 0) return { bars: [], ribbons: [], loopLinks };
  const layout = sankey<{ id: string }, { source: string; target: string; value: number }>()
    .nodeId((n) => n.id)
    .nodeWidth(22)
    .nodePadding(26)
    .iterations(64)
    .nodeSort(null as never)
    .extent([[SANKEY_MARGIN.left, SANKEY_MARGIN.top], [Math.max(SANKEY_MARGIN.left + 100, width - SANKEY_MARGIN.right), SANKEY_HEIGHT - SANKEY_MARGIN.bottom]]);
  const graph = layout({ nodes: order.map((id) => ({ id })), links: links.map((l) => ({ ...l })) });
  const path = sankeyLinkHorizontal();
  const bars = graph.nodes.map((n) => {
    const role = roleOf(n.id, f);
    return { id: n.id, x0: n.x0 ?? 0, x1: n.x1 ?? 0, y0: n.y0 ?? 0, y1: n.y1 ?? 0, fill: ROLE_COLOURS[role].fill, border: ROLE_COLOURS[role].sankeyBorder };
  });
  const ribbons = graph.links.map((l) => {
    const source = (l.source as { id: string }).id;
    const target = (l.target as { id: string }).id;
    return { source, target, value: l.value, path: path(l as never) ?? '', colour: ribbonColour(target, f), width: clamp(l.value / 1000, 3, 28) };
  });
  return { bars, ribbons, loopLinks };
}
