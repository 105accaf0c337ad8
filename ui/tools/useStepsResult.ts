// Runs a long computation in slices whenever its inputs change; a newer run
// cancels the older one. The value is null while a run is under way, unless
// `keepPrevious` keeps the last one on screen until the new one is ready.
import { useEffect, useState, type DependencyList } from 'react';
import { runSliced, type Steps } from '../cdr';

export function useStepsResult<T>(make: () => Steps<T>, deps: DependencyList, keepPrevious = false): { value: T | null; progress: number; busy: boolean } {
  const [state, setState] = useState<{ value: T | null; progress: number; busy: boolean }>({ value: null, progress: 0, busy: true });
  useEffect(() => {
    const controller = new AbortController();
    setState((s) => ({ value: keepPrevious ? s.value : null, progress: 0, busy: true }));
    runSliced(make(), { signal: controller.signal, onProgress: (progress) => setState((s) => ({ value: keepPrevious ? s.value : null, progress, busy: true })) }).then(
      (value) => {
        if (!controller.signal.aborted) setState({ value, progress: 1, busy: false });
      },
      (e) => {
        if ((e as Error).name !== 'AbortError') console.error('Analysis failed:', e);
      },
    );
    return () => controller.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return state;
}
