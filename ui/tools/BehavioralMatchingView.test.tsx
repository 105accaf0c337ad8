// @vitest-environment jsdom
// Behavioural matching of two numbers that end in the same four digits: each
// profile card carries its own activity charts, and the comparison keeps two series.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CdrFile, CdrRecord } from '../cdr';
import { cdrStoreHarness, quietStoreTests, viewProps } from '../cdr/testing/storeHarness';
import { BehavioralMatchingView, comparisonSeries } from './BehavioralMatchingView';

const harness = cdrStoreHarness();
quietStoreTests();

const A = '8801711001234';
const B = '8801811001234';
const call = (i: number, from: string, hour: number): CdrRecord => ({
  id: `r${i}`, sourceFileId: 'f', fileName: 'f.xlsx', rowIndex: i + 2, START_DTTIME: `2026-03-0${1 + (i % 7)} ${String(hour).padStart(2, '0')}:00:00`,
  PROVIDER_NAME: 'GP', APARTY: from, BPARTY: `88019000000${i % 3}`, CALL_DURATION: '60', USAGE_TYPE: 'MOC', NETWORK_TYPE: '4G',
  MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '1', IMEI: '', IMSI: '', ADDRESS: '',
}) as CdrRecord;
const file: CdrFile = {
  id: 'f', name: 'f.xlsx', sourceName: 'f', headers: [],
  records: [...Array.from({ length: 12 }, (_, i) => call(i, A, 9)), ...Array.from({ length: 12 }, (_, i) => call(20 + i, B, 22))],
};

describe('behavioural matching', () => {
  it('gives each profile card its hourly and daily pattern charts', async () => {
    render(<BehavioralMatchingView {...viewProps} />, { wrapper: harness.wrapper });
    act(() => harness.store.addFile(file));
    fireEvent.change(await screen.findByTestId('profile-a'), { target: { value: A } });
    fireEvent.change(screen.getByTestId('profile-b'), { target: { value: B } });
    fireEvent.click(screen.getByRole('button', { name: 'Compare Profiles' }));
    const cards = await screen.findAllByTestId('profile-card');
    expect(cards).toHaveLength(2);
    for (const card of cards) {
      expect(within(card).getByText('Hourly Activity Pattern')).toBeTruthy();
      expect(within(card).getByText('Daily Activity Pattern')).toBeTruthy();
    }
  });

  it.each([
    ['numbers sharing their last 4 digits', A, B, ['A 1234', 'B 1234']],
    ['numbers that differ there', A, '8801811005678', ['1234', '5678']],
  ])('keeps two series for %s', (_name, a, b, names) => {
    const hours = (n: number) => Array.from({ length: 3 }, (_, h) => ({ name: String(h), count: n + h }));
    const { data, series } = comparisonSeries(hours(1), hours(10), a, b);
    expect(series.map((s) => s.name)).toEqual(names);
    expect(new Set(series.map((s) => s.key)).size).toBe(2);
    expect(data.map((d) => [d[series[0].key as 'a'], d[series[1].key as 'b']])).toEqual([[1, 10], [2, 11], [3, 12]]);
  });
});
