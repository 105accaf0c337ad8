// @vitest-environment jsdom
// The LAC views whose analyses run on the worker: the co-location events of
// a small dump, ordered by a header click; the number choosers, narrowed by
// a filter box on a dump with more numbers than a list shows; and a worker
// that fails, which each view reports with its cause.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { CallSmsLinkView } from './CallSmsLinkView';
import { FrequentPresenceView } from './FrequentPresenceView';
import { LACProvider, useLACContext } from './LACContext';
import type { LacFile, LacRecord } from './lacRecord';
import { NUMBER_LIST_LIMIT } from './lacViewKit';
import { SameTimeSameTowerView } from './SameTimeSameTowerView';
import { localIso } from './testing/lacRecords';
import { TowerTravelView } from './TowerTravelView';
import type { ViewProps } from '../base/viewTypes';

const props = { currentViewId: 'lacAnalysis', setActiveView: () => {}, navigateToView: () => {} } as unknown as ViewProps;

vi.mock('../maps', async (load) => ({ ...(await load<typeof import('../maps')>()), TowerReloadBanner: () => null }));
vi.mock('./movementViewKit', () => ({ MovementPanels: ({ heading }: { heading: string }) => <h3>{heading}</h3> }));

beforeAll(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const rec = (i: number, fields: Partial<LacRecord>): LacRecord =>
  ({ id: `r${i}`, sourceFileId: 'f1', fileName: 'lac.xlsx', rowIndex: i + 2, LAC: '1200', CELL_ID: '14845', ...fields }) as LacRecord;

const fileOf = (records: LacRecord[]): LacFile => ({ id: 'f1', name: 'lac.xlsx', sourceName: 'LAC Source 1', headers: [], records });

function Loaded({ file, children }: { file: LacFile; children: ReactNode }) {
  const { addLACFile, uploadedLACFiles } = useLACContext();
  useEffect(() => {
    if (uploadedLACFiles.length === 0) addLACFile(file);
  }, [addLACFile, file, uploadedLACFiles.length]);
  return <>{children}</>;
}

const renderView = (file: LacFile, view: ReactNode) =>
  render(<LACProvider towerLoader={async () => []}><Loaded file={file}>{view}</Loaded></LACProvider>);

/** A worker that fails on every request, as a worker whose module cannot load does. */
class FailingWorker {
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  terminated = false;
  postMessage() {
    setTimeout(() => this.onerror?.({ message: 'worker module failed to load', preventDefault() {} } as unknown as ErrorEvent));
  }
  terminate() {
    this.terminated = true;
  }
}

// A meets B at 10:00 and 10:02; B meets C an hour later; D is alone.
const meetings = fileOf([
  rec(0, { DATE_TIME: localIso(2026, 3, 7, 10, 0), MSISDN: 'A', OTHER_PARTY_NUMBER: 'B', USAGE_TYPE: 'MOC' }),
  rec(1, { DATE_TIME: localIso(2026, 3, 7, 10, 2), MSISDN: 'B', OTHER_PARTY_NUMBER: 'A', USAGE_TYPE: 'MTC' }),
  rec(2, { DATE_TIME: localIso(2026, 3, 7, 11, 0), MSISDN: 'B', CELL_ID: '14846' }),
  rec(3, { DATE_TIME: localIso(2026, 3, 7, 11, 1), MSISDN: 'C', CELL_ID: '14846' }),
  rec(4, { DATE_TIME: localIso(2026, 3, 7, 11, 2), MSISDN: 'C', CELL_ID: '14846' }),
  rec(5, { DATE_TIME: localIso(2026, 3, 7, 15, 0), MSISDN: 'D' }),
]);

const towerCells = (table: HTMLElement) => within(table).getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell')[0].textContent);

describe('co-location on the worker', () => {
  it('lists the events latest first, orders them by a header click and opens one', async () => {
    renderView(meetings, <SameTimeSameTowerView {...props} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Find Co-Location Events' }));
    expect(await screen.findByText('Found Co-Location Events (2)')).toBeTruthy();
    const table = screen.getByTestId('coloc-table');
    expect(towerCells(table)).toEqual(['1200-14846', '1200-14845']);
    expect(within(table).getAllByRole('row')[1].textContent).toContain('2 (B, C)');
    // Records in event: 3 and 2; ascending on the second click.
    fireEvent.click(within(screen.getByTestId('coloc-table')).getByText(/^# Records in Event/));
    fireEvent.click(within(screen.getByTestId('coloc-table')).getByText(/^# Records in Event/));
    await vi.waitFor(() => expect(towerCells(screen.getByTestId('coloc-table'))).toEqual(['1200-14845', '1200-14846']));
    fireEvent.click(within(screen.getByTestId('coloc-table')).getAllByRole('row')[1]);
    expect(await screen.findByText('Records for Event at 1200-14845')).toBeTruthy();
  });

  it('says the search failed, and why, when the worker fails', async () => {
    vi.stubGlobal('Worker', FailingWorker);
    renderView(meetings, <SameTimeSameTowerView {...props} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Find Co-Location Events' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('An error occurred during co-location analysis.');
    expect(alert.textContent).toContain('Reason: worker module failed to load');
    expect((screen.getByRole('button', { name: 'Find Co-Location Events' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('reports a failed frequent-presence search with its cause', async () => {
    vi.stubGlobal('Worker', FailingWorker);
    renderView(meetings, <FrequentPresenceView {...props} />);
    fireEvent.click(await screen.findByText('Enter Custom'));
    fireEvent.change(screen.getByTestId('freq-place-custom-lac'), { target: { value: '1200' } });
    fireEvent.change(screen.getByTestId('freq-place-custom-cell'), { target: { value: '14845' } });
    fireEvent.click(screen.getByRole('button', { name: 'Find Frequent Visitors' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('An error occurred during the search. Please check your inputs.');
    expect(alert.textContent).toContain('Reason: worker module failed to load');
  });
});

describe('number choosers', () => {
  // More numbers than a list shows: 8801700000000 ... ; one of them has its travel records.
  const many = NUMBER_LIST_LIMIT + 300;
  const number = (k: number) => `88017${String(k).padStart(8, '0')}`;
  const crowd = fileOf(Array.from({ length: many }, (_, k) =>
    rec(k, { MSISDN: number(k), OTHER_PARTY_NUMBER: number((k + 1) % many), USAGE_TYPE: 'MOC', DATE_TIME: localIso(2026, 3, 7, 9, k % 60) })));

  it('lists the first numbers of a long list and narrows it by the typed text; the links of a chosen number', async () => {
    renderView(crowd, <CallSmsLinkView {...props} />);
    const filter = await screen.findByTestId('link-msisdn-filter');
    const list = screen.getByTestId('link-msisdn') as HTMLSelectElement;
    expect(list.options.length).toBe(NUMBER_LIST_LIMIT + 1);
    expect(screen.getByText(`1,000 of ${many.toLocaleString('en')} numbers listed; type part of a number to narrow the list.`)).toBeTruthy();
    act(() => { fireEvent.change(filter, { target: { value: '00001299' } }); });
    expect([...list.options].map((o) => o.value)).toEqual(['', number(1299)]);
    act(() => { fireEvent.change(list, { target: { value: number(1299) } }); });
    fireEvent.click(screen.getByRole('button', { name: 'Analyze Links' }));
    expect(await screen.findByText(`Summary for MSISDN: ${number(1299)}`)).toBeTruthy();
    expect(screen.getByText('Linked Numbers (2)')).toBeTruthy();
  });

  it('gives the tower travel view the same list, the data span of the chosen number and its stops', async () => {
    renderView(crowd, <TowerTravelView {...props} />);
    const list = (await screen.findByTestId('travel-msisdn')) as HTMLSelectElement;
    await vi.waitFor(() => expect(list.options.length).toBe(NUMBER_LIST_LIMIT + 1));
    act(() => { fireEvent.change(screen.getByTestId('travel-msisdn-filter'), { target: { value: '17000000' } }); });
    act(() => { fireEvent.change(list, { target: { value: number(7) } }); });
    expect((await screen.findByTestId('travel-span')).textContent).toContain('(1 রেকর্ড)');
    fireEvent.click(screen.getByRole('button', { name: 'Track Movement' }));
    expect(await screen.findByText('Travel Path (1 stops)')).toBeTruthy();
  });
});
