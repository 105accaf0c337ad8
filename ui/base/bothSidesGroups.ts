// The grouping step of same-number detection, shared by the scan over record
// objects and the scan over the store's id columns: which kept records name
// each number that stood on both sides, as one array of lists in record order.

export interface BothSidesGroups {
  /** Per kept record: the A side's number id, -1 for none. */
  aId: Int32Array;
  /** Per kept record: the B side's number id, -1 for none or a number never on the A side. */
  bId: Int32Array;
  /** Numbers on both sides, in order of their first record. */
  order: number[];
  /** Per number: the position of its first record with it on the B side, -1 for none. */
  firstBPos: Int32Array;
  /** Per number: whether the last record naming it had it on the B side (it picks the label; B when both). */
  lastOnB: Uint8Array;
  /** The list of number `id` is `lists[startOf[id]] .. lists[startOf[id + 1] - 1]` (kept-record positions). */
  startOf: Int32Array;
  lists: Int32Array;
}

/**
 * Groups `n` kept records by number. `aId` holds each record's A-side id
 * (dense ids below `numbers`, given in order of first appearance), `bIdOf(i)`
 * gives the B side's id or -1. A record naming the number on both sides
 * stands in its list twice. Yields `progress(pass, i)` every `step` positions
 (a power of two).
 */
export function* bothSidesGroups(
  aId: Int32Array,
  bIdOf: (i: number) => number,
  n: number,
  numbers: number,
  progress: (pass: number, i: number) => number,
  step: number,
): Generator<number, BothSidesGroups, void> {
  // First B form of each number, as the position of its record; -1 while none.
  const firstBPos = new Int32Array(numbers).fill(-1);
  const bId = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    if ((i & (step - 1)) === 0 && i > 0) yield progress(0, i);
    const id = bIdOf(i);
    bId[i] = id;
    if (id >= 0 && firstBPos[id] < 0) firstBPos[id] = i;
  }
  // List sizes first, then one array of every list, each in record order.
  const size = new Int32Array(numbers);
  const order: number[] = [];
  const lastOnB = new Uint8Array(numbers);
  for (let i = 0; i < n; i++) {
    const a = aId[i];
    const b = bId[i];
    if (a >= 0 && firstBPos[a] >= 0) {
      if (size[a]++ === 0) order.push(a);
      lastOnB[a] = 0;
    }
    if (b >= 0 && firstBPos[b] >= 0) {
      if (size[b]++ === 0) order.push(b);
      lastOnB[b] = 1;
    }
  }
  const startOf = new Int32Array(numbers + 1);
  for (let id = 0; id < numbers; id++) startOf[id + 1] = startOf[id] + size[id];
  const fill = startOf.slice(0, numbers);
  const lists = new Int32Array(startOf[numbers]);
  for (let i = 0; i < n; i++) {
    if ((i & (step - 1)) === 0 && i > 0) yield progress(1, i);
    const a = aId[i];
    const b = bId[i];
    if (a >= 0 && firstBPos[a] >= 0) lists[fill[a]++] = i;
    if (b >= 0 && firstBPos[b] >= 0) lists[fill[b]++] = i;
  }
  return { aId, bId, firstBPos, order, lastOnB, startOf, lists };
}
