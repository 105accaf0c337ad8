import { describe, expect, it } from 'vitest';
import { isCashOutType, scoreVictimsAndMasterminds, traceMoneyFlow } from './moneyFlowTrace';
import { MIN, T0, pay, pool, receive } from './testing/poolFixtures';

const at = (m: number) => ({ at: T0 + m * MIN });

describe('traceMoneyFlow', () => {
  it('counts a diamond once: the account reached twice is expanded once, both paths are listed', () => {
    const p = pool(pay('A', 'B', 100, at(1)), pay('A', 'C', 200, at(2)), pay('B', 'D', 50, at(3)), pay('C', 'D', 70, at(4)), pay('D', 'E', 1000, at(5)));
    const [fwd] = traceMoneyFlow(p, 'A', { maxHops: 5 });
    expect(fwd.paths).toEqual([['A', 'B'], ['A', 'C'], ['A', 'B', 'D'], ['A', 'C', 'D'], ['A', 'B', 'D', 'E']]);
    const de = fwd.edges.find((e) => e.id === 'D->E')!;
    expect([de.amount, de.txCount, de.txIds.length]).toEqual([1000, 1, 1]);
    expect(fwd.totalTracedAmount).toBe(100 + 200 + 50 + 70 + 1000);
    const d = fwd.nodes.find((n) => n.id === 'D')!;
    expect([d.totalIn, d.totalOut, d.txCount, d.level]).toEqual([120, 1000, 3, 2]);
    expect(fwd.splitFlows).toEqual([{ account: 'A', targets: ['B', 'C'], amounts: [100, 200] }]);
    expect(fwd.isCircular).toBe(false);
    expect(fwd.sankeyData).toEqual(fwd.edges.map((e) => ({ source: e.source, target: e.target, value: e.amount })));
  });

  it('finds a cycle back to the start and stops there', () => {
    const p = pool(pay('A', 'B', 1000, at(1)), pay('B', 'C', 500, at(2)), pay('C', 'A', 200, at(3)));
    const [fwd] = traceMoneyFlow(p, 'A', { maxHops: 3 });
    expect(fwd.paths).toEqual([['A', 'B'], ['A', 'B', 'C']]);
    expect(fwd.circularPaths).toEqual([['A', 'B', 'C', 'A']]);
    expect(fwd.isCircular).toBe(true);
    expect(fwd.nodes.find((n) => n.id === 'A')!.isCircular).toBe(true);
    expect(fwd.totalTracedAmount).toBe(1700);
  });

  it('follows a split flow backward from the receiver and marks cash-outs only forward', () => {
    // B collects from three senders (CREDIT rows of B) and cashes out at agent D.
    const p = pool(receive('B', 'V1', 5000, at(1)), receive('B', 'V2', 3000, at(2)), receive('B', 'V2', 1000, at(3)),
      pay('B', 'D', 8500, { type: 'Cash Out', ...at(4) }), pay('B', 'SYSTEM', 20, at(5)));
    const [fwd, back] = traceMoneyFlow(p, 'B');
    expect(fwd.cashOutNodes).toEqual(['D']);
    expect(fwd.nodes.map((n) => n.id)).toEqual(['B', 'D']);
    expect(back.direction).toBe('backward');
    expect(back.paths).toEqual([['V1', 'B'], ['V2', 'B']]);
    expect(back.edges.map((e) => [e.id, e.amount, e.txCount])).toEqual([['V1->B', 5000, 1], ['V2->B', 4000, 2]]);
    expect(back.splitFlows).toEqual([{ account: 'B', targets: ['V1', 'V2'], amounts: [5000, 4000] }]);
    expect(back.cashOutNodes).toEqual([]);
    expect(back.nodes.some((n) => n.isCashOut)).toBe(false);
  });

  it('handles the bounds: no movements, depth clamped, minimum amount', () => {
    const p = pool(pay('A', 'B', 4999, at(1)), pay('B', 'C', 6000, at(2)), pay('C', 'D', 6000, at(3)), pay('D', 'E', 6000, at(4)),
      pay('E', 'F', 6000, at(5)), pay('F', 'G', 6000, at(6)), pay('G', 'H', 6000, at(7)));
    const [none] = traceMoneyFlow(p, 'Z');
    expect([none.nodes.length, none.edges.length, none.paths.length, none.totalTracedAmount]).toEqual([1, 0, 0, 0]);
    expect(traceMoneyFlow(p, 'A', { maxHops: 0 })[0].paths).toEqual([['A', 'B']]);
    expect(traceMoneyFlow(p, 'B', { maxHops: 9 })[0].nodes.map((n) => n.id)).toEqual(['B', 'C', 'D', 'E', 'F', 'G']);
    expect(traceMoneyFlow(p, 'A', { minAmount: 5000 })[0].edges).toEqual([]);
  });
});

describe('scoreVictimsAndMasterminds', () => {
  it('ranks masterminds by cash-out and sends, victims by payments, never both', () => {
    const p = pool(
      receive('M', 'V1', 10_000, at(1)), receive('M', 'V1', 10_000, at(2)), receive('M', 'V2', 5000, at(3)),
      pay('M', 'AGENT', 20_000, { type: 'Cash Out', ...at(4) }), pay('K', 'M', 100, at(5)), pay('K', 'SYSTEM', 9999, at(6)),
    );
    const roles = scoreVictimsAndMasterminds(p)!;
    // M: 1.5 x 20000 + 5000; K: 100 + 3000 (the SYSTEM payment does not count).
    expect(roles.masterminds).toEqual(['M', 'K']);
    expect(roles.victims).toEqual(['V1', 'V2']);
  });

  it('gives no roles for one statement holder, and none to an account that only receives', () => {
    expect(scoreVictimsAndMasterminds(pool(receive('M', 'V1', 100, at(1)), pay('M', 'X', 50, at(2))))).toBeNull();
    const roles = scoreVictimsAndMasterminds(pool(receive('M', 'V1', 100, at(1)), receive('N', 'V2', 100, at(2))))!;
    expect(roles.masterminds).toEqual([]);
  });

  it('limits each trace to its own accounts', () => {
    const p = pool(receive('M', 'V1', 9000, at(1)), pay('M', 'D', 9000, { type: 'cashout', ...at(2) }), receive('N', 'V2', 100, at(3)));
    const [fwd, back] = traceMoneyFlow(p, 'M');
    expect(fwd.mastermindAccounts).toEqual(['M']);
    expect(fwd.victimAccounts).toEqual([]);
    expect(back.victimAccounts).toEqual(['V1']);
  });
});

describe('isCashOutType', () => {
  it.each([
    ['Cash Out', true], ['CASHOUT', true], ['Agent Withdrawal', true], ['ATM withdrawal', true], ['B2B Agent', true],
    ['Send Money', false], ['Cash In', false], ['', false], [undefined, false],
  ])('%s -> %s', (type, expected) => expect(isCashOutType(type)).toBe(expected));
});
