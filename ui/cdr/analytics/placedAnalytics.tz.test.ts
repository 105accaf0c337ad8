// The CDR analyses over the store's placed list against the same analyses
// over the records placed by copying, on generated cases: the same answers,
// and no placed record made by any of them (a chain's calls, which hold
// their records, are made when a view reads them; a timeline's entries are
// read by place).
import { describe, expect, it } from 'vitest';
import { parseDate } from '../../base/dateUtils';
import { runToEnd } from '../../base/slicedWork';
import { countRowsMade } from '../../base/testing/rowsMade';
import { CDR_ANALYSIS_NAMES, createCdrAnalytics } from '../cdrAnalytics';
import { placedCase } from '../testing/placedCase';
import { fieldReader } from '../towerEnrichment';
import type { CdrRecord } from '../cdrRecord';
import * as reference from '../testing/analyticsReference';


describe('the CDR analyses over the store\'s placed list', () => {
  it.each([2, 29, Math.floor(Math.random() * 1e9)])('seed %i: as over the copies, no placed record made', async (seed) => {
    for (const name of CDR_ANALYSIS_NAMES) {
      // A fresh case per analysis: nothing held from the one before.
      const c = placedCase(seed, 700);
      const analyse = (records: readonly CdrRecord[]) => {
        const time = fieldReader(c.list, 'START_DTTIME');
        const times = Float64Array.from({ length: records.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
        return runToEnd(createCdrAnalytics({ records, times, filesToAnalyze: c.files, lookup: () => undefined, towerCount: 0 }).steps(name));
      };
      const { result, made } = await countRowsMade(() => analyse(c.list));
      // A chain's id is drawn anew each run.
      const comparable = (answer: unknown) => (name === 'conversationChainAnalytics' ? (answer as { id: string }[]).map(({ id: _id, ...chain }) => chain) : answer);
      expect(comparable(result), name).toEqual(comparable(analyse(c.copies)));
      expect(made, name).toBe(0);
    }
  });

  it.each([5, 43, Math.floor(Math.random() * 1e9)])('seed %i: the location timeline placed on the towers as the record walk places it, a record made only where a tower places one anew', async (seed) => {
    const c = placedCase(seed, 700);
    const time = fieldReader(c.list, 'START_DTTIME');
    const times = Float64Array.from({ length: c.list.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
    const input = (records: readonly CdrRecord[]) => ({ records, times, filesToAnalyze: c.files, lookup: c.lookup, towerCount: c.towerCount });
    const { result, made } = await countRowsMade(() => runToEnd(createCdrAnalytics(input(c.list)).steps('locationTimelineData')));
    expect(result).toEqual(reference.createCdrAnalytics(input(c.copies)).locationTimelineData);
    // The rows a tower list may place anew: those without coordinates of their own.
    const fix = (r: CdrRecord) => typeof r.latitude === 'number' && !Number.isNaN(r.latitude) && r.latitude !== 0 && typeof r.longitude === 'number' && !Number.isNaN(r.longitude) && r.longitude !== 0;
    const unfixed = c.copies.filter((r) => !fix(r)).length;
    expect(result.length).toBeGreaterThan(c.list.length / 2);
    expect(made).toBeLessThanOrEqual(unfixed);
    expect(unfixed).toBeLessThan(c.list.length / 3);
  });

  it.each([7, 88])('seed %i: a chain\'s calls are made when read, one record each, the same objects on each read', async (seed) => {
    const c = placedCase(seed, 700);
    const time = fieldReader(c.list, 'START_DTTIME');
    const times = Float64Array.from({ length: c.list.length }, (_, i) => parseDate(time(i))?.getTime() ?? NaN);
    const chains = runToEnd(createCdrAnalytics({ records: c.list, times, filesToAnalyze: c.files, lookup: () => undefined, towerCount: 0 }).steps('conversationChainAnalytics'));
    expect(chains.length).toBeGreaterThan(2);
    const chain = chains[1];
    const { result, made } = await countRowsMade(() => chain.calls.map((call) => `${call.originalRecord.fileName} ${call.originalRecord.rowIndex} ${call.address}`));
    expect(made).toBeLessThanOrEqual(chain.calls.length);
    expect(result).toHaveLength(chain.depth);
    expect(chain.calls[0]).toBe(chain.calls[0]);
    expect((await countRowsMade(() => chain.calls.map((call) => call.id))).made).toBe(0);
  });
});
