import { describe, expect, it } from 'vitest';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import { findCrossOperatorAccountsInPool, summariseMfsPool } from './crossOperator';
import { accountLegs, countUntimedTransactions, normalizeMfsTransactions, poolFigures, poolTimeRange, runFraudRules, sourceRecordsOf } from './mfsTransactions';
import { indexMfsPool } from './poolIndex';

let seq = 0;
const iso = (utc: string) => `${utc}.000Z`;
function nagad(time: string | undefined, dir: 'CREDIT' | 'DEBIT', amount: number, account = '01711223344', other = '01819556677'): NagadRecord {
  seq++;
  return {
    id: `n${seq}`, sourceFileId: 'f', fileName: 'f', rowIndex: seq, TXN_ID: `T${seq}`,
    TXN_DATE_TIME: time === undefined ? undefined : iso(time), TXN_TYPE_DR_CR: dir, TXN_AMT: amount,
    STATEMENT_FOR_ACC: account, TXN_WITH_ACC: other,
  };
}
const rules = (records: NagadRecord[]) => runFraudRules(normalizeMfsTransactions([], records, []));
const ofRule = (records: NagadRecord[], id: string) => rules(records).filter((s) => s.ruleId === id);
const minutesAfter = (n: number) => new Date(Date.UTC(2026, 2, 5, 10, 0, 0) + n * 60_000).toISOString().slice(0, 19);

describe('normalizeMfsTransactions', () => {
  it('reads each operator from its own side and sorts the pool stably by time', () => {
    const bkash: BkashRecord[] = [
      { id: 'b1', sourceFileId: 'f', fileName: 'f', rowIndex: 2, trxId: 'B1', transactionDate: iso('2026-03-05T10:00:00'), sender: 'S', receiver: 'R', transactedAmount: 10, transactionDirection: 'CREDIT', trxType: 'Cash In' },
      { id: 'b2', sourceFileId: 'f', fileName: 'f', rowIndex: 3, transactionDate: iso('2026-03-05T09:00:00'), sender: 'S', receiver: 'R', transactedAmount: 20, transactionDirection: 'OTHER' },
    ];
    const roket: RoketRecord[] = [
      { id: 'r1', sourceFileId: 'f', fileName: 'f', rowIndex: 2, account: 'A', counterparty: 'C', amount: '75', transactionDirection: 'credit', date: iso('2026-03-05T10:00:00') },
      { id: 'r2', sourceFileId: 'f', fileName: 'f', rowIndex: 3, counterparty: 'C', amount: 5 },
    ];
    const pool = normalizeMfsTransactions(bkash, [nagad('2026-03-05T10:00:00', 'CREDIT', 30), nagad(undefined, 'DEBIT', 40)], roket);
    expect(pool.map((t) => [t.provider, t.txnId, t.accountPrimary, t.accountCounterparty, t.direction, t.amount])).toEqual([
      ['nagad', `T${seq}`, '01711223344', '01819556677', 'DEBIT', 40],
      ['bkash', 'b2', 'S', 'R', 'DEBIT', 20],
      ['bkash', 'B1', 'R', 'S', 'CREDIT', 10],
      ['nagad', `T${seq - 1}`, '01711223344', '01819556677', 'CREDIT', 30],
      ['roket', 'r1', 'A', 'C', 'CREDIT', 75],
    ]);
    expect(pool[0].timestamp.getTime()).toBe(0);
    expect(countUntimedTransactions(pool)).toBe(1);
    expect(poolTimeRange(pool)?.start.toISOString()).toBe('2026-03-05T09:00:00.000Z');
  });
});

describe('runFraudRules', () => {
  it.each([
    ['5:00 apart', '2026-03-05T10:05:00', 1],
    ['5:01 apart', '2026-03-05T10:05:01', 0],
  ])('rapid cash-in/out %s', (_, debitTime, count) => {
    const signals = ofRule([nagad('2026-03-05T10:00:00', 'CREDIT', 25_000), nagad(debitTime, 'DEBIT', 24_000)], 'rapid_cash_in_out');
    expect(signals).toHaveLength(count);
    if (count) {
      expect(signals[0].description).toBe('Account 01711223344 received BDT 25,000 and sent BDT 24,000 within 5 minutes.');
      expect(signals[0].supportingData).toEqual({ cashInAmount: 25_000, cashOutAmount: 24_000, gapMinutes: 5 });
    }
  });

  it('pairs only neighbours: credit, credit, debit gives one signal', () => {
    const s = ofRule([nagad(minutesAfter(0), 'CREDIT', 1), nagad(minutesAfter(1), 'CREDIT', 2), nagad(minutesAfter(2), 'DEBIT', 3)], 'rapid_cash_in_out');
    expect(s.map((x) => x.supportingData.cashInAmount)).toEqual([2]);
  });

  it.each([
    ['3 x 20,000 on one UTC day', [20_000, 20_000, 20_000], ['10:00:00', '12:00:00', '23:00:00'], 1],
    ['3 x 10,000', [10_000, 10_000, 10_000], ['10:00:00', '12:00:00', '23:00:00'], 0],
    ['50,000 is not below the threshold', [50_000, 20_000, 20_000], ['10:00:00', '12:00:00', '13:00:00'], 0],
  ])('structuring: %s', (_, amounts, times, count) => {
    const s = ofRule(amounts.map((a, i) => nagad(`2026-03-05T${times[i]}`, 'DEBIT', a)), 'structuring');
    expect(s).toHaveLength(count);
    if (count) {
      expect(s[0].description).toBe('Account 01711223344 made 3 transactions below BDT 50,000 totaling BDT 60,000 in same day.');
      expect(s[0].timestamp.toISOString()).toBe('2026-03-05T23:00:00.000Z');
    }
  });

  it('structuring: a split over UTC midnight falls into two days', () => {
    const s = ofRule(
      [nagad('2026-03-05T23:58:00', 'DEBIT', 20_000), nagad('2026-03-05T23:59:00', 'DEBIT', 20_000), nagad('2026-03-06T00:01:00', 'DEBIT', 20_000)],
      'structuring',
    );
    expect(s).toHaveLength(0);
  });

  it.each([
    [9, 0],
    [10, 1],
    [25, 1],
  ])('high burst: %i transactions within 30 minutes give %i signal', (n, count) => {
    const records = Array.from({ length: n }, (_, i) => nagad(minutesAfter(Math.round((i * 30) / Math.max(1, n - 1))), 'DEBIT', 100));
    const s = ofRule(records, 'high_burst');
    expect(s).toHaveLength(count);
    if (count) expect(s[0].transactionIds).toHaveLength(10);
  });

  it('high burst: ten transactions over 30 minutes and one second give nothing', () => {
    const records = Array.from({ length: 10 }, (_, i) => nagad(minutesAfter(i * 3), 'DEBIT', 1));
    records[9].TXN_DATE_TIME = iso(minutesAfter(30).replace(/00$/, '01'));
    expect(ofRule(records, 'high_burst')).toHaveLength(0);
  });

  it('multiple accounts to one counterparty counts distinct ids per pair and skips SYSTEM', () => {
    const four = (account: string) => Array.from({ length: 4 }, (_, i) => nagad(minutesAfter(i * 60), 'DEBIT', 1, account, 'HUB'));
    const records = [...four('A'), ...four('B'), ...four('C'), ...four('D').map((r) => ({ ...r, TXN_WITH_ACC: 'system' }))];
    const s = ofRule(records, 'multi_account_counterparty');
    expect(s).toHaveLength(1);
    expect(s[0].description).toBe('3 accounts transacting frequently with same counterparty HUB.');
    expect(s[0].supportingData).toEqual({ accountCount: 3, totalTransactions: 12, counterparty: 'HUB' });

    const repeated = [...four('A'), ...four('B'), ...four('C')].map((r, i) => ({ ...r, TXN_ID: i % 2 ? 'X' : r.TXN_ID }));
    expect(ofRule(repeated, 'multi_account_counterparty')).toHaveLength(0);
  });

  it('keeps untimed transactions out of the time-based rules', () => {
    const untimed = [
      ...Array.from({ length: 12 }, (_, i) => nagad(undefined, i % 2 ? 'DEBIT' : 'CREDIT', 20_000)),
      ...Array.from({ length: 3 }, () => ({ ...nagad(undefined, 'DEBIT', 20_000), TXN_DATE_TIME: 'yesterday' })),
    ];
    expect(rules(untimed).map((s) => s.ruleId)).toEqual([]);
    expect(runFraudRules([])).toEqual([]);
  });

  it('lists the rules in their fixed order', () => {
    const records = [
      ...Array.from({ length: 10 }, (_, i) => nagad(minutesAfter(i), i % 2 ? 'DEBIT' : 'CREDIT', 20_000)),
    ];
    const ids = rules(records).map((s) => s.ruleId);
    expect([...new Set(ids)]).toEqual(['rapid_cash_in_out', 'structuring', 'high_burst']);
  });
});

describe('one transfer in both parties\' statements', () => {
  const A = '01713667788';
  const B = '01819556677';
  let k = 0;
  /** A row of `holder`'s bKash statement for money from `sender` to `receiver`. */
  function row(holder: string, sender: string, receiver: string, amount: number, time: string, trxId?: string): BkashRecord {
    k++;
    return {
      id: `p${k}`, sourceFileId: holder, fileName: `${holder}.xlsx`, rowIndex: k, trxId, transactionDate: `2026-03-05T${time}:00+06:00`,
      trxType: sender === holder ? 'Send Money' : 'Receive Money', sender, receiver, transactedAmount: amount, transactionDirection: sender === holder ? 'DEBIT' : 'CREDIT',
    };
  }

  it('counts the transfer once and keeps both rows', () => {
    const debit = row(A, A, B, 24_000, '14:48', 'X1');
    const credit = row(B, A, B, 24_000, '14:48', 'X1');
    const other = row(B, B, '01911000777', 500, '15:00', 'X2');
    const pool = normalizeMfsTransactions([credit, debit, other], [], []);
    expect(pool.map((t) => [t.accountPrimary, t.direction, t.amount])).toEqual([[A, 'DEBIT', 24_000], [B, 'DEBIT', 500]]);
    expect(pool[0].counterpartLeg?.originalRecord).toBe(credit);
    expect(sourceRecordsOf(pool[0])).toEqual([debit, credit]);
    expect(accountLegs(pool).map((t) => [t.accountPrimary, t.direction])).toEqual([[A, 'DEBIT'], [B, 'CREDIT'], [B, 'DEBIT']]);
    expect(poolFigures(pool)).toEqual({
      transfers: 2, pairedTransfers: 1, statementRows: 3, accounts: 3, totalAmount: 24_500,
      byProvider: { bkash: { transfers: 2, statementRows: 3 }, nagad: { transfers: 0, statementRows: 0 }, roket: { transfers: 0, statementRows: 0 } },
    });
    expect(summariseMfsPool(pool)).toMatchObject({ totalTransactions: 2, totalAmount: 24_500, byProvider: { bkash: 2, nagad: 0, roket: 0 } });
    // The accounts of several operators count the transfer once for each of its parties.
    const linked = findCrossOperatorAccountsInPool([...pool, ...normalizeMfsTransactions([], [{
      id: 'n1', sourceFileId: 'nf', fileName: 'n.xlsx', rowIndex: 2, TXN_ID: 'N1', TXN_DATE_TIME: '2026-03-05 16:00:00',
      STATEMENT_FOR_ACC: A, TXN_WITH_ACC: B, TXN_TYPE_DR_CR: 'DEBIT', TXN_AMT: 100, TXN_TYPE: 'Send Money',
    }], [])]);
    expect(linked.map((a) => [a.displayAccount, a.bkashCount, a.nagadCount])).toEqual([[B, 2, 1], [A, 1, 1]]);
    // Each side still sees its own row: B received before it sent.
    expect(indexMfsPool(pool).creditsByPrimary.get(B)?.length).toBe(1);
  });

  it.each([
    ['no ids, two minutes apart', [A, A, B, 1000, '10:00'], [B, A, B, 1000, '10:02'], 1],
    ['the same id, written 8801 in one statement', [A, A, B, 1000, '10:00', 'Q'], [B, `88${A}`, B, 1000, '10:04', 'Q'], 1],
    ['different ids', [A, A, B, 1000, '10:00', 'Q1'], [B, A, B, 1000, '10:00', 'Q2'], 2],
    ['more than five minutes apart', [A, A, B, 1000, '10:00'], [B, A, B, 1000, '10:06'], 2],
    ['another amount', [A, A, B, 1000, '10:00'], [B, A, B, 999, '10:00'], 2],
    ['another sender', [A, A, B, 1000, '10:00'], [B, '01911000777', B, 1000, '10:00'], 2],
  ] as const)('%s', (_, d, c, size) => {
    const debit = row(...(d as unknown as Parameters<typeof row>));
    const credit = row(...(c as unknown as Parameters<typeof row>));
    expect(normalizeMfsTransactions([debit, credit], [], [])).toHaveLength(size);
  });

  it('pairs each row once, the nearest in time when ids are missing', () => {
    const d1 = row(A, A, B, 1000, '10:00');
    const d2 = row(A, A, B, 1000, '10:03');
    const c1 = row(B, A, B, 1000, '10:01');
    const c2 = row(B, A, B, 1000, '10:04');
    const pool = normalizeMfsTransactions([d1, d2, c1, c2], [], []);
    expect(pool.map((t) => [t.id, t.counterpartLeg?.id])).toEqual([[d1.id, c1.id], [d2.id, c2.id]]);
  });

  it('pairs Nagad statements by their transaction ids too', () => {
    const nagadDebit = nagad('2026-03-05T08:02:00', 'DEBIT', 25_000, A, B);
    const nagadCredit = { ...nagad('2026-03-05T08:02:30', 'CREDIT', 25_000, B, A), TXN_ID: nagadDebit.TXN_ID };
    expect(normalizeMfsTransactions([], [nagadDebit, nagadCredit], [])).toHaveLength(1);
  });
});
