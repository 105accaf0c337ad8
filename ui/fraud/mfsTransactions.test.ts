import { describe, expect, it } from 'vitest';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import { countUntimedTransactions, normalizeMfsTransactions, poolTimeRange, runFraudRules } from './mfsTransactions';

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
