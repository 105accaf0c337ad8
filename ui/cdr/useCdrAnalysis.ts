// One derived analysis of the CDR store for a view: read at once for small
// lists, run in slices with progress for large ones (the window keeps
// painting), one run shared by every view that reads the same analysis.
import { useCDRContext } from './CDRContext';
import type { CdrAnalysisName, CdrDerivedAnalytics } from './cdrAnalytics';
import { useSlicedAnalysis } from './useSlicedAnalysis';
import type { Steps } from '../base/slicedWork';

/** Up to this many filtered records an analysis is read at once. */
export const ANALYSIS_SYNC_LIMIT = 20_000;

const READ_AT_ONCE = {};
// eslint-disable-next-line require-yield
function* nothing(): Steps<null> {
  return null;
}

/** The analysis, null while its sliced run is under way; `progress` from 0 to 1. */
export function useCdrAnalysis<K extends CdrAnalysisName>(name: K): { value: CdrDerivedAnalytics[K] | null; progress: number } {
  const { cdrAnalytics, globallyFilteredRecords } = useCDRContext();
  const atOnce = globallyFilteredRecords.length <= ANALYSIS_SYNC_LIMIT;
  const sliced = useSlicedAnalysis<CdrDerivedAnalytics[K] | null>(name, atOnce ? READ_AT_ONCE : cdrAnalytics, () =>
    atOnce ? nothing() : cdrAnalytics.steps(name),
  );
  return atOnce ? { value: cdrAnalytics[name], progress: 1 } : sliced;
}
