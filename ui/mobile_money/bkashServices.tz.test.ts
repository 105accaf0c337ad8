import { describe, expect, it } from 'vitest';
import { bkashAirtime, bkashCashFlow, bkashPayments, bkashSendMoney } from './bkashServices';
import { bkashRow } from './testing/statementFixtures';

const at = (day: string, hm = '10:00') => `${day}T${hm}:00+06:00`;
const OWN = '01713667788';

describe('bKash cash flow', () => {
  it('counts cash-ins to the owner from 8 agents and lists the largest first, leaving out other accounts\' rows', () => {
    const rows = [
      ...Array.from({ length: 8 }, (_, i) => bkashRow({ trxType: 'Cash In', sender: `AG${i}`, receiver: OWN, transactedAmount: 100 * (i + 1), transactionDate: at('2026-03-05', '01:00') })),
      bkashRow({ trxType: 'Cash In', sender: 'AG9', receiver: 'SOMEONE', transactedAmount: 5000 }),
      bkashRow({ trxType: 'CASH OUT', sender: OWN, receiver: 'AG1', transactedAmount: 300, transactionDate: at('2026-03-06') }),
      bkashRow({ sender: OWN, receiver: 'AG1', transactedAmount: 999 }),
    ];
    const f = bkashCashFlow(rows);
    expect(f.statementOwner).toBe(OWN);
    expect(f.cashIn).toMatchObject({ total: 3600, count: 8 });
    expect(f.cashIn.agents).toHaveLength(8);
    expect(f.cashIn.agents.slice(0, 2).map((a) => a.agent)).toEqual(['AG7', 'AG6']);
    expect(f.cashOut).toEqual({ total: 300, count: 1, agents: [{ agent: 'AG1', amount: 300, count: 1 }] });
    expect(f.daily).toEqual([{ date: '2026-03-04', cashIn: 3600, cashOut: 0 }, { date: '2026-03-06', cashIn: 0, cashOut: 300 }]);
  });

  it('has no cash rows in a statement without cash-in or cash-out', () => {
    const f = bkashCashFlow([bkashRow({ trxType: 'Payment', sender: OWN, receiver: 'M', transactedAmount: 5 })]);
    expect([f.cashIn.count, f.cashOut.count]).toEqual([0, 0]);
  });
});

describe('bKash airtime, payments and send money', () => {
  const rows = [
    bkashRow({ trxType: 'Airtime Topup', sender: OWN, receiver: '01900000001', transactedAmount: 50, transactionDate: at('2026-03-01') }),
    bkashRow({ trxType: 'Mobile Recharge', sender: OWN, receiver: '01900000001', transactedAmount: 20, transactionDate: at('2026-03-03') }),
    bkashRow({ trxType: 'Airtime Topup', sender: OWN, transactedAmount: 30 }),
    bkashRow({ trxType: 'Payment', sender: OWN, receiver: 'M1', receiverName: '', transactedAmount: 100 }),
    bkashRow({ trxType: 'Merchant Payment', sender: OWN, receiver: 'M1', receiverName: 'Shop One', transactedAmount: 50 }),
    bkashRow({ trxType: 'Payment', sender: OWN, receiver: '__proto__', transactedAmount: 500 }),
    bkashRow({ trxType: 'Send Money', sender: OWN, receiver: 'R1', transactedAmount: 1000, transactionDate: at('2026-03-02') }),
    bkashRow({ trxType: 'Send Money', sender: 'R2', receiver: OWN, transactedAmount: 400 }),
    bkashRow({ sender: OWN, receiver: 'R1', transactedAmount: 7 }),
  ];

  it('counts an airtime row without receiver in the total only', () => {
    const a = bkashAirtime(rows);
    expect(a.total).toBe(100);
    expect(a.entries).toEqual([{ number: '01900000001', totalAmount: 70, rechargeCount: 2, firstRecharge: Date.parse('2026-03-01T04:00:00Z'), lastRecharge: Date.parse('2026-03-03T04:00:00Z') }]);
  });

  it('names a merchant by its first row with a name', () => {
    const p = bkashPayments(rows);
    expect(p.total).toBe(650);
    expect(p.entries).toEqual([
      { merchantAccount: '__proto__', merchantName: null, totalAmount: 500, paymentCount: 1 },
      { merchantAccount: 'M1', merchantName: 'Shop One', totalAmount: 150, paymentCount: 2 },
    ]);
  });

  it('takes send money in either direction and leaves rows without a type out of every service', () => {
    const s = bkashSendMoney(rows);
    expect([s.total, s.count]).toEqual([1400, 2]);
    expect(s.entries.map((e) => [e.number, e.totalAmountSent, e.transactionCount])).toEqual([['R1', 1000, 1], [OWN, 400, 1]]);
  });
});
