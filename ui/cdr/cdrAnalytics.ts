// The CDR store's derived analyses: inter-CDR links, tower activity, device
// and SIM maps with their change histories, conversation chains, the
// location timeline and behavioural fingerprints, one file each under
// analytics/ (shared.ts holds what they share). Pure functions; the store
// runs them once per change of files, filter or tower list. This file puts
// them together and is the one other files import.
//
// Scaling: every analysis is a pass over the filtered records through
// indexes built once per recomputation (by number, IMEI, SIM, tower, pair),
// times come parsed with the filtered list, and one stable time order is
// shared by the analyses that need it.
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import type { TowerLookup } from './towerEnrichment';
import { prepare, type Prepared } from './analytics/shared';
import { computeInterCdrLinks, type InterCdrLink } from './analytics/interCdrLinks';
import { computeTowerActivity, type CellTowerActivity } from './analytics/towerActivity';
import { computeDevices, type DeviceAnalyticsEntry } from './analytics/deviceAnalytics';
import { computeSims, type SimCardAnalyticsEntry } from './analytics/simAnalytics';
import { computeChains, type ConversationChain } from './analytics/conversationChains';
import { computeLocationTimeline, type LocationTimelineEntry } from './analytics/locationTimeline';
import { computeFingerprints, type BehavioralFingerprint } from './analytics/behavioralFingerprints';

export { HOUR_NAMES, timeOrderSteps, type HourBucket } from './analytics/shared';
export * from './analytics/interCdrLinks';
export * from './analytics/towerActivity';
export * from './analytics/deviceAnalytics';
export * from './analytics/simAnalytics';
export * from './analytics/conversationChains';
export * from './analytics/locationTimeline';
export * from './analytics/behavioralFingerprints';

export interface CdrDerivedAnalytics {
  linkAnalysisResults: InterCdrLink[];
  cellTowerAnalytics: CellTowerActivity[];
  deviceAnalyticsData: DeviceAnalyticsEntry[];
  simCardAnalytics: SimCardAnalyticsEntry[];
  conversationChainAnalytics: ConversationChain[];
  locationTimelineData: LocationTimelineEntry[];
  behavioralFingerprints: BehavioralFingerprint[];
}

export interface AnalyticsInput {
  /** The store's filtered records (valid, placed on towers). */
  records: CdrRecord[];
  /** Each record's time in ms, NaN when unreadable. */
  times: Float64Array;
  filesToAnalyze: readonly CdrFile[];
  lookup: TowerLookup;
  towerCount: number;
}

/**
 * The seven analyses of one recomputation, each computed the first time it
 * is read and then kept: a filter change costs nothing for analyses no open
 * view reads, and every view shares one result.
 */
export function createCdrAnalytics(input: AnalyticsInput): CdrDerivedAnalytics {
  let prepared: Prepared | null = null;
  const p = () => (prepared ??= prepare(input.records, input.times));
  const once = <T,>(make: () => T) => {
    let done = false;
    let value: T;
    return () => {
      if (!done) {
        value = make();
        done = true;
      }
      return value;
    };
  };
  const links = once(() => computeInterCdrLinks(input.filesToAnalyze, input.records));
  const towers = once(() => computeTowerActivity(p()));
  const devices = once(() => computeDevices(p()));
  const sims = once(() => computeSims(p()));
  const chains = once(() => computeChains(p()));
  const timeline = once(() => computeLocationTimeline(p(), input.lookup, input.towerCount));
  const fingerprints = once(() => computeFingerprints(p()));
  return {
    get linkAnalysisResults() { return links(); },
    get cellTowerAnalytics() { return towers(); },
    get deviceAnalyticsData() { return devices(); },
    get simCardAnalytics() { return sims(); },
    get conversationChainAnalytics() { return chains(); },
    get locationTimelineData() { return timeline(); },
    get behavioralFingerprints() { return fingerprints(); },
  };
}

/** Every analysis at once (tests and the benchmark). */
export function computeCdrAnalytics(input: AnalyticsInput): CdrDerivedAnalytics {
  const a = createCdrAnalytics(input);
  return {
    linkAnalysisResults: a.linkAnalysisResults,
    cellTowerAnalytics: a.cellTowerAnalytics,
    deviceAnalyticsData: a.deviceAnalyticsData,
    simCardAnalytics: a.simCardAnalytics,
    conversationChainAnalytics: a.conversationChainAnalytics,
    locationTimelineData: a.locationTimelineData,
    behavioralFingerprints: a.behavioralFingerprints,
  };
}
