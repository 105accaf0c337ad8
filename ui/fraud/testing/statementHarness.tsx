// Mounts a fraud view inside the three statement stores and hands the test
// the stores, to load files and change filters as the user would.
import { act, render } from '@testing-library/react';
import { useEffect, type ReactElement, type ReactNode } from 'react';
import {
  BkashProvider, NagadProvider, RoketProvider, useBkashContext, useNagadContext, useRoketContext,
  type BkashContextValue, type BkashRecord, type NagadContextValue, type NagadRecord, type RoketContextValue,
} from '../../mobile_money';

export interface Stores {
  nagad: NagadContextValue;
  bkash: BkashContextValue;
  roket: RoketContextValue;
}

export function mountWithStatements(view: ReactElement): { stores: () => Stores } {
  const s = {} as Stores;
  function Grab() {
    const nagad = useNagadContext();
    const bkash = useBkashContext();
    const roket = useRoketContext();
    useEffect(() => {
      Object.assign(s, { nagad, bkash, roket });
    });
    return null;
  }
  const wrap = ({ children }: { children: ReactNode }) => (
    <NagadProvider><BkashProvider><RoketProvider><Grab />{children}</RoketProvider></BkashProvider></NagadProvider>
  );
  render(view, { wrapper: wrap });
  return { stores: () => s };
}

let n = 0;
/** A Nagad row of `account`'s statement; `at` is a local time. */
export function nagadRow(account: string, other: string, dir: 'CREDIT' | 'DEBIT', amount: number, at: Date, extra: Partial<NagadRecord> = {}): NagadRecord {
  n++;
  return {
    id: `nr${n}`, sourceFileId: 'nf', fileName: 'nagad.xlsx', rowIndex: n + 1, TXN_ID: `NT${n}`, TXN_DATE_TIME: at.toISOString(),
    STATEMENT_FOR_ACC: account, TXN_WITH_ACC: other, TXN_TYPE_DR_CR: dir, TXN_AMT: amount, TXN_TYPE: dir === 'DEBIT' ? 'Send Money' : 'Cash In', ...extra,
  };
}

export function bkashRow(sender: string, receiver: string, amount: number, at: Date, extra: Partial<BkashRecord> = {}): BkashRecord {
  n++;
  return {
    id: `br${n}`, sourceFileId: 'bf', fileName: 'bkash.xlsx', rowIndex: n + 1, trxId: `BT${n}`, transactionDate: at.toISOString(),
    sender, receiver, transactedAmount: amount, trxType: 'Send Money', transactionDirection: 'DEBIT', ...extra,
  };
}

export function loadNagad(stores: () => Stores, records: NagadRecord[], id = 'nf') {
  act(() => stores().nagad.addNagadFile({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records: records.map((r) => ({ ...r, sourceFileId: id })) }));
}

export function loadBkash(stores: () => Stores, records: BkashRecord[], id = 'bf') {
  act(() => stores().bkash.addBkashFile({ id, name: `${id}.xlsx`, sourceName: id, headers: [], records: records.map((r) => ({ ...r, sourceFileId: id })) }));
}
