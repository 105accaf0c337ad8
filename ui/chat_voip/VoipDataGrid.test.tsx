// @vitest-environment jsdom
// The VoIP grid and IP profiler over one loaded log: sortable heads that are
// buttons, the page row under the table, and the profiler's own shorter table.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { VoIPProvider, useVoIPContext } from './VoIPContext';
import { VoipDataGrid } from './VoipDataGrid';
import { VoipIpProfiler } from './VoipIpProfiler';
import type { VoipFile, VoipRecord } from './voipRecord';

afterEach(cleanup);

// 25 calls, durations 1..25 minutes in a shuffled order; 18 of them over one IP.
const calls: VoipRecord[] = Array.from({ length: 25 }, (_, i) => ({
  id: `c${i}`, sourceFileId: 'f', fileName: 'voip.xlsx', rowIndex: i + 2, sourcePhoneNumber: `88017110000${String(i).padStart(2, '0')}`,
  destinationPhoneNumber: '8801900', direction: 'Outgoing', callType: 'WhatsApp', ipAddress: i < 18 ? '10.0.0.1' : '10.0.0.2',
  durationMinutes: ((i * 7) % 25) + 1,
}));

function Loaded({ children }: { children: ReactNode }) {
  const { addVoIPFile, uploadedVoIPFiles } = useVoIPContext();
  useEffect(() => addVoIPFile({ id: 'f', name: 'voip.xlsx', sourceName: 'VoIP Source 1', records: calls, headers: [] } as unknown as VoipFile), [addVoIPFile]);
  return uploadedVoIPFiles.length ? <>{children}</> : null;
}

const mount = (view: ReactNode) => render(<VoIPProvider><Loaded>{view}</Loaded></VoIPProvider>);
const column = (table: HTMLElement, n: number) => within(table).getAllByRole('row').slice(1).map((tr) => tr.children[n].textContent);

describe('VoIP grid', () => {
  it('sorts through the head buttons and pages twenty rows at a time', async () => {
    mount(<VoipDataGrid />);
    const grid = await screen.findByTestId('voip-grid');
    expect(screen.getByText('Page 1 of 2 (Total: 25 records)')).toBeTruthy();
    const head = within(grid).getByRole('button', { name: 'Duration (min)' });
    fireEvent.click(head);
    expect(head.closest('th')!.getAttribute('aria-sort')).toBe('ascending');
    expect(column(grid, 6)).toEqual(Array.from({ length: 20 }, (_, i) => (i + 1).toFixed(2)));
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(column(screen.getByTestId('voip-grid'), 6)).toEqual(['21.00', '22.00', '23.00', '24.00', '25.00']);
    expect((screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement).disabled).toBe(true);
    // Sorting again starts on the first page.
    fireEvent.click(within(screen.getByTestId('voip-grid')).getByRole('button', { name: 'Duration (min) ▲' }));
    expect(screen.getByText('Page 1 of 2 (Total: 25 records)')).toBeTruthy();
    expect(column(screen.getByTestId('voip-grid'), 6)[0]).toBe('25.00');
    expect(screen.getByRole('button', { name: 'Previous' }).className).toBe('cv-btn');
  });
});

describe('VoIP IP profiler', () => {
  it('lists the calls over the chosen IP fifteen at a time, without the IP column', async () => {
    mount(<VoipIpProfiler />);
    fireEvent.change(await screen.findByRole('combobox'), { target: { value: '10.0.0.1' } });
    expect(screen.getByText('Profile for: 10.0.0.1')).toBeTruthy();
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('columnheader').map((th) => th.textContent)).toEqual(['Timestamp', 'Source', 'Destination', 'Direction', 'Call Type', 'Duration']);
    expect(within(table).queryAllByRole('button')).toEqual([]);
    expect(column(table, 1)).toHaveLength(15);
    expect(screen.getByText('Page 1 of 2')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(column(screen.getByRole('table'), 1)).toHaveLength(3);
    expect((screen.getByRole('button', { name: 'Prev' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
