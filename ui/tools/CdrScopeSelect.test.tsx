// @vitest-environment jsdom
// The ranking says whether it covers the whole case or one file, and the
// choice changes both what it ranks and the store's active file.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CdrFile, CdrRecord } from '../cdr';
import { cdrStoreHarness, quietStoreTests, viewProps } from '../cdr/testing/storeHarness';
import { ActivityRankingView } from './ActivityRankingView';

function file(id: string, sourceName: string, aparty: string): CdrFile {
  return {
    id, name: `${id}.xlsx`, sourceName, headers: [],
    records: [0, 1].map((i) => ({
      id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
      START_DTTIME: `2026-03-0${i + 1} 10:00:00`, PROVIDER_NAME: 'GP', APARTY: aparty, BPARTY: '8801911000777',
      CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '10001',
      IMEI: '', IMSI: '', ADDRESS: '',
    }) as CdrRecord),
  };
}

const harness = cdrStoreHarness();
quietStoreTests();

describe('the scope of the activity ranking', () => {
  it('offers the whole case and each file, and says which it shows', async () => {
    render(<ActivityRankingView {...viewProps} />, { wrapper: harness.wrapper });
    act(() => {
      harness.store.addFile(file('a', 'Case File 1', '8801711000111'));
      harness.store.addFile(file('b', 'Case File 2', '8801811000222'));
    });
    act(() => harness.store.setActiveFileTabId('b'));
    expect(await screen.findByText('Activity Ranking Explorer for: Case File 2')).toBeTruthy();
    const select = screen.getByLabelText('Records shown') as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(['The whole case (2 files)', 'Case File 1 only', 'Case File 2 only']);
    expect(select.value).toBe('b');
    expect(screen.queryByText('01711000111')).toBeNull();

    fireEvent.change(select, { target: { value: '' } });
    expect(await screen.findByText('Activity Ranking Explorer (Across 2 Files)')).toBeTruthy();
    expect(harness.store.activeFileTabId).toBeNull();
    expect(screen.getAllByText('01711000111').length).toBeGreaterThan(0);
  });
});
