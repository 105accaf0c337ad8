// Every account-level detector over one pool, as steps (the hub runs them with
// a turn of the event loop between them) or at once (the layered run, tests,
// benchmarks). Results are kept per pool.
import {
  behaviouralTimelineHead, buildAccountNetwork, detectAccountLinkage, detectMuleAccounts, matchFraudTypologies, profileAgentRisk,
  type AccountLinkage, type AccountNetwork, type AgentRiskProfile, type BehaviourEvent, type MuleAccountResult, type TypologyMatch,
} from './fraudDetectors';
import type { MfsTransaction } from './mfsTransactions';
import { findPassThroughChains } from './passThrough';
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

export const DETECTOR_STEPS: ((pool: Pool, out: Partial<FraudDetectorResults>) => void)[] = [
  (pool) => void indexMfsPool(pool),
  // Its own turn: the mule and typology steps then read the kept chains.
  (pool) => void findPassThroughChains(pool),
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

export const detectorResultsCache = new WeakMap<Pool, FraudDetectorResults>();

/** Runs every detector at once; a pool already analysed gives its kept results. */
export function runFraudDetectors(pool: Pool): FraudDetectorResults {
  const known = detectorResultsCache.get(pool);
  if (known) return known;
  const out: Partial<FraudDetectorResults> = {};
  for (const step of DETECTOR_STEPS) step(pool, out);
  detectorResultsCache.set(pool, out as FraudDetectorResults);
  return out as FraudDetectorResults;
}
