// @vitest-environment jsdom
// VoIP store: the shared file-list rules, and the statistics that follow the filter (not the tab).
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { VoIPProvider, useVoIPContext } from './VoIPContext';
import type { VoipFile, VoipRecord } from './voipRecord';

const call = (id: string, src: string, over: Partial<VoipRecord> = {}): VoipRecord => ({
  id, sourceFileId: 'f', fileName: 'voip.xlsx', rowIndex: 2, sourcePhoneNumber: src, destinationPhoneNumber: '8801900',
  direction: 'Outgoing', callType: 'WhatsApp', ipAddress: '10.0.0.1', durationMinutes: 2, ...over,
});
const file = (id: string, records: VoipRecord[]): VoipFile => ({ id, name: `${id}.xlsx`, sourceName: id, records, headers: [] }) as VoipFile;

describe('VoIP store', () => {
  it('selects each added file, keeps statistics on the selection, and moves the tab off a removed file', () => {
    const wrapper = ({ children }: { children: ReactNode }) => <VoIPProvider>{children}</VoIPProvider>;
    const { result } = renderHook(() => useVoIPContext(), { wrapper });
    const a = file('a', [call('a1', '8801711'), call('a2', '8801711', { durationMinutes: 3 })]);
    const b = file('b', [call('b1', '8801822', { ipAddress: '10.0.0.2' })]);
    act(() => { result.current.addVoIPFile(a); result.current.addVoIPFile(b); });
    expect(result.current.activeFileTabId).toBe('a');
    expect(result.current.voipFilterState.selectedFileIds).toEqual(['a', 'b']);
    expect(result.current.voipDashboardStats.totalCalls).toBe(3);
    act(() => { result.current.setVoIPFilterState((f) => ({ ...f, selectedFileIds: ['a'] })); result.current.setActiveFileTabId('b'); });
    // The tab does not narrow the VoIP lists: they follow the selection.
    expect(result.current.filteredVoIPRecords.map((r) => r.id)).toEqual(['a1', 'a2']);
    expect(result.current.voipDashboardStats.totalDurationMinutes).toBe(5);
    expect(result.current.voipIpProfiles.size).toBe(2);
    expect(result.current.getUniqueVoIPValues('sourcePhoneNumber')).toEqual(['8801711', '8801822']);
    act(() => result.current.removeVoIPFile('b'));
    expect(result.current.activeFileTabId).toBe('a');
    act(() => result.current.removeAllVoIPFiles());
    expect(result.current.uploadedVoIPFiles).toEqual([]);
    expect(result.current.voipDashboardStats.totalCalls).toBe(0);
  });
});
