// @vitest-environment jsdom
// Views of the derived analyses over a large list: progress first, then the
// analysis; a small list answers on the first paint; a newer list wins.
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { TowerActivityView } from './TowerActivityView';
import { DeviceAnalysisView } from './DeviceAnalysisView';
import { LocationTimelineView } from './LocationTimelineView';
import { ConversationChainsView } from './ConversationChainsView';
import { cdrStoreHarness, quietStoreTests, viewProps } from './testing/storeHarness';

const pad = (n: number) => String(n).padStart(2, '0');
function cdrFile(id: string, n: number, cells: number): CdrFile {
  return {
    id, name: `${id}.xlsx`, sourceName: id, headers: [],
    records: Array.from({ length: n }, (_, i) => ({
      id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
      START_DTTIME: `2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`, PROVIDER_NAME: 'GP',
      APARTY: '8801711000001', BPARTY: `88018${String(i % 500).padStart(8, '0')}`, CALL_DURATION: '60', USAGE_TYPE: i % 2 ? 'MOC' : 'MTC',
      NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: String(10_000 + (i % cells)),
      IMEI: `35678901000${i % 3}`, IMSI: '470010000000001', ADDRESS: '',
    }) as CdrRecord),
  };
}

const harness = cdrStoreHarness();
const { wrapper } = harness;
const props = viewProps;
quietStoreTests();

const VIEWS = [
  ['tower activity', TowerActivityView, /Analyzing tower activity\.\.\. \d+%/, 'Showing 7 unique cell towers.', 'Showing 3 unique cell towers.'],
  ['devices', DeviceAnalysisView, /Analyzing device data\.\.\. \d+%/, '356789010002', null],
  ['location timeline', LocationTimelineView, /Building the location timeline\.\.\. \d+%/, 'Please select an AParty to view their location timeline.', null],
  ['conversation chains', ConversationChainsView, /Analyzing conversation chains\.\.\. \d+%/, 'Conversation Chain Analysis', null],
] as const;

describe('analysis views over large lists', () => {
  it.each(VIEWS)('%s: progress, then the analysis of the newest list', { timeout: 120_000 }, async (_name, View, progress, done, after) => {
    render(<View {...props} />, { wrapper });
    act(() => harness.store.addFile(cdrFile('big', LARGE_RECORD_LIST + 5_000, 7)));
    expect(await screen.findByText(progress)).toBeTruthy();
    expect(await screen.findByText(done, { exact: false }, { timeout: 60_000 })).toBeTruthy();
    if (!after) return;
    // A new list replaces the one whose analysis may still run; its own answer shows.
    act(() => harness.store.addFile(cdrFile('big2', LARGE_RECORD_LIST + 5_000, 3)));
    act(() => harness.store.setFilterState((f) => ({ ...f, selectedFileIds: ['big2'] })));
    expect(await screen.findByText(after, { exact: false }, { timeout: 60_000 })).toBeTruthy();
    expect(screen.queryByText(done, { exact: false })).toBeNull();
  });

  it('a small list answers on the first paint, without progress', () => {
    render(<TowerActivityView {...props} />, { wrapper });
    act(() => harness.store.addFile(cdrFile('small', 300, 4)));
    expect(screen.getByText('Showing 4 unique cell towers.', { exact: false })).toBeTruthy();
    expect(screen.queryByText(/Analyzing tower activity/)).toBeNull();
  });
});
