// Conversation chains: calls that follow one another between linked parties
// within the allowed gap, as sliced steps.
import type { CdrRecord } from '../cdrRecord';
import type { Steps } from '../../base/slicedWork';
import { text, round2, STEP, groupBy, within, indexedOf, type Indexed } from './shared';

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
  const { records, times, texts } = ix;
  const aT = yield* within(ix.trimmedColumn('APARTY'), 0, 0.15);
  const bT = yield* within(ix.trimmedColumn('BPARTY'), 0.15, 0.3);
  const byTime = yield* within(ix.byTime(), 0.3, 0.6);
  const durations = yield* within(ix.durations(), 0.6, 0.65);
  const { list: strings } = texts;
  const n = records.length;
  // The unordered pair of parties of each record with a time and both parties, numbered.
  const byLo: Array<Map<number, number> | undefined> = new Array(texts.size);
  const key = new Int32Array(n);
  let pairs = 0;
  let lastA = -1;
  let lastB = -1;
  let lastPair = -1;
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === 0 && i > 0) yield 0.65 + (0.1 * i) / n;
    const a = aT[i];
    const b = bT[i];
    if (Number.isNaN(times[i]) || strings[a] === '' || strings[b] === '') {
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
  const { start, list } = yield* within(groupBy(key, pairs, byTime), 0.75, 0.75);
  const posInList = new Int32Array(n);
  for (let k = 0; k < list.length; k++) posInList[list[k]] = k;

  const used = new Uint8Array(n);
  const maxGapMs = CHAIN_MAX_GAP_MINUTES * 60_000;
  const chains: ConversationChain[] = [];
  for (let j = 0; j < byTime.length; j++) {
    if ((j & 4095) === 0 && j > 0) yield 0.75 + (0.25 * j) / n;
    const first = byTime[j];
    if (key[first] < 0 || used[first]) continue;
    const end = start[key[first] + 1];
    let last = times[first];
    let k = posInList[first] + 1;
    // Past the gap the pair's chain is over: nothing later can join it.
    while (k < end && times[list[k]] - last <= maxGapMs) last = times[list[k++]];
    const from = posInList[first];
    if (k - from < CHAIN_MIN_CALLS) continue;
    const calls: ChainCall[] = new Array(k - from);
    let total = 0;
    for (let q = from; q < k; q++) {
      const i = list[q];
      const r = records[i];
      used[i] = 1;
      const duration = durations[i];
      total += duration;
      calls[q - from] = {
        id: r.id,
        caller: strings[aT[i]],
        receiver: strings[bT[i]],
        timestamp: new Date(times[i]),
        duration,
        usageType: text(r.USAGE_TYPE),
        networkType: text(r.NETWORK_TYPE) || 'N/A',
        address: text(r.ADDRESS),
        originalRecord: r,
      };
    }
    for (let q = from; q + 1 < k; q++) calls[q - from].timeGapToNextCall = round2((times[list[q + 1]] - times[list[q]]) / 60_000);
    const a = strings[aT[first]];
    const b = strings[bT[first]];
    const startMs = times[first];
    const endMs = times[list[k - 1]];
    chains.push({
      id: uuid(),
      calls,
      participants: a === b ? [a] : [a, b],
      startTime: new Date(startMs),
      endTime: new Date(endMs),
      totalChainDuration: total,
      overallTimespan: round2((endMs - startMs) / 60_000),
      depth: calls.length,
    });
  }
  return chains.sort((x, y) => y.depth - x.depth || x.startTime.getTime() - y.startTime.getTime());
}
