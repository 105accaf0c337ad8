// @vitest-environment jsdom
// The CDR tools that scan a large list (or merge its timeline) on the tools' worker: progress, then
// the answer of the worker (a stand-in answering in this process), and no
// worker left running once the view closes.
import { act, fireEvent, render, screen } from '@testing-library/react';
import type { JSX } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CdrFile, CdrRecord } from '../cdr';
import { cdrStoreHarness, quietStoreTests, viewProps } from '../cdr/testing/storeHarness';
import { ActivityRankingView } from './ActivityRankingView';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { CdrSameNumberView } from './cdrSameNumber';
import { PatternAnalyzerView } from './PatternAnalyzerView';
import { AdvancedTimelineView } from './AdvancedTimelineView';
import { DataQualityView } from './DataQualityView';
import { IPDRProvider } from '../ipdr';
import { SMSProvider } from '../sms';
import { answerColumnScan } from './columnScans';
import { inProcessWorkers } from '../base/testing/inProcessWorkers';

const pad = (n: number) => String(n).padStart(2, '0');
function bigFile(n: number): CdrFile {
  return {
    id: 'big', name: 'big.xlsx', sourceName: 'big', headers: [],
    records: Array.from({ length: n }, (_, i) => ({
      id: `big-${i}`, sourceFileId: 'big', fileName: 'big.xlsx', rowIndex: i + 2,
      START_DTTIME: `2026-03-${pad(1 + (i % 28))} ${pad(i % 24)}:${pad(i % 60)}:00`, PROVIDER_NAME: 'GP',
      // Every 100th record turns round: the subscriber stands on both sides.
      APARTY: i % 100 === 0 ? `88018${String(i % 50).padStart(8, '0')}` : '8801711000001',
      BPARTY: i % 100 === 0 ? '8801711000001' : `88018${String(i % 50).padStart(8, '0')}`,
      CALL_DURATION: '60', USAGE_TYPE: i % 3 === 0 ? 'SMSMO' : 'MOC',
      NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '10001', IMEI: '', IMSI: '', ADDRESS: '',
    }) as CdrRecord),
  };
}

// Only the tools' scans are answered here; another worker (the store's analyses) cannot start, so it runs on the thread.
const workers = inProcessWorkers((q, reply) => answerColumnScan(q, reply, 0), (url) => url.includes('columnScanWorker'));
const started = workers.started;

const harness = cdrStoreHarness();
quietStoreTests();
beforeEach(() => {
  workers.install();
});
afterEach(() => vi.unstubAllGlobals());

/** Each view, what shows its answer, and what starts its scan once the list is there (the quality check waits for its button). */
const views: ReadonlyArray<readonly [string, () => JSX.Element, string, () => Promise<void>]> = [
  ['same-number', () => <CdrSameNumberView />, 'snab-table', async () => {}],
  ['activity ranking', () => <ActivityRankingView {...viewProps} />, 'activity-ranking-view', async () => {}],
  ['communication patterns', () => <SMSProvider><PatternAnalyzerView {...viewProps} /></SMSProvider>, 'pattern-table', async () => {}],
  ['data quality', () => <DataQualityView {...viewProps} />, 'quality-score', async () => {
    fireEvent.click(await screen.findByRole('button', { name: 'Run Quality Check' }, { timeout: 30_000 }));
  }],
  ['timeline merge', () => <SMSProvider><IPDRProvider><AdvancedTimelineView {...viewProps} /></IPDRProvider></SMSProvider>, 'timeline-stats', async () => {}],
];

describe('CDR tools on the worker', () => {
  it.each(views)('%s: the worker answers and is ended', { timeout: 60_000 }, async (_name, View, shown, start) => {
    render(<View />, { wrapper: harness.wrapper });
    act(() => harness.store.addFile(bigFile(LARGE_RECORD_LIST + 5_000)));
    await start();
    expect(await screen.findByTestId(shown, {}, { timeout: 30_000 })).toBeTruthy();
    expect(started.length).toBeGreaterThan(0);
    expect(started.every((w) => w.terminated)).toBe(true);
  });

  it.each(views)('%s: a newer list ends the scan under way and starts its own', { timeout: 60_000 }, async (_name, View, _shown, start) => {
    workers.answering = false;
    render(<View />, { wrapper: harness.wrapper });
    act(() => harness.store.addFile(bigFile(LARGE_RECORD_LIST + 5_000)));
    await start();
    await vi.waitFor(() => expect(started.length).toBeGreaterThan(0), { timeout: 30_000 });
    const first = started.length;
    act(() => harness.store.addFile({ ...bigFile(2_000), id: 'more', name: 'more.xlsx' }));
    await start();
    await vi.waitFor(() => expect(started.length).toBeGreaterThan(first), { timeout: 30_000 });
    expect(started.slice(0, first).every((w) => w.terminated)).toBe(true);
    expect(started[started.length - 1].terminated).toBe(false);
  });

  it.each(views)('%s: closing the view ends a scan under way', { timeout: 60_000 }, async (_name, View, _shown, start) => {
    workers.answering = false;
    const view = render(<View />, { wrapper: harness.wrapper });
    act(() => harness.store.addFile(bigFile(LARGE_RECORD_LIST + 5_000)));
    await start();
    await vi.waitFor(() => expect(started.length).toBeGreaterThan(0), { timeout: 30_000 });
    expect(started.some((w) => !w.terminated)).toBe(true);
    view.unmount();
    expect(started.every((w) => w.terminated)).toBe(true);
  });
});
