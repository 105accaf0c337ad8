// @vitest-environment jsdom
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it } from 'vitest';
import { LACProvider, useLACContext, type TowerRecord } from '../location';
import type { CdrRecord } from './cdrRecord';
import { filesToAnalyzeOf, filterCdrRecordsTimed, timesOfFiltered, type CdrFile, type CdrFilterState } from './cdrFilters';
import { createCdrAnalytics } from './cdrAnalytics';
import { CDRProvider, useCDRContext } from './CDRContext';
import { quietStoreTests } from './testing/storeHarness';

let seq = 0;
function cdrFile(rows: Array<Partial<CdrRecord>>, id = `f${++seq}`): CdrFile {
  return {
    id, name: `${id}.xlsx`, sourceName: `Case File ${seq}`, headers: [],
    records: rows.map((r, i) => ({
      id: `${id}-r${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
      START_DTTIME: '2026-03-07 10:00:00', PROVIDER_NAME: 'GP', APARTY: '8801711000001', BPARTY: '8801811000002',
      CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G', MCCSTARTA: '470', MNCSTARTA: '01',
      LACSTARTA: '1200', CISTARTA: '10001', IMEI: '', IMSI: '', ADDRESS: '',
      ...r,
    } as CdrRecord)),
  };
}
const tower = (address: string, latitude: number): TowerRecord => ({ id: address, lac: '1200', ci: '10001', latitude, longitude: 90.4, address });

function setup(placeSyncLimit?: number, listSyncLimit?: number) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <LACProvider towerLoader={async () => []}>
      <CDRProvider placeSyncLimit={placeSyncLimit} listSyncLimit={listSyncLimit}>{children}</CDRProvider>
    </LACProvider>
  );
  return renderHook(() => ({ lac: useLACContext(), cdr: useCDRContext() }), { wrapper });
}

// Unmounted after each test, so the stores' start-up timers never fire after the page is gone.
quietStoreTests();

describe('CDR store', () => {
  it('places every record on the current tower list, also after the list is replaced', () => {
    const { result } = setup();
    act(() => result.current.cdr.addFile(cdrFile([{}, { ADDRESS: 'N/A' }, { ADDRESS: 'From the file' }])));
    expect(result.current.cdr.allRecords.map((r) => r.ADDRESS)).toEqual(['', 'N/A', 'From the file']);

    act(() => result.current.lac.loadTowerDatabase([tower('Old site, Dhaka', 23.7)]));
    expect(result.current.cdr.allRecords.map((r) => r.ADDRESS)).toEqual(['Old site, Dhaka', 'Old site, Dhaka', 'From the file']);

    // A tower list dropped later re-places records that were placed before.
    act(() => result.current.lac.loadTowerDatabase([tower('New site, Gazipur', 24.0)]));
    const recs = result.current.cdr.globallyFilteredRecords;
    expect(recs.map((r) => r.ADDRESS)).toEqual(['New site, Gazipur', 'New site, Gazipur', 'From the file']);
    expect(recs.map((r) => r.latitude)).toEqual([24.0, 24.0, 24.0]);

    act(() => result.current.lac.clearTowerDatabase());
    expect(result.current.cdr.allRecords[0]).toMatchObject({ ADDRESS: '' });
    expect(result.current.cdr.allRecords[0].latitude).toBeUndefined();
  });

  it('places a store above the at-once limit in the background, the lists on the previous tower list meanwhile; the newest list wins', async () => {
    const { result } = setup(3);
    const rows = (n: number) => Array.from({ length: n }, (_, i) => ({ CISTARTA: String(10001 + (i % 2)), ADDRESS: i % 3 === 0 ? 'From the file' : '' }));
    act(() => result.current.cdr.addFile(cdrFile(rows(4))));
    act(() => result.current.cdr.addFile(cdrFile(rows(3))));
    const addresses = () => result.current.cdr.globallyFilteredRecords.map((r) => r.ADDRESS);
    const at = (ci: string, address: string): TowerRecord => ({ ...tower(address, 23.7), id: `${address}-${ci}`, ci });
    // Cells 10001, 10002, 10001, 10002 and 10001, 10002, 10001; every third record has its own address.
    const own = 'From the file';
    const listed = (a: string, b: string) => [own, b, a, own, own, b, a];

    act(() => result.current.lac.loadTowerDatabase([at('10001', 'First'), at('10002', 'Second')]));
    // Still on the empty list the store was placed on, with the placement under way.
    expect(addresses()).toEqual(listed('', ''));
    expect(result.current.cdr.towerPlacementProgress).not.toBeNull();
    await waitFor(() => expect(result.current.cdr.towerPlacementProgress).toBeNull());
    expect(addresses()).toEqual(listed('First', 'Second'));
    expect(result.current.cdr.allRecords.map((r) => r.ADDRESS)).toEqual(addresses());

    // Two lists one after the other: the later one is shown, never the earlier one.
    act(() => result.current.lac.loadTowerDatabase([at('10001', 'Old A'), at('10002', 'Old B')]));
    act(() => result.current.lac.loadTowerDatabase([at('10001', 'New A')]));
    const seen: string[][] = [];
    await waitFor(() => {
      seen.push(addresses());
      expect(result.current.cdr.towerPlacementProgress).toBeNull();
    });
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(addresses()).toEqual(listed('New A', ''));
    expect(seen.flat()).not.toContain('Old A');
    // Below the limit, as always: placed at once.
    act(() => result.current.cdr.removeAllCDRFiles());
    act(() => result.current.cdr.addFile(cdrFile(rows(2))));
    act(() => result.current.lac.loadTowerDatabase([at('10001', 'At once')]));
    expect(addresses()).toEqual([own, '']);
    expect(result.current.cdr.globallyFilteredRecords[0].latitude).toBe(23.7);
    expect(result.current.cdr.towerPlacementProgress).toBeNull();
  });

  it('shows the current filter on a new tower list when the filter changed while the store was being placed', async () => {
    const { result } = setup(3);
    const first = cdrFile([{}, { ADDRESS: 'Own' }, {}, {}]);
    act(() => result.current.cdr.addFile(first));
    act(() => result.current.cdr.addFile(cdrFile([{}, {}, {}])));
    act(() => result.current.lac.loadTowerDatabase([tower('Placed', 23.7)]));
    expect(result.current.cdr.towerPlacementProgress).not.toBeNull();
    act(() => result.current.cdr.setFilterState((f) => ({ ...f, selectedFileIds: [first.id] })));
    await waitFor(() => expect(result.current.cdr.towerPlacementProgress).toBeNull());
    const listed = result.current.cdr.globallyFilteredRecords;
    expect(listed.map((r) => [r.sourceFileId, r.ADDRESS])).toEqual([[first.id, 'Placed'], [first.id, 'Own'], [first.id, 'Placed'], [first.id, 'Placed']]);
    // Back to both files: the same placed records.
    act(() => result.current.cdr.setFilterState((f) => ({ ...f, selectedFileIds: [] })));
    expect(result.current.cdr.globallyFilteredRecords.slice(0, 4)).toEqual(listed);
    expect(result.current.cdr.globallyFilteredRecords.map((r) => r.ADDRESS).slice(4)).toEqual(['Placed', 'Placed', 'Placed']);
  });

  it('lists a file added to a large store as imported until it is placed in the background, and keeps placements on removal', async () => {
    const { result } = setup(3);
    act(() => result.current.lac.loadTowerDatabase([tower('Site', 23.7)]));
    act(() => result.current.cdr.addFile(cdrFile([{}, {}])));
    // Two records: placed at once.
    expect(result.current.cdr.allRecords.map((r) => r.ADDRESS)).toEqual(['Site', 'Site']);
    const big = cdrFile([{}, { ADDRESS: 'Own' }, {}]);
    act(() => result.current.cdr.addFile(big));
    const addresses = () => result.current.cdr.globallyFilteredRecords.map((r) => r.ADDRESS);
    expect(addresses()).toEqual(['Site', 'Site', '', 'Own', '']);
    expect(result.current.cdr.towerPlacementProgress).not.toBeNull();
    await waitFor(() => expect(result.current.cdr.towerPlacementProgress).toBeNull());
    expect(addresses()).toEqual(['Site', 'Site', 'Site', 'Own', 'Site']);
    expect(result.current.cdr.allRecords.map((r) => r.ADDRESS)).toEqual(addresses());
    // A removal keeps the placement of the records left: nothing waits.
    act(() => result.current.cdr.removeRecordsByIds([big.records[0].id]));
    expect(addresses()).toEqual(['Site', 'Site', 'Own', 'Site']);
    expect(result.current.cdr.towerPlacementProgress).toBeNull();
  });

  it('makes a large store\'s list in slices, the previous list standing in, and then shows what the at-once filter shows', async () => {
    for (const seed of [1, 2, 3]) {
      let x = seed;
      const rand = () => (x = (x * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
      const pick = <T,>(list: readonly T[]) => list[Math.floor(rand() * list.length)];
      const rows = (n: number) => Array.from({ length: n }, () => ({
        CISTARTA: pick(['10001', '10002', '9']), ADDRESS: pick(['', 'Own']), CALL_DURATION: pick(['0', '60', '300', 'x']),
        USAGE_TYPE: pick(['MOC', 'MTC', 'SMSMO']), NETWORK_TYPE: pick(['2G', '4G', '']), APARTY: pick(['8801711000001', '8801911000003']),
        ...(rand() < 0.1 ? { START_DTTIME: 'not a time' } : {}),
      }));
      const { result } = setup(6, 0);
      const store = () => result.current.cdr;
      const settled = () => waitFor(() => expect([store().cdrListProgress, store().towerPlacementProgress]).toEqual([null, null]));
      const towers = [{ ...tower('First', 23.7), ci: '10001' }, { ...tower('Second', 24.1), id: 'b', ci: '10002' }];
      const changes: Array<() => void> = [
        () => store().addFile(cdrFile(rows(1 + Math.floor(rand() * 9)))),
        () => result.current.lac.loadTowerDatabase(towers.slice(0, 1 + Math.floor(rand() * 2))),
        () => store().setFilterState((f): CdrFilterState => ({
          ...f,
          searchTerm: pick(['', '88019', 'own', 'first']),
          usageTypes: pick([[], ['MOC'], ['MTC', 'SMSMO']]),
          networkTypes: pick([[], ['4G']]),
          minDuration: pick([null, 0, 60]),
          maxDuration: pick([null, 200]),
          selectedFileIds: rand() < 0.5 ? [] : store().uploadedFiles.filter(() => rand() < 0.5).map((file) => file.id),
        })),
        () => store().uploadedFiles.length > 1 && store().removeFile(pick(store().uploadedFiles).id),
      ];
      for (let step = 0; step < 12; step++) {
        const before = store().globallyFilteredRecords;
        act(() => (step < 2 ? changes[0] : pick(changes))());
        // While the list is being made, the one shown last stands in.
        if (store().cdrListProgress !== null) expect(store().globallyFilteredRecords).toBe(before);
        await settled();
        const { lac, cdr } = result.current;
        const atOnce = filterCdrRecordsTimed(cdr.uploadedFiles, cdr.filterState, lac.getTowerInfo, lac.towerDatabase.length);
        expect(cdr.globallyFilteredRecords.map((r) => [r.id, r.ADDRESS, r.latitude])).toEqual(atOnce.records.map((r) => [r.id, r.ADDRESS, r.latitude]));
        expect([...timesOfFiltered(cdr.globallyFilteredRecords)]).toEqual([...atOnce.times]);
        const analyses = createCdrAnalytics({
          ...atOnce, filesToAnalyze: filesToAnalyzeOf(cdr.uploadedFiles, cdr.filterState.selectedFileIds), lookup: lac.getTowerInfo, towerCount: lac.towerDatabase.length,
        });
        expect(cdr.deviceAnalyticsData).toEqual(analyses.deviceAnalyticsData);
      }
    }
  });

  it('selects files as they are added and moves the tab off a removed file', () => {
    const { result } = setup();
    const [a, b, c] = [cdrFile([{}]), cdrFile([{}]), cdrFile([{}])];
    act(() => result.current.cdr.addFile(a));
    act(() => result.current.cdr.addFile(b));
    act(() => result.current.cdr.addFile(c));
    expect(result.current.cdr.filterState.selectedFileIds).toEqual([a.id, b.id, c.id]);
    expect(result.current.cdr.activeFileTabId).toBe(a.id);
    act(() => result.current.cdr.removeFile(a.id));
    expect(result.current.cdr.activeFileTabId).toBe(b.id);
    expect(result.current.cdr.filterState.selectedFileIds).toEqual([b.id, c.id]);

    // With an empty selection (all files analysed) the next file becomes the only selected one.
    act(() => result.current.cdr.setFilterState((f) => ({ ...f, selectedFileIds: [] })));
    expect(result.current.cdr.filesToAnalyze).toHaveLength(2);
    const d = cdrFile([{}]);
    act(() => result.current.cdr.addFile(d));
    expect(result.current.cdr.filterState.selectedFileIds).toEqual([d.id]);
    expect(result.current.cdr.filesToAnalyze.map((f) => f.id)).toEqual([d.id]);
  });

  it('removes exactly the records asked for, and a file left empty', () => {
    const { result } = setup();
    const a = cdrFile([{}, {}, {}]);
    const b = cdrFile([{}]);
    act(() => result.current.cdr.addFile(a));
    act(() => result.current.cdr.addFile(b));
    act(() => result.current.cdr.removeRecordsByIds([a.records[1].id, b.records[0].id]));
    expect(result.current.cdr.uploadedFiles.map((f) => f.id)).toEqual([a.id]);
    expect(result.current.cdr.allRecords.map((r) => r.id)).toEqual([a.records[0].id, a.records[2].id]);
  });

  it('renames, lists unique values and resets on remove-all', () => {
    const { result } = setup();
    const a = cdrFile([{ USAGE_TYPE: 'MTC' }, { USAGE_TYPE: 'MOC' }, { USAGE_TYPE: 'MOC', NETWORK_TYPE: '' }]);
    act(() => result.current.cdr.addFile(a));
    act(() => result.current.cdr.updateFileSourceName(a.id, 'Rahim GP'));
    expect(result.current.cdr.uploadedFiles[0].sourceName).toBe('Rahim GP');
    expect(result.current.cdr.getUniqueValues('USAGE_TYPE')).toEqual(['MOC', 'MTC']);
    expect(result.current.cdr.getUniqueValues('NETWORK_TYPE')).toEqual(['', '2G']);
    act(() => result.current.cdr.setFilterState((f) => ({ ...f, searchTerm: 'x' })));
    act(() => result.current.cdr.setError('a.xlsx: broken'));
    act(() => result.current.cdr.removeAllCDRFiles());
    expect(result.current.cdr.uploadedFiles).toEqual([]);
    expect(result.current.cdr.filterState.searchTerm).toBe('');
    expect(result.current.cdr.error).toBeNull();
    expect(result.current.cdr.activeFileTabId).toBeNull();
  });

  it('fails outside its provider', () => {
    expect(() => renderHook(() => useCDRContext())).toThrow('useCDRContext must be used within a CDRProvider');
  });
});
