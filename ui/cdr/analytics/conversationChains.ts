// Conversation chains: calls that follow one another between linked parties
// within the allowed gap, as sliced steps. A pair is its two numbers in the
// case's number form (a file writing "8801711..." and one writing "01711..."
// name one party), and a call or SMS held in both parties' files (or a row
// delivered twice) is one event of the chain: its later copy takes no part.
import type { CdrRecord } from '../cdrRecord';
import type { Steps } from '../../base/slicedWork';
import { text, round2, STEP, groupBy, within, indexedOf, type Indexed } from './shared';
import { caseNumber, laterCopies } from '../../records/caseModel';
import { listOver } from '../../base/rowList';
import { USAGE_CALL, USAGE_INCOMING_CALL, USAGE_INCOMING_SMS, USAGE_OUTGOING_CALL, USAGE_OUTGOING_SMS, USAGE_SMS } from '../recordColumns';

export interface ChainCall {
  id: string;
  caller: string;
  receiver: string;
  timestamp: Date;
  duration: number;
  usageType: string;
  networkType: string;
  address: string;
  originalRecord: CdrRecord;
  timeGapToNextCall?: number;
}

export interface ConversationChain {
  id: string;
  calls: ChainCall[];
  participants: string[];
  startTime: Date;
  endTime: Date;
  totalChainDuration: number;
  overallTimespan: number;
  depth: number;
}

export const CHAIN_MAX_GAP_MINUTES = 60;
export const CHAIN_MIN_CALLS = 2;

const uuid = (): string =>
  typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
    ? crypto.randomUUID()
    : `chain-${Math.random().toString(36).slice(2)}-${Date.now().toString(36)}`;

/** Conversation chains of a record list (the store's filtered list) as steps, time order included. */
export function* conversationChainSteps(records: readonly CdrRecord[], times: Float64Array): Steps<ConversationChain[]> {
  return yield* chainSteps(indexedOf(records, times));
}

export function* chainSteps(ix: Indexed): Steps<ConversationChain[]> {
  const table = yield* within(chainTableSteps(ix), 0, 0.9);
  return yield* within(chainsOfTable(ix, table), 0.9, 1);
}

/** The chains as record positions: chain c is `at[start[c]] .. at[start[c + 1] - 1]` in time order, chains in answer order. */
export interface ChainTable {
  start: Int32Array;
  at: Int32Array;
}

/** The chains' records, found over the columns alone (what a worker runs). */
export function* chainTableSteps(ix: Indexed): Steps<ChainTable> {
  const { times, texts } = ix;
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0, 0.15);
  const bT = yield* within(ix.trimmedColumn('BPARTY'), 0.15, 0.3);
  const byTime = yield* within(ix.byTime(), 0.3, 0.6);
  const usage = yield* within(ix.usageClasses(), 0.6, 0.6);
  const { texts: strings } = texts;
  const n = ix.n;
  // Each text's number in case form, as a small id of its own (0 for a blank one).
  const formIds = new Map<string, number>([['', 0]]);
  const formOf = new Int32Array(texts.count).fill(-1);
  const form = (id: number) => {
    let f = formOf[id];
    if (f < 0) {
      const c = caseNumber(strings[id]);
      f = formIds.get(c) ?? formIds.size;
      formIds.set(c, f);
      formOf[id] = f;
    }
    return f;
  };
  const aF = new Int32Array(n);
  const bF = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    aF[i] = form(aT[i]);
    bF[i] = form(bT[i]);
  }
  const dir = (i: number) => {
    const u = usage[i];
    if (u & USAGE_CALL) return u & USAGE_OUTGOING_CALL ? 1 : u & USAGE_INCOMING_CALL ? -1 : 0;
    if (u & USAGE_SMS) return u & USAGE_OUTGOING_SMS ? 1 : u & USAGE_INCOMING_SMS ? -1 : 0;
    return 0;
  };
  const durations = yield* within(ix.durations(), 0.6, 0.6);
  const copy = laterCopies(n, {
    kind: (i) => (usage[i] & USAGE_CALL ? 1 : usage[i] & USAGE_SMS ? 2 : 0),
    from: (i) => (dir(i) > 0 ? aF[i] || -1 : dir(i) < 0 ? bF[i] || -1 : -1), to: (i) => (dir(i) > 0 ? bF[i] || -1 : dir(i) < 0 ? aF[i] || -1 : -1),
    subscriber: (i) => aF[i] || -1, time: (i) => times[i], duration: (i) => (usage[i] & USAGE_CALL && durations[i] > 0 ? durations[i] : 0),
  });
  // The unordered pair of parties of each record with a time and both parties, numbered.
  const byLo: Array<Map<number, number> | undefined> = new Array(texts.count);
  const key = new Int32Array(n);
  let pairs = 0;
  let lastA = -1;
  let lastB = -1;
  let lastPair = -1;
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.6 + (0.1 * i) / n;
    const a = aF[i];
    const b = bF[i];
    if (Number.isNaN(times[i]) || a === 0 || b === 0 || copy[i]) {
      key[i] = -1;
      continue;
    }
    if (a === lastA && b === lastB) {
      key[i] = lastPair;
      continue;
    }
    // Either order names the same pair: keyed by the smaller text id.
    const lo = a < b ? a : b;
    const hi = a < b ? b : a;
    let inner = byLo[lo];
    if (!inner) byLo[lo] = inner = new Map();
    let p = inner.get(hi);
    if (p === undefined) {
      p = pairs++;
      inner.set(hi, p);
    }
    key[i] = p;
    lastA = a;
    lastB = b;
    lastPair = p;
  }
  // Each pair's records in time order.
  const { start, list } = yield* within(groupBy(key, pairs, byTime), 0.7, 0.75);
  const posInList = new Int32Array(n);
  for (let k = 0; k < list.length; k++) {
    if ((k & (STEP * 4 - 1)) === 0 && k > 0) yield 0.75;
    posInList[list[k]] = k;
  }

  const used = new Uint8Array(n);
  const maxGapMs = CHAIN_MAX_GAP_MINUTES * 60_000;
  // Each chain as its stretch of `list`, in order of its first call.
  const from: number[] = [];
  const to: number[] = [];
  let work = 0;
  for (let j = 0; j < byTime.length; j++) {
    if ((++work & (STEP - 1)) === 0) yield 0.75 + (0.2 * j) / n;
    const first = byTime[j];
    if (key[first] < 0 || used[first]) continue;
    const end = start[key[first] + 1];
    let last = times[first];
    let k = posInList[first] + 1;
    // Past the gap the pair's chain is over: nothing later can join it.
    while (k < end && times[list[k]] - last <= maxGapMs) last = times[list[k++]];
    const at = posInList[first];
    if (k - at < CHAIN_MIN_CALLS) continue;
    for (let q = at; q < k; q++) used[list[q]] = 1;
    work += k - at;
    from.push(at);
    to.push(k);
  }
  // Longest first, then earliest (a stable sort: ties keep the order of first calls).
  const order = from.map((_, c) => c);
  order.sort((x, y) => to[y] - from[y] - (to[x] - from[x]) || times[list[from[x]]] - times[list[from[y]]]);
  yield 0.97;
  const chainStart = new Int32Array(order.length + 1);
  for (let c = 0; c < order.length; c++) chainStart[c + 1] = chainStart[c] + to[order[c]] - from[order[c]];
  const at = new Int32Array(chainStart[order.length]);
  for (let c = 0; c < order.length; c++) at.set(list.subarray(from[order[c]], to[order[c]]), chainStart[c]);
  return { start: chainStart, at };
}

/**
 * The chains of a chain table (steps of about 4,096 calls). A chain's calls
 * are a read-only list over its rows: a call, and the record it holds, are
 * made the first time a view reads it, and are the same objects after.
 */
export function* chainsOfTable(ix: Indexed, table: ChainTable): Steps<ConversationChain[]> {
  const { records, times, texts } = ix;
  const a = yield* ix.column('APARTY');
  const b = yield* ix.column('BPARTY');
  const durations = yield* ix.durations();
  const { texts: strings } = texts;
  const { start, at } = table;
  const count = start.length - 1;
  const chains: ConversationChain[] = new Array(count);
  const callAt = (q: number, last: number): ChainCall => {
    const i = at[q];
    const r = records[i];
    const call: ChainCall = {
      id: r.id,
      caller: strings[texts.trimmed(a[i])],
      receiver: strings[texts.trimmed(b[i])],
      timestamp: new Date(times[i]),
      duration: durations[i],
      usageType: text(r.USAGE_TYPE),
      networkType: text(r.NETWORK_TYPE) || 'N/A',
      address: text(r.ADDRESS),
      originalRecord: r,
    };
    if (q < last) call.timeGapToNextCall = round2((times[at[q + 1]] - times[i]) / 60_000);
    return call;
  };
  let work = 0;
  for (let c = 0; c < count; c++) {
    const from = start[c];
    const k = start[c + 1];
    if ((work += k - from + 8) >= 4096) {
      work = 0;
      yield from / Math.max(1, at.length);
    }
    let total = 0;
    for (let q = from; q < k; q++) total += durations[at[q]];
    const made: Array<ChainCall | undefined> = [];
    const calls = listOver(k - from, (q) => (made[q] ??= callAt(from + q, k - 1))) as ChainCall[];
    const first = at[from];
    const pa = strings[texts.trimmed(a[first])];
    const pb = strings[texts.trimmed(b[first])];
    const startMs = times[first];
    const endMs = times[at[k - 1]];
    chains[c] = {
      id: uuid(),
      calls,
      participants: pa === pb ? [pa] : [pa, pb],
      startTime: new Date(startMs),
      endTime: new Date(endMs),
      totalChainDuration: total,
      overallTimespan: round2((endMs - startMs) / 60_000),
      depth: k - from,
    };
  }
  return chains;
}
