// @vitest-environment jsdom
// The flagging view against a loopback fake of the AI provider: answers
// fenced, bare, malformed and failing; confirmation above 100 messages; Cancel
// stopping after the message in flight.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createServer, type Server } from 'node:http';
import { useEffect } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { allowFetch } from '../base/testing/fetchGuard';
import { SMSProvider, useSMSContext } from './SMSContext';
import { SmsAlertFlaggingView } from './SmsAlertFlaggingView';
import type { SmsFile, SmsRecord } from './smsRecord';

// What the fake answers for a message, by its text; "hold" waits for release().
type Reply = { status?: number; text?: string; hold?: boolean };
let replies: Record<string, Reply> = {};
let held: Array<() => void> = [];
let requests: string[] = [];
let server: Server;

beforeAll(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      const prompt: string = JSON.parse(body).contents[0].parts[0].text;
      const message = /SMS Content:\n"([\s\S]*)"$/.exec(prompt)?.[1] ?? '';
      requests.push(message);
      const reply = replies[message] ?? { text: '{"isFlagged": false, "flagType": null, "category": "Normal", "reason": null}' };
      const send = () => {
        if (reply.status) {
          res.writeHead(reply.status, { 'content-type': 'application/json' }).end(JSON.stringify({ error: { message: 'bad request' } }));
          return;
        }
        res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify({ candidates: [{ content: { parts: [{ text: reply.text }] } }] }));
      };
      if (reply.hold) held.push(send);
      else send();
    });
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const port = (server.address() as { port: number }).port;
  vi.stubEnv('VITE_GEMINI_API_KEY', 'AIzaLoopbackFake');
  allowFetch(`http://127.0.0.1:${port}`);
  vi.stubEnv('VITE_GEMINI_API_BASE', `http://127.0.0.1:${port}`);
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
});

afterAll(async () => {
  vi.unstubAllEnvs();
  await new Promise((ok) => server.close(ok));
});

afterEach(() => {
  cleanup();
  replies = {};
  held = [];
  requests = [];
  vi.restoreAllMocks();
});

const record = (i: number, Content: string): SmsRecord => ({
  id: `sms-${i}`, sourceFileId: 'f1', fileName: 'sms.xlsx', rowIndex: i + 2, Content, Initiator: '01711223344', Recipient: '01812345678',
  OriginalDirection: 'SMSMO', Timestamp: new Date(2026, 2, 1, 9, i).toISOString(),
});
const fileOf = (records: SmsRecord[]): SmsFile => ({ id: 'f1', name: 'sms.xlsx', sourceName: 'SMS Data 1', headers: [], records });

function Loaded({ file }: { file: SmsFile }) {
  const { addSMSFile, uploadedSMSFiles } = useSMSContext();
  useEffect(() => {
    if (uploadedSMSFiles.length === 0) addSMSFile(file);
  }, [addSMSFile, file, uploadedSMSFiles.length]);
  return uploadedSMSFiles.length ? <SmsAlertFlaggingView currentViewId="smsAlertFlagging" setActiveView={() => {}} navigateToView={() => {}} /> : null;
}
const renderWith = (records: SmsRecord[]) => render(<SMSProvider><Loaded file={fileOf(records)} /></SMSProvider>);
const resultRows = () => screen.getByTestId('sms-flag-results').querySelectorAll('tbody tr');

// Real HTTP on a shared machine: give the run room before a wait gives up.
describe('SMS alert and flagging with a fake AI provider', { timeout: 30_000 }, () => {
  it('reads fenced and bare answers, marks malformed and failing ones, and keeps the message id', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    replies = {
      fenced: { text: '```json\n{"isFlagged": true, "flagType": "violent", "category": "Criminal", "reason": "threat", "smsId": "other", "extra": 1}\n```' },
      bare: { text: '{"isFlagged": false, "flagType": null, "category": "Sensitive", "reason": "bank details"}' },
      malformed: { text: 'I think this message is fine.' },
      failing: { status: 400 },
    };
    renderWith([record(0, 'fenced'), record(1, 'bare'), record(2, 'failing'), record(3, 'malformed')]);
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 4 SMS' }, { timeout: 10_000 }));
    await screen.findByText('Analysis Results (4 items)', undefined, { timeout: 10_000 });
    expect(requests).toEqual(['fenced', 'bare', 'failing', 'malformed']);
    expect(screen.getByRole('alert').textContent).toContain('Error analyzing SMS ID sms-2. Some results may be incomplete.; Error on SMS ID sms-3');
    // The client's own sentence, shown once, not wrapped again.
    expect(screen.getByRole('alert').textContent).toContain('❌ Analysis failed: Gemini API error (400): bad request. Please try again');
    expect(screen.getByRole('alert').textContent).not.toContain('Analysis failed: ❌');

    // Oldest first, so the rows come in message order.
    fireEvent.click(screen.getByText(/^Timestamp/));
    const rows = [...resultRows()].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
    expect(rows.map((r) => [r[3], r[5], r[6]])).toEqual([
      ['fenced', ' Criminal', 'threat'],
      ['bare', ' Sensitive', 'bank details'],
      ['failing', ' Normal', 'AI analysis failed'],
      ['malformed', ' Normal', 'AI analysis failed'],
    ]);
    expect(resultRows()[0].className).toBe('sms-flagged');
    expect(resultRows()[1].className).toBe('sms-sensitive');
    expect(resultRows()[0].querySelector('[data-flag]')?.getAttribute('data-flag')).toBe('violent');

    fireEvent.change(screen.getByLabelText('Category'), { target: { value: 'Adult' } });
    expect(screen.getByText('No flagged messages match the current category/type filters.')).toBeTruthy();
  });

  it('asks before sending more than 100 messages and sends nothing when refused', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    renderWith(Array.from({ length: 101 }, (_, i) => record(i, `m${i}`)));
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 101 SMS' }, { timeout: 10_000 }));
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining('101'));
    await new Promise((r) => setTimeout(r, 50));
    expect(requests).toEqual([]);
    expect(screen.getByText('Click "Analyze SMS" to begin AI content analysis of the current SMS data.')).toBeTruthy();
  });

  it('stops after the message in flight on Cancel and keeps the flags received', async () => {
    replies = { first: { text: '{"isFlagged": true, "flagType": "obscene", "category": "Adult", "reason": "r"}', hold: true } };
    renderWith([record(0, 'first'), record(1, 'second'), record(2, 'third')]);
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze 3 SMS' }, { timeout: 10_000 }));
    await waitFor(() => expect(held.length).toBe(1), { timeout: 10_000 });
    expect(screen.getByRole('status').textContent).toContain('0 / 3');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await act(async () => held[0]());
    await screen.findByText('Analysis Results (1 items)', undefined, { timeout: 10_000 });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Analyze 3 SMS' })).toBeTruthy(), { timeout: 10_000 });
    expect(requests).toEqual(['first']);
    expect(resultRows()[0].querySelector('[data-flag]')?.getAttribute('data-flag')).toBe('obscene');
  });
});
