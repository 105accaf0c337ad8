// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { ReactNode } from 'react';
import { BkashProvider, NagadProvider, RoketProvider, useBkashContext, useNagadContext, useRoketContext } from './StatementContexts';
import type { BkashRecord, NagadRecord, RoketRecord } from './statementRecords';
import type { UploadedDataFile } from '../records/uploadedDataFile';

const localIso = (y: number, mo: number, d: number, h: number, mi: number, s = 0) => new Date(y, mo - 1, d, h, mi, s).toISOString();
let n = 0;
const nagad = (time: string | undefined, extra: Partial<NagadRecord> = {}): NagadRecord => ({
  id: `n${++n}`, sourceFileId: '', fileName: 'f', rowIndex: n, TXN_ID: `T${n}`, TXN_DATE_TIME: time, ...extra,
});
const file = <R,>(id: string, records: R[]): UploadedDataFile<R> => ({ id, name: `${id}.xlsx`, sourceName: id, records, headers: [] });

function mount<T>(Provider: (p: { children: ReactNode }) => ReactNode, hook: () => T): { current: () => T } {
  let value: T;
  function Probe() {
    value = hook();
    return null;
  }
  render(<Provider><Probe /></Provider>);
  return { current: () => value };
}

afterEach(cleanup);

describe('statement stores', () => {
  it('selects every added file, keeps the first as the active tab and moves the tab on removal', () => {
    const s = mount(NagadProvider, useNagadContext);
    act(() => s.current().addNagadFile(file('a', [nagad(localIso(2024, 1, 5, 10, 0))])));
    act(() => s.current().addNagadFile(file('b', [nagad(localIso(2024, 1, 6, 10, 0))])));
    act(() => s.current().addNagadFile(file('c', [])));
    expect(s.current().nagadFilterState.selectedFileIds).toEqual(['a', 'b', 'c']);
    expect(s.current().activeFileTabId).toBe('a');
    act(() => s.current().setNagadFilterState((f) => ({ ...f, selectedFileIds: ['a', 'c'] })));
    act(() => s.current().removeNagadFile('a'));
    expect(s.current().activeFileTabId).toBe('c');
    act(() => s.current().removeNagadFile('c'));
    act(() => s.current().removeNagadFile('b'));
    expect(s.current().activeFileTabId).toBeNull();
  });

  it('widens the bounds it filled itself when a later file brings earlier and later records, and keeps bounds the user set', () => {
    const s = mount(NagadProvider, useNagadContext);
    act(() => s.current().addNagadFile(file('a', [nagad(localIso(2024, 1, 5, 0, 30)), nagad('not a time')])));
    expect(s.current().nagadFilterState).toMatchObject({ dateFrom: '2024-01-05', dateTo: '2024-01-05' });
    act(() => s.current().addNagadFile(file('b', [nagad(localIso(2024, 1, 3, 9, 0)), nagad(localIso(2024, 1, 9, 23, 59, 59))])));
    expect(s.current().nagadDateRange).toEqual({ min: '2024-01-03', max: '2024-01-09' });
    expect(s.current().nagadFilterState).toMatchObject({ dateFrom: '2024-01-03', dateTo: '2024-01-09' });
    expect(s.current().globallyFilteredNagadRecords).toHaveLength(4);

    act(() => s.current().setNagadFilterState((f) => ({ ...f, dateFrom: '2024-01-05' })));
    act(() => s.current().addNagadFile(file('c', [nagad(localIso(2024, 1, 1, 12, 0)), nagad(localIso(2024, 1, 12, 12, 0))])));
    expect(s.current().nagadFilterState).toMatchObject({ dateFrom: '2024-01-05', dateTo: '2024-01-12' });
    // 4 January 23:59 is out, 5 January 00:30 and the unreadable time are in.
    const ids = s.current().globallyFilteredNagadRecords.map((r) => r.TXN_DATE_TIME);
    expect(ids).toEqual([localIso(2024, 1, 5, 0, 30), 'not a time', localIso(2024, 1, 9, 23, 59, 59), localIso(2024, 1, 12, 12, 0)]);

    act(() => s.current().removeAllNagadFiles());
    const reset = s.current().nagadFilterState;
    expect([reset.selectedFileIds, reset.dateFrom, reset.dateTo]).toEqual([[], undefined, undefined]);
  });

  it('applies the Nagad direction and amount tests, and the active tab only to the filtered list', () => {
    const s = mount(NagadProvider, useNagadContext);
    act(() => s.current().addNagadFile(file('a', [nagad(undefined, { TXN_TYPE_DR_CR: 'TRANSFER', TXN_AMT: 10 }), nagad(undefined, { TXN_TYPE_DR_CR: 'CREDIT' })])));
    act(() => s.current().addNagadFile(file('b', [nagad(undefined, { TXN_TYPE_DR_CR: 'CREDIT', TXN_AMT: 500 })])));
    act(() => s.current().setNagadFilterState((f) => ({ ...f, drCrTypes: ['CREDIT'], minTxnAmount: 100 })));
    expect(s.current().globallyFilteredNagadRecords.map((r) => r.TXN_AMT)).toEqual([undefined, 500]);
    expect(s.current().filteredNagadRecords).toHaveLength(1);
  });

  it('bKash search looks at its text fields only', () => {
    const s = mount(BkashProvider, useBkashContext);
    const rec = (trxId: string, amount: number): BkashRecord => ({ id: trxId, sourceFileId: '', fileName: 'f.xlsx', rowIndex: 1, trxId, transactedAmount: amount });
    act(() => s.current().addBkashFile(file('a', [rec('B1', 500), rec('X500', 1)])));
    act(() => s.current().setBkashFilterState((f) => ({ ...f, searchTerm: '500' })));
    expect(s.current().globallyFilteredBkashRecords.map((r) => r.trxId)).toEqual(['X500']);
    expect(s.current().getUniqueBkashValues('trxId')).toEqual(['B1', 'X500']);
  });

  it('Roket reads its time from the fallback names', () => {
    const s = mount(RoketProvider, useRoketContext);
    const r: RoketRecord = { id: 'r', sourceFileId: '', fileName: 'f', rowIndex: 1, date: localIso(2024, 2, 1, 8, 0) };
    act(() => s.current().addRoketFile(file('a', [r])));
    expect(s.current().roketDateRange).toEqual({ min: '2024-02-01', max: '2024-02-01' });
    expect(s.current().filteredRoketRecords).toEqual([r]);
  });

  it('refuses use outside its provider', () => {
    const quiet = console.error;
    console.error = () => {};
    expect(() => mount(({ children }) => children, useBkashContext)).toThrow('useBkashContext must be used within a BkashProvider');
    console.error = quiet;
  });
});
