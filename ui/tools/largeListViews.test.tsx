// @vitest-environment jsdom
// Tools that read the CDR store's analyses, over a list large enough to be
// analysed in slices: progress first, then the tool over the answer.
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { type CdrFile, type CdrRecord } from '../cdr';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { DeviceSwapsView } from './DeviceSwapsView';
import { BehavioralMatchingView } from './BehavioralMatchingView';
import { cdrStoreHarness, quietStoreTests, viewProps } from '../cdr/testing/storeHarness';

const pad = (n: number) => String(n).padStart(2, '0');
function bigFile(n: number): CdrFile {
  return {
    id: 'big', name: 'big.xlsx', sourceName: 'big', headers: [],
    records: Array.from({ length: n }, (_, i) => ({
      id: `big-${i}`, sourceFileId: 'big', fileName: 'big.xlsx', rowIndex: i + 2,
      START_DTTIME: `2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`, PROVIDER_NAME: 'GP',
      APARTY: '8801711000001', BPARTY: `88018${String(i % 50).padStart(8, '0')}`, CALL_DURATION: '60', USAGE_TYPE: 'MOC',
      NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '10001',
      // One handset takes a second SIM now and then: a swap to find.
      IMEI: '356789010001', IMSI: i % 1000 === 0 ? '470010000000002' : '470010000000001', ADDRESS: '',
    }) as CdrRecord),
  };
}

const harness = cdrStoreHarness();
const { wrapper } = harness;
const props = viewProps;
quietStoreTests();

describe('tools over a large CDR list', () => {
  it.each([
    ['device swaps', DeviceSwapsView, /Detecting device swaps\.\.\. \d+%/, 'Devices (IMEIs) Used with Multiple SIMs'],
    ['behavioural matching', BehavioralMatchingView, /Profiling numbers\.\.\. \d+%/, 'Behavioral Profile Comparison'],
  ] as const)('%s: progress, then the tool', { timeout: 120_000 }, async (_name, View, progress, done) => {
    render(<View {...props} />, { wrapper });
    act(() => harness.store.addFile(bigFile(LARGE_RECORD_LIST + 5_000)));
    expect(await screen.findByText(progress)).toBeTruthy();
    expect(await screen.findByText(done, { exact: false }, { timeout: 60_000 })).toBeTruthy();
  });
});
