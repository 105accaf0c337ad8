// The store's analyses (indexed passes over typed columns) against their
// straightforward forms (./reference) on a generated store: every analysis,
// several filters, a tower list, run at once and in slices.
import { describe, expect, it } from 'vitest';
import type { CdrRecord } from '../cdrRecord';
import type { CdrFilterState } from '../cdrFilters';
import { runSliced, runToEnd } from '../../base/slicedWork';
import { createCdrAnalytics, CDR_ANALYSIS_NAMES, computeCdrAnalytics } from '../cdrAnalytics';
import { comparable, inputOf, rand } from '../testing/analyticsCase';
import * as reference from '../testing/analyticsReference';
import { localTimeSteps, timeOrderSteps } from './shared';

const CASES: Array<[string, Partial<CdrFilterState>, boolean, string[]?]> = [
  ['every record, no towers', {}, false],
  ['every record placed on towers', {}, true],
  ['calls only', { usageTypes: ['MOC', 'MTC', 'VOICE_IN'] }, true],
  ['a search that leaves a few records', { searchTerm: '8801811' }, false],
  ['two of three files', {}, true, ['f0', 'f2']],
  ['one file', {}, false, ['f1']],
  ['nothing passes', { searchTerm: 'no such text' }, false],
];

describe('indexed analyses', () => {
  it.each(CASES)('equal the straightforward ones: %s', (_name, filter, withTowers, selected) => {
    const input = inputOf(filter, withTowers, selected);
    const expected = reference.computeCdrAnalytics(input);
    const got = computeCdrAnalytics(input);
    for (const name of CDR_ANALYSIS_NAMES) {
      expect(comparable(name, got[name]), name).toStrictEqual(comparable(name, expected[name]));
    }
    if (!filter.searchTerm) expect(got.cellTowerAnalytics.length).toBeGreaterThan(2);
  });

  it('equal them over lists with unreadable times and odd fields, read one by one', () => {
    const input = inputOf({}, true);
    // Unreadable times and a list the filter did not make.
    const records = input.records.slice(0, 900);
    const times = Float64Array.from(input.times.subarray(0, 900), (t, i) => (i % 17 === 0 ? NaN : t));
    const odd = { ...input, records, times };
    const expected = reference.createCdrAnalytics(odd);
    const got = createCdrAnalytics(odd);
    // Read in another order than the store's list of names: columns are built on demand.
    for (const name of [...CDR_ANALYSIS_NAMES].reverse()) {
      expect(comparable(name, got[name]), name).toStrictEqual(comparable(name, expected[name]));
    }
    expect(got.deviceAnalyticsData.some((d) => d.simChangeHistory.length > 0)).toBe(true);
    expect(got.simCardAnalytics.some((s) => s.imeiChangeHistory.length > 0)).toBe(true);
    expect(got.conversationChainAnalytics.length).toBeGreaterThan(0);
    expect(got.linkAnalysisResults.some((l) => l.isCommonAcrossAllSelectedFiles)).toBe(true);
  });

  it('give the same answers in 1 ms slices, two analyses at once sharing their columns', async () => {
    const input = inputOf({ usageTypes: ['MOC', 'SMSMO', 'SMSMT'] }, true);
    const expected = reference.computeCdrAnalytics(input);
    const a = createCdrAnalytics(input);
    const [devices, sims, fingerprints] = await Promise.all([
      runSliced(a.steps('deviceAnalyticsData'), { budgetMs: 1 }),
      runSliced(a.steps('simCardAnalytics'), { budgetMs: 1 }),
      runSliced(a.steps('behavioralFingerprints'), { budgetMs: 1 }),
    ]);
    expect(devices).toStrictEqual(expected.deviceAnalyticsData);
    expect(sims).toStrictEqual(expected.simCardAnalytics);
    expect(fingerprints).toStrictEqual(expected.behavioralFingerprints);
    // A finished run answers the getter and later runs at once, with the same result.
    expect(a.deviceAnalyticsData).toBe(devices);
    expect(runToEnd(a.steps('deviceAnalyticsData'))).toBe(devices);
  });

  it('report progress that only grows, from 0 to 1, for each analysis run alone', () => {
    // A large enough list for several steps of every pass.
    const big: CdrRecord[] = [];
    const input = inputOf({}, true);
    while (big.length < 40_000) big.push(...input.records);
    const times = Float64Array.from({ length: big.length }, (_, i) => input.times[i % input.times.length]);
    for (const name of CDR_ANALYSIS_NAMES) {
      const a = createCdrAnalytics({ ...input, records: big.slice(), times });
      const steps = a.steps(name);
      const seen: number[] = [];
      for (let r = steps.next(); !r.done; r = steps.next()) seen.push(r.value);
      expect(seen.length, name).toBeGreaterThan(3);
      expect(seen.every((p, i) => p >= 0 && p <= 1 && (i === 0 || p >= seen[i - 1])), `${name}: ${seen.map((p) => p.toFixed(2)).join(' ')}`).toBe(true);
    }
  });

  it('keep the links right when the filter changes and the files stay', () => {
    for (const [, filter, withTowers, selected] of CASES) {
      const input = inputOf(filter, withTowers, selected);
      expect(createCdrAnalytics(input).linkAnalysisResults).toStrictEqual(reference.computeInterCdrLinks(input.filesToAnalyze, input.records));
    }
  });

  it('tower records are listed on demand, the same records as before', () => {
    const input = inputOf({}, true);
    const got = createCdrAnalytics(input).cellTowerAnalytics;
    const expected = reference.createCdrAnalytics(input).cellTowerAnalytics;
    expect(got.map((t) => t.associatedRecords.map((r) => r.id))).toEqual(expected.map((t) => t.associatedRecords.map((r) => r.id)));
    expect(got[0].associatedRecords).toBe(got[0].associatedRecords);
  });
});

describe('time order', () => {
  const r = () => Math.floor(rand() * 40);
  const sortedRun = (len: number, from: number) => Array.from({ length: len }, (_, i) => from + Math.floor(i / 3));
  it.each([
    ['three sorted files', () => [...sortedRun(500, 10), ...sortedRun(300, 0), ...sortedRun(701, 5)]],
    ['sorted with unreadable times inside', () => sortedRun(2000, 0).map((t, i) => (i % 97 === 5 ? NaN : t))],
    ['descending', () => sortedRun(1000, 0).reverse()],
    ['short runs and ties', () => Array.from({ length: 3001 }, (_, i) => (i % 50 < 40 ? i % 50 : r()))],
    ['random', () => Array.from({ length: 4099 }, r)],
    ['one run a record longer than the insertion length', () => sortedRun(33, 0)],
  ])('is a stable sort of %s, unreadable times first', (_name, make) => {
    const times = Float64Array.from(make());
    const key = (i: number) => (Number.isNaN(times[i]) ? -Infinity : times[i]);
    const expected = Array.from(times, (_, i) => i).sort((x, y) => key(x) - key(y) || x - y);
    expect(Array.from(runToEnd(timeOrderSteps(times)))).toEqual(expected);
  });
});

describe('local time fields', () => {
  it('agree with Date for every minute of March and November 2026 and unreadable times', () => {
    const times: number[] = [NaN];
    for (const start of [Date.UTC(2026, 2, 1), Date.UTC(2026, 9, 20)]) {
      for (let m = 0; m < 31 * 24 * 60; m += 1) times.push(start + m * 60_000 + (m % 7) * 1000);
    }
    // Unsorted, with far and odd times (before 1900, when zones kept local mean time).
    times.push(Date.UTC(1880, 0, 1, 5, 3, 7), Date.UTC(1950, 5, 1), -1, 0, Date.UTC(2026, 2, 29, 1, 0, 0) - 1);
    const tf = Float64Array.from(times.reverse());
    const got = runToEnd(localTimeSteps(tf));
    const d = new Date(0);
    for (let i = 0; i < tf.length; i++) {
      if (Number.isNaN(tf[i])) {
        expect([got.hours[i], got.weekdays[i], got.days[i]]).toEqual([-1, -1, 0]);
        continue;
      }
      d.setTime(tf[i]);
      const want = [d.getHours(), d.getDay(), d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate()];
      if (got.hours[i] !== want[0] || got.weekdays[i] !== want[1] || got.days[i] !== want[2]) {
        expect([tf[i], got.hours[i], got.weekdays[i], got.days[i]]).toEqual([tf[i], ...want]);
      }
    }
  });
});
