// One derived analysis of the CDR store for a view: read at once for small
// lists; for large ones run on the analyses' worker where the analysis reads
// no record, else in slices, with progress (the window keeps painting); one
// run shared by every view that reads the same analysis.
import { useCDRContext } from './CDRContext';
import type { CdrAnalysisName, CdrDerivedAnalytics } from './cdrAnalytics';
import { useAnalysisRun } from './useSlicedAnalysis';
import { LARGE_RECORD_LIST } from '../base/workSize';


const READ_AT_ONCE = {};
const nothing = () => Promise.resolve(null);

/** The analysis, null while its sliced run is under way; `progress` from 0 to 1. */
export function useCdrAnalysis<K extends CdrAnalysisName>(name: K): { value: CdrDerivedAnalytics[K] | null; progress: number } {
  const { cdrAnalytics, globallyFilteredRecords } = useCDRContext();
  const atOnce = globallyFilteredRecords.length <= LARGE_RECORD_LIST;
  const sliced = useAnalysisRun<CdrDerivedAnalytics[K] | null>(name, atOnce ? READ_AT_ONCE : cdrAnalytics, (o) =>
    atOnce ? nothing() : cdrAnalytics.run(name, o),
  );
  return atOnce ? { value: cdrAnalytics[name], progress: 1 } : sliced;
}
