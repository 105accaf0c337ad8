import { describe, expect, it } from 'vitest';
import {
  bkashEdgeColour, bkashGraphElements, buildBkashGraph, buildNagadGraph, graphStatistics, graphTypeChoices,
  nagadGraphElements, statementAccountsOf, SYSTEM_NODE, visibleGraph,
} from './statementGraphData';
import { bkashRow, nagadRow, statementFile } from './testing/statementFixtures';

const ALL = { hiddenNodes: new Set<string>(), hiddenEdges: new Set<string>(), minTransactions: 0 };
const S = '01711111111';

describe('Nagad account network', () => {
  const records = [
    nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: '01722222222', TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 1000, TXN_TYPE: 'Cash In' }),
    nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: '01722222222', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 400, TXN_TYPE: 'Send Money' }),
  ];

  it('makes one node pair with an edge each way and the net flows of both sides', () => {
    const g = buildNagadGraph(records, new Set([S]));
    expect([...g.nodes.keys()]).toEqual([S, '01722222222']);
    expect(g.nodes.get(S)).toMatchObject({ transactionCount: 2, totalAmount: 600, isStatementAccount: true });
    expect(g.nodes.get('01722222222')).toMatchObject({ transactionCount: 2, totalAmount: -600, isStatementAccount: false });
    expect([...g.edges.keys()]).toEqual([`01722222222->${S}`, `${S}->01722222222`]);
    const els = nagadGraphElements(visibleGraph(g, ALL), new Map());
    const byId = new Map(els.map((e) => [e.data.id, e.data]));
    expect(byId.get(S)?.label).toBe(`${S} (SFA)\n(Tx: 2, Net: 600)`);
    expect(byId.get('01722222222')?.label).toBe('01722222222\n(Tx: 2, Net: -600)');
    expect(byId.get(`01722222222->${S}`)).toMatchObject({ label: '1 Txn(s), 1.0k\n[Cash In]', color: '#10b981' });
    expect(byId.get(`${S}->01722222222`)).toMatchObject({ label: '1 Txn(s), 400\n[Send Money]', color: '#ef4444' });
  });

  it('treats "__proto__" and "constructor" as ordinary accounts and SYSTEM as the operator', () => {
    const rows = [
      nagadRow({ STATEMENT_FOR_ACC: '__proto__', TXN_WITH_ACC: 'constructor', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 50 }),
      nagadRow({ STATEMENT_FOR_ACC: '__proto__', TXN_WITH_ACC: 'SYSTEM', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 5 }),
      nagadRow({ STATEMENT_FOR_ACC: '__proto__', TXN_WITH_ACC: 'system', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 5 }),
    ];
    const g = buildNagadGraph(rows, new Set(['__proto__']));
    expect([...g.nodes.keys()]).toEqual(['__proto__', 'constructor', SYSTEM_NODE, 'system']);
    expect(g.nodes.get('__proto__')?.transactionCount).toBe(3);
    const els = nagadGraphElements(visibleGraph(g, ALL), new Map([['constructor', 'Shop']]));
    const sys = els.find((e) => e.data.id === SYSTEM_NODE)!.data;
    expect(sys).toMatchObject({ label: 'SYSTEM\n(Tx: 1, Net: 5)', color: '#f59e0b', borderColor: '#d97706' });
    expect(els.find((e) => e.data.id === 'constructor')!.data.label).toBe('Shop\n(Tx: 1, Net: 50)');
  });

  it('marks a counterparty that is another file\'s statement account, even when that file is not filtered in', () => {
    const other = statementFile('b', [nagadRow({ STATEMENT_FOR_ACC: '01733333333' })]);
    const main = statementFile('a', [nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: '01733333333', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 10 })]);
    const g = buildNagadGraph(main.records, statementAccountsOf([main, other]));
    const els = nagadGraphElements(visibleGraph(g, ALL), new Map());
    expect(els.find((e) => e.data.id === '01733333333')!.data).toMatchObject({ label: '01733333333 (SFA)\n(Tx: 1, Net: 10)', color: '#3b82f6' });
  });

  it('skips records without both accounts or a numeric amount, and types not ticked (untyped records pass)', () => {
    const rows = [
      nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'A', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1, TXN_TYPE: 'Cash Out' }),
      nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'B', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1, TXN_TYPE: 'Send Money' }),
      nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'C', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1 }),
      nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'D', TXN_TYPE_DR_CR: 'DEBIT' }),
      nagadRow({ STATEMENT_FOR_ACC: S, TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1 }),
    ];
    expect([...buildNagadGraph(rows, new Set(), ['Cash Out']).nodes.keys()]).toEqual([S, 'A', 'C']);
    expect(graphTypeChoices(rows, (r) => r.TXN_TYPE)).toEqual(['Cash Out', 'Send Money']);
  });

  it('hides accounts below the minimum with their edges, and hidden nodes and edges', () => {
    const rows = [1, 2, 3].map(() => nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'A', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 10 }));
    rows.push(nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'B', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 10 }));
    const g = buildNagadGraph(rows, new Set([S]));
    const v = visibleGraph(g, { ...ALL, minTransactions: 3 });
    expect(v.nodes.map((n) => n.id)).toEqual([S, 'A']);
    expect(v.edges.map((e) => e.id)).toEqual([`${S}->A`]);
    expect(visibleGraph(g, { ...ALL, hiddenEdges: new Set([`${S}->A`]) }).edges.map((e) => e.id)).toEqual([`${S}->B`]);
    expect(visibleGraph(g, { ...ALL, hiddenNodes: new Set(['A']) }).nodes.map((n) => n.id)).toEqual([S, 'B']);
    expect(graphStatistics(v)).toEqual({ nodeCount: 2, edgeCount: 1, totalAmount: 30, topHub: { id: S, transactionCount: 4 } });
    expect(graphStatistics({ nodes: [], edges: [] }).topHub).toBeNull();
  });

  it('sizes nodes and edges within their bounds', () => {
    const many = Array.from({ length: 40 }, () => nagadRow({ STATEMENT_FOR_ACC: S, TXN_WITH_ACC: 'A', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1 }));
    const els = nagadGraphElements(visibleGraph(buildNagadGraph(many.slice(0, 1).concat(many), new Set([S])), ALL), new Map());
    expect(els.find((e) => e.data.id === S)!.data.size).toBe(90);
    expect(els.find((e) => e.data.id === `${S}->A`)!.data.width).toBe(9);
    const one = nagadGraphElements(visibleGraph(buildNagadGraph(many.slice(0, 1), new Set([S])), ALL), new Map());
    expect(one.find((e) => e.data.id === S)!.data.size).toBe(35);
    expect(one.find((e) => e.data.id === `${S}->A`)!.data.width).toBeCloseTo(2.1);
  });
});

describe('bKash account network', () => {
  it('draws every record sender to receiver with both ends counted and the first and last times', () => {
    const rows = [
      bkashRow({ sender: 'A', receiver: 'B', transactedAmount: 500, trxType: 'Send Money', transactionDate: '2024-01-05 10:00:00' }),
      bkashRow({ sender: 'A', receiver: 'B', transactedAmount: 1500, trxType: 'Cash Out', transactionDate: '2024-01-03 10:00:00' }),
      bkashRow({ sender: 'B', receiver: '__proto__', transactedAmount: 200, trxType: 'Payment' }),
      bkashRow({ sender: 'B', receiver: '', transactedAmount: 200 }),
      bkashRow({ sender: 'B', receiver: 'C', transactedAmount: NaN }),
    ];
    const g = buildBkashGraph(rows);
    expect(g.nodes.get('A')).toMatchObject({ transactionCount: 2, totalSent: 2000, totalReceived: 0 });
    expect(g.nodes.get('B')).toMatchObject({ transactionCount: 3, totalSent: 200, totalReceived: 2000 });
    expect(g.nodes.get('__proto__')).toMatchObject({ transactionCount: 1, totalReceived: 200 });
    const e = g.edges.get('A->B')!;
    expect(e.lastTimestamp! - e.firstTimestamp!).toBe(2 * 86_400_000);
    const els = bkashGraphElements(visibleGraph(g, ALL), new Map());
    const ab = els.find((x) => x.data.id === 'A->B')!.data;
    expect(ab.label).toBe('2 Tx(s), 2.0k\n[Send Money, Cash Out]');
    expect(ab.color).toBe('#D946EF');
    expect(els.find((x) => x.data.id === 'B')!.data.label).toBe('B\n(Tx: 3, S: 200, R: 2.0k)');
    expect([...buildBkashGraph(rows, ['Payment']).edges.keys()]).toEqual(['B->__proto__']);
  });

  it.each([
    [['Cash Out', 'Send Money'], '#D946EF'], [['Payment'], '#10B981'], [['Cash In'], '#22C55E'], [['cash out'], '#EF4444'],
    [['Airtime Topup'], '#0EA5E9'], [['Mobile Recharge'], '#0EA5E9'], [['Bill Pay'], '#A1A1AA'], [[], '#A1A1AA'],
  ])('edge of %j is drawn in %s', (types, colour) => {
    expect(bkashEdgeColour(types)).toBe(colour);
  });
});

describe('a transfer in both parties\' statements', () => {
  it('is one edge of the bKash network, whichever file it is read from first', () => {
    const rows = [
      bkashRow({ sourceFileId: 'a', trxId: 'X1', sender: 'A', receiver: 'B', transactedAmount: 24_000, trxType: 'Send Money' }),
      bkashRow({ sourceFileId: 'b', trxId: 'X1', sender: 'A', receiver: 'B', transactedAmount: 24_000, trxType: 'Receive Money' }),
      // The same id twice in one file is two rows of that statement, kept as they are.
      bkashRow({ sourceFileId: 'b', trxId: 'X2', sender: 'B', receiver: 'C', transactedAmount: 10 }),
      bkashRow({ sourceFileId: 'b', trxId: 'X2', sender: 'B', receiver: 'C', transactedAmount: 10 }),
    ];
    const g = buildBkashGraph(rows);
    expect([g.edges.get('A->B')?.callCount, g.edges.get('A->B')?.durationSum, g.nodes.get('B')?.totalReceived]).toEqual([1, 24_000, 24_000]);
    expect(g.edges.get('B->C')?.callCount).toBe(2);
  });

  it('is one edge of the Nagad network', () => {
    const rows = [
      nagadRow({ sourceFileId: 'a', TXN_ID: 'N1', STATEMENT_FOR_ACC: 'A', TXN_WITH_ACC: 'B', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 25_000 }),
      nagadRow({ sourceFileId: 'b', TXN_ID: 'N1', STATEMENT_FOR_ACC: 'B', TXN_WITH_ACC: 'A', TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 25_000 }),
    ];
    const g = buildNagadGraph(rows, new Set(['A', 'B']));
    expect([...g.edges.values()].map((e) => [e.id, e.callCount, e.durationSum])).toEqual([['A->B', 1, 25_000]]);
    expect([g.nodes.get('A')?.totalAmount, g.nodes.get('B')?.totalAmount]).toEqual([-25_000, 25_000]);
  });
});
