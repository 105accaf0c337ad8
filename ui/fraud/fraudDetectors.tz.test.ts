import { describe, expect, it } from 'vitest';
import {
  behaviouralTimelineHead, buildAccountNetwork, buildBehaviouralTimeline, detectAccountLinkage, detectMuleAccounts, LINKED_ACCOUNTS_SHOWN,
  matchFraudTypologies, profileAgentRisk, typologyDisplayName,
} from './fraudDetectors';
import { MIN, T0, pay, pool, receive, txn } from './testing/poolFixtures';

const DAY = 86_400_000;
const at = (m: number) => ({ at: T0 + m * MIN });
const times = <T>(n: number, make: (i: number) => T) => Array.from({ length: n }, (_, i) => make(i));

describe('detectMuleAccounts', () => {
  it('reports five senders into one account (30) but not sudden activity alone (25)', () => {
    const senders = pool(...times(5, (i) => receive('M', `S${i}`, 100, { at: T0 + i * DAY })));
    expect(detectMuleAccounts(senders)).toEqual([
      { accountId: 'M', muleLikelihoodScore: 55, indicators: ['Sudden high activity after dormancy or new account', 'Multiple senders (5) → single receiver'], supportingData: { suddenActivityCount: 5, uniqueSenders: 5 } },
    ]);
    const busy = pool(...times(6, (i) => receive('Q', 'S', 100, { at: T0 + Math.floor(i / 2) * DAY })));
    expect(detectMuleAccounts(busy)).toEqual([]);
  });

  it('counts a quick cash-out at exactly 10 minutes, and flags pass-through money', () => {
    const p = pool(
      receive('M', 'A', 30_000, at(0)), pay('M', 'X', 29_000, at(10)),
      receive('M', 'B', 30_000, at(100)), pay('M', 'Y', 29_000, at(110)),
    );
    const [m] = detectMuleAccounts(p);
    expect(m.indicators).toEqual([
      'Immediate cash-out pattern (2 instances within 10 min)', 'Pass-through: ~100% funds moved out',
      'Pass-through chain: passed most of BDT 30,000 on within 10 minutes',
    ]);
    expect(m.supportingData).toEqual({ immediateCashOutCount: 2, inOutRatio: 97, passThroughAmount: 30_000 });
    expect(m.muleLikelihoodScore).toBe(75);
    // The typology wants the gap under 10 minutes: these pairs do not count there; the money passed on does.
    expect(matchFraudTypologies(p).filter((t) => t.typology === 'mule_account').map((t) => [t.matchScore, t.indicators])).toEqual([[50, ['pass_through']]]);
  });
});

describe('matchFraudTypologies', () => {
  it.each([
    ['one structuring day (25) is not reported', times(3, (i) => pay('S', 'X', 10_000, at(i))), []],
    ['two structuring days (50) are', [...times(3, (i) => pay('S', 'X', 10_000, at(i))), ...times(3, (i) => pay('S', 'X', 10_000, { at: T0 + DAY + i * MIN }))], [['structuring', 50]]],
    ['agent channel, five cash-ins of 100,000 in all', times(5, (i) => receive('N', 'AG', 20_000, { channel: 'AGENT', ...at(i * 60) })), [['agent_collusion', 70]]],
    ['five small payments in quick succession', times(5, (i) => pay('O', `R${i}`, 500, { at: T0 + i * 2 * MIN + (i > 2 ? DAY : 0) })), [['otp_fraud', 60]]],
    ['small payments far apart', times(5, (i) => pay('O', 'R', 500, { at: T0 + i * DAY })), []],
  ] as const)('%s', (_, list, expected) => {
    expect(matchFraudTypologies(pool(...list)).map((m) => [m.typology, m.matchScore])).toEqual(expected);
  });

  it('describes a match by its catalogue name', () => {
    const [m] = matchFraudTypologies(pool(...times(5, (i) => receive('N', `S${i}`, 6000, at(i)))));
    expect(m).toEqual({ typology: 'mule_account', matchScore: 50, description: 'Mule Account pattern detected for account N', indicators: ['multiple_senders'], accountId: 'N' });
    expect([typologyDisplayName('otp_fraud'), typologyDisplayName('nope')]).toEqual(['OTP Fraud', 'nope']);
  });
});

describe('mule typology points', () => {
  it('counts only the indicators that fired, and no cash-in agent as a sender', () => {
    // Eight cash-ins from eight agents: the holder's own money, not eight senders.
    const agents = pool(...times(8, (i) => receive('R', `AG${i}`, 1000, { type: 'Cash In', ...at(i * 600) })));
    expect(matchFraudTypologies(agents)).toEqual([]);
    expect(detectMuleAccounts(agents).flatMap((m) => m.indicators)).not.toContain('Multiple senders (8) → single receiver');
    // Two quick credit-then-debit pairs: immediate cash-out only, 40 points.
    const quick = pool(receive('Q', 'A', 1000, at(0)), pay('Q', 'X', 100, at(5)), receive('Q', 'B', 1000, at(100)), pay('Q', 'Y', 100, at(105)));
    expect(matchFraudTypologies(quick).map((t) => [t.typology, t.matchScore, t.indicators])).toEqual([['mule_account', 40, ['immediate_cashout']]]);
  });

  it('scores an account that passed money on even when only other statements show it', () => {
    // Only A's and C's statements: B's forwarding is seen from both sides.
    const p = pool(pay('A', 'B', 20_000, at(0)), receive('C', 'B', 19_000, at(30)));
    expect(matchFraudTypologies(p).map((t) => [t.description, t.indicators])).toEqual([['Mule Account pattern detected for account B', ['pass_through']]]);
    // The mule tab says the same of B.
    expect(detectMuleAccounts(p).map((m) => [m.accountId, m.muleLikelihoodScore, m.indicators])).toEqual([
      ['B', 30, ['Pass-through chain: passed most of BDT 20,000 on within 30 minutes']],
    ]);
  });
});

describe('detectAccountLinkage and buildAccountNetwork', () => {
  it('links accounts through a shared counterparty; a counterparty-only account is never a subject', () => {
    const p = pool(pay('A', 'HUB', 10, at(1)), pay('B', 'HUB', 10, at(2)), pay('C', 'HUB', 10, at(3)), pay('C', 'HUB', 10, at(4)),
      pay('D', 'SYSTEM', 10, at(5)), pay('E', 'SOLO', 10, at(6)));
    const links = detectAccountLinkage(p);
    expect(links.map((l) => [l.accountId, l.linkedAccounts, l.strength])).toEqual([
      ['A', ['B', 'C'], 0.2], ['B', ['A', 'C'], 0.2], ['C', ['A', 'B'], 0.25],
    ]);
    expect(links[0].evidence).toEqual(['Shared counterparty: HUB', '3 accounts transact with HUB']);
    expect(links.some((l) => l.accountId === 'HUB')).toBe(false);
    const net = buildAccountNetwork(p);
    expect(net.edges.find((e) => e.id === 'C->HUB')).toEqual({ id: 'C->HUB', source: 'C', target: 'HUB', weight: 2, amount: 20 });
    expect(net.nodes.find((n) => n.id === 'HUB')!.transactionCount).toBe(4);
    expect(net.nodes.some((n) => n.id === 'SYSTEM')).toBe(false);
  });

  it('keeps a counterparty shared by thousands of accounts linear and the lists short', () => {
    const p = pool(...times(5000, (i) => pay(`P${i}`, 'HUB', 10, { at: T0 + i })));
    const links = detectAccountLinkage(p);
    expect(links).toHaveLength(5000);
    expect(links[0].linkedAccounts).toHaveLength(LINKED_ACCOUNTS_SHOWN);
    expect(links[0].linkedAccountCount).toBe(4999);
    expect(links[0].strength).toBe(1);
  });
});

describe('buildBehaviouralTimeline', () => {
  it('gives a spike on a day with at least twice the mean and at least 5, never on a single day', () => {
    const single = pool(...times(12, (i) => pay('A', 'B', 1, at(i))));
    expect(buildBehaviouralTimeline(single).filter((e) => e.type === 'activity_spike')).toEqual([]);
    const days = [10, 1, 1];
    const p = pool(...days.flatMap((n, d) => times(n, (i) => pay('A', 'B', 1, { at: T0 + d * DAY + i * MIN }))));
    const spikes = buildBehaviouralTimeline(p).filter((e) => e.type === 'activity_spike');
    expect(spikes.map((s) => [s.title, s.details.avg])).toEqual([['Activity spike: A - 10 transactions in one day', 4]]);
    expect(spikes[0].timestamp.getTime()).toBe(Math.floor(T0 / DAY) * DAY);
  });

  it('titles transactions by direction and keeps transactions before a spike at the same time', () => {
    const midnight = Math.floor(T0 / DAY) * DAY;
    const p = pool(...times(5, (i) => pay('A', 'B', 1500, { at: midnight + i * MIN })), receive('A', 'C', 20, { at: midnight + 2 * DAY }), receive('A', 'C', 20, { at: midnight + 4 * DAY }),
      pay('Z', 'Y', 1, { at: midnight + 3 * DAY }));
    const events = buildBehaviouralTimeline(p);
    expect(events[0].title).toBe('DEBIT BDT 1,500 to B');
    expect(events[1].type).toBe('activity_spike');
    expect(events.find((e) => e.title.startsWith('CREDIT'))!.title).toBe('CREDIT BDT 20 from C');
    // The hub's head of the list is the same list, cut.
    const head = behaviouralTimelineHead(pool(txn({ from: 'U', to: 'V', hasTime: false }), ...p), 3);
    expect([head.events, head.total]).toEqual([events.slice(0, 3), events.length]);
  });
});

describe('profileAgentRisk', () => {
  const localAt = (h: number, m = 0) => new Date(2026, 2, 5, h, m).getTime();
  it('flags three late-night agent rows between two accounts (40)', () => {
    const p = pool(...times(3, (i) => pay('A', 'B', 100, { channel: 'Agent', at: localAt(23, i) })));
    expect(profileAgentRisk(p)).toEqual([
      { agentId: 'Agent', riskScore: 40, anomalyCount: 1, flaggedAccounts: ['A', 'B'], indicators: ['Late night unusual activity: 3 transactions'] },
    ]);
  });

  it('groups by type without a channel, ignores daytime and non-agent rows', () => {
    const p = pool(...times(7, (i) => pay(`A${i}`, 'AG1', 100, { type: 'Cash Out', at: localAt(12, i) })), pay('X', 'Y', 100, { type: 'Send Money', at: localAt(23) }),
      ...times(2, (i) => pay('A', 'B', 1, { channel: 'agent', at: localAt(4, i) })));
    const [profile, ...rest] = profileAgentRisk(p);
    expect(profile.agentId).toBe('Cash Out');
    expect(profile.indicators).toEqual(['Shared agent across 8 accounts']);
    expect(profile.flaggedAccounts).toHaveLength(8);
    expect(rest).toEqual([]);
  });
});

it('leaves transactions without a readable time out of the time-based checks', () => {
  const p = pool(...times(12, () => txn({ from: 'A', to: 'B', amount: 100, hasTime: false })));
  expect(buildBehaviouralTimeline(p)).toEqual([]);
  expect(matchFraudTypologies(p)).toEqual([]);
});
