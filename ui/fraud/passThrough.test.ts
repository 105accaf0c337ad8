import { describe, expect, it } from 'vitest';
import { normalizeMfsTransactions, runFraudRules } from './mfsTransactions';
import { findPassThroughChains } from './passThrough';
import { AGENT, FOURTH, JAMAL, KARIM, RAHIM, moneyChainRecords } from './testing/moneyChain';
import { MIN, T0, pay, pool, receive } from './testing/poolFixtures';

describe('pass-through chains', () => {
  it('follows the money across accounts and operators, a cash-in on the other operator included', () => {
    const { nagad, bkash } = moneyChainRecords();
    const p = normalizeMfsTransactions(bkash, nagad, []);
    const [chain, ...rest] = findPassThroughChains(p);
    expect(rest).toEqual([]);
    expect(chain.accounts).toEqual([RAHIM, KARIM, JAMAL, FOURTH]);
    expect(chain.hops.map((h) => [h.from, h.to, h.amount, h.provider, h.kind])).toEqual([
      [RAHIM, KARIM, 25_000, 'nagad', 'transfer'], [AGENT, KARIM, 24_500, 'bkash', 'cash_in'],
      [KARIM, JAMAL, 24_000, 'bkash', 'transfer'], [JAMAL, FOURTH, 23_500, 'bkash', 'transfer'],
    ]);
    expect([chain.passThroughAccounts, chain.minutes, chain.operators]).toEqual([[KARIM, JAMAL], 78, ['nagad', 'bkash']]);

    const signal = runFraudRules(p).find((s) => s.ruleId === 'pass_through')!;
    expect(signal).toMatchObject({ ruleName: 'Pass-through Chain', severity: 'High', accounts: [RAHIM, KARIM, JAMAL, FOURTH] });
    expect(signal.description).toBe(
      `Money passed through 2 accounts within 78 minutes: ${RAHIM} → ${KARIM} → ${JAMAL} → ${FOURTH} (BDT 25,000 → 24,500 → 24,000 → 23,500; Nagad, bKash).`);
  });

  it.each([
    ['one account forwarding most of it within the hour', [receive('B', 'A', 20_000, { at: T0 }), pay('B', 'C', 17_000, { at: T0 + 59 * MIN })], [['A', 'B', 'C']]],
    ['after more than an hour', [receive('B', 'A', 20_000, { at: T0 }), pay('B', 'C', 19_000, { at: T0 + 61 * MIN })], []],
    ['less than 80 % of it', [receive('B', 'A', 20_000, { at: T0 }), pay('B', 'C', 15_000, { at: T0 + 5 * MIN })], []],
    ['more than came in', [receive('B', 'A', 20_000, { at: T0 }), pay('B', 'C', 21_000, { at: T0 + 5 * MIN })], []],
    ['everyday sums', [receive('B', 'A', 4_000, { at: T0 }), pay('B', 'C', 3_900, { at: T0 + 5 * MIN })], []],
    ['sent back to the sender', [receive('B', 'A', 20_000, { at: T0 }), pay('B', 'A', 20_000, { at: T0 + 5 * MIN })], []],
    ['to the operator', [receive('B', 'A', 20_000, { at: T0 }), pay('B', 'SYSTEM', 20_000, { at: T0 + 5 * MIN })], []],
  ] as const)('%s', (_, list, expected) => {
    expect(findPassThroughChains(pool(...list)).map((c) => c.accounts)).toEqual(expected);
  });

  it('gives one Medium signal for a single account on one operator', () => {
    const signals = runFraudRules(pool(receive('B', 'A', 20_000, { at: T0 }), pay('B', 'C', 19_000, { at: T0 + 30 * MIN })));
    expect(signals.filter((s) => s.ruleId === 'pass_through').map((s) => s.severity)).toEqual(['Medium']);
  });
});
