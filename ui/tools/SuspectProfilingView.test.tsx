// @vitest-environment jsdom
// The AI summaries of the suspect profile and of the location contacts
// against a loopback fake provider (fenced, bare, markup, empty and failing
// answers), and the profile's print window built from the rendered panel.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { CDRProvider, useCDRContext, type CdrContextValue, type CdrFile, type CdrRecord } from '../cdr';
import { LACProvider } from '../location';
import { LocationContactView } from './LocationContactView';
import { SuspectProfilingView } from './SuspectProfilingView';

const ai = useFakeAiProvider();

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  ai.answer = { status: 200, text: '' };
});
afterEach(cleanup);

const X = '8801711223344';
const row = (i: number, p: Partial<CdrRecord>) => ({
  id: `r${i}`, sourceFileId: 'f1', fileName: 'f1.xlsx', rowIndex: i + 2, START_DTTIME: `2026-03-0${1 + (i % 9)} 10:00:00`, PROVIDER_NAME: 'GP',
  APARTY: X, BPARTY: `88017000000${i % 4}`, CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G', MCCSTARTA: '', MNCSTARTA: '',
  LACSTARTA: '1200', CISTARTA: '1', IMEI: '356789101234560', IMSI: '470', ADDRESS: '<b>Dhaka</b>', ...p,
}) as CdrRecord;
const file: CdrFile = {
  id: 'f1', name: 'f1.xlsx', sourceName: 'Case File 1', headers: [],
  records: [
    ...Array.from({ length: 12 }, (_, i) => row(i, { START_DTTIME: `2026-03-0${1 + (i % 4)} 10:00:00` })),
    ...Array.from({ length: 3 }, (_, i) => row(20 + i, { START_DTTIME: `2026-03-1${i + 1} 15:00:00`, CISTARTA: '9', BPARTY: i ? '8801999000111' : '880170000001', ADDRESS: 'Chattogram' })),
  ],
};

let store: CdrContextValue;
function Grab() {
  const value = useCDRContext();
  useEffect(() => {
    store = value;
  });
  return null;
}
function mount(view: ReactNode) {
  const wrap = ({ children }: { children: ReactNode }) => (
    <LACProvider towerLoader={async () => []}><CDRProvider><Grab />{children}</CDRProvider></LACProvider>
  );
  render(view, { wrapper: wrap });
  act(() => store.addFile(file));
}
const props = { setActiveView: () => {}, navigateToView: () => {} };

describe('suspect profile AI summary', { timeout: 20_000 }, () => {
  it.each([
    ['a fenced answer', { status: 200, text: '```\nThe number calls out far more than it receives.\n```' }, '"The number calls out far more than it receives."'],
    ['a bare answer', { status: 200, text: 'Mostly morning calls.' }, '"Mostly morning calls."'],
    ['markup, shown as text', { status: 200, text: '<img src=x onerror=alert(1)> heavy user' }, '"<img src=x onerror=alert(1)> heavy user"'],
    ['an empty answer', { status: 200, text: '' }, '❌ The AI service gave an empty answer. Please try again.'],
    ['a failing provider', { status: 500, text: 'boom' }, '❌ Analysis failed: Gemini API error (500): boom. Please try again or contact support if the issue persists.'],
    ['a refused key', { status: 403, text: 'denied' }, '❌ API key not configured. Please add your Gemini API key in Settings > API Configuration.'],
  ])('shows %s', async (_n, reply, shown) => {
    ai.answer = reply;
    mount(<SuspectProfilingView currentViewId="suspectProfiling" {...props} />);
    fireEvent.change(screen.getByPlaceholderText('Enter a Number or IMEI...'), { target: { value: ` ${X} ` } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate Profile' }));
    await screen.findByTestId('suspect-profile');
    const box = screen.getByTestId('ai-summary');
    await vi.waitFor(() => expect(box.textContent).not.toContain('Generating intelligent insights...'), { timeout: 10_000 });
    expect(box.textContent).toBe(`AI-Powered Intelligence Summary${shown}`);
    expect(box.querySelector('img')).toBeNull();
    expect(ai.prompts.at(-1)).toContain('Used with 1 other IMEIs');
  });

  it('says when nothing names the identifier, and prints a copy of the panel with no markup from records', async () => {
    ai.answer = { status: 200, text: 'ok' };
    mount(<SuspectProfilingView currentViewId="suspectProfiling" {...props} />);
    fireEvent.click(screen.getByRole('button', { name: 'Generate Profile' }));
    expect(screen.getByRole('alert').textContent).toBe('Please enter or select a Suspect ID.');
    fireEvent.change(screen.getByPlaceholderText('Enter a Number or IMEI...'), { target: { value: '123456789012345' } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate Profile' }));
    expect((await screen.findByRole('alert')).textContent).toBe('No records found for IMEI: 123456789012345');

    fireEvent.change(screen.getByRole('combobox'), { target: { value: X } });
    await screen.findByTestId('suspect-profile');
    const printed = document.implementation.createHTMLDocument('');
    const print = vi.fn();
    const open = vi.spyOn(window, 'open').mockReturnValue({ document: printed, setTimeout: (f: () => void) => f(), focus() {}, print } as unknown as Window);
    fireEvent.click(screen.getByRole('button', { name: 'Print' }));
    expect(open).toHaveBeenCalledWith('', '_blank', 'width=1000,height=800');
    expect(printed.title).toBe('Suspect Profile');
    expect(printed.body.textContent).toContain(`Suspect Profile: ${X}`);
    expect(printed.body.textContent).toContain('<b>Dhaka</b>');
    expect(printed.body.querySelector('b')).toBeNull();
    expect(printed.querySelector('link, script')).toBeNull();
    expect(printed.head.querySelector('style')?.textContent).toContain('.no-print { display: none !important; }');
    expect(print).toHaveBeenCalledOnce();
    open.mockRestore();
  });
});

describe('suspect profile failure', () => {
  it('shows an error met while generating instead of dropping it', async () => {
    mount(<SuspectProfilingView currentViewId="suspectProfiling" {...props} />);
    // A record that turns unreadable once loaded stands for any failure inside the profile steps.
    let armed = false;
    const broken = row(99, {});
    Object.defineProperty(broken, 'CALL_DURATION', { get: () => { if (armed) throw new Error('unreadable row'); return '60'; } });
    act(() => store.addFile({ ...file, id: 'f2', name: 'f2.xlsx', records: [broken] }));
    armed = true;
    fireEvent.change(screen.getByPlaceholderText('Enter a Number or IMEI...'), { target: { value: X } });
    fireEvent.click(screen.getByRole('button', { name: 'Generate Profile' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not generate the profile: unreadable row');
    expect(screen.getByRole('button', { name: 'Generate Profile' })).toBeTruthy();
  });
});

describe('location contact AI summary', { timeout: 20_000 }, () => {
  it('splits the contacts at the new tower and summarises them', async () => {
    ai.answer = { status: 200, text: 'After moving, the target called one new number.' };
    mount(<LocationContactView currentViewId="locationContactAnalysis" {...props} />);
    fireEvent.change(screen.getByLabelText('Target Number'), { target: { value: X } });
    const [tower] = await screen.findAllByTestId('location-suggestion');
    expect(tower.textContent).toContain('🥇 Chattogram');
    expect(tower.textContent).toContain('1200-9 · 3 records');
    const before = ai.prompts.length;
    fireEvent.click(tower);
    await vi.waitFor(() => expect(screen.getByTestId('ai-summary').textContent).toContain('"After moving, the target called one new number."'));
    expect(screen.getByTestId('new-contacts').textContent).toContain('8801999000111');
    expect(screen.getByTestId('maintained-contacts').textContent).toContain('880170000001');
    expect(ai.prompts.at(-1)).toContain('New Contacts Made: 1\n');
    // Clicking the open tower closes it without a new request.
    fireEvent.click(tower);
    expect(screen.queryByTestId('location-analysis')).toBeNull();
    expect(ai.prompts.length).toBe(before + 1);
  });
});
