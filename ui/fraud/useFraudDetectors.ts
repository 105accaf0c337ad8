// The account-level detectors for the hub, run one after the other with a
// turn of the event loop between them, so the window paints progress while
// a large pool is analysed. Results are kept per pool.
import { useEffect, useState } from 'react';
import {
  behaviouralTimelineHead, buildAccountNetwork, detectAccountLinkage, detectMuleAccounts, matchFraudTypologies, profileAgentRisk,
  type AccountLinkage, type AccountNetwork, type AgentRiskProfile, type BehaviourEvent, type MuleAccountResult, type TypologyMatch,
} from './fraudDetectors';
import type { MfsTransaction } from './mfsTransactions';
import { indexMfsPool } from './poolIndex';

export interface FraudDetectorResults {
  mule: MuleAccountResult[];
  typology: TypologyMatch[];
  linkage: AccountLinkage[];
  network: AccountNetwork;
  /** The first TIMELINE_HEAD events of the behavioural timeline. */
  timeline: BehaviourEvent[];
  timelineTotal: number;
  agent: AgentRiskProfile[];
}

type Pool = readonly MfsTransaction[];

/** The hub lists this many timeline events. */
export const TIMELINE_HEAD = 100;
const steps: ((pool: Pool, out: Partial<FraudDetectorResults>) => void)[] = [
  (pool) => void indexMfsPool(pool),
  (pool, out) => void (out.mule = detectMuleAccounts(pool)),
  (pool, out) => void (out.typology = matchFraudTypologies(pool)),
  (pool, out) => void (out.linkage = detectAccountLinkage(pool)),
  (pool, out) => void (out.network = buildAccountNetwork(pool)),
  (pool, out) => {
    const head = behaviouralTimelineHead(pool, TIMELINE_HEAD);
    out.timeline = head.events;
    out.timelineTotal = head.total;
  },
  (pool, out) => void (out.agent = profileAgentRisk(pool)),
];

const done = new WeakMap<Pool, FraudDetectorResults>();

/** Runs every detector at once (tests, benchmarks). */
export function runFraudDetectors(pool: Pool): FraudDetectorResults {
  const out: Partial<FraudDetectorResults> = {};
  for (const step of steps) step(pool, out);
  return out as FraudDetectorResults;
}

/** The detectors' results for the pool, null while they run; `progress` from 0 to 1. */
export function useFraudDetectors(pool: Pool): { results: FraudDetectorResults | null; progress: number } {
  const [state, setState] = useState<{ pool: Pool; results: FraudDetectorResults | null; progress: number }>(() => ({
    pool, results: done.get(pool) ?? null, progress: done.has(pool) ? 1 : 0,
  }));
  useEffect(() => {
    const cached = done.get(pool);
    if (cached) {
      setState({ pool, results: cached, progress: 1 });
      return;
    }
    setState({ pool, results: null, progress: 0 });
    const out: Partial<FraudDetectorResults> = {};
    let next = 0;
    let timer: ReturnType<typeof setTimeout>;
    const run = () => {
      steps[next](pool, out);
      next++;
      if (next === steps.length) {
        done.set(pool, out as FraudDetectorResults);
        setState({ pool, results: out as FraudDetectorResults, progress: 1 });
        return;
      }
      setState({ pool, results: null, progress: next / steps.length });
      timer = setTimeout(run, 0);
    };
    timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }, [pool]);
  return state.pool === pool ? { results: state.results, progress: state.progress } : { results: done.get(pool) ?? null, progress: 0 };
}
