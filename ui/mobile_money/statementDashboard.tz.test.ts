import { describe, expect, it } from 'vitest';
import { bkashDashboard, nagadDashboard, thinPoints, withTooltipDate } from './statementDashboard';
import { bkashFrequentContacts, nagadFrequentContacts, sortContacts, statementOwnerOf } from './frequentContacts';
import { bkashRow, nagadRow } from './testing/statementFixtures';

// Bangladesh time written with its offset, so the UTC day is the same in every zone.
const dhaka = (day: string, hm: string) => `${day}T${hm}:00+06:00`;

describe('Nagad dashboard', () => {
  const rows = [
    nagadRow({ TXN_DATE_TIME: dhaka('2024-01-05', '01:00'), TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 1000, TXN_WITH_ACC: 'A', TXN_TYPE: 'Cash In', CHANNEL: 'APP', AVAILABLE_BLC_AFTER_TXN: 1000 }),
    nagadRow({ TXN_DATE_TIME: dhaka('2024-01-05', '05:00'), TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 300, TXN_WITH_ACC: 'B', TXN_TYPE: 'Send Money', CHANNEL: 'APP', AVAILABLE_BLC_AFTER_TXN: 700 }),
    nagadRow({ TXN_DATE_TIME: dhaka('2024-01-05', '07:00'), TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 200, TXN_WITH_ACC: 'A', TXN_TYPE: 'Send Money', CHANNEL: 'USSD' }),
    nagadRow({ TXN_DATE_TIME: 'not a date', TXN_TYPE_DR_CR: 'CREDIT', TXN_WITH_ACC: '' }),
  ];

  it('adds up the cards; a credit without an amount adds nothing', () => {
    const d = nagadDashboard(rows);
    expect(d).toMatchObject({ totalTransactions: 4, totalCredit: 1000, totalDebit: 500, netFlow: 500, uniquePartners: 2 });
    expect(d.lastTime! - d.firstTime!).toBe(6 * 3_600_000);
  });

  it('groups days by UTC date and skips unreadable times', () => {
    expect(nagadDashboard(rows).daily).toEqual([
      { date: '2024-01-04', creditCount: 1, debitCount: 1, totalCount: 2, creditAmount: 1000, debitAmount: 300 },
      { date: '2024-01-05', creditCount: 0, debitCount: 1, totalCount: 1, creditAmount: 0, debitAmount: 200 },
    ]);
  });

  it('draws the balance over readable times and counts types and channels largest first', () => {
    const d = nagadDashboard(rows);
    expect(d.balanceTrend.map((p) => p.balance)).toEqual([1000, 700]);
    expect(d.typeDistribution).toEqual([{ name: 'Send Money', value: 2 }, { name: 'Cash In', value: 1 }, { name: 'Unknown', value: 1 }]);
    expect(d.channelDistribution[0]).toEqual({ name: 'APP', value: 2 });
  });
});

describe('balance trend drawing', () => {
  it('draws at most 2,000 points of a long trend, first and last kept, and writes the shown time', () => {
    const many = Array.from({ length: 100_001 }, (_, i) => ({ time: i, balance: i }));
    const shown = thinPoints(many);
    expect(shown).toHaveLength(2000);
    expect([shown[0].time, shown[1999].time]).toEqual([0, 100_000]);
    expect(thinPoints(many.slice(0, 5))).toHaveLength(5);
    expect(withTooltipDate([{ time: Date.UTC(2024, 0, 5, 4), balance: 1 }])[0].tooltipDate).toMatch(/^0[45]\/01\/2024 \d\d:00:00$/);
  });
});

describe('bKash dashboard', () => {
  it('sums sent and received, counts partners other than the operator and ranks senders and receivers', () => {
    const rows = [
      bkashRow({ transactionDate: dhaka('2024-02-01', '10:00'), transactionDirection: 'DEBIT', transactedAmount: 500, sender: 'OWN', receiver: 'X', trxType: 'Send Money', balance: 100 }),
      bkashRow({ transactionDate: dhaka('2024-02-01', '11:00'), transactionDirection: 'DEBIT', transactedAmount: 50, sender: 'OWN', receiver: 'SYSTEM', trxType: 'Payment', balance: 50 }),
      bkashRow({ transactionDate: dhaka('2024-02-02', '12:00'), transactionDirection: 'CREDIT', transactedAmount: 900, sender: 'Y', receiver: 'OWN', trxType: 'Cash In' }),
    ];
    const d = bkashDashboard(rows);
    expect(d).toMatchObject({ totalSent: 550, totalReceived: 900, netFlow: 350, uniquePartners: 3 });
    expect(d.daily).toEqual([
      { date: '2024-02-01', sentCount: 2, receivedCount: 0, totalCount: 2, sentAmount: 550, receivedAmount: 0 },
      { date: '2024-02-02', sentCount: 0, receivedCount: 1, totalCount: 1, sentAmount: 0, receivedAmount: 900 },
    ]);
    expect(d.topSenders).toEqual([{ name: 'OWN', count: 2, volume: 550 }]);
    expect(d.topReceivers).toEqual([{ name: 'OWN', count: 1, volume: 900 }]);
    expect(d.balanceTrend).toHaveLength(2);
  });
});

describe('frequent contacts', () => {
  it('lists Nagad contacts with two or more interactions, leaving out the operator', () => {
    const rows = [
      nagadRow({ TXN_WITH_ACC: 'A', TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 100, TXN_DATE_TIME: dhaka('2024-01-02', '10:00') }),
      nagadRow({ TXN_WITH_ACC: 'A', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 40, TXN_DATE_TIME: dhaka('2024-01-01', '10:00') }),
      nagadRow({ TXN_WITH_ACC: 'B', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 40 }),
      nagadRow({ TXN_WITH_ACC: 'system', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1 }),
      nagadRow({ TXN_WITH_ACC: 'SYSTEM', TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 1 }),
      nagadRow({ TXN_WITH_ACC: '__proto__', TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 5 }),
      nagadRow({ TXN_WITH_ACC: '__proto__', TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 5 }),
    ];
    const list = nagadFrequentContacts(rows);
    expect(list.map((c) => c.contactAccountNumber)).toEqual(['A', '__proto__']);
    expect(list[0]).toMatchObject({ sentToStatementCount: 1, sentToStatementAmount: 100, receivedFromStatementCount: 1, receivedFromStatementAmount: 40, totalInteractions: 2 });
    expect(list[0].lastInteractionDate! - list[0].firstInteractionDate!).toBe(86_400_000);
    expect(list[1]).toMatchObject({ sentToStatementAmount: 10, firstInteractionDate: null });
  });

  it('takes as bKash owner the most frequent account of the first 20 rows, a tie going to the one first seen later', () => {
    const tie = [
      ...Array.from({ length: 6 }, () => bkashRow({ sender: '017A', receiver: '018B' })),
      ...Array.from({ length: 6 }, () => bkashRow({ sender: '018B', receiver: '017A' })),
    ];
    expect(statementOwnerOf(tie)).toBe('018B');
    expect(statementOwnerOf([bkashRow({})])).toBeNull();
    const later = [...Array.from({ length: 20 }, (_, i) => bkashRow({ sender: 'OWN', receiver: `C${i}` })), ...Array.from({ length: 30 }, () => bkashRow({ sender: 'Z', receiver: 'Q' }))];
    expect(bkashFrequentContacts(later).owner).toBe('OWN');
  });

  it('sides bKash rows by owner and direction, skipping the operator and rows without the owner', () => {
    const rows = [
      bkashRow({ sender: 'OWN', receiver: 'A', transactionDirection: 'DEBIT', transactedAmount: 10 }),
      bkashRow({ sender: 'A', receiver: 'OWN', transactionDirection: 'CREDIT', transactedAmount: 30 }),
      bkashRow({ sender: 'OWN', receiver: 'A', transactionDirection: 'OTHER', transactedAmount: 5 }),
      bkashRow({ sender: 'OWN', receiver: 'System', transactionDirection: 'DEBIT', transactedAmount: 5 }),
      bkashRow({ sender: 'OWN', receiver: 'System', transactionDirection: 'DEBIT', transactedAmount: 5 }),
      bkashRow({ sender: 'X', receiver: 'Y', transactionDirection: 'DEBIT', transactedAmount: 5 }),
      bkashRow({ sender: 'X', receiver: 'Y', transactionDirection: 'DEBIT', transactedAmount: 5 }),
    ];
    const { owner, contacts } = bkashFrequentContacts(rows);
    expect(owner).toBe('OWN');
    expect(contacts).toEqual([expect.objectContaining({
      contactAccountNumber: 'A', sentFromStatementCount: 2, sentFromStatementAmount: 15, receivedByStatementCount: 1, receivedByStatementAmount: 30, totalInteractions: 3,
    })]);
  });

  it('sorts numbers, texts and dates, missing dates last', () => {
    const list = [
      { a: 2, t: null, s: 'b' }, { a: 10, t: 5, s: 'a' }, { a: 1, t: 3, s: 'c' },
    ];
    expect(sortContacts(list, 'a', 'desc').map((x) => x.a)).toEqual([10, 2, 1]);
    expect(sortContacts(list, 's', 'asc').map((x) => x.s)).toEqual(['a', 'b', 'c']);
    expect(sortContacts(list, 't', 'asc').map((x) => x.t)).toEqual([3, 5, null]);
    expect(sortContacts(list, 't', 'desc').map((x) => x.t)).toEqual([5, 3, null]);
  });
});
