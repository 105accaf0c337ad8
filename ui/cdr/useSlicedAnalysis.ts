// Runs a long analysis in slices for the views, once per input list: views
// reading the same analysis of the same records share one run and its result.
// The result lives while a view shows it: when the last one closes, it goes
// (an unfinished run is stopped), so closed views hold no analysis.
import { useEffect, useState } from 'react';
import { runSliced, type Steps } from '../base/slicedWork';

interface Entry {
  done: boolean;
  value: unknown;
  progress: number;
  listeners: Set<() => void>;
  controller: AbortController;
}

const runs = new WeakMap<object, Map<string, Entry>>();

/** A run of an analysis: its answer, progress meanwhile, stopped by the signal. */
export type AnalysisRun<T> = (o: { signal: AbortSignal; onProgress: (fraction: number) => void }) => Promise<T>;

function entryFor(owner: object, name: string, start: AnalysisRun<unknown>): Entry {
  let byName = runs.get(owner);
  if (!byName) runs.set(owner, (byName = new Map()));
  let entry = byName.get(name);
  if (entry) return entry;
  const created: Entry = { done: false, value: null, progress: 0, listeners: new Set(), controller: new AbortController() };
  byName.set(name, created);
  const notify = () => created.listeners.forEach((l) => l());
  start({
    signal: created.controller.signal,
    onProgress: (p) => {
      created.progress = p;
      notify();
    },
  }).then(
    (value) => {
      created.value = value;
      created.done = true;
      notify();
    },
    (e) => {
      if (byName!.get(name) === created) byName!.delete(name);
      if ((e as Error).name !== 'AbortError') console.error(`${name} failed:`, e);
    },
  );
  return (entry = created);
}

/** The analysis result for `owner` (the input list), null while it runs; `progress` from 0 to 1. */
export function useSlicedAnalysis<T>(name: string, owner: object, make: () => Steps<T>): { value: T | null; progress: number } {
  return useAnalysisRun(name, owner, (o) => runSliced(make(), o));
}

/** `useSlicedAnalysis` for a run of any kind (a worker's, with the thread's slices around it). */
export function useAnalysisRun<T>(name: string, owner: object, start: AnalysisRun<T>): { value: T | null; progress: number } {
  const [, setTick] = useState(0);
  const existing = runs.get(owner)?.get(name);
  useEffect(() => {
    const entry = entryFor(owner, name, start as AnalysisRun<unknown>);
    const listener = () => setTick((t) => t + 1);
    entry.listeners.add(listener);
    if (entry.done) listener();
    return () => {
      entry.listeners.delete(listener);
      if (entry.listeners.size > 0) return;
      // Nobody waits for an unfinished run any more, nor reads a finished one.
      if (!entry.done) entry.controller.abort();
      const byName = runs.get(owner);
      if (byName?.get(name) === entry) byName.delete(name);
      if (byName?.size === 0) runs.delete(owner);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [owner, name]);
  return existing?.done ? { value: existing.value as T, progress: 1 } : { value: null, progress: existing?.progress ?? 0 };
}
