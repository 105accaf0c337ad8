// Small pools for the fraud tests: transactions written as one line each.
import type { MfsProvider, MfsTransaction } from '../mfsTransactions';

let seq = 0;

export interface TxnSpec {
  from?: string;
  to?: string;
  /** Seen from this side: DEBIT = money out of `account`. */
  account?: string;
  other?: string;
  dir?: 'CREDIT' | 'DEBIT';
  amount?: number;
  type?: string;
  channel?: string;
  /** ms since the epoch (T0 + minutes x MIN in most tests). */
  at?: number;
  provider?: MfsProvider;
  txnId?: string;
  amountReadable?: boolean;
  timeText?: string;
  hasTime?: boolean;
}

export const T0 = Date.UTC(2026, 2, 5, 10, 0, 0);
export const MIN = 60_000;

export function txn(s: TxnSpec): MfsTransaction {
  seq++;
  const ms = s.at ?? T0 + seq * 1000;
  const hasTime = s.hasTime ?? true;
  return {
    id: `t${seq}`, provider: s.provider ?? 'nagad', txnId: s.txnId ?? `X${seq}`,
    timestamp: new Date(hasTime ? ms : 0), hasTime, timestampStr: s.timeText ?? (hasTime ? new Date(ms).toISOString() : ''),
    accountPrimary: s.account ?? s.from ?? '', accountCounterparty: s.other ?? s.to ?? '',
    direction: s.dir ?? 'DEBIT', amount: s.amount ?? 0, amountReadable: s.amountReadable ?? true,
    txnType: s.type ?? '', channel: s.channel, originalRecord: { id: `t${seq}`, sourceFileId: 'f', fileName: 'f', rowIndex: seq } as never,
  };
}

/** A payment A -> B seen from the payer's statement (a DEBIT of A). */
export const pay = (from: string, to: string, amount: number, extra: Partial<TxnSpec> = {}) => txn({ from, to, amount, dir: 'DEBIT', ...extra });
/** The same money seen from the receiver's statement (a CREDIT of `to`). */
export const receive = (to: string, from: string, amount: number, extra: Partial<TxnSpec> = {}) => txn({ account: to, other: from, amount, dir: 'CREDIT', ...extra });

/** Pools are in time order, like the real one. */
export const pool = (...list: MfsTransaction[]) => [...list].sort((a, b) => a.timestamp.getTime() - b.timestamp.getTime());
