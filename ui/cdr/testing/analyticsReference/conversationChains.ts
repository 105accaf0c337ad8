// Conversation chains: calls that follow one another between linked parties
// within the allowed gap, as sliced steps. Pairs in the case's number form; a
// call or SMS held in both parties' files is one event (the case model's copies).
import type { CdrRecord } from '../../cdrRecord';
import { runToEnd, type Steps } from '../../../base/slicedWork';
import { text, round2, durationOf, STEP, timeOrderSteps, type Prepared } from './shared';
import { CHAIN_MAX_GAP_MINUTES, CHAIN_MIN_CALLS } from '../../analytics/conversationChains';
import { caseEventsOf, caseNumber, eventCopies } from '../../../records/caseModel';
export { CHAIN_MAX_GAP_MINUTES, CHAIN_MIN_CALLS };
import type { ChainCall, ConversationChain } from '../../analytics/conversationChains';
export type { ChainCall, ConversationChain };

const uuid = (): string =>
  typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
    ? crypto.randomUUID()
    : `chain-${Math.random().toString(36).slice(2)}-${Date.now().toString(36)}`;

export function computeChains(p: Prepared): ConversationChain[] {
  return runToEnd(chainSteps(p.records, p.times, p.byTime));
}

/** Conversation chains of the filtered records as steps, time order included. */
export function* conversationChainSteps(records: readonly CdrRecord[], times: Float64Array): Steps<ConversationChain[]> {
  const byTime = yield* timeOrderSteps(times);
  return yield* chainSteps(records, times, byTime);
}

function* chainSteps(records: readonly CdrRecord[], times: Float64Array, byTime: Int32Array): Steps<ConversationChain[]> {
  const n = records.length;
  // Records (in time order) of each unordered pair, through a two-level map:
  // no pair key text is built per record.
  const pairs = new Map<string, Map<string, number[]>>();
  const pairOf = new Array<number[] | undefined>(records.length);
  const posInPair = new Int32Array(records.length);
  const copy = eventCopies(caseEventsOf('cdr', records));
  for (let j = 0; j < byTime.length; j++) {
    if ((j & (STEP - 1)) === 0) yield (0.5 * j) / (n || 1);
    const i = byTime[j];
    if (Number.isNaN(times[i]) || copy[i]) continue;
    const a = caseNumber(records[i].APARTY);
    const b = caseNumber(records[i].BPARTY);
    if (!a || !b) continue;
    const lo = a < b ? a : b;
    const hi = a < b ? b : a;
    let inner = pairs.get(lo);
    if (!inner) {
      inner = new Map();
      pairs.set(lo, inner);
    }
    let list = inner.get(hi);
    if (!list) {
      list = [];
      inner.set(hi, list);
    }
    posInPair[i] = list.length;
    list.push(i);
    pairOf[i] = list;
  }

  const used = new Uint8Array(records.length);
  const maxGapMs = CHAIN_MAX_GAP_MINUTES * 60_000;
  const chains: ConversationChain[] = [];
  let visited = 0;
  for (let j = 0; j < byTime.length; j++) {
    if ((j & (STEP - 1)) === 0) yield 0.5 + (0.5 * j) / (n || 1);
    const start = byTime[j];
    const list = pairOf[start];
    if (list === undefined || used[start]) continue;
    const members = [start];
    let last = times[start];
    for (let k = posInPair[start] + 1; k < list.length; k++) {
      if ((++visited & (STEP - 1)) === 0) yield 0.5 + (0.5 * j) / (n || 1);
      const t = times[list[k]];
      // Past the gap the pair's chain is over: nothing later can join it.
      if (t - last > maxGapMs) break;
      members.push(list[k]);
      last = t;
    }
    if (members.length < CHAIN_MIN_CALLS) continue;
    const first = records[start];
    const a = text(first.APARTY).trim();
    const b = text(first.BPARTY).trim();
    const calls: ChainCall[] = members.map((i) => {
      const r = records[i];
      used[i] = 1;
      return {
        id: r.id,
        caller: text(r.APARTY).trim(),
        receiver: text(r.BPARTY).trim(),
        timestamp: new Date(times[i]),
        duration: durationOf(r),
        usageType: text(r.USAGE_TYPE),
        networkType: text(r.NETWORK_TYPE) || 'N/A',
        address: text(r.ADDRESS),
        originalRecord: r,
      };
    });
    for (let c = 0; c + 1 < calls.length; c++) {
      calls[c].timeGapToNextCall = round2((times[members[c + 1]] - times[members[c]]) / 60_000);
    }
    const startMs = times[members[0]];
    const endMs = times[members[members.length - 1]];
    chains.push({
      id: uuid(),
      calls,
      participants: a === b ? [a] : [a, b],
      startTime: new Date(startMs),
      endTime: new Date(endMs),
      totalChainDuration: calls.reduce((s, c) => s + c.duration, 0),
      overallTimespan: round2((endMs - startMs) / 60_000),
      depth: calls.length,
    });
  }
  return chains.sort((x, y) => y.depth - x.depth || x.startTime.getTime() - y.startTime.getTime());
}
