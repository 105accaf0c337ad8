// @vitest-environment jsdom
// The SMS workspace over a store with two files: landing card, file tabs
// following the selection, the title line, the filter panel writing the store.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { SMSProvider, useSMSContext } from './SMSContext';
import { SmsDataView } from './SmsDataView';
import type { SmsFile, SmsRecord } from './smsRecord';

afterEach(() => cleanup());

const rec = (file: string, i: number, dir: string, content: string): SmsRecord => ({
  id: `${file}-${i}`, sourceFileId: file, fileName: `${file}.xlsx`, rowIndex: i + 2, Timestamp: new Date(2026, 2, 1 + i, 10).toISOString(),
  PrimaryUserInRecord: '01711223344', OtherPartyOrServiceInRecord: `0181234567${i}`, OriginalDirection: dir, Content: content,
  Initiator: '01711223344', Recipient: `0181234567${i}`,
});
const files: SmsFile[] = [
  { id: 'a', name: 'a.xlsx', sourceName: 'Rahim SMS', headers: ['StartTime', 'A Party', 'B Party', 'Direction', 'Message Content', 'Initiator'],
    records: [rec('a', 0, 'SMSMO', 'Ami ashchi'), rec('a', 1, 'SMSMT', 'Thik ache'), rec('a', 2, 'SMSMO', 'Ok')] },
  { id: 'b', name: 'b.xlsx', sourceName: '', headers: ['StartTime', 'A Party'], records: [rec('b', 0, 'SMSMT', 'Call koro')] },
];

function Loaded({ load }: { load: SmsFile[] }) {
  const { addSMSFile, uploadedSMSFiles } = useSMSContext();
  useEffect(() => {
    if (uploadedSMSFiles.length === 0) for (const f of load) addSMSFile(f);
  }, [addSMSFile, load, uploadedSMSFiles.length]);
  return <SmsDataView currentViewId="smsDataView" setActiveView={() => {}} navigateToView={() => {}} />;
}
const renderWith = (load: SmsFile[]) => render(<SMSProvider><Loaded load={load} /></SMSProvider>);
const gridTexts = (col: number) => [...screen.getByTestId('sms-grid').querySelectorAll('tbody tr')].map((tr) => tr.children[col].textContent);

function Failed() {
  const { setError } = useSMSContext();
  useEffect(() => setError('calls.xlsx: No SMS columns found.'), [setError]);
  return <SmsDataView currentViewId="smsDataView" setActiveView={() => {}} navigateToView={() => {}} />;
}

describe('SMS workspace', () => {
  it('shows the store\'s error, not the landing card, when a drop loaded nothing', () => {
    render(<SMSProvider><Failed /></SMSProvider>);
    expect(screen.getByRole('alert').textContent).toBe('calls.xlsx: No SMS columns found.');
    expect(screen.queryByText('SMS Analysis Workspace')).toBeNull();
  });

  it('shows the landing card without files', () => {
    renderWith([]);
    expect(screen.getByText('SMS Analysis Workspace')).toBeTruthy();
    expect(screen.getByText('Alert & Flagging (AI)')).toBeTruthy();
  });

  it('shows the active file newest first, switches tabs, and applies and resets the panel filters', async () => {
    renderWith(files);
    expect((await screen.findByTestId('sms-title')).textContent).toBe('SMS Records for Rahim SMS (3)');
    expect([...screen.getByTestId('sms-grid').querySelectorAll('th')].map((th) => th.textContent)).toEqual([
      ' Start Time ▼', ' A  Party', ' B  Party', ' Direction', ' Message  Content',
    ]);
    expect(gridTexts(4)).toEqual(['Ok', 'Thik ache', 'Ami ashchi']);
    expect(gridTexts(3)).toEqual(['↗ SMSMO', '↙ SMSMT', '↗ SMSMO']);

    fireEvent.click(screen.getByRole('tab', { name: 'b.xlsx' }));
    expect(screen.getByTestId('sms-title').textContent).toBe('SMS Records for Selected File (1)');

    fireEvent.click(screen.getByRole('button', { name: 'Show Filters' }));
    fireEvent.change(screen.getByLabelText('Direction'), { target: { value: 'SMSMO' } });
    // The working copy changes nothing until applied.
    expect(screen.getByTestId('sms-title').textContent).toBe('SMS Records for Selected File (1)');
    act(() => { fireEvent.click(screen.getByRole('button', { name: 'Apply SMS Filters' })); });
    expect(screen.getByText('No SMS records match the current filters.')).toBeTruthy();

    fireEvent.click(screen.getByLabelText(/b\.xlsx/));
    fireEvent.click(screen.getByLabelText(/Rahim SMS/));
    act(() => { fireEvent.click(screen.getByRole('button', { name: 'Apply SMS Filters' })); });
    expect(screen.getByText("Please select SMS files in 'Filter Controls' to view data.")).toBeTruthy();

    act(() => { fireEvent.click(screen.getByRole('button', { name: 'Reset Filters' })); });
    expect(screen.getByTestId('sms-title').textContent).toBe('SMS Records for Rahim SMS (3)');
    expect((screen.getByLabelText('Direction') as HTMLSelectElement).value).toBe('');
  });
});
