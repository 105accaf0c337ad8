import { describe, expect, it } from 'vitest';
import { processArrayInChunks, processFilesInBatches } from './batching';

describe('processFilesInBatches', () => {
  it('runs 7 items as batches of 3, 3 and 1 and keeps input order', async () => {
    let running = 0;
    const starts: number[][] = [];
    let current: number[] = [];
    const progress: Array<[number, number]> = [];
    const results = await processFilesInBatches(
      [1, 2, 3, 4, 5, 6, 7],
      async (item, index) => {
        if (running === 0) starts.push((current = []));
        running++;
        current.push(index);
        // later items finish first inside a batch; order must still hold
        await new Promise((r) => setTimeout(r, (7 - item) * 2));
        running--;
        return item * 10;
      },
      3,
      (done, total) => progress.push([done, total]),
    );
    expect(results).toEqual([10, 20, 30, 40, 50, 60, 70]);
    expect(starts).toEqual([[0, 1, 2], [3, 4, 5], [6]]);
    expect(progress).toEqual([[3, 7], [6, 7], [7, 7]]);
  });
});

describe('processArrayInChunks', () => {
  it('concatenates chunk results in order and yields to the event loop between chunks', async () => {
    const events: string[] = [];
    const items = Array.from({ length: 25 }, (_, i) => i);
    const promise = processArrayInChunks(
      items,
      (chunk, offset) => {
        events.push(`chunk@${offset}`);
        // a timer queued now can only run if the loop yields before the next chunk
        setTimeout(() => events.push(`timer@${offset}`), 0);
        return chunk.map((x) => x * 2);
      },
      10,
      (done, total) => events.push(`progress ${done}/${total}`),
    );
    const out = await promise;
    expect(out).toEqual(items.map((x) => x * 2));
    expect(events.slice(0, 7)).toEqual([
      'chunk@0', 'timer@0', 'progress 10/25',
      'chunk@10', 'timer@10', 'progress 20/25',
      'chunk@20',
    ]);
    expect(events).toContain('progress 25/25');
  });

  it('handles an empty list without calling the task', async () => {
    let calls = 0;
    expect(await processArrayInChunks([], () => (calls++, []))).toEqual([]);
    expect(calls).toBe(0);
  });
});
