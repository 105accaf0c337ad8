// Two statements of one transfer, their time column titled "লেনদেনের সময়" with
// the precomposed য় (U+09DF) as the operator wrote it: the times are read, so
// the two sides of the transfer are paired and counted once.
import { describe, expect, it, vi } from 'vitest';
import { bkashFromRows } from '../mobile_money';
import { normalizeMfsTransactions, poolFigures } from './mfsTransactions';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const TIME_TITLE = '\u09B2\u09C7\u09A8\u09A6\u09C7\u09A8\u09C7\u09B0 \u09B8\u09AE\u09DF';
const A = '01713667788';
const B = '01819556677';

const statement = (holder: string) =>
  bkashFromRows(`${holder}.xlsx`, [
    ['Trx Id', TIME_TITLE, 'Trx Type', 'Sender', 'Receiver', 'Transacted Amount'],
    ['', '2026-03-05 14:48:00', holder === A ? 'Send Money' : 'Receive Money', A, B, 24_000],
    ['', '2026-03-05 16:10:00', holder === A ? 'Cash In' : 'Payment', holder === A ? '01911000777' : B, holder === A ? A : '01911000888', 500],
  ]);

describe('statements with a Bengali time title', () => {
  it('pair the two sides of a transfer', async () => {
    const [a, b] = [(await statement(A)).records, (await statement(B)).records];
    expect(a.every((r) => r.transactionDate !== undefined)).toBe(true);
    const pool = normalizeMfsTransactions([...a, ...b], [], []);
    expect(poolFigures(pool)).toMatchObject({ transfers: 3, pairedTransfers: 1, statementRows: 4, totalAmount: 25_000 });
  });
});
