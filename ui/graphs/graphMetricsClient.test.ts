import { describe, expect, it } from 'vitest';
import { answerGraphMetricsRequest } from './graphMetrics';
import { runGraphMetrics } from './graphMetricsClient';

/** Answers like the module worker, one message at a time, and records whether it was ended. */
function fakeWorker(answer = answerGraphMetricsRequest) {
  const w = {
    terminated: false,
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null as ((e: ErrorEvent) => void) | null,
    postMessage(data: unknown) {
      setTimeout(() => answer(structuredClone(data) as never, (r) => w.onmessage?.({ data: r } as MessageEvent)));
    },
    terminate() {
      w.terminated = true;
    },
  };
  return w;
}

const triangle = {
  nodes: ['a', 'b', 'c'].map((id) => ({ data: { id } })),
  edges: [['a', 'b'], ['b', 'c'], ['c', 'a']].map(([source, target]) => ({ data: { source, target } })),
};

describe('runGraphMetrics', () => {
  it('joins both replies into one answer and ends the worker', async () => {
    const w = fakeWorker();
    const answer = await runGraphMetrics(triangle, () => w as unknown as Worker);
    expect(answer.communities.flatMap((c) => c.nodes).sort()).toEqual(['a', 'b', 'c']);
    expect(Object.keys(answer.metrics.degree).sort()).toEqual(['a', 'b', 'c']);
    expect(w.terminated).toBe(true);
  });

  it('rejects with the worker error and with a worker that cannot start', async () => {
    const w = fakeWorker((_req, reply) => reply({ error: 'Invalid graph data' }));
    await expect(runGraphMetrics(triangle, () => w as unknown as Worker)).rejects.toThrow('Invalid graph data');
    expect(w.terminated).toBe(true);
    await expect(
      runGraphMetrics(triangle, () => {
        throw new Error('no workers here');
      }),
    ).rejects.toThrow('no workers here');
  });
});
