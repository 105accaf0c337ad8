// One relationship per pair of numbers from calls and SMS, graded by
// strength and frequency, and the clusters (connected groups) of the
// relationships. The components are collected with an explicit stack: a
// recursive search overflows on a chain of 100,000 numbers.
import { runToEnd, type CdrRecord, type Steps } from '../cdr';
import type { SmsRecord } from '../sms';
import { caseEventSteps, eventCopiesAcross } from '../records/caseModel';
import { sortSteps } from './sortSteps';

export type RelationshipStrength = 'strong' | 'moderate' | 'weak';
export type CommunicationFrequency = 'daily' | 'weekly' | 'monthly' | 'occasional';

export interface CommunicationPattern {
  aparty: string;
  bparty: string;
  callCount: number;
  smsCount: number;
  totalInteractions: number;
  avgCallDuration: number;
  totalCallDuration: number;
  /** Epoch ms of the earliest and latest readable time; null when no record of the pair had one. */
  firstContact: number | null;
  lastContact: number | null;
  relationshipStrength: RelationshipStrength;
  communicationFrequency: CommunicationFrequency;
}

export interface CommunicationCluster {
  id: string;
  members: string[];
  totalInteractions: number;
  avgInteractions: number;
  clusterType: 'hub' | 'clique' | 'chain';
}

export const PATTERN_CHUNK = 5_000;
const DAY_MS = 86_400_000;


export function strengthOf(total: number): RelationshipStrength {
  return total >= 50 ? 'strong' : total >= 10 ? 'moderate' : 'weak';
}

/** Interactions per day over the span of the pair; a pair without readable times is "occasional". */
export function frequencyOf(total: number, first: number | null, last: number | null): CommunicationFrequency {
  if (first === null || last === null) return 'occasional';
  const days = Math.ceil((last - first) / DAY_MS) || 1;
  const rate = total / days;
  return rate >= 1 ? 'daily' : rate >= 0.14 ? 'weekly' : rate >= 0.033 ? 'monthly' : 'occasional';
}

/**
 * The patterns of all calls and SMS, by total interactions descending, as
 * steps. The events of the case model say what a record is: a CDR counts as
 * a call or an SMS by its usage type (other records, data sessions among
 * them, are no interaction), and both parties are in the case's number form,
 * so a pair written "8801711..." in the CDRs and "01711..." in the SMS is one.
 * A call or SMS held in both parties' CDR files (or a row delivered twice)
 * counts once, and so does an SMS held in a CDR and in the SMS sheet (the
 * CDR's record counted).
 */
export function* communicationPatternSteps(cdr: readonly CdrRecord[], sms: readonly SmsRecord[]): Steps<CommunicationPattern[]> {
  const pairs = new Map<string, CommunicationPattern>();
  const total = cdr.length + sms.length || 1;
  const pairOf = (x: string, y: string) => {
    const [a, b] = x <= y ? [x, y] : [y, x];
    const key = `${a}|${b}`;
    let p = pairs.get(key);
    if (!p) {
      p = {
        aparty: a, bparty: b, callCount: 0, smsCount: 0, totalInteractions: 0, avgCallDuration: 0, totalCallDuration: 0,
        firstContact: null, lastContact: null, relationshipStrength: 'weak', communicationFrequency: 'occasional',
      };
      pairs.set(key, p);
    }
    return p;
  };
  const touch = (p: CommunicationPattern, t: number) => {
    if (Number.isNaN(t)) return;
    if (p.firstContact === null || t < p.firstContact) p.firstContact = t;
    if (p.lastContact === null || t > p.lastContact) p.lastContact = t;
  };
  const cdrEvents = yield* within(caseEventSteps('cdr', cdr), 0, (0.4 * cdr.length) / total);
  const smsEvents = yield* within(caseEventSteps('sms', sms), (0.4 * cdr.length) / total, 0.4);
  const [cdrCopies, smsCopies] = eventCopiesAcross([cdrEvents, smsEvents]);
  const all: Array<[readonly typeof cdrEvents[number][], Uint8Array]> = [[cdrEvents, cdrCopies], [smsEvents, smsCopies]];
  let seen = 0;
  for (const [events, copy] of all) {
    for (let i = 0; i < events.length; i++) {
      const e = events[i];
      if ((++seen) % PATTERN_CHUNK === 0) yield 0.4 + (0.4 * seen) / total;
      if (copy[i]) continue;
      if ((e.kind !== 'call' && e.kind !== 'sms') || !e.subscriber || !e.other) continue;
      const p = pairOf(e.subscriber, e.other);
      p.totalInteractions++;
      if (e.kind === 'call') {
        p.callCount++;
        p.totalCallDuration += e.duration;
        p.avgCallDuration = p.totalCallDuration / p.callCount;
      } else p.smsCount++;
      touch(p, e.time);
    }
  }
  const list: CommunicationPattern[] = [];
  for (const p of pairs.values()) {
    p.relationshipStrength = strengthOf(p.totalInteractions);
    p.communicationFrequency = frequencyOf(p.totalInteractions, p.firstContact, p.lastContact);
    if (list.push(p) % PATTERN_CHUNK === 0) yield 0.8;
  }
  // Stable: equal totals keep the order the pairs were first met.
  return yield* sortSteps(list, (x, y) => y.totalInteractions - x.totalInteractions, (f) => 0.8 + f * 0.2);
}

export interface PatternFilter {
  minInteractions: number;
  strength: 'all' | RelationshipStrength;
  frequency: 'all' | CommunicationFrequency;
}

export function filterPatterns(list: readonly CommunicationPattern[], f: PatternFilter): CommunicationPattern[] {
  return list.filter((p) => p.totalInteractions >= f.minInteractions
    && (f.strength === 'all' || p.relationshipStrength === f.strength)
    && (f.frequency === 'all' || p.communicationFrequency === f.frequency));
}

/** The minimum box: at least 1; an entry that does not read as a number becomes 1. */
export function readMinimum(text: string): number {
  const n = parseInt(text, 10);
  return Number.isNaN(n) || n < 1 ? 1 : n;
}

/**
 * Connected groups of at least two numbers. Numbers are visited in order of
 * first appearance (each pattern giving aparty, then bparty); each group's
 * total comes from one pass over the patterns with a component-id map.
 */
export function findClusters(patterns: readonly CommunicationPattern[]): CommunicationCluster[] {
  return runToEnd(findClusterSteps(patterns));
}

export function* findClusterSteps(patterns: readonly CommunicationPattern[]): Steps<CommunicationCluster[]> {
  const index = new Map<string, number>();
  const names: string[] = [];
  const idOf = (n: string) => {
    let i = index.get(n);
    if (i === undefined) {
      i = names.length;
      index.set(n, i);
      names.push(n);
    }
    return i;
  };
  const ends = new Int32Array(patterns.length * 2);
  for (let i = 0; i < patterns.length; i++) {
    ends[2 * i] = idOf(patterns[i].aparty);
    ends[2 * i + 1] = idOf(patterns[i].bparty);
    if ((i + 1) % PATTERN_CHUNK === 0) yield 0.3 * (i / patterns.length);
  }
  // Adjacency in compressed form: the neighbours of n are next[first[n]..first[n + 1]).
  const first = new Int32Array(names.length + 1);
  for (let i = 0; i < ends.length; i++) first[ends[i] + 1]++;
  for (let n = 0; n < names.length; n++) first[n + 1] += first[n];
  const fill = first.slice(0, names.length);
  const next = new Int32Array(ends.length);
  for (let i = 0; i < patterns.length; i++) {
    const a = ends[2 * i];
    const b = ends[2 * i + 1];
    next[fill[a]++] = b;
    next[fill[b]++] = a;
  }
  yield 0.4;
  const component = new Int32Array(names.length).fill(-1);
  const groups: number[][] = [];
  let visited = 0;
  for (let start = 0; start < names.length; start++) {
    if (component[start] !== -1) continue;
    const id = groups.length;
    const members: number[] = [];
    const stack = [start];
    component[start] = id;
    while (stack.length) {
      const n = stack.pop()!;
      members.push(n);
      for (let e = first[n]; e < first[n + 1]; e++) {
        const m = next[e];
        if (component[m] === -1) {
          component[m] = id;
          stack.push(m);
        }
      }
      if (++visited % PATTERN_CHUNK === 0) yield 0.4 + 0.4 * (visited / names.length);
    }
    groups.push(members);
  }
  const totals = new Float64Array(groups.length);
  for (let i = 0; i < patterns.length; i++) totals[component[ends[2 * i]]] += patterns[i].totalInteractions;
  yield 0.9;
  const clusters: CommunicationCluster[] = [];
  groups.forEach((members, g) => {
    if (members.length < 2) return;
    const size = members.length;
    clusters.push({
      id: `cluster_${clusters.length}`, members: members.map((m) => names[m]), totalInteractions: totals[g], avgInteractions: totals[g] / size,
      clusterType: size >= 5 ? 'hub' : size >= 3 ? 'clique' : 'chain',
    });
  });
  return clusters.sort((x, y) => y.totalInteractions - x.totalInteractions);
}

export function patternStatistics(list: readonly CommunicationPattern[], clusters: number) {
  let strong = 0, moderate = 0, weak = 0, interactions = 0;
  for (const p of list) {
    if (p.relationshipStrength === 'strong') strong++;
    else if (p.relationshipStrength === 'moderate') moderate++;
    else weak++;
    interactions += p.totalInteractions;
  }
  return { total: list.length, strong, moderate, weak, interactions, avgInteractions: list.length ? (interactions / list.length).toFixed(1) : '0.0', clusters };
}

export const PATTERN_CSV_HEADERS = [
  'A-Party', 'B-Party', 'Call Count', 'SMS Count', 'Total Interactions', 'Avg Call Duration', 'First Contact', 'Last Contact', 'Relationship Strength', 'Frequency',
];

/** Runs steps whose progress runs 0..1 as the stretch from..to of a longer run. */
function* within<T>(steps: Steps<T>, from: number, to: number): Steps<T> {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    yield from + (to - from) * r.value;
  }
}
