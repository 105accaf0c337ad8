// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { LACProvider, useLACContext } from '../location';
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import { CDRProvider, useCDRContext, type CdrContextValue } from './CDRContext';
import { CdrDataView } from './CdrDataView';
import { RowObjects } from '../base/rowList';

const file = (id: string, n: number): CdrFile => ({
  id, name: `${id}.xlsx`, sourceName: `Source ${id}`, headers: ['Start Time', 'A Party', 'B Party', 'Cell ID'],
  records: Array.from({ length: n }, (_, i) => ({
    id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
    START_DTTIME: `2026-03-05 10:${String(i % 60).padStart(2, '0')}:00`, PROVIDER_NAME: 'GP', APARTY: `A${id}`, BPARTY: 'B',
    CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G', MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '', CISTARTA: String(i),
    IMEI: '', IMSI: '', ADDRESS: '',
  }) as CdrRecord),
});

let store: CdrContextValue;
let loadTowers: ReturnType<typeof useLACContext>['loadTowerDatabase'];
function Grab() {
  const value = useCDRContext();
  const lac = useLACContext();
  useEffect(() => {
    store = value;
    loadTowers = lac.loadTowerDatabase;
  });
  return null;
}
function mount(placeSyncLimit?: number, listSyncLimit?: number) {
  const wrap = ({ children }: { children: ReactNode }) => (
    <LACProvider towerLoader={async () => []}>
      <CDRProvider placeSyncLimit={placeSyncLimit} listSyncLimit={listSyncLimit}>
        <Grab />
        {children}
      </CDRProvider>
    </LACProvider>
  );
  return render(<CdrDataView currentViewId="data" setActiveView={() => {}} navigateToView={() => {}} />, { wrapper: wrap });
}

afterEach(cleanup);

describe('CDR data view', () => {
  it('welcomes without files, then shows tabs, pages and the empty-selection notice with the filter button', () => {
    mount();
    expect(screen.getByText('CDR Analysis Workspace')).toBeTruthy();

    act(() => store.addFile(file('f1', 41)));
    act(() => store.addFile(file('f2', 3)));
    expect(screen.getByText('Select File to View:')).toBeTruthy();
    expect(screen.getByText('Displaying 41 Records for Source f1')).toBeTruthy();
    // "Cell ID" shows as CISTARTA; 41 rows give 3 pages, the last with one row.
    expect(screen.getAllByRole('columnheader').map((th) => th.getAttribute('data-column'))).toEqual(['START_DTTIME', 'APARTY', 'BPARTY', 'CISTARTA']);
    expect(screen.getByText('Page 1 of 3 (Total: 41 records)')).toBeTruthy();
    fireEvent.click(screen.getByText('Next'));
    fireEvent.click(screen.getByText('Next'));
    expect(screen.getAllByRole('row')).toHaveLength(2);

    fireEvent.click(screen.getByRole('tab', { name: 'Source f2' }));
    expect(screen.getByText('Displaying 3 Records for Source f2')).toBeTruthy();

    act(() => store.setFilterState((f) => ({ ...f, selectedFileIds: [] })));
    expect(screen.getByText("No files selected in filters. Please select files in 'Show Filters' > 'Filter by Files' to view their data.")).toBeTruthy();
    fireEvent.click(screen.getByText('Show Filters'));
    fireEvent.click(screen.getByText('Reset Filters'));
    expect(store.filterState.selectedFileIds).toEqual(['f1', 'f2']);
    expect(screen.getByText('Displaying 41 Records for Source f1')).toBeTruthy();
  });

  it('says while a large store is placed on the tower list, and shows the placed addresses after', async () => {
    mount(2);
    act(() => loadTowers([{ id: 't', lac: '1', ci: '1', latitude: 23.7, longitude: 90.4, address: 'Mirpur tower' }]));
    const placed = file('f1', 3);
    placed.records.forEach((r) => Object.assign(r, { LACSTARTA: '1', CISTARTA: '1' }));
    act(() => store.addFile(placed));
    expect(screen.getByRole('status').textContent).toMatch(/^Placing the records on the tower list… \d+%$/);
    await waitFor(() => expect(screen.queryByRole('status')).toBeNull());
    expect(store.globallyFilteredRecords.map((r) => r.ADDRESS)).toEqual(['Mirpur tower', 'Mirpur tower', 'Mirpur tower']);
  });

  it('shows a tab of placed records making about the page it shows', { timeout: 60_000 }, async () => {
    mount();
    act(() => loadTowers([{ id: 't', lac: '1', ci: '1', latitude: 23.7, longitude: 90.4, address: 'Mirpur tower' }]));
    const onTower = (f: CdrFile) => {
      f.records.forEach((r) => Object.assign(r, { LACSTARTA: '1', CISTARTA: '1' }));
      return f;
    };
    act(() => store.addFile(onTower(file('f1', 12_000))));
    await waitFor(() => expect(screen.queryByTestId('cdr-grid-sorting')).toBeNull(), { timeout: 30_000 });
    // From here every record of the second file is new: a pass reading them all would make them all.
    const before = RowObjects.made;
    act(() => store.addFile(onTower(file('f2', 12_000))));
    await waitFor(() => expect(screen.queryByTestId('cdr-grid-sorting')).toBeNull(), { timeout: 30_000 });
    fireEvent.click(screen.getByRole('tab', { name: 'Source f2' }));
    await waitFor(() => expect(screen.getByText('Displaying 12000 Records for Source f2')).toBeTruthy(), { timeout: 30_000 });
    await waitFor(() => expect(screen.queryByTestId('cdr-grid-sorting')).toBeNull(), { timeout: 30_000 });
    const shown = screen.getAllByRole('row').length - 1;
    expect(shown).toBeGreaterThan(0);
    // The pages' rows, each read a few times at most: never the tab's 12,000.
    expect(RowObjects.made - before).toBeLessThanOrEqual(shown * 4);
    expect(store.globallyFilteredRecords[12_000].ADDRESS).toBe('Mirpur tower');
  });

  it('shows a tab only its own file\'s rows while a large store remakes its list for a new choice of files', async () => {
    mount(undefined, 2);
    act(() => store.addFile(file('f1', 3)));
    act(() => store.addFile(file('f2', 3)));
    await waitFor(() => expect(store.globallyFilteredRecords).toHaveLength(6));
    fireEvent.click(screen.getByRole('tab', { name: 'Source f1' }));
    const shownIds = () => [...document.querySelectorAll('tr[data-record-id]')].map((tr) => tr.getAttribute('data-record-id'));
    await waitFor(() => expect(shownIds()).toHaveLength(3));
    // The list of both files stands in while the list of f1 alone is made.
    act(() => store.setFilterState((f) => ({ ...f, selectedFileIds: ['f1'] })));
    expect(store.globallyFilteredRecords).toHaveLength(6);
    expect(shownIds().every((id) => id?.startsWith('f1-'))).toBe(true);
    await waitFor(() => expect(store.globallyFilteredRecords).toHaveLength(3));
    expect(shownIds().sort()).toEqual(['f1-0', 'f1-1', 'f1-2']);
  });

  it('keeps the grid in view when an import fails after files are loaded', () => {
    mount();
    act(() => store.setError('bad.xlsx: The workbook is damaged.'));
    expect(screen.getByText('Error Loading Data')).toBeTruthy();
    act(() => store.addFile(file('f1', 3)));
    act(() => store.setError('bad.xlsx: The workbook is damaged.'));
    expect(screen.queryByText('Error Loading Data')).toBeNull();
    expect(screen.getByText('Displaying 3 Records for Source f1')).toBeTruthy();
  });

  it('says "No Records Found" when the filter leaves nothing for the tab', () => {
    mount();
    act(() => store.addFile(file('f1', 2)));
    act(() => store.setFilterState((f) => ({ ...f, searchTerm: 'nothing like this' })));
    expect(screen.getByText('No Records Found')).toBeTruthy();
    expect(screen.getByText('Show Filters')).toBeTruthy();
  });

  it('sorts a large list in slices: a spinner first, then the rows shown stand in while another column sorts, the export held', async () => {
    mount();
    const big = file('f1', 25_000);
    // Durations spread over the rows, so each direction gives another first row.
    big.records.forEach((r, i) => Object.assign(r, { CALL_DURATION: String((i * 7_919) % 25_013), BPARTY: `B${(i * 104_729) % 25_000}` }));
    act(() => store.addFile(big));
    expect(screen.getByText('Sorting records...')).toBeTruthy();
    const firstCells = () => screen.getAllByRole('row').slice(1, 3).map((tr) => tr.children[2]?.textContent);
    await waitFor(() => expect(screen.queryByTestId('cdr-grid-sorting')).toBeNull(), { timeout: 20_000 });
    expect(screen.getByText('Page 1 of 1250 (Total: 25000 records)')).toBeTruthy();
    const byTime = firstCells();
    fireEvent.click(screen.getByRole('columnheader', { name: /^BPARTY/ }));
    // The rows shown stay until the new order is made; nothing is exported meanwhile.
    expect(screen.getByTestId('cdr-grid-sorting').textContent).toMatch(/^Sorting the records… \d+%$/);
    expect(firstCells()).toEqual(byTime);
    expect((screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(screen.queryByTestId('cdr-grid-sorting')).toBeNull(), { timeout: 20_000 });
    expect(firstCells()).toEqual(['B0', 'B1']);
    expect((screen.getByRole('button', { name: 'Export' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
