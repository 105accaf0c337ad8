// @vitest-environment jsdom
// The activity ranking's totals over a list large enough to be counted in
// slices: on generated stores of two files (calls held in both parties'
// files among them), the tiles show what the pass at once counts, for the
// file's tab and for a search, and say they are counting meanwhile.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { LARGE_RECORD_LIST } from '../base/workSize';
import { fileRowsOf, runToEnd, type CdrFile, type CdrRecord } from '../cdr';
import { cdrStoreHarness, quietStoreTests, viewProps } from '../cdr/testing/storeHarness';
import { caseNumber } from '../records/caseModel';
import { computeActivityStats, rankingTotals, rankingTotalsSteps } from './activityRanking';
import { ActivityRankingView } from './ActivityRankingView';

quietStoreTests();

const pad = (n: number) => String(n).padStart(2, '0');
const OWNERS = ['8801711000001', '8801711000002'];

/** Two subscribers' files; some calls between them are in both files. */
function files(seed: number, n: number): CdrFile[] {
  const random = seededRandom(seed);
  const pick = <T,>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  return OWNERS.map((owner, f) => {
    const id = `f${f}`;
    const records = Array.from({ length: f === 0 ? n : 500 }, (_, i) => {
      const between = random() < 0.1;
      return {
        id: `${id}-${i}`, sourceFileId: id, fileName: `${id}.xlsx`, rowIndex: i + 2,
        START_DTTIME: `2026-03-${pad(2 + (between ? i % 3 : Math.floor(random() * 20)))} ${pad(between ? 9 : Math.floor(random() * 24))}:${pad(between ? i % 5 : Math.floor(random() * 60))}:00`,
        PROVIDER_NAME: 'GP', APARTY: owner, BPARTY: between ? OWNERS[1 - f] : `88018${String(10_000_000 + Math.floor(random() * 300))}`,
        CALL_DURATION: between ? '40' : String(Math.floor(random() * 600)), USAGE_TYPE: between ? 'MOC' : pick(['MOC', 'MTC', 'SMSMO', 'SMSMT', 'GPRS']),
        NETWORK_TYPE: '4G', MCCSTARTA: '470', MNCSTARTA: '01', LACSTARTA: '1200', CISTARTA: '14845', IMEI: '', IMSI: '', ADDRESS: '',
      } as CdrRecord;
    });
    return { id, name: `${id}.xlsx`, sourceName: `S${f}`, headers: [], records };
  });
}

const tile = (label: string) => new RegExp(`${label}\\s*([\\d,]+|Counting…)`).exec(screen.getByTestId('activity-ranking-view').textContent ?? '')?.[1];

describe('activity ranking totals over a large list', () => {
  it('are counted in steps as the records say', () => {
    for (let seed = 1; seed <= 4; seed++) {
      // A file without copies: every record at a minute of its own.
      const random = seededRandom(seed);
      const n = 20_000 + seed * 5_000;
      const records = files(seed, n)[0].records.map((r, i) => ({
        ...r, START_DTTIME: `2026-03-${pad(2 + Math.floor(i / 1440))} ${pad(Math.floor(i / 60) % 24)}:${pad(i % 60)}:00`,
        BPARTY: `88018${String(10_000_000 + Math.floor(random() * 300))}`,
      }));
      const listed = computeActivityStats(records).slice(0, 1 + seed * 7);
      for (const l of [null, listed]) {
        const keep = l ? new Set(l.map((s) => s.number)) : null;
        const held = records.filter((r) => !keep || keep.has(caseNumber(r.APARTY)) || keep.has(caseNumber(r.BPARTY)));
        const calls = held.filter((r) => r.USAGE_TYPE === 'MOC' || r.USAGE_TYPE === 'MTC');
        expect(runToEnd(rankingTotalsSteps(records, l))).toEqual({
          calls: calls.length, sms: held.filter((r) => r.USAGE_TYPE.startsWith('SMS')).length, callSeconds: calls.reduce((s, r) => s + Number(r.CALL_DURATION), 0),
        });
      }
    }
  });

  it.each([1, 2])('show the counts of the pass at once (seed %i)', { timeout: 120_000 }, async (seed) => {
    const h = cdrStoreHarness();
    render(<ActivityRankingView {...viewProps} />, { wrapper: h.wrapper });
    act(() => files(seed, LARGE_RECORD_LIST + 2_000).forEach((f) => h.store.addFile(f)));
    await screen.findByTestId('activity-ranking-view', {}, { timeout: 60_000 });
    const rows = fileRowsOf(h.store.globallyFilteredRecords, 'f0').rows;
    const want = rankingTotals(rows, null);
    await waitFor(() => expect(tile('Total Calls')).toBe(String(want.calls)), { timeout: 60_000 });
    expect(tile('Total SMS')).toBe(String(want.sms));
    // A search counts anew: its own totals, never the earlier ones.
    const input = screen.getByTestId('ranking-search');
    act(() => fireEvent.change(input, { target: { value: '8801810000001' } }));
    act(() => fireEvent.keyDown(input, { key: 'Enter' }));
    const searched = rankingTotals(rows, computeActivityStats(rows).filter((s) => s.number.includes('8801810000001')));
    expect(searched.calls).not.toBe(want.calls);
    expect(tile('Total Calls')).toBe('Counting…');
    await waitFor(() => expect(tile('Total Calls')).toBe(String(searched.calls)), { timeout: 60_000 });
    expect(tile('Total SMS')).toBe(String(searched.sms));
  });
});
