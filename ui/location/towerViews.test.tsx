// @vitest-environment jsdom
// The tower table and the BTS search over a small tower list: search by
// operator, clearing with and without confirmation, the LAC-cell search with
// the integer retry, and the place search against a loopback geocoder.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { ReactElement } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { allowFetch, mockFetch } from '../base/testing/fetchGuard';
import { towerFilesAnswer } from '../towers/testing/towerFiles';
import { BtsSearchView } from './BtsSearchView';
import { LACProvider } from './LACContext';
import type { TowerRecord } from '../towers/towerDatabase';
import { TowerDatabaseView } from './TowerDatabaseView';

// jsdom has no canvas for the map: the views are checked without drawing it.
vi.mock('../maps', async (original) => ({ ...(await original<typeof import('../maps')>()), MapView: () => null }));

const noProps = { currentViewId: 'towerDatabase', setActiveView: () => {}, navigateToView: () => {} };
const towers: TowerRecord[] = [
  { id: 'a', lac: '131', ci: '20491', latitude: 23.75, longitude: 90.41 },
  { id: 'b', lac: '9', ci: '100', latitude: 22.3, longitude: 91.8, address: 'Agrabad', operator: 'Robi', technology: '4G' },
];
let answer = '[]';
let server: Server;

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  server = createServer((_req, res) => res.writeHead(200, { 'Content-Type': 'application/json' }).end(answer));
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  allowFetch(url);
  vi.stubEnv('VITE_GEOCODER_URL', url);
});

afterAll(async () => {
  vi.unstubAllEnvs();
  await new Promise((ok) => server.close(ok));
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

async function mount(view: ReactElement, list = towers) {
  vi.useFakeTimers({ toFake: ['setTimeout'] });
  render(<LACProvider towerLoader={async () => list}>{view}</LACProvider>);
  await act(async () => {
    vi.advanceTimersByTime(600);
  });
  vi.useRealTimers();
}

describe('tower table', () => {
  it('finds a tower by its operator and clears the list only when confirmed', async () => {
    await mount(<TowerDatabaseView {...noProps} />);
    await screen.findByText('Loaded Tower Data (2 entries)');
    expect(screen.getAllByRole('row').slice(1).map((r) => r.firstElementChild?.textContent)).toEqual(['131', '9']);
    fireEvent.change(screen.getByTestId('tower-search'), { target: { value: 'ROBI' } });
    await waitFor(() => expect(screen.getAllByRole('row')).toHaveLength(2));
    expect(screen.getByText('Page 1 of 1 (Total: 1 towers)')).toBeTruthy();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    fireEvent.click(screen.getByRole('button', { name: 'Clear Database' }));
    expect(confirm).toHaveBeenCalledWith('Are you sure you want to clear the tower database?');
    expect(screen.getByText('Loaded Tower Data (2 entries)')).toBeTruthy();
    confirm.mockReturnValue(true);
    fireEvent.click(screen.getByRole('button', { name: 'Clear Database' }));
    expect(await screen.findByText('Tower Database লোড হয়নি।')).toBeTruthy();
  });
});

describe('BTS location search', () => {
  it('finds LAC 0131 cell 20491 through the integer retry, named by the typed texts', async () => {
    await mount(<BtsSearchView {...noProps} />);
    await waitFor(() => expect(document.querySelector('[data-tower-banner]')).toBeNull());
    fireEvent.change(screen.getByTestId('bts-lac'), { target: { value: ' 0131 ' } });
    fireEvent.change(screen.getByTestId('bts-cell'), { target: { value: '20491' } });
    fireEvent.keyDown(screen.getByTestId('bts-cell'), { key: 'Enter' });
    const card = screen.getByTestId('bts-result');
    expect(card.textContent).toContain('LAC: 0131, Cell: 20491');
    expect(card.textContent).toContain('23.750000, 90.410000');
    expect(card.textContent).toContain('LAC-Cell: 0131-20491');
  });

  it('shows a place the geocoder finds, and says so when a bad answer counts as none', async () => {
    await mount(<BtsSearchView {...noProps} />);
    fireEvent.click(screen.getByRole('tab', { name: 'ঠিকানা দিয়ে খোঁজা' }));
    answer = JSON.stringify([{ lat: '22.35', lon: '91.78', display_name: '<b>Agrabad</b>' }]);
    fireEvent.change(screen.getByTestId('bts-place'), { target: { value: 'Agrabad' } });
    fireEvent.click(screen.getByRole('button', { name: 'খোঁজুন' }));
    await screen.findByText('লোকেশন পাওয়া গেছে:');
    // The place name is text, never markup.
    expect(screen.getByText('<b>Agrabad</b>')).toBeTruthy();
    expect(document.querySelector('[data-testid=bts-result] b')).toBeNull();
    answer = JSON.stringify([{ lat: 'NaN', lon: '91.78' }]);
    fireEvent.change(screen.getByTestId('bts-place'), { target: { value: 'Nowhere' } });
    fireEvent.click(screen.getByRole('button', { name: 'খোঁজুন' }));
    expect((await screen.findByTestId('bts-message')).textContent).toBe('"Nowhere" এর জন্য কোন ফলাফল পাওয়া যায়নি।');
  });
});

describe('tower reload banner', () => {
  const banner = () => document.querySelector('[data-tower-banner]');
  const reload = () => fireEvent.click(screen.getByRole('button', { name: 'আবার লোড করুন' }));

  it('loads the embedded tower files into the store', async () => {
    mockFetch(towerFilesAnswer());
    await mount(<BtsSearchView {...noProps} />, []);
    reload();
    await waitFor(() => expect(banner()).toBeNull());
    fireEvent.change(screen.getByTestId('bts-lac'), { target: { value: '131' } });
    fireEvent.change(screen.getByTestId('bts-cell'), { target: { value: '20491' } });
    fireEvent.keyDown(screen.getByTestId('bts-cell'), { key: 'Enter' });
    expect(screen.getByTestId('bts-result').textContent).toContain('Motijheel, Dhaka');
  });

  it('ends its reload when it goes, cancelling the request and reporting nothing', async () => {
    const signals: AbortSignal[] = [];
    mockFetch((_url, init) => {
      if (init?.signal) signals.push(init.signal);
      return new Promise((_ok, fail) => init?.signal?.addEventListener('abort', () => fail(init.signal!.reason)));
    });
    await mount(<BtsSearchView {...noProps} />, []);
    reload();
    expect(screen.getByRole('button', { name: 'লোড হচ্ছে...' })).toBeTruthy();
    await waitFor(() => expect(signals).toHaveLength(1));
    const errors = vi.mocked(console.error).mock.calls.length;
    fireEvent.click(screen.getByRole('tab', { name: 'ঠিকানা দিয়ে খোঁজা' }));
    expect(banner()).toBeNull();
    expect(signals[0].aborted).toBe(true);
    await new Promise((r) => setTimeout(r, 50));
    expect(signals).toHaveLength(1);
    expect(vi.mocked(console.error).mock.calls.length).toBe(errors);
    // Back on the cell search the banner is a new one, ready to reload.
    fireEvent.click(screen.getByRole('tab', { name: 'LAC-Cell দিয়ে খোঁজা' }));
    expect((screen.getByRole('button', { name: 'আবার লোড করুন' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
