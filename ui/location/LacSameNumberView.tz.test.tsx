// @vitest-environment jsdom
// The LAC same-number view over a store with one file: date boxes taken from
// the data, the count line, place filtering and its messages.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LACProvider, useLACContext, type LacContextValue } from './LACContext';
import { LacSameNumberView } from './LacSameNumberView';
import type { LacFile } from './lacRecord';
import { LAC_SAME_NUMBER_FIELDS } from './sameNumber';
import { recordSameNumberScan as scanSameNumbers } from './testing/sameNumberRecords';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { standInSameNumberWorkers } from './testing/sameNumberWorkers';

beforeAll(() => {
  // The chart measures its box; jsdom has no layout.
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

// Unmount after each case so no provider timer renders once the page is gone.
afterEach(() => cleanup());

const at = (d: number, h: number) => new Date(2026, 2, d, h, 0).toISOString();
const file: LacFile = {
  id: 'f1', name: 'lac.xlsx', sourceName: 'LAC Source 1', headers: [],
  records: [
    { MSISDN: '01711223344', OTHER_PARTY_NUMBER: '8801713667788', DATE_TIME: at(7, 21), USAGE_TYPE: 'MOC', LAC: '1200', CELL_ID: '14845' },
    { MSISDN: '8801713667788', OTHER_PARTY_NUMBER: '8801711223344', DATE_TIME: at(8, 9), USAGE_TYPE: 'MTC', LAC: '1200', CELL_ID: '14845' },
    { MSISDN: '8801799000000', OTHER_PARTY_NUMBER: '8801555000000', DATE_TIME: at(9, 9), USAGE_TYPE: 'MOC', LAC: '131', CELL_ID: '1' },
  ].map((r, i) => ({ id: `r${i}`, sourceFileId: 'f1', fileName: 'lac.xlsx', rowIndex: i + 2, ...r })),
};

function Loaded({ files }: { files: LacFile[] }) {
  const { addLACFile, uploadedLACFiles } = useLACContext();
  useEffect(() => {
    if (uploadedLACFiles.length === 0) for (const f of files) addLACFile(f);
  }, [addLACFile, files, uploadedLACFiles.length]);
  return <LacSameNumberView />;
}

const renderView = (files: LacFile[]) =>
  render(<LACProvider towerLoader={async () => []}><Loaded files={files} /></LACProvider>);

describe('LAC same-number view', () => {
  it('asks for LAC files when none is loaded', () => {
    renderView([]);
    expect(screen.getByText('No LAC Data')).toBeTruthy();
    expect(screen.getByText('Ensure files contain MSISDN and OTHER_PARTY_NUMBER columns')).toBeTruthy();
  });

  it('takes the data days, refills both emptied boxes, keeps one emptied box empty, and filters by place', async () => {
    renderView([file]);
    const from = (await screen.findByTestId('snab-from')) as HTMLInputElement;
    const to = screen.getByTestId('snab-to') as HTMLInputElement;
    expect([from.value, to.value]).toEqual(['2026-03-07', '2026-03-09']);
    expect(screen.getByTestId('snab-count').textContent).toBe('3 রেকর্ড এই ফিল্টারে');
    expect(screen.getByText('সনাক্তকৃত নম্বর (2)')).toBeTruthy();

    act(() => { fireEvent.change(from, { target: { value: '' } }); });
    expect(from.value).toBe('');
    act(() => { fireEvent.change(to, { target: { value: '' } }); });
    expect([from.value, to.value]).toEqual(['2026-03-07', '2026-03-09']);

    act(() => { fireEvent.change(to, { target: { value: '2026-03-07' } }); });
    expect(screen.getByTestId('snab-count').textContent).toBe('1 রেকর্ড এই ফিল্টারে');
    expect(screen.getByText('এই LAC-Cell এ কোন নম্বর A-Party ও B-Party উভয় ভূমিকায় নেই।')).toBeTruthy();

    act(() => { fireEvent.change(screen.getByTestId('snab-lac'), { target: { value: '00131' } }); });
    expect(screen.getByText('এই LAC-Cell এ কোন রেকর্ড নেই।')).toBeTruthy();
    expect(screen.getByTestId('snab-count').textContent).toBe('0 রেকর্ড এই ফিল্টারে');
  });

  it('scans a large dump in slices with progress, and a place typed meanwhile gives its own answer', async () => {
    const n = LARGE_RECORD_LIST + 5_000;
    const pool = Array.from({ length: 400 }, (_, i) => `88017${String(11000000 + i * 37)}`);
    const big: LacFile = {
      ...file, id: 'big',
      records: Array.from({ length: n }, (_, i) => ({
        id: `b${i}`, sourceFileId: 'big', fileName: 'lac.xlsx', rowIndex: i + 2, MSISDN: pool[i % 400], OTHER_PARTY_NUMBER: pool[(i * 7 + 3) % 400],
        DATE_TIME: at(1 + (i % 9), i % 24), USAGE_TYPE: 'MOC', LAC: i % 3 ? '1200' : '131', CELL_ID: '14845',
      })),
    };
    renderView([big]);
    expect(await screen.findByTestId('snab-progress')).toBeTruthy();
    const inputs = { ...LAC_SAME_NUMBER_FIELDS, dateFrom: '2026-03-01', dateTo: '2026-03-09' };
    const all = scanSameNumbers(big.records, inputs);
    expect(await screen.findByText(`সনাক্তকৃত নম্বর (${all.entries.length})`, {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByTestId('snab-count').textContent).toBe(`${all.scopeCount} রেকর্ড এই ফিল্টারে`);

    // Two keystrokes: the first scan is cancelled, the count is that of the place typed last.
    act(() => { fireEvent.change(screen.getByTestId('snab-lac'), { target: { value: '12' } }); });
    act(() => { fireEvent.change(screen.getByTestId('snab-lac'), { target: { value: '1200' } }); });
    const at1200 = scanSameNumbers(big.records, { ...inputs, placeValues: ['1200', ''] });
    expect(at1200.scopeCount).toBeLessThan(all.scopeCount);
    expect(at1200.entries.length).toBeGreaterThan(0);
    expect(await screen.findByText(`${at1200.scopeCount} রেকর্ড এই ফিল্টারে`, {}, { timeout: 10_000 })).toBeTruthy();
    expect(screen.getByText(`সনাক্তকৃত নম্বর (${at1200.entries.length})`)).toBeTruthy();
  }, 30_000);
});

describe('LAC same-number view on the worker', () => {
  const workers = standInSameNumberWorkers();
  beforeEach(() => workers.install());
  afterEach(() => vi.unstubAllGlobals());

  const pool = Array.from({ length: 300 }, (_, i) => `88017${String(12000000 + i * 41)}`);
  const bigFile = (id: string, n: number): LacFile => ({
    ...file, id,
    records: Array.from({ length: n }, (_, i) => ({
      id: `${id}${i}`, sourceFileId: id, fileName: 'lac.xlsx', rowIndex: i + 2, MSISDN: pool[i % 300], OTHER_PARTY_NUMBER: pool[(i * 7 + 3) % 300],
      DATE_TIME: at(1 + (i % 9), i % 24), USAGE_TYPE: i % 4 ? 'MOC' : ' SMSMT ', LAC: i % 3 ? '1200' : '131', CELL_ID: '14845',
    })),
  });
  let store: LacContextValue | null = null;
  function Handle() {
    store = useLACContext();
    return <LacSameNumberView />;
  }
  const renderStore = () => render(<LACProvider towerLoader={async () => []}><Handle /></LACProvider>);
  const big = bigFile('big', LARGE_RECORD_LIST + 5_000);
  const inputs = { ...LAC_SAME_NUMBER_FIELDS, dateFrom: '2026-03-01', dateTo: '2026-03-09' };

  it('shows progress, then the worker\'s answer, the same as the record scan; a place typed later is scanned on a worker too', async () => {
    renderStore();
    act(() => store!.addLACFile(big));
    expect(await screen.findByTestId('snab-progress')).toBeTruthy();
    const all = scanSameNumbers(big.records, inputs);
    expect(all.entries.length).toBeGreaterThan(0);
    expect(await screen.findByText(`সনাক্তকৃত নম্বর (${all.entries.length})`, {}, { timeout: 20_000 })).toBeTruthy();
    expect(screen.getByTestId('snab-count').textContent).toBe(`${all.scopeCount} রেকর্ড এই ফিল্টারে`);
    expect(workers.started.length).toBeGreaterThan(0);
    expect(workers.started.every((w) => w.terminated)).toBe(true);

    const before = workers.started.length;
    act(() => { fireEvent.change(screen.getByTestId('snab-lac'), { target: { value: '131' } }); });
    const at131 = scanSameNumbers(big.records, { ...inputs, placeValues: ['131', ''] });
    expect(at131.entries.length).toBeGreaterThan(0);
    expect(at131.scopeCount).toBeLessThan(all.scopeCount);
    expect(await screen.findByText(`${at131.scopeCount} রেকর্ড এই ফিল্টারে`, {}, { timeout: 20_000 })).toBeTruthy();
    expect(screen.getByText(`সনাক্তকৃত নম্বর (${at131.entries.length})`)).toBeTruthy();
    expect(workers.started.length).toBeGreaterThan(before);
  }, 60_000);

  it('ends the scan under way for a newer list, and when the view closes', async () => {
    workers.answering = false;
    const view = renderStore();
    act(() => store!.addLACFile(big));
    await vi.waitFor(() => expect(workers.started.length).toBeGreaterThan(0), { timeout: 20_000 });
    const first = workers.started.length;
    act(() => store!.addLACFile(bigFile('more', 2_000)));
    await vi.waitFor(() => expect(workers.started.length).toBeGreaterThan(first), { timeout: 20_000 });
    expect(workers.started.slice(0, first).every((w) => w.terminated)).toBe(true);
    expect(workers.started[workers.started.length - 1].terminated).toBe(false);
    view.unmount();
    expect(workers.started.every((w) => w.terminated)).toBe(true);
  }, 60_000);

  it('scans in slices where no worker starts', async () => {
    vi.stubGlobal('Worker', class { constructor() { throw new Error('no workers here'); } });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    renderStore();
    act(() => store!.addLACFile(big));
    const all = scanSameNumbers(big.records, inputs);
    expect(await screen.findByText(`সনাক্তকৃত নম্বর (${all.entries.length})`, {}, { timeout: 20_000 })).toBeTruthy();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  }, 60_000);
});
