// The analyses the worker answers, over the columns it is sent, against the
// thread's own runs of them: the worker's message handler runs in this
// process on a structured clone of each request (what a worker receives), and
// its answers come back cloned too.
import { describe, expect, it, vi } from 'vitest';
import type { CdrFilterState } from '../cdrFilters';
import { createCdrAnalytics, type CdrAnalysisName } from '../cdrAnalytics';
import { CdrAnalysisCancelled } from '../cdrAnalysisClient';
import { comparable, inputOf } from '../testing/analyticsCase';
import { cdrAnalysisHandler, COLUMNS_OF_ANALYSIS, type CdrAnalysisInbound, type CdrAnalysisMessage } from './columnAnalyses';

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
      const handle = cdrAnalysisHandler((m: CdrAnalysisMessage) => !ended && w.onmessage?.({ data: structuredClone(m) } as MessageEvent));
      const w = {
        onmessage: null as ((e: MessageEvent) => void) | null,
        onerror: null,
        postMessage: (q: CdrAnalysisInbound, transfer: Transferable[] = []) => {
          // As a worker's message: what is transferred leaves this side.
          const copy = structuredClone(q, { transfer });
          setTimeout(() => !ended && handle(copy), 0);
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
    // One worker for the list, ended with the last answer.
    expect([worker.started, worker.ended]).toEqual([1, 1]);
    // The answer is kept: the getter and a later run give it without a worker.
    expect(onWorker.deviceAnalyticsData).toBe(got[0]);
    expect(await onWorker.run('deviceAnalyticsData', { start: worker.start })).toBe(got[0]);
    expect(worker.started).toBe(1);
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

  /** A worker whose script does not load: it fails at its first message. */
  const broken = () => {
    const w = {
      onmessage: null,
      onerror: null as ((e: ErrorEvent) => void) | null,
      postMessage: () => setTimeout(() => w.onerror?.({ message: 'The script did not load', preventDefault: () => {} } as ErrorEvent), 0),
      terminate: () => {},
    };
    return w as unknown as Worker;
  };
  it.each([
    ['no worker starts', () => {
      throw new Error('no workers here');
    }],
    ['the worker fails', broken],
    ['another script answers', () => {
      const w = {
        onmessage: null as ((e: MessageEvent) => void) | null,
        onerror: null,
        postMessage: () => setTimeout(() => w.onmessage?.({ data: { error: 'unknown request' } } as MessageEvent), 0),
        terminate: () => {},
      };
      return w as unknown as Worker;
    }],
  ])('run on the thread when %s', async (_name, start) => {
    const input = inputOf({}, true);
    const expected = createCdrAnalytics(input).behavioralFingerprints;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    try {
      expect(await createCdrAnalytics(input).run('behavioralFingerprints', { start })).toStrictEqual(expected);
    } finally {
      warn.mockRestore();
    }
  });

  it('drop a request whose signal aborts, and end the worker when none waits', async () => {
    const input = inputOf({}, true);
    const expected = createCdrAnalytics(input);
    const a = createCdrAnalytics(input);
    const worker = inProcess();
    const controller = new AbortController();
    // Aborted as the worker starts, the columns on their way.
    const start = () => {
      const w = worker.start();
      controller.abort();
      return w;
    };
    const dropped = a.run('simCardAnalytics', { start, signal: controller.signal });
    const kept = a.run('deviceAnalyticsData', { start });
    await expect(dropped).rejects.toBeInstanceOf(CdrAnalysisCancelled);
    expect(worker.ended).toBe(0);
    expect(await kept).toStrictEqual(expected.deviceAnalyticsData);
    expect([worker.started, worker.ended]).toEqual([1, 1]);
    // The next request starts a worker again and sends the columns anew.
    expect(await a.run('simCardAnalytics', { start: worker.start })).toStrictEqual(expected.simCardAnalytics);
    expect([worker.started, worker.ended]).toEqual([2, 2]);
  });

  it.each([
    ['a request before any column', false, 'deviceAnalyticsData', 'No columns were sent'],
    ['an analysis it does not know', true, 'nothing', 'No such analysis: nothing'],
  ])('answer %s with an error', async (_name, withColumns, name, error) => {
    const posted: CdrAnalysisMessage[] = [];
    const handle = cdrAnalysisHandler((m) => posted.push(m));
    const n = 3;
    if (withColumns) {
      handle({ kind: 'columns', times: new Float64Array(n), durations: new Float64Array(n), usageClasses: new Uint8Array(n), texts: ['', 'x'], trimmedOf: Int32Array.of(0, 1), columns: {} });
    }
    handle({ kind: 'analysis', id: 7, name: name as 'deviceAnalyticsData' });
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(posted).toEqual([{ id: 7, error }]);
  });
});
