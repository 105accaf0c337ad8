// The account-level detectors for the hub, run one after the other with a
// turn of the event loop between them, so the window paints progress while
// a large pool is analysed. Results are kept per pool.
import { useEffect, useState } from 'react';
import { DETECTOR_STEPS, detectorResultsCache, type FraudDetectorResults } from './fraudDetectorResults';
import type { MfsTransaction } from './mfsTransactions';

export { runFraudDetectors, TIMELINE_HEAD, type FraudDetectorResults } from './fraudDetectorResults';

type Pool = readonly MfsTransaction[];
const steps = DETECTOR_STEPS;
const done = detectorResultsCache;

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
