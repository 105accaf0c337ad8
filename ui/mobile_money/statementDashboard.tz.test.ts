import { describe, expect, it } from 'vitest';
import { bkashDashboard, nagadDashboard, thinPoints, withTooltipDate } from './statementDashboard';
import { bkashCashFlow } from './bkashServices';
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
    expect(withTooltipDate([{ time: Date.UTC(2024, 0, 5, 4), balance: 1, account: null }])[0].tooltipDate).toMatch(/^0[45]\/01\/2024 \d\d:00:00$/);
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

  it('takes as bKash owner of a file its most frequent account, a tie going to the one first seen later', () => {
    const tie = [
      ...Array.from({ length: 6 }, () => bkashRow({ sender: '017A', receiver: '018B' })),
      ...Array.from({ length: 6 }, () => bkashRow({ sender: '018B', receiver: '017A' })),
    ];
    expect(statementOwnerOf(tie)).toBe('018B');
    expect(statementOwnerOf([bkashRow({})])).toBeNull();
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

// Two parties' statements of one transfer: A (01713667788) sends Tk 24,000 to
// B (01819556677); B's statement shows the same transfer as money in, and B
// had a Tk 24,500 cash-in before. B's file comes first and has more rows.
describe('two statements loaded at once', () => {
  const A = '01713667788';
  const B = '01819556677';
  const at = (hm: string) => dhaka('2026-03-05', hm);
  const bFile = [
    bkashRow({ sourceFileId: 'fb', trxType: 'Cash In', sender: '01819000999', receiver: B, transactionDirection: 'CREDIT', transactedAmount: 24500, transactionDate: at('14:31'), balance: 28700 }),
    bkashRow({ sourceFileId: 'fb', trxId: 'X1', trxType: 'Send Money', sender: B, receiver: A, transactionDirection: 'DEBIT', transactedAmount: 24000, transactionDate: at('14:48'), balance: 4695 }),
    bkashRow({ sourceFileId: 'fb', trxType: 'Send Money', sender: B, receiver: A, transactionDirection: 'DEBIT', transactedAmount: 100, transactionDate: at('16:00'), balance: 4590 }),
    ...Array.from({ length: 25 }, (_, i) => bkashRow({ sourceFileId: 'fb', trxType: 'Payment', sender: B, receiver: `M${i}`, transactionDirection: 'DEBIT', transactedAmount: 1 })),
  ];
  const aFile = [
    bkashRow({ sourceFileId: 'fa', trxId: 'X1', trxType: 'Receive Money', sender: B, receiver: A, transactionDirection: 'CREDIT', transactedAmount: 24000, transactionDate: at('14:48'), balance: 25800 }),
    bkashRow({ sourceFileId: 'fa', trxType: 'Receive Money', sender: B, receiver: A, transactionDirection: 'CREDIT', transactedAmount: 100, transactionDate: at('16:00'), balance: 25900 }),
    bkashRow({ sourceFileId: 'fa', trxType: 'Cash Out', sender: A, receiver: '01713000111', transactionDirection: 'DEBIT', transactedAmount: 23500, transactionDate: at('15:20'), balance: 2300 }),
  ];
  const rows = [...bFile, ...aFile];

  it('reads each statement from its own account: one transfer is one send in B\'s and one receipt in A\'s', () => {
    const { owners, contacts } = bkashFrequentContacts(rows);
    expect(owners).toEqual([B, A]);
    const pair = contacts.map((c) => [c.statementAccount, c.contactAccountNumber, c.sentFromStatementCount, c.sentFromStatementAmount, c.receivedByStatementCount, c.receivedByStatementAmount]);
    expect(pair).toEqual([[B, A, 2, 24100, 0, 0], [A, B, 0, 0, 2, 24100]]);
  });

  it('finds every statement owner\'s cash in and cash out and adds them up', () => {
    const f = bkashCashFlow(rows);
    expect(f.statementOwners).toEqual([B, A]);
    expect(f.accounts.map((a) => [a.account, a.cashIn.total, a.cashOut.total])).toEqual([[B, 24500, 0], [A, 0, 23500]]);
    expect([f.cashIn.total, f.cashOut.total]).toEqual([24500, 23500]);
  });

  it('draws one balance line per statement account', () => {
    const d = bkashDashboard(rows);
    expect(d.balanceTrends.map((t) => [t.account, t.points.map((p) => p.balance)])).toEqual([
      [B, [28700, 4695, 4590]], [A, [25800, 2300, 25900]],
    ]);
  });

  it('keeps Nagad contacts and balances apart per statement account', () => {
    const nagad = [
      nagadRow({ sourceFileId: 'n1', STATEMENT_FOR_ACC: A, TXN_WITH_ACC: B, TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 25000, TXN_DATE_TIME: at('14:02'), AVAILABLE_BLC_AFTER_TXN: 6000 }),
      nagadRow({ sourceFileId: 'n1', STATEMENT_FOR_ACC: A, TXN_WITH_ACC: B, TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 10, TXN_DATE_TIME: at('15:00'), AVAILABLE_BLC_AFTER_TXN: 5990 }),
      nagadRow({ sourceFileId: 'n2', STATEMENT_FOR_ACC: B, TXN_WITH_ACC: A, TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 25000, TXN_DATE_TIME: at('14:02'), AVAILABLE_BLC_AFTER_TXN: 26000 }),
      nagadRow({ sourceFileId: 'n2', STATEMENT_FOR_ACC: B, TXN_WITH_ACC: A, TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 10, TXN_DATE_TIME: at('15:00'), AVAILABLE_BLC_AFTER_TXN: 26010 }),
    ];
    expect(nagadFrequentContacts(nagad).map((c) => [c.statementAccount, c.contactAccountNumber, c.totalInteractions, c.receivedFromStatementAmount, c.sentToStatementAmount]))
      .toEqual([[A, B, 2, 25010, 0], [B, A, 2, 0, 25010]]);
    expect(nagadDashboard(nagad).balanceTrends.map((t) => [t.account, t.points.length])).toEqual([[A, 2], [B, 2]]);
  });
});
