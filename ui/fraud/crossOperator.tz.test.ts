import { describe, expect, it } from 'vitest';
import type { BkashRecord, NagadRecord, RoketRecord } from '../mobile_money';
import { checkMfsDataQuality, findCrossOperatorAccounts, formatBdNumberDisplay, mfsAccountKey, runMfsQuery, summariseMfsPool } from './crossOperator';
import { normalizeMfsTransactions } from './mfsTransactions';
import { pay, txn } from './testing/poolFixtures';

const row = { sourceFileId: 'f', fileName: 'f', rowIndex: 2 };

describe('account keys and display', () => {
  it.each([
    ['01711223344', '8801711223344', '01711223344'],
    [' 8801711223344 ', '8801711223344', '01711223344'],
    ['+880 1711-223344', '8801711223344', '01711223344'],
    ['Agent-07', 'agent-07', 'Agent-07'],
    ['Agent 07 ', 'agent07', 'Agent 07 '],
    ['12345', '12345', '12345'],
    ['', '', ''],
  ])('%j -> key %j, shown %j', (text, key, shown) => {
    expect(mfsAccountKey(text)).toBe(key);
    expect(formatBdNumberDisplay(text)).toBe(shown);
  });
});

describe('findCrossOperatorAccounts', () => {
  it('links the local and international forms of one number and ranks by operators, then transactions', () => {
    const nagad: NagadRecord[] = [
      { ...row, id: 'n1', TXN_ID: 'N1', STATEMENT_FOR_ACC: '01711223344', TXN_WITH_ACC: 'Agent-07' },
      { ...row, id: 'n2', TXN_ID: 'N2', STATEMENT_FOR_ACC: '01711223344', TXN_WITH_ACC: 'system' },
    ];
    const bkash: BkashRecord[] = [{ ...row, id: 'b1', sender: '8801711223344', receiver: 'agent-07', transactedAmount: 5 }];
    const roket: RoketRecord[] = [{ ...row, id: 'r1', account: '01711223344', counterparty: '01999888777' }];
    const two = findCrossOperatorAccounts(nagad, bkash, roket);
    expect(two.map((a) => [formatBdNumberDisplay(a.displayAccount), a.nagadCount, a.bkashCount, a.roketCount, a.operatorCount])).toEqual([
      ['01711223344', 2, 1, 1, 3], ['Agent-07', 1, 1, 0, 2],
    ]);
    expect(findCrossOperatorAccounts(nagad, bkash, roket, 3).map((a) => a.accountKey)).toEqual(['8801711223344']);
  });
});

describe('checkMfsDataQuality', () => {
  it('scores 100 transactions with 5 missing accounts and 10 duplicates 97.5, pointing duplicates at the first', () => {
    const list = Array.from({ length: 100 }, (_, i) => pay(i < 5 ? '' : 'A', 'B', 10, { txnId: i >= 89 ? 'DUP' : `T${i}`, at: 1_000_000, timeText: '2026-03-05 10:00:00' }));
    const report = checkMfsDataQuality(list);
    expect([report.qualityScore, report.stats.missingAccount, report.stats.duplicates, report.validRecords]).toEqual([97.5, 5, 10, 95]);
    expect(report.issues.find((i) => i.id === 'dup_91')!.description).toBe('সম্ভাব্য ডুপ্লিকেট (রেকর্ড #89)');
  });

  it('counts missing and unreadable amounts and dates instead of scoring them 100 %', () => {
    // Nagad rows as the parser gives them: no amount, a text the date reader cannot read, no date.
    const pool = normalizeMfsTransactions([], [
      { ...row, id: 'n1', TXN_ID: 'N1', STATEMENT_FOR_ACC: 'A', TXN_WITH_ACC: 'B', TXN_DATE_TIME: '2026-03-05 10:00:00' },
      { ...row, id: 'n2', TXN_ID: 'N2', STATEMENT_FOR_ACC: 'A', TXN_WITH_ACC: 'B', TXN_DATE_TIME: 'yesterday', TXN_AMT: 5 },
      { ...row, id: 'n3', TXN_ID: 'N3', STATEMENT_FOR_ACC: 'A', TXN_WITH_ACC: 'B', TXN_AMT: -5 },
      { ...row, id: 'n4', TXN_ID: 'N4', STATEMENT_FOR_ACC: 'A', TXN_WITH_ACC: 'B', TXN_DATE_TIME: '2026-03-05 11:00:00', TXN_AMT: 5 },
    ], []);
    const report = checkMfsDataQuality(pool);
    expect(report.stats).toEqual({ duplicates: 0, invalidDate: 2, invalidAmount: 2, missingAccount: 0 });
    expect(report.issues.map((i) => [i.recordId, i.type, i.severity, i.description])).toEqual([
      ['n2', 'invalid', 'warning', 'অবৈধ তারিখ ফরম্যাট: yesterday'],
      ['n3', 'missing', 'warning', 'তারিখ অনুপস্থিত'],
      ['n3', 'invalid', 'warning', 'অবৈধ টাকার পরিমাণ: -5'],
      ['n1', 'invalid', 'error', 'টাকার পরিমাণ অনুপস্থিত বা পড়া যায়নি'],
    ]);
    // 100 - 30 x 1/4 - 10 x 3/4
    expect(report.qualityScore).toBe(85);
    expect(checkMfsDataQuality([]).qualityScore).toBe(100);
  });
});

describe('runMfsQuery and summariseMfsPool', () => {
  const local = (d: number, h: number, m = 0) => new Date(2024, 0, d, h, m).getTime();
  const list = [
    pay('01711', 'X', 100, { provider: 'nagad', at: local(4, 23, 59) }),
    pay('01711', 'Y', 500, { provider: 'bkash', at: local(5, 0, 30), dir: 'CREDIT' }),
    pay('Agent', 'SYSTEM', 0, { provider: 'roket', at: local(6, 12) }),
    txn({ from: 'Q', to: 'X', amount: 7, hasTime: false }),
  ];
  it.each([
    ['from 5 January keeps 00:30 local on the 5th', { dateFrom: '2024-01-05' }, [500, 0]],
    ['to 5 January ends at 23:59:59.999 local', { dateFrom: '2024-01-04', dateTo: '2024-01-05' }, [100, 500]],
    ['no operator ticked means all', { providers: [] }, [100, 500, 0, 7]],
    ['operators, direction and amounts', { providers: ['nagad', 'bkash'], direction: 'DEBIT', minAmount: 50, maxAmount: 200 }, [100]],
    ['search ignores case on either side', { search: 'agent' }, [0]],
  ] as const)('%s', (_, query, amounts) => {
    expect(runMfsQuery(list, query).map((t) => t.amount)).toEqual(amounts);
  });

  it('totals the pool without SYSTEM and untimed ends', () => {
    const s = summariseMfsPool(list);
    expect([s.totalTransactions, s.totalAmount, s.uniqueAccounts, s.byProvider]).toEqual([4, 607, 5, { nagad: 2, bkash: 1, roket: 1 }]);
    expect([s.first?.getTime(), s.last?.getTime()]).toEqual([local(4, 23, 59), local(6, 12)]);
  });
});
