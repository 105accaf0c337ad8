// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { WatchlistProvider } from './WatchlistContext';
import { WatchlistManagement } from './WatchlistManagement';
import { InvestigationFileProvider } from './InvestigationFileContext';
import { InvestigationFilesView } from './InvestigationFilesView';
import { resetDeviceIdCache } from './remoteService';
import { RecordStores } from './testing/RecordStores';

const csvFile = (text: string, name = 'list.csv') => new File([text], name, { type: 'text/csv' });

async function pick(testId: string, file: File) {
  const input = screen.getByTestId(testId) as HTMLInputElement;
  await act(async () => {
    fireEvent.change(input, { target: { files: [file] } });
  });
}

let alerts: string[];
beforeEach(() => {
  localStorage.clear();
  resetDeviceIdCache();
  alerts = [];
  vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
  vi.spyOn(window, 'alert').mockImplementation((m) => void alerts.push(String(m)));
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('watchlist screen', () => {
  it('imports a CSV with quoted cells, draws names as text, and refuses a file without a name column', async () => {
    render(
      <WatchlistProvider>
        <WatchlistManagement />
      </WatchlistProvider>,
    );
    expect(screen.getByText('No suspects currently in the watchlist.')).toBeTruthy();
    await pick('watchlist-import', csvFile('Name,MSISDNs,IMEIs,Notes\r\n"<img src=x onerror=alert(1)>, Jr.",01711234567; 01811111111,,"two\nlines"\r\n'));
    await waitFor(() => expect(screen.getByText('1 suspect(s) imported successfully.')).toBeTruthy());
    expect(screen.getByText('<img src=x onerror=alert(1)>, Jr.')).toBeTruthy();
    expect(document.querySelector('img')).toBeNull();
    expect(JSON.parse(localStorage.getItem('suspectWatchlist')!)[0].msisdns).toEqual(['01711234567', '01811111111']);

    await pick('watchlist-import', csvFile('MSISDN\n01711234567\n'));
    expect(alerts).toEqual(['CSV file must contain a "Name" column.']);
    await pick('watchlist-import', csvFile('Name\n"open quote\n'));
    expect(alerts[1]).toBe('Error importing CSV file. Please check the format.');
    expect(JSON.parse(localStorage.getItem('suspectWatchlist')!)).toHaveLength(1);
  });

  it('shows form errors in the form and adds a valid suspect', async () => {
    render(
      <WatchlistProvider>
        <WatchlistManagement />
      </WatchlistProvider>,
    );
    fireEvent.click(screen.getByText('Add New Suspect'));
    fireEvent.change(screen.getByPlaceholderText('e.g., 35xxxxxxxxxxxxx, 86xxxxxxxxxxxxx'), { target: { value: '1234567890123' } });
    fireEvent.change(document.querySelector('input[name="name"]')!, { target: { value: 'Ali' } });
    fireEvent.click(screen.getByText('Save Suspect'));
    expect(screen.getByRole('alert').textContent).toBe('Invalid IMEI format. Ensure numbers are 14-16 digits.');
    fireEvent.change(screen.getByPlaceholderText('e.g., 35xxxxxxxxxxxxx, 86xxxxxxxxxxxxx'), { target: { value: '123456789012345' } });
    await act(async () => {
      fireEvent.click(screen.getByText('Save Suspect'));
    });
    await waitFor(() => expect(screen.getByText('Suspect "Ali" added successfully.')).toBeTruthy());
    expect(screen.getByText('Showing 1 of 1 suspect(s)')).toBeTruthy();
  });
});

describe('case files screen', () => {
  it('imports JSON, reports unreadable files, and creates an empty case', async () => {
    render(
      <RecordStores>
        <InvestigationFileProvider>
          <InvestigationFilesView />
        </InvestigationFileProvider>
      </RecordStores>,
    );
    fireEvent.click(screen.getByText('Export'));
    fireEvent.click(screen.getByText('Export as JSON'));
    expect(alerts).toEqual(['No case files to export.']);
    await pick('cases-import', new File(['{"files": [{"caseNumber": "X"}]}'], 'a.json'));
    await waitFor(() => expect(screen.getByText('0 case file(s) imported successfully.')).toBeTruthy());
    await pick('cases-import', new File(['{"files": [{"caseName": "Imported", "status": "Cold"}]}'], 'b.json'));
    await waitFor(() => expect(screen.getByText('1 case file(s) imported successfully.')).toBeTruthy());
    await pick('cases-import', new File(['{oops'], 'c.json'));
    expect(alerts[1]).toBe('Error importing JSON file. Please check the format.');
    await act(async () => {
      fireEvent.click(screen.getAllByText('New Case File')[0]);
    });
    const saved = JSON.parse(localStorage.getItem('investigationFiles')!);
    expect(saved.map((f: { caseName: string; activityTimeline: unknown[] }) => [f.caseName, f.activityTimeline.length])).toEqual([
      ['Imported', 1],
      ['New Case File', 0],
    ]);
    expect(screen.getByText('Showing 2 of 2 case(s)')).toBeTruthy();
  });
});
