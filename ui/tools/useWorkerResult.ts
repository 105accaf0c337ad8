// A tool's result that a large store computes on the tools' worker: in
// slices here when `offThread` is false, on the worker otherwise (and in
// slices here when the worker fails); a change of the inputs or a closed
// view ends the run under way, worker included.
import { useEffect, useState, type DependencyList } from 'react';
import { runSliced, type Steps } from '../cdr';
import { useStepsResult } from './useStepsResult';

// eslint-disable-next-line require-yield
function* nothing<T>(): Generator<number, T | null, void> {
  return null;
}

export function useWorkerResult<T>(
  offThread: boolean,
  here: () => Steps<T>,
  onWorker: (options: { signal: AbortSignal; onProgress: (p: number) => void }) => Promise<T>,
  what: string,
  deps: DependencyList,
): { value: T | null; progress: number } {
  const sliced = useStepsResult<T | null>(() => (offThread ? nothing<T>() : here()), [...deps, offThread]);
  const [later, setLater] = useState<{ deps: DependencyList; value: T } | null>(null);
  const [progress, setProgress] = useState(0);
  useEffect(() => {
    if (!offThread) return;
    const abort = new AbortController();
    const { signal } = abort;
    setProgress(0);
    const onProgress = (p: number) => !signal.aborted && setProgress(p);
    onWorker({ signal, onProgress })
      .catch((e: unknown) => {
        if (signal.aborted) return null;
        console.warn(`${what} on the worker failed; computing here:`, e);
        return runSliced(here(), { signal, onProgress });
      })
      .then(
        (value) => {
          if (value && !signal.aborted) setLater({ deps, value });
        },
        (e: unknown) => {
          if ((e as Error).name !== 'AbortError') console.error(`${what} failed:`, e);
        },
      );
    return () => abort.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...deps, offThread]);
  if (!offThread) return sliced;
  const current = later !== null && later.deps.length === deps.length && later.deps.every((d, i) => Object.is(d, deps[i]));
  return { value: current ? later.value : null, progress };
}
