// @vitest-environment jsdom
// The hub over the statement stores, with the AI behind a loopback fake.
import { act, cleanup, configure, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FraudIntelligenceHub, hubTabFromViewId } from './FraudIntelligenceHub';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { loadBkash, loadNagad, mountWithStatements, nagadRow } from './testing/statementHarness';
import { moneyChainRecords } from './testing/moneyChain';

const fake = useFakeAiProvider();
// The pool settles and the detectors run in turns: allow for a busy machine.
configure({ asyncUtilTimeout: 10_000 });
afterEach(cleanup);

const base = new Date(2026, 2, 5, 10, 0);
const minutes = (m: number) => new Date(base.getTime() + m * 60_000);
// Four quick cash-in -> cash-out pairs (four High signals), then 142 payments: 150 timeline events.
const rows = () => [
  ...[0, 20, 40, 60].flatMap((m) => [nagadRow('01711223344', `0181900000${m / 20}`, 'CREDIT', 1000, minutes(m)), nagadRow('01711223344', '01999000111', 'DEBIT', 900, minutes(m + 1))]),
  ...Array.from({ length: 142 }, (_, i) => nagadRow('01811000222', `0170000${String(i % 7).padStart(4, '0')}`, 'DEBIT', 60_000, minutes(200 + i * 61), { CHANNEL: 'AGENT' })),
];

function openHub(viewId = 'bkashFraudHub') {
  return mountWithStatements(<FraudIntelligenceHub currentViewId={viewId} setActiveView={() => {}} navigateToView={() => {}} />);
}

it.each([
  ['bkashFraudHub', 'layered'], ['nagadFraudHub', 'layered'], ['roketFraudMule', 'mule'], ['nagadFraudTimeline', 'timeline'], ['', 'layered'], ['roketFraudHub', 'layered'],
])('view id %j opens the %s tab', (id, tab) => expect(hubTabFromViewId(id)).toBe(tab));

describe('FraudIntelligenceHub', { timeout: 40_000 }, () => {
  it('asks for statements while none are loaded', () => {
    openHub();
    expect(screen.getByTestId('fraud-empty').textContent).toContain('Fraud Intelligence ব্যবহার করতে ডেটা গ্রিড থেকে ফাইল সিলেক্ট করুন।');
  });

  it('shows the Nagad pool under the bKash id and fills the detector tabs', async () => {
    const { stores } = openHub();
    loadNagad(stores, rows());
    await waitFor(() => expect(screen.getByTestId('fraud-hub').textContent).toContain('মোট 150 ট্রানজেকশন, 14 অ্যাকাউন্ট'));
    fireEvent.click(screen.getByRole('tab', { name: 'Behavioural Timeline' }));
    const timeline = await screen.findByTestId('hub-timeline');
    expect(timeline.querySelectorAll('li')).toHaveLength(100);
    expect(timeline.textContent).toContain('Showing first 100 of 150 events');
    fireEvent.click(screen.getByRole('tab', { name: 'Agent Risk' }));
    const agent = await screen.findByTestId('hub-agent');
    // Eight accounts in the AGENT channel: five listed, then "...".
    expect(agent.textContent).toMatch(/Flagged accounts: 01811000222(, 0170000000\d){4}\.\.\.$/);
    fireEvent.click(screen.getByRole('tab', { name: 'Mule Detection' }));
    const mule = await screen.findByTestId('hub-mule');
    expect(mule.textContent).toContain('01711223344');
    // The indicators are sentences; the figures behind them sit on their own labelled line.
    const indicators = [...mule.querySelectorAll('[data-testid="mule-indicators"] li')].map((li) => li.textContent);
    expect(indicators.length).toBeGreaterThan(0);
    expect(indicators.filter((t) => t?.startsWith('{'))).toEqual([]);
    expect(mule.querySelector('.fraud-supporting')?.textContent).toMatch(/^Supporting data: \{"/);
  });

  it('builds a large pool a chunk at a time, saying so meanwhile', async () => {
    const { stores } = openHub();
    loadNagad(stores, Array.from({ length: 12_000 }, (_, i) => nagadRow('01711223344', `0170${String(i % 50).padStart(7, '0')}`, 'DEBIT', 100, minutes(i))));
    await screen.findByText(/^Preparing transactions\.\.\. \d+%$/);
    await waitFor(() => expect(screen.getByTestId('fraud-hub').textContent).toContain('মোট 12000 ট্রানজেকশন, 51 অ্যাকাউন্ট'));
  });

  it('runs the layered analysis, shows the AI text as text, and keeps the result when the filters change', async () => {
    fake.answer = { status: 200, text: JSON.stringify([{ patternId: 'p', patternName: '<b>Odd</b> hours', severity: 'High', description: '<img src=x onerror=alert(1)>', accounts: ['01711223344'], fraudProbability: 90, suggestedAction: 'Check' }]) };
    const { stores } = openHub();
    loadNagad(stores, rows());
    fireEvent.click(await screen.findByRole('button', { name: 'Run Analysis' }));
    expect(screen.getByRole('button', { name: 'Analyzing...' })).toHaveProperty('disabled', true);
    await screen.findByText('AI Patterns (1)');
    const layered = screen.getByTestId('hub-layered');
    expect(layered.querySelector('img, b')).toBeNull();
    expect(layered.textContent).toContain('<img src=x onerror=alert(1)>');
    expect(screen.getByTestId('risk-score').textContent).toBe('95');
    expect(layered.textContent).toContain('Probability: 90% | Check');
    // A narrower statement filter: the detectors follow, the run's result stays.
    act(() => stores().nagad.setNagadFilterState((f) => ({ ...f, searchTerm: '01711223344' })));
    fireEvent.click(screen.getByRole('tab', { name: 'Behavioural Timeline' }));
    await waitFor(() => expect(screen.getByTestId('hub-timeline').querySelectorAll('li')).toHaveLength(8));
    fireEvent.click(screen.getByRole('tab', { name: 'Layered Fraud Detection' }));
    expect(screen.getByTestId('risk-score').textContent).toBe('95');
    fireEvent.click(screen.getByRole('tab', { name: 'AML Dashboard' }));
    expect(screen.getByTestId('hub-aml').textContent).toContain('None detected.');
  });

  it('says the AI failed and scores on the rules alone', async () => {
    fake.answer = { status: 400, text: 'Bad request' };
    const { stores } = openHub();
    loadNagad(stores, rows());
    fireEvent.click(await screen.findByRole('button', { name: 'Run Analysis' }));
    expect((await screen.findByTestId('ai-failed')).textContent).toContain('rules only');
    expect(screen.getByTestId('risk-score').textContent).toBe('100');
    expect(screen.getByTestId('hub-layered').textContent).toContain('Critical');
    fireEvent.click(screen.getByRole('tab', { name: 'Court Report' }));
    expect(screen.getByTestId('hub-report').textContent).toContain('Risk Score: 100 | Fraud Probability: 100% (rules only)');
  });

  it('finds the planted money chain with the AI offline and counts the shared transfer once', async () => {
    fake.answer = { status: 503, text: 'offline' };
    const { stores } = openHub();
    const { nagad, bkash } = moneyChainRecords();
    loadNagad(stores, nagad, 'nagad-rahim');
    loadBkash(stores, bkash.filter((r) => r.sourceFileId === 'bkash-karim'), 'bkash-karim');
    loadBkash(stores, bkash.filter((r) => r.sourceFileId === 'bkash-jamal'), 'bkash-jamal');
    // Five statement rows, four transfers (Karim -> Jamal is in both bKash statements).
    await waitFor(() => expect(screen.getByTestId('fraud-hub').textContent).toContain('মোট 4 ট্রানজেকশন, 5 অ্যাকাউন্ট'));
    fireEvent.click(await screen.findByRole('button', { name: 'Run Analysis' }));
    expect((await screen.findByTestId('ai-failed')).textContent).toContain('The AI part did not run');
    const layered = screen.getByTestId('hub-layered');
    expect(layered.textContent).toContain('Pass-through Chain');
    expect(screen.getByTestId('risk-score').textContent).toBe('49');
    expect(layered.textContent).not.toContain('No immediate action required.');
    fireEvent.click(screen.getByRole('tab', { name: 'Fraud Typology' }));
    const typology = await screen.findByTestId('hub-typology');
    expect(typology.textContent).toContain('Mule Account - 50%');
    expect(typology.textContent).not.toContain('immediate_cashout');
    fireEvent.click(screen.getByRole('tab', { name: 'Mule Detection' }));
    expect((await screen.findByTestId('hub-mule')).textContent).toContain('Pass-through chain: passed most of BDT 25,000 on within 46 minutes');
  });
});
