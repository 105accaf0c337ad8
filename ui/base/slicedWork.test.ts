import { describe, expect, it } from 'vitest';
import { messageTurn, runSliced, runToEnd, slicedValue, type Steps } from './slicedWork';

/** Steps that count to `n`, one a step, noting every step taken. */
function counting(n: number, taken: number[], failAt = -1): () => Steps<number> {
  return function* () {
    let sum = 0;
    for (let i = 0; i < n; i++) {
      if (i === failAt) throw new Error('bad input');
      taken.push(i);
      sum += i;
      yield i / n;
    }
    return sum;
  };
}

describe('a value made by steps', () => {
  it('runs its steps once, whoever drives them: slices, then a read that finishes them', async () => {
    const taken: number[] = [];
    const v = slicedValue(counting(50, taken));
    expect(v.ready).toBe(false);
    const stop = new AbortController();
    const slices: number[] = [];
    // A zero budget takes one step a slice; the run is stopped after a few.
    const run = v.prepare({ budgetMs: 0, signal: stop.signal, onSlice: (ms) => { slices.push(ms); if (slices.length === 3) stop.abort(); } });
    await expect(run).rejects.toThrow('cancelled');
    expect(taken).toEqual([0, 1, 2]);
    // The read finishes the same run, and a later prepare answers at once.
    expect(v.get()).toBe(1225);
    expect(v.ready).toBe(true);
    await expect(v.prepare()).resolves.toBe(1225);
    expect(taken).toEqual(Array.from({ length: 50 }, (_, i) => i));
  });

  it('answers two slicers alike and takes no step twice', async () => {
    const taken: number[] = [];
    const v = slicedValue(counting(40, taken));
    const [a, b] = await Promise.all([v.prepare({ budgetMs: 0 }), v.prepare({ budgetMs: 0 })]);
    expect([a, b]).toEqual([780, 780]);
    expect(taken).toHaveLength(40);
    expect(v.tryNow(0)).toBe(true);
  });

  it('a failed run starts afresh when asked again', () => {
    const taken: number[] = [];
    let fail = true;
    const v = slicedValue(() => counting(5, taken, fail ? 3 : -1)());
    expect(() => v.get()).toThrow('bad input');
    expect(v.ready).toBe(false);
    fail = false;
    expect(v.get()).toBe(10);
    expect(taken).toEqual([0, 1, 2, 0, 1, 2, 3, 4]);
  });
});

describe('slices with the turn given', () => {
  it('gives the page its turn between slices through a message, and a value made so is the one made at once', async () => {
    function* count(n: number): Steps<number> {
      let sum = 0;
      for (let i = 0; i < n; i++) {
        sum += i;
        yield i / n;
      }
      return sum;
    }
    // A timer set before the run fires before it ends: the slices left the event loop its turns.
    let timerRan = false;
    setTimeout(() => { timerRan = true; }, 0);
    const slices: number[] = [];
    const value = await runSliced(count(2_000), { budgetMs: 0, turn: messageTurn, onSlice: (ms) => slices.push(ms) });
    expect(value).toBe(runToEnd(count(2_000)));
    expect(slices.length).toBeGreaterThan(1);
    expect(timerRan).toBe(true);
    const made = slicedValue(() => count(500));
    expect(await made.prepare({ budgetMs: 0, turn: messageTurn })).toBe(runToEnd(count(500)));
  });
});
