// @vitest-environment jsdom
// The AI anomaly review against a loopback fake provider: well-formed
// findings become text cards, malformed elements are dropped and counted,
// a non-array and a failing provider give the friendly message.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { useFakeAiProvider } from '../base/testing/fakeAiProvider';
import { CDRProvider, useCDRContext, type CdrContextValue, type CdrFile, type CdrRecord } from '../cdr';
import { LACProvider } from '../location';
import { AnomalyDetectionView } from './AnomalyDetectionView';
import { buildEntityList, displayedAnomalies, type AiAnomaly } from './anomalyReview';

const ai = useFakeAiProvider();

beforeAll(async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(cleanup);

const file: CdrFile = {
  id: 'f1', name: 'f1.xlsx', sourceName: 'Case File 1', headers: [],
  records: Array.from({ length: 30 }, (_, i) => ({
    id: `r${i}`, sourceFileId: 'f1', fileName: 'f1.xlsx', rowIndex: i + 2, START_DTTIME: `2026-03-05 10:${String(i).padStart(2, '0')}:00`,
    PROVIDER_NAME: 'GP', APARTY: '8801711223344', BPARTY: `88017000000${i % 5}`, CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '2G',
    MCCSTARTA: '', MNCSTARTA: '', LACSTARTA: '1200', CISTARTA: '1', IMEI: i < 15 ? '111' : '222', IMSI: '470', ADDRESS: '',
  }) as CdrRecord),
};

let store: CdrContextValue;
function Grab() {
  const value = useCDRContext();
  useEffect(() => {
    store = value;
  });
  return null;
}
function mount() {
  const wrap = ({ children }: { children: ReactNode }) => (
    <LACProvider towerLoader={async () => []}><CDRProvider><Grab />{children}</CDRProvider></LACProvider>
  );
  render(<AnomalyDetectionView currentViewId="anomalyDetection" setActiveView={() => {}} navigateToView={() => {}} />, { wrapper: wrap });
  act(() => store.addFile(file));
}

describe('AI anomaly review', { timeout: 20_000 }, () => {
  it('says it reviews handsets with several SIMs and SIMs in several handsets, not all of them', async () => {
    mount();
    // Two handsets and one SIM: the one SIM moved between both, no handset held several SIMs.
    expect((await screen.findByTestId('anomaly-ready')).textContent).toMatch(/, 0 handsets with several SIMs, 1 SIM in several handsets$/);
  });
  it('shows well-formed findings as text and counts the malformed ones', async () => {
    ai.answer = {
      status: 200,
      text: '```json\n[{"id":"470","type":"SIM","anomalyCategory":"Rapid SIM Swapping","description":"<img src=x> two handsets","severity":"High",'
        + '"supportingData":{"imeiCount":2,"windows":["a","b"]},"suggestedAction":"Check"},{"id":"x","severity":"Low"},"text",null]\n```',
    };
    mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Run AI Detection' }));
    const card = await screen.findByTestId('anomaly-card');
    expect(card.textContent).toContain('<img src=x> two handsets');
    expect(card.querySelector('img')).toBeNull();
    expect(card.textContent).toContain('imei Count: 2');
    expect(card.textContent).toContain('windows: ["a","b"]');
    expect(screen.getByTestId('anomaly-note').textContent).toBe('3 findings of the AI answer had missing fields and were left out.');
    expect(screen.getByText(/^Showing 1 of 1 anomalies/).textContent).toMatch(/Tokens: \d+ in \/ \d+ out/);
    // The SIM seen in two handsets is in the prompt; the prompt holds at most the capped entities.
    expect(ai.prompts.at(-1)).toContain('"entityType": "SIM"');
  });

  it.each([
    [{ status: 200, text: '{"id":"x"}' }, '❌ Analysis failed: AI response was not a valid JSON array.. Please try again or contact support if the issue persists.'],
    [{ status: 403, text: 'denied' }, '❌ API key not configured. Please add your Gemini API key in Settings > API Configuration.'],
  ])('reports %j with the friendly message', async (reply, message) => {
    ai.answer = reply;
    mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Run AI Detection' }));
    expect((await screen.findByTestId('anomaly-error')).querySelector('strong')?.textContent).toBe(message);
    expect(screen.queryByTestId('anomaly-card')).toBeNull();
    // The key message brings its fix along.
    expect(screen.queryByText('📋 Quick Fix:') !== null).toBe(reply.status === 403);
  });
});

describe('anomaly list', () => {
  const a = (id: string, severity: string, cat: string): AiAnomaly => ({ id, type: 'Number', anomalyCategory: cat, description: '', severity, supportingData: {} });
  it('sorts by severity first and by category from A to Z, the toggle reversing', () => {
    const list = [a('1', 'Low', 'b'), a('2', 'High', 'c'), a('3', 'Medium', 'a')];
    const o = { search: '', severity: 'All', type: 'All', dir: 'desc' as const };
    expect(displayedAnomalies(list, { ...o, sort: 'severity' }).map((x) => x.id)).toEqual(['2', '3', '1']);
    expect(displayedAnomalies(list, { ...o, sort: 'category' }).map((x) => x.anomalyCategory)).toEqual(['a', 'b', 'c']);
    expect(displayedAnomalies(list, { ...o, sort: 'category', dir: 'asc' }).map((x) => x.anomalyCategory)).toEqual(['c', 'b', 'a']);
  });

  it('never sends devices with one SIM and caps numbers at 50', () => {
    const fps = Array.from({ length: 60 }, (_, i) => ({ number: `n${i}`, topTowers: [], hourlyActivity: [] }) as never);
    const devices = [{ imei: 'one', associatedSims: [{}], simChangeHistory: [], recordCount: 1 }, { imei: 'two', associatedSims: [{}, {}], simChangeHistory: [], recordCount: 2 }] as never;
    const list = buildEntityList(fps, devices, []);
    expect(list.filter((e) => e.entityType === 'Number')).toHaveLength(50);
    expect(list.filter((e) => e.entityType === 'IMEI').map((e) => e.entityId)).toEqual(['two']);
  });
});
