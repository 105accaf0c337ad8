// The analyses the worker answers, over the columns it is sent, against the
// thread's own runs of them: the worker's message handler runs in this
// process on a structured clone of each request (what a worker receives), and
// its answers come back cloned too.
import { describe, expect, it } from 'vitest';
import type { CdrFilterState } from '../cdrFilters';
import { createCdrAnalytics, type CdrAnalysisName } from '../cdrAnalytics';
import { CdrAnalysisCancelled, runCdrAnalysis, analysisColumnSteps, cdrAnalysisRequest } from '../cdrAnalysisClient';
import { runToEnd } from '../../base/slicedWork';
import { comparable, inputOf } from '../testing/analyticsCase';
import { answerCdrAnalysis, COLUMNS_OF_ANALYSIS, type CdrAnalysisRequest } from './columnAnalyses';
import { indexedOf } from './shared';

interface FakeWorker {
  started: number;
  ended: number;
  start: () => Worker;
}

/** A worker that answers in this process, a turn later, until it is ended. */
function inProcess(): FakeWorker {
  const fake: FakeWorker = {
    started: 0,
    ended: 0,
    start: () => {
      fake.started++;
      let ended = false;
      const w = {
        onmessage: null as ((e: MessageEvent) => void) | null,
        onerror: null,
        postMessage: (q: CdrAnalysisRequest) => {
          const copy = structuredClone(q);
          setTimeout(() => answerCdrAnalysis(copy, (m) => !ended && w.onmessage?.({ data: structuredClone(m) } as MessageEvent)), 0);
        },
        terminate: () => {
          if (!ended) fake.ended++;
          ended = true;
        },
      };
      return w as unknown as Worker;
    },
  };
  return fake;
}

const NAMES = Object.keys(COLUMNS_OF_ANALYSIS) as CdrAnalysisName[];
const CASES: Array<[string, Partial<CdrFilterState>, boolean, string[]?]> = [
  ['every record placed on towers', {}, true],
  ['calls only, no towers', { usageTypes: ['MOC', 'MTC', 'VOICE_IN'] }, false],
  ['one file', {}, false, ['f1']],
  ['nothing passes', { searchTerm: 'no such text' }, false],
];

describe('analyses on the worker', () => {
  it.each(CASES)('equal the thread\'s: %s', async (_name, filter, withTowers, selected) => {
    const input = inputOf(filter, withTowers, selected);
    const expected = createCdrAnalytics(input);
    const onWorker = createCdrAnalytics(input);
    const worker = inProcess();
    const got = await Promise.all(NAMES.map((name) => onWorker.run(name, { start: worker.start })));
    NAMES.forEach((name, k) => expect(comparable(name, got[k]), name).toStrictEqual(comparable(name, expected[name])));
    expect([worker.started, worker.ended]).toEqual([NAMES.length, NAMES.length]);
    // The answer is kept: the getter and a later run give it without a worker.
    expect(onWorker.deviceAnalyticsData).toBe(got[0]);
    expect(await onWorker.run('deviceAnalyticsData', { start: worker.start })).toBe(got[0]);
    expect(worker.started).toBe(NAMES.length);
  });

  it('equal the thread\'s over unreadable times and a list the filter did not make', async () => {
    const input = inputOf({}, true);
    const records = input.records.slice(0, 900);
    const times = Float64Array.from(input.times.subarray(0, 900), (t, i) => (i % 17 === 0 ? NaN : t));
    const odd = { ...input, records, times };
    const expected = createCdrAnalytics(odd);
    const onWorker = createCdrAnalytics(odd);
    for (const name of NAMES) {
      expect(comparable(name, await onWorker.run(name, { start: inProcess().start })), name).toStrictEqual(comparable(name, expected[name]));
    }
    expect(expected.simCardAnalytics.some((s) => s.imeiChangeHistory.length > 0)).toBe(true);
    expect(expected.conversationChainAnalytics.length).toBeGreaterThan(0);
  });

  it('run on the thread when no worker starts', async () => {
    const input = inputOf({}, true);
    const expected = createCdrAnalytics(input).behavioralFingerprints;
    const got = await createCdrAnalytics(input).run('behavioralFingerprints', {
      start: () => {
        throw new Error('no workers here');
      },
    });
    expect(got).toStrictEqual(expected);
  });

  it('end the worker when the signal aborts', async () => {
    const input = inputOf({}, true);
    const a = createCdrAnalytics(input);
    const worker = inProcess();
    const controller = new AbortController();
    // Aborted as the worker starts, the columns sent.
    const start = () => {
      const w = worker.start();
      controller.abort();
      return w;
    };
    const run = a.run('simCardAnalytics', { start, signal: controller.signal });
    await expect(run).rejects.toBeInstanceOf(CdrAnalysisCancelled);
    expect([worker.started, worker.ended]).toEqual([1, 1]);
    expect(() => a.simCardAnalytics).not.toThrow();
    // A request that is cancelled before it is sent starts no worker.
    const ix = indexedOf(input.records, input.times);
    const q = cdrAnalysisRequest(runToEnd(analysisColumnSteps(ix, 'deviceAnalyticsData')), ix);
    await expect(runCdrAnalysis(q, { start: worker.start, signal: AbortSignal.abort() })).rejects.toBeInstanceOf(CdrAnalysisCancelled);
    expect(worker.started).toBe(1);
  });

  it('tell a failing request by its error', async () => {
    const input = inputOf({}, false);
    const ix = indexedOf(input.records, input.times);
    const q = cdrAnalysisRequest(runToEnd(analysisColumnSteps(ix, 'deviceAnalyticsData')), ix);
    await expect(runCdrAnalysis({ ...q, name: 'nothing' as 'deviceAnalyticsData' }, { start: inProcess().start })).rejects.toThrow('No such analysis: nothing');
  });
});
