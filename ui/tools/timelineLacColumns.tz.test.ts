// The timeline over the LAC store's lists reads the numbers and times from
// the columns: the merge of a large store (times, order, events made when
// read) and the parties give what the record-by-record merge gives, and on a
// 100,000-row tower dump timing and listing the parties make no record.
import { describe, expect, it, vi } from 'vitest';
import { runToEnd } from '../cdr';
import { lacDumpFiles, lacStoreLists } from '../location/testing/lacDumps';
import { countRowsMade } from '../location/testing/rowsMade';
import {
  mergedInOrderSteps, mergedOf, timelineEventSteps, timelinePartySteps, timelineTimeSteps, timelineViewSteps, type TimelineFilter, type TimelineSources,
} from './advancedTimeline';
import { runColumnScanHere } from './columnScanClient';
import type { TimelineOrderTable } from './columnScans';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const NONE = { cdr: [], sms: [], ipdr: [] };

/** The merge as a large store makes it: the times, their order found as the worker finds it, the events made when read. */
function mergedByColumns(src: TimelineSources) {
  const timed = runToEnd(timelineTimeSteps(src));
  const { order } = runColumnScanHere({ kind: 'timelineOrder', times: timed.times.slice() }) as TimelineOrderTable;
  return runToEnd(mergedInOrderSteps(src, timed, order));
}

describe('the timeline over the LAC store\'s columns', () => {
  it.each([1, 2, 3, 4])('merges, filters and lists parties as the record walk does (seed %i)', async (seed) => {
    const files = await lacDumpFiles(seed, [300 + seed * 40, 120], 40);
    for (const lac of lacStoreLists(files)) {
      const src: TimelineSources = { ...NONE, lac };
      const expected = runToEnd(timelineEventSteps(src));
      expect(expected.length).toBeGreaterThan(50);
      const got = mergedByColumns(src);
      expect(Array.from({ length: got.length }, (_, k) => got.event(k))).toEqual(expected);
      const parties = runToEnd(timelinePartySteps(src));
      // Every record's number, timed or not, as the records give them.
      const numbers = [...lac].map((r) => r.MSISDN?.trim()).filter((m): m is string => !!m);
      expect(parties).toEqual([...new Set(numbers)].sort((x, y) => (x < y ? -1 : x > y ? 1 : 0)));
      const filters: TimelineFilter[] = [
        { types: new Set(['lac']), parties: new Set(), startDay: '', endDay: '' },
        { types: new Set(['lac', 'sms']), parties: new Set(parties.slice(0, 3)), startDay: '2026-03-07', endDay: '2026-03-07' },
      ];
      for (const f of filters) {
        for (const zoom of [1, 3] as const) expect(runToEnd(timelineViewSteps(got, f, zoom))).toEqual(runToEnd(timelineViewSteps(mergedOf(expected), f, zoom)));
      }
    }
  });

  it('times a 100,000-row tower dump and lists its parties without making its records', async () => {
    const files = await lacDumpFiles(11, [100_000], 25_000);
    const [lac] = lacStoreLists(files);
    const src: TimelineSources = { ...NONE, lac };
    const { result: merged, rows } = await countRowsMade(() => mergedByColumns(src));
    expect(merged.length).toBeGreaterThan(75_000);
    expect(rows).toBe(0);
    const parties = await countRowsMade(() => runToEnd(timelinePartySteps(src)));
    expect(parties.result.length).toBeGreaterThan(20_000);
    expect(parties.rows).toBe(0);
    // A party filter reads the numbers by place; the first page of events makes a page of records.
    const filter: TimelineFilter = { types: new Set(['lac']), parties: new Set(parties.result.slice(0, 50)), startDay: '', endDay: '' };
    const view = await countRowsMade(() => {
      const v = runToEnd(timelineViewSteps(merged, filter, 3));
      for (let k = 0; k < Math.min(40, v.kept.length); k++) void merged.event(v.kept[k]);
      return v;
    });
    expect(view.result.kept.length).toBeGreaterThan(40);
    expect(view.rows).toBeLessThanOrEqual(80);
  }, 60_000);
});
