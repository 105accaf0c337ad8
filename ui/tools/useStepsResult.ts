// Runs a long computation in slices whenever its inputs change; a newer run
// cancels the older one. The value is null while a run is under way.
import { useEffect, useState, type DependencyList } from 'react';
import { runSliced, type Steps } from '../cdr';

export function useStepsResult<T>(make: () => Steps<T>, deps: DependencyList): { value: T | null; progress: number } {
  const [state, setState] = useState<{ value: T | null; progress: number }>({ value: null, progress: 0 });
  useEffect(() => {
    const controller = new AbortController();
    setState({ value: null, progress: 0 });
    runSliced(make(), { signal: controller.signal, onProgress: (progress) => setState({ value: null, progress }) }).then(
      (value) => {
        if (!controller.signal.aborted) setState({ value, progress: 1 });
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
