// Runs the same-number scan of a LAC or SMS list on a module worker: the
// request is made of the list's party columns (copies, transferred); the answer's compact tables become the
// view's entries, their records taken from the list by position only when an
// entry's detail or export reads them. A request whose signal aborts ends its
// worker, so a newer list or a closed view leaves no scan running.
import { runSliced, timerTurn } from '../base/slicedWork';
import { answerHere, runOnWorker } from '../base/workerAnswer';
import { partyColumnSteps, partyTimeSteps } from './partyColumns';
import { REQUEST_COLUMNS, requestWith, sameNumberEntrySteps, type SameNumberOptions, type SameNumberScan } from './sameNumber';
import {
  answerSameNumberColumns, type SameNumberColumnMessage, type SameNumberColumnRequest, type SameNumberColumnTable,
} from './sameNumberColumns';

export function createSameNumberWorker(): Worker {
  return new Worker(new URL('./sameNumberWorker.ts', import.meta.url), { type: 'module' });
}

export interface SameNumberWorkerOptions {
  /** Starts the worker; the tests and benchmarks pass their own. */
  start?: () => Worker;
  signal?: AbortSignal;
  onProgress?: (done: number) => void;
}

const cancelled = () => new DOMException('The scan was replaced by a newer one.', 'AbortError');

/** One request on a worker of its own, ended with the answer, an error or the signal. */
export function runSameNumberColumns(q: SameNumberColumnRequest, options: SameNumberWorkerOptions = {}): Promise<SameNumberColumnTable> {
  return runOnWorker<SameNumberColumnTable>(options.start ?? createSameNumberWorker, q, {
    signal: options.signal, onProgress: options.onProgress, cancelled, failure: 'The same-number worker failed',
  });
}

/** Answers a request on this thread at once (the tests' stand-in for the worker). */
export function runSameNumberColumnsHere(q: SameNumberColumnRequest): SameNumberColumnTable {
  return answerHere<SameNumberColumnTable>((report) => answerSameNumberColumns(q, report));
}

const SLICE_MS = 12;

/** Shares of the progress bar: the columns (first scan of a list), the worker, the entries. */
const COLUMNS_SHARE = 0.3;
const WORKER_SHARE = 0.65;

/**
 * Same-number detection of a list on the worker: the list's columns read
 * here in slices (the first scan of the list), copied one per turn, the scan on the worker, the entries built here in slices.
 */
export async function scanSameNumberColumnsOnWorker<R>(
  records: readonly R[],
  o: SameNumberOptions,
  options: SameNumberWorkerOptions = {},
): Promise<SameNumberScan<R>> {
  const { signal, onProgress } = options;
  if (signal?.aborted) throw cancelled();
  const report = (base: number, share: number) => (p: number) => onProgress?.(base + share * p);
  const columns = await runSliced(partyColumnSteps(records, o), { budgetMs: SLICE_MS, signal, onProgress: report(0, COLUMNS_SHARE * 0.7) });
  await runSliced(partyTimeSteps(records, o, columns), { budgetMs: SLICE_MS, signal, onProgress: report(COLUMNS_SHARE * 0.7, COLUMNS_SHARE * 0.3) });
  const copies = {} as Parameters<typeof requestWith>[2];
  // One column per turn: each is one native copy of a few MB.
  for (const k of REQUEST_COLUMNS) {
    copies[k] = columns[k].slice();
    await timerTurn();
    if (signal?.aborted) throw cancelled();
  }
  const q = requestWith(columns, o, copies);
  const t = await runSameNumberColumns(q, { ...options, onProgress: report(COLUMNS_SHARE, WORKER_SHARE) });
  if (signal?.aborted) throw cancelled();
  return runSliced(sameNumberEntrySteps(records, columns, t, o), {
    budgetMs: SLICE_MS, signal, onProgress: report(COLUMNS_SHARE + WORKER_SHARE, 1 - COLUMNS_SHARE - WORKER_SHARE),
  });
}
