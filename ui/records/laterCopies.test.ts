// The later copies of calls and SMS (a call held in both parties' files, a
// row delivered twice) found in steps with a typed order by time, against
// the walk in a comparison sort's order, on generated event sides: ties of
// time, both sides of one call, repeats, unreadable times and no direction.
import { describe, expect, it } from 'vitest';
import { seededRandom } from '../base/seededRandom';
import { runSliced } from '../base/slicedWork';
import { laterCopies, laterCopiesSteps, type EventSides } from './caseModel';

/** The walk as first written: positions sorted by a comparison of times, ties by position. */
function reference(n: number, s: EventSides): Uint8Array {
  const copy = new Uint8Array(n);
  const at: number[] = [];
  for (let i = 0; i < n; i++) {
    if (s.kind(i) === 0 || Number.isNaN(s.time(i))) continue;
    const f = s.from(i);
    const t = s.to(i);
    if (f === '' || t === '' || f === t || f === -1 || t === -1) continue;
    at.push(i);
  }
  at.sort((x, y) => s.time(x) - s.time(y) || x - y);
  const kept = new Map<string, { time: number; duration: number }>();
  for (const i of at) {
    const base = `${s.kind(i)}|${s.from(i)}|${s.to(i)}`;
    const side = s.subscriber(i) === s.to(i) ? 'i' : 'o';
    const other = kept.get(`${base}|${side === 'o' ? 'i' : 'o'}`);
    const same = kept.get(`${base}|${side}`);
    if ((other && s.time(i) - other.time <= 60_000) || (same && same.time === s.time(i) && same.duration === s.duration(i))) {
      copy[i] = 1;
      continue;
    }
    kept.set(`${base}|${side}`, { time: s.time(i), duration: s.duration(i) });
  }
  return copy;
}

function world(seed: number, n: number) {
  const random = seededRandom(seed);
  const numbers = ['01711000001', '01711000002', '01711000003', '01811000004', ''];
  const kind = new Uint8Array(n);
  const from: string[] = [];
  const to: string[] = [];
  const owner: string[] = [];
  const time = new Float64Array(n);
  const duration = new Float64Array(n);
  const start = Date.UTC(2026, 2, 2, 8);
  for (let i = 0; i < n; i++) {
    if (i > 0 && random() < 0.3) {
      // The other side of an earlier call or a repeat of its row, some seconds later or at once.
      const j = Math.floor(random() * i);
      kind[i] = kind[j];
      from[i] = from[j];
      to[i] = to[j];
      owner[i] = random() < 0.5 ? to[j] : from[j];
      time[i] = time[j] + (random() < 0.5 ? 0 : Math.floor(random() * 120) * 1000);
      duration[i] = random() < 0.7 ? duration[j] : duration[j] + 1;
      continue;
    }
    kind[i] = Math.floor(random() * 3);
    from[i] = numbers[Math.floor(random() * numbers.length)];
    to[i] = numbers[Math.floor(random() * numbers.length)];
    owner[i] = from[i];
    // Whole seconds over a few hours, many at the same second; now and then no readable time.
    time[i] = random() < 0.02 ? NaN : start + Math.floor(random() * (random() < 0.5 ? 30 : 20_000)) * 1000;
    duration[i] = Math.floor(random() * 5) * 30;
  }
  const sides: EventSides = {
    kind: (i) => kind[i], from: (i) => from[i], to: (i) => to[i], subscriber: (i) => owner[i], time: (i) => time[i], duration: (i) => duration[i],
  };
  return sides;
}

describe('later copies of calls and SMS', () => {
  it('are those the walk in a comparison order finds, at once and in slices', async () => {
    for (const [seed, n] of [[1, 0], [2, 1], [3, 50], [4, 2_000], [5, 40_000], [6, 70_000]]) {
      const s = world(seed, n);
      const want = [...reference(n, s)];
      expect([...laterCopies(n, s)], `seed ${seed}`).toEqual(want);
      expect([...(await runSliced(laterCopiesSteps(n, s), { budgetMs: 1 }))], `seed ${seed} in slices`).toEqual(want);
      if (n > 1000) expect(want.filter(Boolean).length).toBeGreaterThan(n / 20);
    }
  });
});
