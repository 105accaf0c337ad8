// @vitest-environment jsdom
// SMS and IPDR stores: file list rules and record filters (local days).
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { SMSProvider, useSMSContext } from './SMSContext';
import {
  IPDRProvider, useIPDRContext, filterIpdrRecords, initialIpdrFilterState, searchTextsOf, type IpdrFile, type IpdrRecord,
} from '../ipdr';
import { filterSmsRecords } from './smsFilters';
import { initialSmsFilterState, type SmsFile, type SmsRecord } from './smsRecord';
import { smsReading } from './smsImport';
import { ipdrReading } from '../ipdr';
import { readAllRows } from '../records/streamedSheet';
import { withFileIds } from '../records/rowColumnsFill';
import { isRowList } from '../base/rowList';
import { countRowsMade } from '../base/testing/rowsMade';

const iso = (y: number, m: number, d: number, h: number, mi: number, s = 0) => new Date(y, m - 1, d, h, mi, s).toISOString();
const sms = (over: Partial<SmsRecord>): SmsRecord => ({ id: crypto.randomUUID(), sourceFileId: 'f', fileName: 'a.xlsx', rowIndex: 2, Content: 'x', ...over });

describe('SMS record filter', () => {
  const records = [
    sms({ Initiator: '8801711', Recipient: '8801819', Content: 'call 017 now', OriginalDirection: 'SMSMO', Timestamp: iso(2024, 1, 15, 0, 0, 0) }),
    sms({ Initiator: 'NAGAD', Recipient: '8801711', Content: 'cash in', OriginalDirection: 'smsmt', Timestamp: iso(2024, 1, 15, 23, 59, 59) }),
    sms({ Initiator: '8801555', Recipient: '8801711', Content: 'Hello', OriginalDirection: 'SMSMT', Timestamp: 'garbled' }),
    sms({ Initiator: '8801555', Recipient: '8801711', Content: 'late', OriginalDirection: 'SMSMT', Timestamp: iso(2024, 1, 16, 0, 0, 0) }),
  ];
  it.each([
    ['search term in content only', { searchTerm: '017' }, [0, 1, 2, 3]],
    ['search term in content', { searchTerm: 'CASH' }, [1]],
    ['number over both parties', { filterByNumber: '555' }, [2, 3]],
    ['content keyword', { contentKeyword: 'hel' }, [2]],
    ['single day keeps its whole day and unreadable times', { dateFrom: '2024-01-15', dateTo: '2024-01-15' }, [0, 1, 2]],
    ['direction exact', { direction: 'SMSMT' }, [2, 3]],
  ])('%s', (_n, over, kept) => {
    const out = filterSmsRecords(records, { ...initialSmsFilterState(), ...over });
    expect(out).toEqual(kept.map((i) => records[i]));
  });
});

const ipdr = (over: Partial<IpdrRecord>): IpdrRecord => ({ id: crypto.randomUUID(), sourceFileId: 'f', fileName: 'ipdr_a.xlsx', rowIndex: 2, ...over });

describe('IPDR record filter', () => {
  const records = [
    ipdr({ startTime: iso(2024, 1, 15, 23, 59, 59), serverIP: '1.1.1.1', applicationType: 'Facebook' }),
    ipdr({ startTime: iso(2024, 1, 15, 0, 0, 1), serverIP: '2.2.2.2', applicationType: 'WhatsApp', uplinkTrafficByte: 12345 }),
    ipdr({ startTime: iso(2024, 1, 16, 0, 0, 0) }),
    ipdr({ applicationType: 'YouTube', fileName: 'other.xlsx' }),
  ];
  it.each([
    ['search over every key, numbers included', { searchTerm: '2345' }, [1]],
    ['search finds the file name', { searchTerm: 'IPDR_A' }, [0, 1, 2]],
    ['to date keeps 23:59:59 of the day, no start time passes', { dateTo: '2024-01-15' }, [0, 1, 3]],
    ['from date keeps 00:00:01 of the day', { dateFrom: '2024-01-15' }, [0, 1, 2, 3]],
    ['server IPs pass records without one', { serverIPs: ['1.1.1.1'] }, [0, 2, 3]],
    ['application types', { applicationTypes: ['WhatsApp'] }, [1, 2]],
  ])('%s', (_n, over, kept) => {
    const out = filterIpdrRecords(records, { ...initialIpdrFilterState(), ...over });
    expect(out).toEqual(kept.map((i) => records[i]));
  });
});

describe('store file lists', () => {
  const file = <R,>(id: string, records: R[]) => ({ id, name: `${id}.xlsx`, sourceName: id, records, headers: [] });

  it('SMS: first file active and selected, active tab narrows the list, removal moves the tab', () => {
    const wrapper = ({ children }: { children: ReactNode }) => <SMSProvider>{children}</SMSProvider>;
    const { result } = renderHook(() => useSMSContext(), { wrapper });
    expect(result.current.allSMSRecords).toEqual([]);
    expect(result.current.getUniqueSMSValues('Initiator')).toEqual([]);
    const a: SmsFile = file('a', [sms({ Initiator: 'b1', sourceFileId: 'a' })]);
    const b: SmsFile = file('b', [sms({ Initiator: 'a2', sourceFileId: 'b' })]);
    const c: SmsFile = file('c', [sms({ Initiator: 'c3', sourceFileId: 'c' })]);
    act(() => { result.current.addSMSFile(a); result.current.addSMSFile(b); result.current.addSMSFile(c); });
    expect(result.current.activeFileTabId).toBe('a');
    expect(result.current.smsFilterState.selectedFileIds).toEqual(['a', 'b', 'c']);
    expect(result.current.getUniqueSMSValues('Initiator')).toEqual(['a2', 'b1', 'c3']);
    act(() => { result.current.setSMSFilterState((f) => ({ ...f, selectedFileIds: ['a'] })); result.current.setActiveFileTabId('b'); });
    expect(result.current.filteredSMSRecords).toEqual(b.records);
    expect(result.current.globallyFilteredSMSRecords).toEqual(a.records);
    act(() => { result.current.setSMSFilterState((f) => ({ ...f, selectedFileIds: ['a', 'c'] })); result.current.removeSMSFile('b'); });
    expect(result.current.activeFileTabId).toBe('a');
    act(() => result.current.removeAllSMSFiles());
    expect(result.current.activeFileTabId).toBeNull();
    expect(result.current.filteredSMSRecords).toEqual([]);
  });

  it('IPDR: a second file joins the selection without taking the tab; removing the last leaves none', () => {
    const wrapper = ({ children }: { children: ReactNode }) => <IPDRProvider>{children}</IPDRProvider>;
    const { result } = renderHook(() => useIPDRContext(), { wrapper });
    const a: IpdrFile = file('a', [ipdr({ serverIP: '9.9.9.9' })]);
    const b: IpdrFile = file('b', [ipdr({ serverIP: '1.1.1.1' })]);
    act(() => { result.current.addIPDRFile(a); result.current.addIPDRFile(b); });
    expect(result.current.activeFileTabId).toBe('a');
    expect(result.current.filteredIPDRRecords).toEqual(a.records);
    act(() => result.current.setIPDRFilterState((f) => ({ ...f, searchTerm: 'nothing' })));
    expect(result.current.getUniqueIPDRValues('serverIP')).toEqual(['1.1.1.1', '9.9.9.9']);
    act(() => { result.current.removeIPDRFile('a'); });
    expect(result.current.activeFileTabId).toBe('b');
    act(() => { result.current.removeIPDRFile('b'); });
    expect(result.current.activeFileTabId).toBeNull();
    expect(result.current.allIPDRRecords).toEqual([]);
  });

  it('IPDR: an added file\'s search texts are made in the background', () => {
    vi.useFakeTimers();
    try {
      const wrapper = ({ children }: { children: ReactNode }) => <IPDRProvider>{children}</IPDRProvider>;
      const { result } = renderHook(() => useIPDRContext(), { wrapper });
      const a: IpdrFile = file('a', [ipdr({ serverIP: '9.9.9.9' }), ipdr({ serverIP: '1.1.1.1' })]);
      act(() => result.current.addIPDRFile(a));
      expect(searchTextsOf(a.records).filter((t) => t !== undefined)).toHaveLength(0);
      act(() => { vi.runAllTimers(); });
      expect(searchTextsOf(a.records).every((t) => typeof t === 'string' && t.length > 0)).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it('SMS: over files kept as columns, every record\'s list, the filtered lists and the distinct values read the columns, no record made', async () => {
    const columnFile = async (id: string, n: number): Promise<SmsFile> => {
      const rows = [['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content'],
        ...Array.from({ length: n }, (_, i) => [`2024-01-${String(1 + (i % 28)).padStart(2, '0')} 10:00:00`, `01711${i % 7}`, `01819${i % 11}`, i % 2 ? 'SMSMO' : 'SMSMT', `msg ${id} ${i % 5}`])];
      const reading = smsReading(rows, { name: `${id}.xlsx` });
      await readAllRows(reading, rows);
      return { id, name: `${id}.xlsx`, sourceName: id, records: withFileIds(reading.records, id)!, headers: reading.headers };
    };
    const [a, b] = [await columnFile('a', 300), await columnFile('b', 200)];
    const wrapper = ({ children }: { children: ReactNode }) => <SMSProvider>{children}</SMSProvider>;
    const { result } = renderHook(() => useSMSContext(), { wrapper });
    act(() => { result.current.addSMSFile(a); result.current.addSMSFile(b); });
    const { made } = await countRowsMade(() => {
      const all = result.current.allSMSRecords;
      expect(isRowList(all)).toBe(true);
      expect(all.length).toBe(500);
      expect(result.current.getUniqueSMSValues('Content')).toHaveLength(10);
      act(() => result.current.setSMSFilterState((f) => ({ ...f, contentKeyword: 'msg b 3', selectedFileIds: [] })));
      expect(isRowList(result.current.globallyFilteredSMSRecords)).toBe(true);
      expect(result.current.globallyFilteredSMSRecords).toHaveLength(40);
    });
    expect(made).toBe(0);
    // What a view reads is the file's own record.
    expect(result.current.globallyFilteredSMSRecords[0]).toBe(b.records[3]);
    expect(result.current.filteredSMSRecords).toHaveLength(0);
  });

  it('IPDR: over files kept as columns, the lists and the distinct values read the columns, no record made', async () => {
    const columnFile = async (id: string, n: number): Promise<IpdrFile> => {
      const rows = [['Start Time', 'Server IP', 'Uplink Traffic(Byte)', 'Application Type'],
        ...Array.from({ length: n }, (_, i) => [`2024-01-${String(1 + (i % 28)).padStart(2, '0')} 10:00:00`, `10.0.0.${i % 9}`, i * 10, i % 3 ? 'Facebook' : 'YouTube'])];
      const reading = ipdrReading(rows, { name: `${id}.xlsx` });
      await readAllRows(reading, rows);
      return { id, name: `${id}.xlsx`, sourceName: id, records: withFileIds(reading.records, id)!, headers: reading.headers };
    };
    const [a, b] = [await columnFile('a', 300), await columnFile('b', 200)];
    const wrapper = ({ children }: { children: ReactNode }) => <IPDRProvider>{children}</IPDRProvider>;
    const { result } = renderHook(() => useIPDRContext(), { wrapper });
    act(() => { result.current.addIPDRFile(a); result.current.addIPDRFile(b); });
    const { made } = await countRowsMade(() => {
      expect(isRowList(result.current.allIPDRRecords)).toBe(true);
      expect(result.current.getUniqueIPDRValues('serverIP')).toHaveLength(9);
      act(() => result.current.setIPDRFilterState((f) => ({ ...f, searchTerm: 'youtube', serverIPs: ['10.0.0.3'] })));
      expect(isRowList(result.current.globallyFilteredIPDRRecords)).toBe(true);
      // Rows 3, 12, 21, ... of each file: 33 of the first, 22 of the second.
      expect(result.current.globallyFilteredIPDRRecords.length).toBe(33 + 22);
    });
    expect(made).toBe(0);
    expect(result.current.globallyFilteredIPDRRecords[0]).toBe(a.records[3]);
  });

  it('accessors fail outside their providers', () => {
    const err = console.error;
    console.error = () => {};
    expect(() => renderHook(() => useSMSContext())).toThrow('useSMSContext must be used within an SMSProvider');
    expect(() => renderHook(() => useIPDRContext())).toThrow('useIPDRContext must be used within an IPDRProvider');
    console.error = err;
  });
});
