// @vitest-environment jsdom
// The shared same-number view driven by the SMS configuration: senders
// against receivers, the SMS wording, and the date-only filter.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { sortEntries, typeLabel } from '../location';
import { recordSameNumberScan as scanSameNumbers } from '../location/testing/sameNumberRecords';
import { standInSameNumberWorkers } from '../location/testing/sameNumberWorkers';
import { SMSProvider, useSMSContext, type SmsContextValue } from './SMSContext';
import { SMS_SAME_NUMBER_FIELDS, SmsSameNumberView } from './SmsSameNumberView';
import type { SmsFile, SmsRecord } from './smsRecord';

beforeAll(() => {
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
});
afterEach(() => cleanup());

let n = 0;
const sms = (Initiator: string, Recipient: string, Timestamp: string, OriginalDirection = 'SMSMO'): SmsRecord => ({
  id: `r${n++}`, sourceFileId: 'f', fileName: 'sms.xlsx', rowIndex: n + 1, Content: 'x'.repeat(90), Initiator, Recipient, Timestamp, OriginalDirection,
});
const file: SmsFile = {
  id: 'f', name: 'sms.xlsx', sourceName: 'SMS Data 1', headers: [],
  records: [
    sms('01711223344', '01812345678', '2026-03-02 10:00:00'),
    sms('8801812345678', '+880 1711-223344', '2026-03-03 10:00:00', 'SMSMT'),
    sms('01911000777', '01711223344', 'garbled'),
    sms('01555000000', '01555000000', '2026-03-04 10:00:00'),
    // Only ever a sender: never listed.
    sms('01999999999', '01811111111', '2026-03-04 11:00:00'),
  ],
};

function Loaded() {
  const { addSMSFile, uploadedSMSFiles } = useSMSContext();
  useEffect(() => {
    if (uploadedSMSFiles.length === 0) addSMSFile(file);
  }, [addSMSFile, uploadedSMSFiles.length]);
  return <SmsSameNumberView currentViewId="smsSameNumberABParty" setActiveView={() => {}} navigateToView={() => {}} />;
}

const numbers = () => [...screen.getByTestId('snab-table').querySelectorAll('tbody tr')].map((tr) => [...tr.children].slice(0, 5).map((td) => td.textContent));

describe('SMS same-number view', () => {
  it('asks for SMS files when none is loaded', () => {
    render(<SMSProvider><SmsSameNumberView currentViewId="" setActiveView={() => {}} navigateToView={() => {}} /></SMSProvider>);
    expect(screen.getByText('No SMS Data')).toBeTruthy();
    expect(screen.getByText('Ensure files contain Initiator and Recipient columns')).toBeTruthy();
  });

  it('lists numbers on both sides with SMS wording, opens their messages, and filters by date only', async () => {
    render(<SMSProvider><Loaded /></SMSProvider>);
    await screen.findByText('Same Number A/B Party (SMS)');
    expect(screen.queryByTestId('snab-lac')).toBeNull();
    expect(screen.getByText('Initiator / Recipient')).toBeTruthy();
    expect(screen.getByText('Direction Breakdown')).toBeTruthy();
    expect(numbers()).toEqual([
      ['+880 1711-223344', 'Dual Role', '3', '1 / 2', 'SMSMO: 2SMSMT: 1'],
      // Equal counts keep the order of first appearance.
      ['8801812345678', 'Dual Role', '2', '1 / 1', 'SMSMO: 1SMSMT: 1'],
      ['01555000000', 'Same in Record', '2', '2 / 2', 'SMSMO: 2'],
    ]);

    fireEvent.click(screen.getAllByRole('button', { name: 'Details' })[0]);
    const dialog = screen.getByRole('dialog');
    expect(dialog.textContent).toContain('Initiator এ 1 বার · Recipient তে 2 বার');
    const cells = [...dialog.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(cells.map((c) => c[1])).toEqual(['Recipient', 'Initiator', 'Recipient']);
    expect(cells[0][5]).toBe(`${'x'.repeat(80)}...`);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));

    // A to-date alone drops the message whose time does not parse.
    act(() => { fireEvent.change(screen.getByTestId('snab-to'), { target: { value: '2026-03-03' } }); });
    expect(screen.getByTestId('snab-count').textContent).toBe('2 রেকর্ড এই ফিল্টারে');
    expect(numbers().map((r) => r[0])).toEqual(['+880 1711-223344', '8801812345678']);
    act(() => { fireEvent.change(screen.getByTestId('snab-to'), { target: { value: '2026-02-01' } }); });
    expect(screen.getByText('এই তারিখে কোন রেকর্ড নেই।')).toBeTruthy();
  });
});

describe('SMS same-number view on the worker', () => {
  const workers = standInSameNumberWorkers();
  beforeEach(() => workers.install());
  afterEach(() => vi.unstubAllGlobals());

  const pool = Array.from({ length: 300 }, (_, i) => `0171${String(2000000 + i * 43)}`);
  const bigFile = (id: string, count: number): SmsFile => ({
    id, name: `${id}.xlsx`, sourceName: id, headers: [],
    records: Array.from({ length: count }, (_, i) => ({
      id: `${id}${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2, Content: 'x',
      Initiator: pool[i % 300], Recipient: i % 13 ? pool[(i * 7 + 3) % 300] : '', OriginalDirection: i % 2 ? 'SMSMO' : 'SMSMT',
      Timestamp: i % 17 ? `2026-03-${String(1 + (i % 28)).padStart(2, '0')} 10:00:00` : 'garbled',
    })),
  });
  let store: SmsContextValue | null = null;
  function Handle() {
    store = useSMSContext();
    return <SmsSameNumberView currentViewId="smsSameNumberABParty" setActiveView={() => {}} navigateToView={() => {}} />;
  }
  const big = bigFile('big', LARGE_RECORD_LIST + 5_000);

  it('shows progress, then the worker\'s answer, the same as the record scan, and a day typed later', async () => {
    render(<SMSProvider><Handle /></SMSProvider>);
    act(() => store!.addSMSFile(big));
    expect(await screen.findByTestId('snab-progress')).toBeTruthy();
    const all = scanSameNumbers(big.records, { ...SMS_SAME_NUMBER_FIELDS, dateFrom: '', dateTo: '' });
    expect(all.entries.length).toBeGreaterThan(0);
    expect(await screen.findByText(`সনাক্তকৃত নম্বর (${all.entries.length})`, {}, { timeout: 20_000 })).toBeTruthy();
    // The first page as the record scan's entries give it.
    const rows = sortEntries(all.entries, { key: 'recordCount', dir: 'desc' }).slice(0, 15).map((e) => [
      e.number, typeLabel(e), String(e.recordCount), `${e.countAsAParty} / ${e.countAsBParty}`,
      Object.entries(e.activityBreakdown).map(([k, n]) => `${k}: ${n}`).join(''),
    ]);
    expect(numbers()).toEqual(rows);
    expect(workers.started.length).toBeGreaterThan(0);
    expect(workers.started.every((w) => w.terminated)).toBe(true);

    act(() => { fireEvent.change(screen.getByTestId('snab-from'), { target: { value: '2026-03-20' } }); });
    const later = scanSameNumbers(big.records, { ...SMS_SAME_NUMBER_FIELDS, dateFrom: '2026-03-20', dateTo: '' });
    expect(later.scopeCount).toBeLessThan(all.scopeCount);
    expect(await screen.findByText(`${later.scopeCount} রেকর্ড এই ফিল্টারে`, {}, { timeout: 20_000 })).toBeTruthy();
    expect(screen.getByText(`সনাক্তকৃত নম্বর (${later.entries.length})`)).toBeTruthy();
  }, 60_000);

  it('ends the scan under way for a newer list, and when the view closes', async () => {
    workers.answering = false;
    const view = render(<SMSProvider><Handle /></SMSProvider>);
    act(() => store!.addSMSFile(big));
    await vi.waitFor(() => expect(workers.started.length).toBeGreaterThan(0), { timeout: 20_000 });
    const first = workers.started.length;
    act(() => store!.addSMSFile(bigFile('more', 2_000)));
    await vi.waitFor(() => expect(workers.started.length).toBeGreaterThan(first), { timeout: 20_000 });
    expect(workers.started.slice(0, first).every((w) => w.terminated)).toBe(true);
    expect(workers.started[workers.started.length - 1].terminated).toBe(false);
    view.unmount();
    expect(workers.started.every((w) => w.terminated)).toBe(true);
  }, 60_000);
});
