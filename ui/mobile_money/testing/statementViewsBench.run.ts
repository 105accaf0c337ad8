// Benchmark of the statement views' work: grid filter and sort, dashboard and
// frequent-contact aggregation, account-graph data, and the force-directed
// layout of a 2,000-node / 5,000-edge graph (the window runs that one on the
// layout worker). Prints figures; asserts nothing.
// Run: npx vitest run --config ../bench/mobile-money-views.vitest.config.mjs
import { it } from 'vitest';
import cytoscape, { type LayoutOptions } from 'cytoscape';
import { filterBkashRecords, filterNagadRecords } from '../statementFilters';
import { initialBkashFilterState, initialNagadFilterState, type BkashRecord, type NagadRecord } from '../statementRecords';
import { bkashDashboard, nagadDashboard } from '../statementDashboard';
import { bkashFrequentContacts, nagadFrequentContacts } from '../frequentContacts';
import { sortRecords, NAGAD_NUMERIC_FIELDS, NAGAD_TIME_FIELDS } from '../statementGrid';
import { buildBkashGraph, buildNagadGraph, nagadGraphElements, visibleGraph } from '../statementGraphData';
import { buildGraphLayout } from '../graphLayout';
import { bkashCashFlow } from '../bkashServices';

const pad = (n: number, w = 2) => String(n).padStart(w, '0');
const stamp = (i: number) => {
  const minute = i * 7;
  return `2026-03-${pad(1 + (Math.floor(minute / 1440) % 28))} ${pad(Math.floor((minute % 1440) / 60))}:${pad(minute % 60)}:00`;
};
const account = (i: number) => `017${pad(i % 2000, 8)}`;

function nagad(n: number): NagadRecord[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `n${i}`, sourceFileId: 'f', fileName: 'f', rowIndex: i + 2, TXN_ID: `N${i}`, TXN_DATE_TIME: stamp(i), TXN_TYPE: i % 3 ? 'Send Money' : 'Cash In',
    STATEMENT_FOR_ACC: '01711223344', TXN_WITH_ACC: account(i), CHANNEL: 'APP', TXN_TYPE_DR_CR: i % 3 ? 'DEBIT' : 'CREDIT', TXN_AMT: (i % 900) * 10 + 50,
    AVAILABLE_BLC_AFTER_TXN: i % 5000, REFERENCE: i % 4 ? '' : `ref ${i}`, STATUS: 'Success',
  }));
}

function bkash(n: number): BkashRecord[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `b${i}`, sourceFileId: 'f', fileName: 'f', rowIndex: i + 2, trxId: `B${i}`, transactionDate: stamp(i), trxType: i % 2 ? 'Send Money' : 'Cash In',
    sender: i % 2 ? '01713667788' : account(i), receiver: i % 2 ? account(i) : '01713667788', transactedAmount: (i % 700) * 10 + 20,
    balance: i % 9000, transactionDirection: i % 2 ? 'DEBIT' : 'CREDIT',
  }));
}

function time<T>(label: string, work: () => T): { ms: number; result: T } {
  const t0 = performance.now();
  const result = work();
  const ms = performance.now() - t0;
  console.log(`  ${label}: ${ms.toFixed(0)} ms`);
  return { ms, result };
}

it('statement views', () => {
  console.log(`Statement views benchmark: Node ${process.version}`);
  for (const n of [50_000, 100_000]) {
    const nr = nagad(n);
    const br = bkash(n);
    console.log(`${n.toLocaleString('en-US')} transactions per operator:`);
    const blocks: number[] = [];
    const rules = { timeFields: NAGAD_TIME_FIELDS, numericFields: NAGAD_NUMERIC_FIELDS };
    blocks.push(time('Nagad grid filter (search + amount + type), first run with time parsing', () =>
      filterNagadRecords(nr, { ...initialNagadFilterState(), searchTerm: 'send', minTxnAmount: 100, txnTypes: ['Send Money'] })).ms);
    blocks.push(time('Nagad grid filter again (times cached)', () => filterNagadRecords(nr, { ...initialNagadFilterState(), searchTerm: '0171' })).ms);
    blocks.push(time('Nagad grid sort by time', () => sortRecords(nr, 'TXN_DATE_TIME', 'desc', rules)).ms);
    blocks.push(time('Nagad grid sort by amount', () => sortRecords(nr, 'TXN_AMT', 'asc', rules)).ms);
    blocks.push(time('Nagad grid sort by reference (text)', () => sortRecords(nr, 'REFERENCE', 'asc', rules)).ms);
    blocks.push(time('bKash grid filter', () => filterBkashRecords(br, { ...initialBkashFilterState(), searchTerm: '0171' })).ms);
    blocks.push(time('Nagad dashboard aggregation, first run (reads each record time)', () => nagadDashboard(nr)).ms);
    blocks.push(time('bKash dashboard aggregation', () => bkashDashboard(br)).ms);
    blocks.push(time('Nagad dashboard again (record times read once)', () => nagadDashboard(nr)).ms);
    blocks.push(time('Nagad frequent contacts', () => nagadFrequentContacts(nr)).ms);
    blocks.push(time('bKash frequent contacts', () => bkashFrequentContacts(br)).ms);
    blocks.push(time('bKash cash flow', () => bkashCashFlow(br)).ms);
    blocks.push(time('Nagad graph data (2,001 nodes)', () => nagadGraphElements(visibleGraph(buildNagadGraph(nr, new Set(['01711223344'])), { hiddenNodes: new Set(), hiddenEdges: new Set(), minTransactions: 0 }), new Map())).ms);
    blocks.push(time('bKash graph data', () => buildBkashGraph(br)).ms);
    console.log(`  longest main-thread block: ${Math.max(...blocks).toFixed(0)} ms`);
  }

  // 2,000 accounts and 5,000 distinct pairs.
  const rows: BkashRecord[] = [];
  for (let e = 0; e < 5000; e++) {
    const s = e % 2000;
    const t = (s + 1 + ((e * 7919) % 1999)) % 2000;
    rows.push({ id: `g${e}`, sourceFileId: 'f', fileName: 'f', rowIndex: e, sender: account(s), receiver: account(t), transactedAmount: 100 + e, trxType: 'Send Money' });
  }
  const { result: graph } = time('graph data, 2,000 nodes / 5,000 edges', () => buildBkashGraph(rows));
  console.log(`  nodes ${graph.nodes.size}, edges ${graph.edges.size}`);
  const cy = cytoscape({
    headless: true, styleEnabled: false,
    elements: [
      ...[...graph.nodes.keys()].map((id, i) => ({ group: 'nodes' as const, data: { id }, position: { x: (i % 45) * 70, y: Math.floor(i / 45) * 70 } })),
      ...[...graph.edges.values()].map((e) => ({ group: 'edges' as const, data: { id: e.id, source: e.source, target: e.target } })),
    ],
  });
  for (const id of ['cose', 'grid', 'circle', 'concentric', 'breadthfirst']) {
    const options = { ...buildGraphLayout(id), animate: false, fit: false } as unknown as LayoutOptions;
    time(`layout ${id} (on the layout worker in the window for cose)`, () => cy.layout(options).run());
  }
  cy.destroy();
});
