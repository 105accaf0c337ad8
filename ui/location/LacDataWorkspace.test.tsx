// @vitest-environment jsdom
// The LAC data workspace: file tabs follow the selection, an empty selection
// says so, "Reset Filters" ticks every file again, and the grid sorts and
// names its exports as the investigator expects; a large dump's grid is
// prepared in slices with progress and shows the rows a plain sort gives.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { LACProvider, useLACContext } from './LACContext';
import { gridCell, gridExportName, lacGridColumns, LacDataWorkspace, sortGrid } from './LacDataWorkspace';
import { parseLacRows } from './lacImport';
import type { LacFile, LacRecord } from './lacRecord';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { recordTime } from './lacTime';

beforeAll(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => cleanup());

const rec = (file: string, i: number, extra: Partial<LacRecord>) =>
  ({ id: `${file}-${i}`, sourceFileId: file, fileName: `${file}.xlsx`, rowIndex: i + 2, MSISDN: `880171100000${i}`, ...extra }) as LacRecord;
const files: LacFile[] = ['a', 'b'].map((id, k) => ({
  id, name: `${id}.xlsx`, sourceName: k === 0 ? 'Case #1 (Dhaka)' : 'Second', headers: [],
  records: [rec(id, 0, { CALL_DURATION: 9, DATE_TIME: new Date(2026, 2, 7, 10).toISOString() }), rec(id, 1, { CALL_DURATION: 10, DATE_TIME: new Date(2026, 2, 7, 11).toISOString() })],
}));

function Loaded() {
  const { addLACFile, uploadedLACFiles } = useLACContext();
  useEffect(() => {
    if (uploadedLACFiles.length === 0) for (const f of files) addLACFile(f);
  }, [addLACFile, uploadedLACFiles.length]);
  return <LacDataWorkspace currentViewId="lacDataView" setActiveView={() => {}} navigateToView={() => {}} />;
}

describe('LAC data workspace', { timeout: 20_000 }, () => {
  it('shows one tab per selected file, says when none is selected, and resets to every file', async () => {
    render(<LACProvider towerLoader={async () => []}><Loaded /></LACProvider>);
    const tabs = await screen.findAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual(['Case #1 (Dhaka)', 'Second']);
    expect(tabs[0].getAttribute('aria-selected')).toBe('true');
    expect(screen.getByTestId('lac-grid').querySelector('h3')?.textContent).toBe('Displaying 2 Records for Case #1 (Dhaka)');

    fireEvent.click(screen.getByRole('button', { name: 'Show Filters' }));
    const filters = screen.getByRole('region', { name: 'LAC/Cell Filter Controls' });
    for (const box of within(filters).getAllByRole('checkbox').filter((b) => (b as HTMLInputElement).checked)) fireEvent.click(box);
    fireEvent.click(within(filters).getByRole('button', { name: 'Apply Filters' }));
    expect(await screen.findByText('No Files Selected')).toBeTruthy();
    expect(screen.queryAllByRole('tab')).toEqual([]);

    fireEvent.click(within(filters).getByRole('button', { name: 'Reset Filters' }));
    expect((await screen.findAllByRole('tab'))[0].getAttribute('aria-selected')).toBe('true');
    expect(screen.getByTestId('lac-grid')).toBeTruthy();
  });

  it('sorts durations as numbers and names exports from the source name', () => {
    const rows = files[0].records;
    expect(sortGrid(rows, { key: 'CALL_DURATION', dir: 'asc' }).map((r) => r.CALL_DURATION)).toEqual([9, 10]);
    expect(sortGrid(rows, { key: 'DATE_TIME', dir: 'desc' }).map((r) => r.CALL_DURATION)).toEqual([10, 9]);
    expect(gridExportName(files[0])).toBe('case__1__dhaka_');
    expect(gridExportName(undefined)).toBe('lac_data_export');
  });
});

describe('LAC grid and the columns a dump adds', { timeout: 20_000 }, () => {
  const sheet = [
    ['Date Time', 'A Party', 'B Party', 'Usage Type', 'Call Duration', 'LAC', 'CI', 'IMEI', 'Sector Name', 'latitude'],
    ['2026-03-07 21:05:00', '8801711223344', '8801713667788', 'MOC', '40', '1200', '14845', '356938035643809', 'North-2', '23.81'],
  ];

  it('keeps a column the LAC fields do not know under its own title and shows it there', async () => {
    const { records, headers } = await parseLacRows(sheet, { name: 'dump.xlsx' });
    expect(records[0]).toMatchObject({ 'Sector Name': 'North-2', latitude_column: '23.81', LAC: '1200', CELL_ID: '14845' });
    const file: LacFile = { id: 'd', name: 'dump.xlsx', sourceName: 'Dump', headers, records: records.map((r) => ({ ...r, sourceFileId: 'd' })) };
    const columns = lacGridColumns(file);
    expect(columns.slice(-2)).toEqual(['Sector Name', 'latitude_column']);
    expect(gridCell(file.records[0], 'Sector Name')).toBe('North-2');

    function One() {
      const { addLACFile, uploadedLACFiles } = useLACContext();
      useEffect(() => {
        if (uploadedLACFiles.length === 0) addLACFile(file);
      }, [addLACFile, uploadedLACFiles.length]);
      return <LacDataWorkspace currentViewId="lacDataView" setActiveView={() => {}} navigateToView={() => {}} />;
    }
    render(<LACProvider towerLoader={async () => []}><One /></LACProvider>);
    const grid = await screen.findByTestId('lac-grid');
    const heads = within(grid).getAllByRole('columnheader').map((h) => h.textContent ?? '');
    expect(heads.some((h) => h.includes('Sector Name'))).toBe(true);
    expect(within(grid).getByText('North-2')).toBeTruthy();
  });
});

describe('LAC grid of a large dump', { timeout: 60_000 }, () => {
  it('shows progress while the list and its order are made in slices, then the rows of a plain stable sort, either way', async () => {
    const n = LARGE_RECORD_LIST + 300;
    // Unique numbers name the rows; the times repeat, so ties keep the file's order.
    const sheet = [['Date Time', 'A Party', 'LAC', 'CI'], ...Array.from({ length: n }, (_, i) => [
      i % 97 === 0 ? '' : `2026-03-07 ${String(10 + (i % 7)).padStart(2, '0')}:${String((i * 13) % 60).padStart(2, '0')}:00`,
      `88017${String(i).padStart(8, '0')}`, '1200', String(14845 + (i % 3)),
    ])];
    const { records, headers } = await parseLacRows(sheet, { name: 'dump.xlsx' }, 'big');
    const big: LacFile = { id: 'big', name: 'dump.xlsx', sourceName: 'Dump', headers, records };
    const timeOf = (r: LacRecord) => (r.DATE_TIME ? recordTime(r.DATE_TIME) : 0);
    const plain = (dir: 1 | -1) => [...records].sort((a, b) => dir * (timeOf(a) - timeOf(b))).slice(0, 20).map((r) => r.MSISDN);
    function Big() {
      const { addLACFile, uploadedLACFiles } = useLACContext();
      useEffect(() => {
        if (uploadedLACFiles.length === 0) addLACFile(big);
      }, [addLACFile, uploadedLACFiles.length]);
      return <LacDataWorkspace currentViewId="lacDataView" setActiveView={() => {}} navigateToView={() => {}} />;
    }
    render(<LACProvider towerLoader={async () => []}><Big /></LACProvider>);
    expect(await screen.findByTestId('lac-grid-progress')).toBeTruthy();
    const shown = async () => {
      const grid = await screen.findByTestId('lac-grid', {}, { timeout: 20_000 });
      return within(grid).getAllByRole('row').slice(1).map((tr) => tr.textContent?.match(/88017\d{8}/)?.[0]);
    };
    expect(screen.queryByTestId('lac-grid')).toBeNull();
    expect(await shown()).toEqual(plain(-1));
    expect(screen.getByTestId('lac-grid').querySelector('h3')?.textContent).toBe(`Displaying ${n} Records for Dump`);
    // Every share the bar shows for the new order, from its first drawing: it starts at none and never goes back
    // (the share where the order before last stopped is not the new one's).
    const seen: Array<[Element, string | null]> = [];
    const bars = new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'childList') for (const n of r.addedNodes) if (n instanceof Element) for (const b of n.querySelectorAll('[data-testid=lac-grid-progress] progress')) seen.push([b, null]);
        if (r.type === 'attributes' && r.target instanceof Element && r.target.closest('[data-testid=lac-grid-progress]')) seen.push([r.target, r.oldValue]);
      }
    });
    bars.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['value'], attributeOldValue: true });
    fireEvent.click(screen.getByTestId('lac-grid').querySelector('th[aria-sort="descending"]')!);
    expect(await screen.findByTestId('lac-grid-progress')).toBeTruthy();
    await vi.waitFor(() => expect(screen.getByTestId('lac-grid').querySelector('th[aria-sort="ascending"]')).toBeTruthy(), { timeout: 20_000 });
    bars.disconnect();
    expect(await shown()).toEqual(plain(1));
    // Each bar's values in turn: a change's old value, and the value it ends with.
    const shares: number[] = [];
    for (const bar of new Set(seen.map(([b]) => b))) {
      const olds = seen.filter(([b, v]) => b === bar && v !== null).map(([, v]) => Number(v));
      shares.push(...olds, Number(bar.getAttribute('value')));
    }
    expect(shares.length).toBeGreaterThan(0);
    expect(shares.slice(0, 1)).toEqual([0]);
    expect(shares).toEqual([...shares].sort((a, b) => a - b));
  });
});
