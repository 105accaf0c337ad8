import { describe, expect, it } from 'vitest';
import { allPositions, orderByNumbers, sortByKey } from './smsKeys';

describe('SMS sort keys', () => {
  it.each([
    [[3, 1, 2], null, [1, 2, 0]],
    [[5, 1, 5, 1, 5], null, [1, 3, 0, 2, 4]],
    [[-2, 0, -2.5, 1.7e12, 0], null, [2, 0, 1, 4, 3]],
    [[9, 8, 7, 6, 5], [4, 0, 2], [4, 2, 0]],
    [[], null, []],
  ])('orderByNumbers(%j, %j) keeps ties in position order', (keys, positions, out) => {
    expect([...orderByNumbers(keys, positions ?? allPositions(keys.length))]).toEqual(out);
  });

  it('sortByKey keeps ties in input order both ways', () => {
    const rows = [{ k: 'b', i: 0 }, { k: 'a', i: 1 }, { k: 'b', i: 2 }, { k: 'a', i: 3 }];
    expect(sortByKey(rows, (r) => r.k, 'asc').map((r) => r.i)).toEqual([1, 3, 0, 2]);
    expect(sortByKey(rows, (r) => r.k, 'desc').map((r) => r.i)).toEqual([0, 2, 1, 3]);
  });
});
