// @vitest-environment jsdom
// The talk statistics' number details over a generated dump kept as columns:
// the number's records found in slices (a progress notice meanwhile), in the
// order each column asks, as the walk over the records gives them, and only
// the page shown made.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useEffect, type ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { formatDateTime, parseDate } from '../base/dateUtils';
import { countRowsMade } from '../base/testing/rowsMade';
import type { ViewProps } from '../base/viewTypes';
import { CallStatisticsView } from './CallStatisticsView';
import { LACProvider, useLACContext } from './LACContext';
import type { LacFile, LacRecord } from './lacRecord';
import { sortByValue } from './lacViewKit';
import { lacDumpFiles } from './testing/lacDumps';
import { durationSeconds } from './timeSlicer';

const props = { currentViewId: 'lacCallStatistics', setActiveView: () => {}, navigateToView: () => {} } as unknown as ViewProps;

vi.mock('../maps', async (load) => ({ ...(await load<typeof import('../maps')>()), TowerReloadBanner: () => null }));

beforeAll(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => cleanup());

function Loaded({ files, children }: { files: readonly LacFile[]; children: ReactNode }) {
  const { addLACFile, uploadedLACFiles } = useLACContext();
  useEffect(() => {
    if (uploadedLACFiles.length === 0) for (const f of files) addLACFile(f);
  }, [addLACFile, files, uploadedLACFiles.length]);
  return <>{children}</>;
}

/** The detail's rows as the dialog walked the records before: the number's own, sorted on the record's value. */
function referenceRows(records: readonly LacRecord[], msisdn: string, key: string, dir: 'asc' | 'desc'): LacRecord[] {
  const own = records.filter((r) => (r.MSISDN ?? '').trim() === msisdn);
  return sortByValue(own, (r) => {
    if (key === 'CALL_DURATION') return durationSeconds(r.CALL_DURATION);
    if (key === 'LAC') return r.LAC && r.CELL_ID ? `${r.LAC}-${r.CELL_ID}` : '—';
    return (r[key] as string | number | undefined) ?? '';
  }, dir);
}

const dash = (v: unknown) => (v === undefined || v === null || v === '' ? '—' : String(v));
const shownTime = (r: LacRecord) => (r.DATE_TIME && parseDate(r.DATE_TIME) ? formatDateTime(r.DATE_TIME) : dash(r.DATE_TIME));
const shownRows = () => within(screen.getByTestId('stats-detail')).getAllByRole('row').slice(1)
  .map((row) => within(row).getAllByRole('cell').map((c) => c.textContent));
const expectedRows = (rows: readonly LacRecord[]) => rows.slice(0, 50).map((r) => [
  shownTime(r), dash(r.OTHER_PARTY_NUMBER), dash(r.USAGE_TYPE), dash(r.CALL_DURATION), r.LAC && r.CELL_ID ? `${r.LAC}-${r.CELL_ID}` : '—',
]);

describe('a number\'s details in the talk statistics', () => {
  it.each([5, Math.floor(Math.random() * 1e9)])('seed %i: the records the walk gives, in each order, only the page made', async (seed) => {
    // Few numbers: each has a few hundred records, several pages.
    const files = await lacDumpFiles(seed, [12_000, 3_000], 40);
    const all = files.flatMap((f) => [...f.records]);
    render(<LACProvider towerLoader={async () => []}><Loaded files={files}><CallStatisticsView {...props} /></Loaded></LACProvider>);
    const table = await screen.findByTestId('stats-table', {}, { timeout: 20_000 });
    const button = within(table).getAllByRole('button')[0];
    const msisdn = button.textContent!;
    const opened = await countRowsMade(async () => {
      fireEvent.click(button);
      // The rows are found in slices: the dialog says so first.
      expect(screen.getByTestId('stats-detail-progress').textContent).toMatch(/^Reading the number's records\.\.\. \d+%$/);
      await screen.findByTestId('stats-detail', {}, { timeout: 20_000 });
    });
    const want = referenceRows(all, msisdn, 'DATE_TIME', 'desc');
    expect(want.length).toBeGreaterThan(100);
    expect(shownRows()).toEqual(expectedRows(want));
    expect(screen.getByText(new RegExp(`^মোট ${want.length} রেকর্ড`))).toBeTruthy();
    // The page's records, each the store list's (placed) and its file's: never all of the number's.
    expect(opened.rows).toBeLessThanOrEqual(2 * 50);
    for (const [label, key, dir] of [['সময় (সেকেন্ড)', 'CALL_DURATION', 'desc'], ['LAC-Cell', 'LAC', 'desc'], ['অন্য পক্ষ', 'OTHER_PARTY_NUMBER', 'desc'], ['অন্য পক্ষ', 'OTHER_PARTY_NUMBER', 'asc']] as const) {
      const sorted = await countRowsMade(() => act(() => fireEvent.click(within(screen.getByTestId('stats-detail')).getByText(label, { exact: false }))));
      await waitFor(() => expect(shownRows()).toEqual(expectedRows(referenceRows(all, msisdn, key, dir))));
      expect(sorted.rows, label).toBeLessThanOrEqual(2 * 50);
    }
  }, 60_000);
});
