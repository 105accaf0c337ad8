// @vitest-environment jsdom
// The AI pattern review against a loopback fake provider: a fenced array
// becomes cards (as text), a bare object is the unexpected-format message,
// a failing provider is the friendly error, and only 50 records are sent.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { LACProvider, useLACContext } from './LACContext';
import type { LacFile } from './lacRecord';
import { SuspiciousPatternView } from './SuspiciousPatternView';
import { TimeBasedFilterView } from './TimeBasedFilterView';

const noProps = { currentViewId: 'lacSuspiciousPattern', setActiveView: () => {}, navigateToView: () => {} };
const ai = useFakeAiProvider({ errorStatus: 'INVALID_ARGUMENT' });

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  ai.prompts.length = 0;
});

const file: LacFile = {
  id: 'f1', name: 'lac.xlsx', sourceName: 'LAC Source 1', headers: [],
  records: Array.from({ length: 60 }, (_, i) => ({
    id: `r${i}`, sourceFileId: 'f1', fileName: 'lac.xlsx', rowIndex: i + 2, MSISDN: `88017000000${String(i).padStart(2, '0')}`,
    DATE_TIME: new Date(2026, 2, 7, 21, i).toISOString(), USAGE_TYPE: 'SMSMO', LAC: '1200', CELL_ID: '14845', IMEI: '356789',
  })),
};

function Loaded({ children }: { children: React.ReactNode }) {
  const { addLACFile, uploadedLACFiles } = useLACContext();
  useEffect(() => {
    if (uploadedLACFiles.length === 0) addLACFile(file);
  }, [addLACFile, uploadedLACFiles.length]);
  return uploadedLACFiles.length ? <>{children}</> : null;
}

const renderView = (view: React.ReactNode) => render(<LACProvider towerLoader={async () => []}><Loaded>{view}</Loaded></LACProvider>);

describe('AI pattern review', { timeout: 20_000 }, () => {
  it('shows a fenced array as cards, as text, from the first 50 records only', async () => {
    ai.answer = {
      status: 200,
      text: '```json\n[{"entityId":"356789","patternType":"Rapid SIM/IMEI Change","description":"<b>60</b> numbers","severity":"High",'
        + '"supportingData":{"msisdnCount":60,"lacCellId":"1200-14845","numbers":["a","b"]},"lacCellId":"1200-14845"},'
        + '{"entityId":"x","patternType":"odd","description":"no severity"}]\n```',
    };
    renderView(<SuspiciousPatternView {...noProps} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze Patterns with AI' }));
    const card = await screen.findByTestId('ai-card');
    expect(screen.getAllByTestId('ai-card')).toHaveLength(1);
    expect(card.textContent).toContain('<b>60</b> numbers');
    expect(card.querySelector('b')).toBeNull();
    expect(card.textContent).toContain('Msisdn Count:60');
    expect(card.textContent).toContain('Numbers:a, b');
    expect(screen.getByText('AI Analysis Insights (1):')).toBeTruthy();
    const sent = ai.prompts[0].slice(ai.prompts[0].indexOf('Data Sample:') + 'Data Sample:'.length);
    expect(JSON.parse(sent)).toHaveLength(50);
    expect(Object.keys(JSON.parse(sent)[0])).toEqual(['DATE_TIME', 'MSISDN', 'USAGE_TYPE', 'LAC', 'CELL_ID', 'IMEI']);
  });

  it.each([
    [{ status: 200, text: '{"entityId":"quota exceeded"}' }, 'Received unexpected data format from AI. Expected an array of anomalies. Output: {"entityId":"quota exceeded"}...'],
    [{ status: 400, text: 'bad request' }, '❌ Analysis failed: Gemini API error (400): bad request. Please try again or contact support if the issue persists.'],
    [{ status: 200, text: 'not json' }, /^❌ Analysis failed: .*JSON/],
  ])('reports %j under the error heading', async (reply, message) => {
    ai.answer = reply;
    renderView(<SuspiciousPatternView {...noProps} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze Patterns with AI' }));
    const panel = await screen.findByTestId('ai-error');
    expect(panel.querySelector('h3')?.textContent).toBe('AI Analysis Error');
    if (typeof message === 'string') expect(panel.querySelector('p')?.textContent).toBe(message);
    else expect(panel.querySelector('p')?.textContent).toMatch(message);
    expect(ai.prompts).toHaveLength(1);
  });

  it('says when the answer flags nothing', async () => {
    ai.answer = { status: 200, text: '[]' };
    renderView(<SuspiciousPatternView {...noProps} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Analyze Patterns with AI' }));
    expect(await screen.findByText('AI analysis complete. No specific suspicious patterns were flagged in the data sample.')).toBeTruthy();
  });
});

describe('time-based filter view', { timeout: 20_000 }, () => {
  it('asks for dates, then lists the numbers of the chosen slot', async () => {
    renderView(<TimeBasedFilterView {...noProps} />);
    const from = (await screen.findByTestId('tf-from')) as HTMLInputElement;
    // The boxes take the data's days; nothing has run, so nothing "matched" yet.
    expect(from.value).toBe('2026-03-07');
    expect(screen.queryByText(/No records matched your filtering criteria/)).toBeNull();
    fireEvent.change(from, { target: { value: '' } });
    fireEvent.change(screen.getByTestId('tf-to'), { target: { value: '' } });
    // Both emptied: they take the data's days again, so empty one only.
    fireEvent.change(screen.getByTestId('tf-from'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply Time Filters' }));
    expect(await screen.findByText('Start Date and End Date are required.')).toBeTruthy();
    fireEvent.change(screen.getByTestId('tf-from'), { target: { value: '2026-03-07' } });
    fireEvent.change(screen.getByTestId('tf-slot'), { target: { value: 'custom' } });
    fireEvent.change(screen.getByTestId('tf-start'), { target: { value: '21:50' } });
    fireEvent.change(screen.getByTestId('tf-end'), { target: { value: '21:54' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply Time Filters' }));
    expect(await screen.findByText('Filtered & Clustered Numbers (5)')).toBeTruthy();
    expect(screen.queryByTestId('tf-none')).toBeNull();
    fireEvent.change(screen.getByTestId('tf-min'), { target: { value: '999' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply Time Filters' }));
    expect((await screen.findByTestId('tf-none')).textContent).toMatch(/^No records matched your filtering criteria/);
  });
});
