// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useEffect, type ReactNode } from 'react';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useCDRContext, type CdrRecord } from '../cdr';
import { useSMSContext, type SmsRecord } from '../sms';
import { RecordStores } from './testing/RecordStores';
import { EntityProfilerView } from './EntityProfilerView';
import { InvestigationFileProvider } from './InvestigationFileContext';
import { InvestigationFilesView } from './InvestigationFilesView';
import { resetDeviceIdCache } from './remoteService';
import { answerProfilerIndex, ProfilerIndexState, type ProfilerIndexRequest } from './profilerIndex';

const row = { sourceFileId: 'f1', fileName: 'cdr.xlsx', rowIndex: 2 };
const cdrRecords = [
  { ...row, id: 'c1', APARTY: '8801711223344', BPARTY: '8801819556677', START_DTTIME: '2026-03-06 10:02:00', USAGE_TYPE: 'MOC', CALL_DURATION: '75', LACSTARTA: '1200', CISTARTA: '14845', IMEI: '356789101234560' },
  { ...row, id: 'c2', APARTY: '8801711223344', BPARTY: '8801713667788', START_DTTIME: '2026-03-07 21:57:00', USAGE_TYPE: 'MOC', CALL_DURATION: '30', LACSTARTA: '1200', CISTARTA: '14845', IMEI: '356789101234560' },
] as unknown as CdrRecord[];
const smsRecords: SmsRecord[] = [{ ...row, id: 's1', Initiator: '01711223344', Recipient: '01819556677', Timestamp: '2026-03-05 09:00:00', Content: '<img src=x onerror=alert(1)>' }];

function Loaded({ children }: { children: ReactNode }) {
  const cdr = useCDRContext();
  const sms = useSMSContext();
  useEffect(() => {
    cdr.addFile({ id: 'f1', name: 'cdr.xlsx', sourceName: 'cdr.xlsx', records: cdrRecords, headers: [] });
    sms.addSMSFile({ id: 'f2', name: 'sms.xlsx', sourceName: 'sms.xlsx', records: smsRecords, headers: [] });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return cdr.allRecords.length > 0 ? <>{children}</> : null;
}

const stores = (view: ReactNode) => (
  <RecordStores>
    <Loaded>
      <InvestigationFileProvider>{view}</InvestigationFileProvider>
    </Loaded>
  </RecordStores>
);

let alerts: string[];
beforeEach(() => {
  localStorage.clear();
  resetDeviceIdCache();
  alerts = [];
  vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
  vi.spyOn(window, 'alert').mockImplementation((m) => void alerts.push(String(m)));
  // The stores log their work (an empty tower list among it).
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('entity profiler view', () => {
  it('profiles a number across the stores, draws record texts as text and offers it again', async () => {
    render(stores(<EntityProfilerView />));
    const input = await screen.findByPlaceholderText('Enter MSISDN or IMEI...');
    expect(screen.getByText('Enter an identifier to generate its unified profile from all loaded data sources.')).toBeTruthy();
    expect((screen.getByText('Generate Profile').closest('button') as HTMLButtonElement).disabled).toBe(true);

    fireEvent.change(input, { target: { value: '01911000000' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe("Entity '01911000000' not found in any data source."), { timeout: 10_000 });

    fireEvent.change(input, { target: { value: ' 01711223344 ' } });
    fireEvent.click(screen.getByText('Generate Profile'));
    await screen.findByText('General Information', {}, { timeout: 10_000 });
    const general = screen.getByRole('region', { name: 'General Information' });
    expect(general.textContent).toContain('01711223344');
    expect(general.textContent).toContain('MSISDN');
    expect(screen.getByRole('region', { name: 'CDR Summary' }).textContent).toContain('1m 45s');
    expect(screen.getAllByText(/calls$/).map((e) => e.textContent)).toEqual(['1 calls', '1 calls']);
    fireEvent.change(screen.getByPlaceholderText('Filter...'), { target: { value: '3667' } });
    expect(screen.getAllByText(/calls$/)).toHaveLength(1);
    const timeline = screen.getByTestId('entity-timeline');
    expect([...timeline.querySelectorAll('[data-event-type]')].map((e) => e.getAttribute('data-event-type'))).toEqual(['CDR_CALL', 'CDR_CALL', 'SMS_MESSAGE']);
    expect(timeline.textContent).toContain('Content: <img src=x onerror=alert(1)>');
    expect(document.querySelector('img')).toBeNull();

    expect(JSON.parse(localStorage.getItem('entityProfilerSearchHistory')!)).toEqual(['01711223344']);
    const chips = screen.getByLabelText('Recent Searches');
    expect(chips.textContent).toContain('01711223344');
    fireEvent.click(screen.getByText('Clear'));
    await waitFor(() => expect(screen.queryByLabelText('Recent Searches')).toBeNull());
    expect(localStorage.getItem('entityProfilerSearchHistory')).toBeNull();
  });
});

/** The index worker answering in this process, a turn later, as the module worker would. */
class InProcessWorker {
  static started: InProcessWorker[] = [];
  terminated = false;
  searches = 0;
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  private readonly state = new ProfilerIndexState();
  constructor() {
    InProcessWorker.started.push(this);
  }
  postMessage(data: ProfilerIndexRequest) {
    const m = structuredClone(data);
    if (m.kind === 'search') this.searches++;
    setTimeout(() => !this.terminated && answerProfilerIndex(this.state, m, (reply) => this.onmessage?.({ data: reply } as MessageEvent)));
  }
  terminate() {
    this.terminated = true;
  }
}

describe('entity profiler view with the index worker', () => {
  it('shows the profile the worker found, and ends the worker with the view', async () => {
    InProcessWorker.started = [];
    vi.stubGlobal('Worker', InProcessWorker);
    render(stores(<EntityProfilerView />));
    const input = await screen.findByPlaceholderText('Enter MSISDN or IMEI...');
    fireEvent.change(input, { target: { value: '+880 1711-223344' } });
    fireEvent.click(screen.getByText('Generate Profile'));
    await screen.findByText('General Information', {}, { timeout: 10_000 });
    expect(screen.getByRole('region', { name: 'General Information' }).textContent).toContain('+880 1711-223344');
    expect(screen.getByRole('region', { name: 'CDR Summary' }).textContent).toContain('1m 45s');
    const timeline = screen.getByTestId('entity-timeline');
    expect([...timeline.querySelectorAll('[data-event-type]')].map((e) => e.getAttribute('data-event-type'))).toEqual(['CDR_CALL', 'CDR_CALL', 'SMS_MESSAGE']);
    // One worker: the search read the index the view prepared when it opened.
    expect(InProcessWorker.started).toHaveLength(1);
    expect(InProcessWorker.started[0].searches).toBe(1);
    expect(InProcessWorker.started[0].terminated).toBe(false);
    cleanup();
    expect(InProcessWorker.started[0].terminated).toBe(true);
  });
});

describe('case report button', () => {
  it('downloads the report of the selected case and says so', { timeout: 30_000 }, async () => {
    localStorage.setItem(
      'investigationFiles',
      JSON.stringify([{ id: 'k1', caseName: 'Op: Dhaka/2024', caseNumber: 'DMP-1', status: 'Open', suspects: [{ id: 's', name: 'Rahim', msisdns: ['01711223344'] }], createdAt: '2026-03-01T00:00:00Z', updatedAt: '2026-03-01T00:00:00Z' }]),
    );
    const names: string[] = [];
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => 'blob:report', revokeObjectURL: () => undefined }));
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    render(stores(<InvestigationFilesView />));
    fireEvent.click(await screen.findByText('Op: Dhaka/2024'));
    await act(async () => {
      fireEvent.click(screen.getByText('Case Report PDF'));
    });
    // The PDF library loads on the first report: allow a busy machine its time.
    await waitFor(() => expect(screen.getByText('Case Report PDF generated successfully.')).toBeTruthy(), { timeout: 20_000 });
    expect(names).toEqual([expect.stringMatching(/^Case_Report_Op__Dhaka_2024_\d{4}-\d{2}-\d{2}\.pdf$/)]);
    expect(alerts).toEqual([]);
  });
});
