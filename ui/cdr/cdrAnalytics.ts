// The CDR store's derived analyses: inter-CDR links, tower activity, device
// and SIM maps with their change histories, conversation chains, the
// location timeline and behavioural fingerprints, one file each under
// analytics/ (shared.ts holds what they share). Pure functions; the store
// runs them once per change of files, filter or tower list. This file puts
// them together and is the one other files import.
//
// Scaling: the records of one recomputation are indexed once, column by
// column as the analyses ask (text ids of the fields, local time fields,
// cells, one stable time order; shared.ts), and every analysis is one pass
// over those typed columns with per-group counters, building objects only
// for its answer. Each analysis is a sliced run (steps) that a view can
// drive with progress; reading an answer that is not ready runs it to the end.
import type { CdrRecord } from './cdrRecord';
import type { CdrFile } from './cdrFilters';
import type { TowerLookup } from './towerEnrichment';
import { runSliced, runToEnd, type Steps } from '../base/slicedWork';
import { indexedOf, Shared } from './analytics/shared';
import { isColumnAnalysis } from './analytics/columnAnalyses';
import { cdrAnalysisOnWorker, CdrAnalysisSession, CdrAnalysisWorkerMissing, type CdrAnalysisOptions } from './cdrAnalysisClient';
import { interCdrLinkSteps, type InterCdrLink } from './analytics/interCdrLinks';
import { towerActivitySteps, type CellTowerActivity } from './analytics/towerActivity';
import { deviceSteps, type DeviceAnalyticsEntry } from './analytics/deviceAnalytics';
import { simSteps, type SimCardAnalyticsEntry } from './analytics/simAnalytics';
import { chainSteps, type ConversationChain } from './analytics/conversationChains';
import { locationTimelineSteps, type LocationTimelineEntry } from './analytics/locationTimeline';
import { fingerprintSteps, type BehavioralFingerprint } from './analytics/behavioralFingerprints';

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
  records: readonly CdrRecord[];
  /** Each record's time in ms, NaN when unreadable. */
  times: Float64Array;
  filesToAnalyze: readonly CdrFile[];
  lookup: TowerLookup;
  towerCount: number;
}

export type CdrAnalysisName = keyof CdrDerivedAnalytics;

export const CDR_ANALYSIS_NAMES: readonly CdrAnalysisName[] = [
  'linkAnalysisResults', 'cellTowerAnalytics', 'deviceAnalyticsData', 'simCardAnalytics',
  'conversationChainAnalytics', 'locationTimelineData', 'behavioralFingerprints',
];

/** The analyses of one recomputation with their sliced runs. */
export interface CdrAnalytics extends CdrDerivedAnalytics {
  /** The analysis as steps (shared: a run under way elsewhere is continued, a finished one answers at once). */
  steps<K extends CdrAnalysisName>(name: K): Steps<CdrDerivedAnalytics[K]>;
  /**
   * The analysis as a large list runs it: on the worker where it reads no
   * record (the thread runs it in slices when no worker starts), the others
   * in slices here. A finished one answers at once; the answer is kept.
   */
  run<K extends CdrAnalysisName>(name: K, options?: CdrAnalysisOptions): Promise<CdrDerivedAnalytics[K]>;
}

/** Slices of the thread's share of a large list's analyses. */
const SLICE_MS = 12;

/**
 * The seven analyses of one recomputation, each computed the first time it
 * is read and then kept: a filter change costs nothing for analyses no open
 * view reads, and every view shares one result.
 */
export function createCdrAnalytics(input: AnalyticsInput): CdrAnalytics {
  const ix = () => indexedOf(input.records, input.times);
  const runs: { [K in CdrAnalysisName]: Shared<CdrDerivedAnalytics[K]> } = {
    linkAnalysisResults: new Shared(() => interCdrLinkSteps(input.filesToAnalyze, input.records)),
    cellTowerAnalytics: new Shared(() => towerActivitySteps(ix())),
    deviceAnalyticsData: new Shared(() => deviceSteps(ix())),
    simCardAnalytics: new Shared(() => simSteps(ix())),
    conversationChainAnalytics: new Shared(() => chainSteps(ix())),
    locationTimelineData: new Shared(() => locationTimelineSteps(ix(), input.lookup, input.towerCount)),
    behavioralFingerprints: new Shared(() => fingerprintSteps(ix())),
  };
  const sliced = <K extends CdrAnalysisName>(name: K, o: CdrAnalysisOptions) =>
    runSliced(runs[name].steps() as Steps<CdrDerivedAnalytics[K]>, { budgetMs: SLICE_MS, signal: o.signal, onProgress: o.onProgress });
  // One worker for the list, started with the first request (the tests and benchmarks pass their own start).
  let session: CdrAnalysisSession | null = null;
  const run = async <K extends CdrAnalysisName>(name: K, o: CdrAnalysisOptions = {}): Promise<CdrDerivedAnalytics[K]> => {
    const shared = runs[name] as Shared<CdrDerivedAnalytics[K]>;
    if (shared.ready || !isColumnAnalysis(name)) return sliced(name, o);
    try {
      session ??= new CdrAnalysisSession(ix(), o.start);
      const value = (await cdrAnalysisOnWorker(session, ix(), name, input, o)) as CdrDerivedAnalytics[K];
      // A reader at once (or another run) may have finished it meanwhile: the first answer stays.
      if (!shared.ready) shared.settle(value);
      return shared.get();
    } catch (e) {
      if ((e as Error).name === 'AbortError') throw e;
      // No worker started, or its script did not load or failed: this thread runs the analysis.
      if (!(e instanceof CdrAnalysisWorkerMissing)) console.warn(`${name}: the analysis worker failed, running here:`, e);
      return sliced(name, o);
    }
  };
  return {
    steps: (name) => runs[name].steps(),
    run,
    get linkAnalysisResults() { return runs.linkAnalysisResults.get(); },
    get cellTowerAnalytics() { return runs.cellTowerAnalytics.get(); },
    get deviceAnalyticsData() { return runs.deviceAnalyticsData.get(); },
    get simCardAnalytics() { return runs.simCardAnalytics.get(); },
    get conversationChainAnalytics() { return runs.conversationChainAnalytics.get(); },
    get locationTimelineData() { return runs.locationTimelineData.get(); },
    get behavioralFingerprints() { return runs.behavioralFingerprints.get(); },
  };
}

/** Every analysis of the recomputation, one after the other, as steps. */
export function* allCdrAnalyticsSteps(a: CdrAnalytics): Steps<CdrDerivedAnalytics> {
  const out: Partial<CdrDerivedAnalytics> = {};
  for (let k = 0; k < CDR_ANALYSIS_NAMES.length; k++) {
    const name = CDR_ANALYSIS_NAMES[k];
    const steps = a.steps(name) as Steps<unknown>;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        (out as Record<string, unknown>)[name] = r.value;
        break;
      }
      yield (k + r.value) / CDR_ANALYSIS_NAMES.length;
    }
  }
  return out as CdrDerivedAnalytics;
}

/** Every analysis at once (tests and the benchmark). */
export function computeCdrAnalytics(input: AnalyticsInput): CdrDerivedAnalytics {
  return runToEnd(allCdrAnalyticsSteps(createCdrAnalytics(input)));
}
