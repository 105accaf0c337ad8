// The straightforward forms of the CDR store's derived analyses, as they
// were before the indexed passes: record by record through maps of texts.
// Tests and the analytics benchmark compare the store's analyses with
// these; the product never imports them.
import type { CdrRecord } from '../../cdrRecord';
import type { CdrFile } from '../../cdrFilters';
import type { TowerLookup } from '../../towerEnrichment';
import { prepare, type Prepared } from './shared';
import { computeInterCdrLinks, type InterCdrLink } from './interCdrLinks';
import { computeTowerActivity, type CellTowerActivity } from './towerActivity';
import { computeDevices, type DeviceAnalyticsEntry } from './deviceAnalytics';
import { computeSims, type SimCardAnalyticsEntry } from './simAnalytics';
import { computeChains, type ConversationChain } from './conversationChains';
import { computeLocationTimeline, type LocationTimelineEntry } from './locationTimeline';
import { computeFingerprints, type BehavioralFingerprint } from './behavioralFingerprints';
import type { CdrDerivedAnalytics, AnalyticsInput } from '../../cdrAnalytics';
export type { CdrDerivedAnalytics, AnalyticsInput };

export { HOUR_NAMES, timeOrderSteps, type HourBucket } from './shared';
export * from './interCdrLinks';
export * from './towerActivity';
export * from './deviceAnalytics';
export * from './simAnalytics';
export * from './conversationChains';
export * from './locationTimeline';
export * from './behavioralFingerprints';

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
