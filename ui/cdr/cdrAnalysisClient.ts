// Runs the CDR analyses that read no record (devices, SIMs, behavioural
// fingerprints, the chains' grouping) on a module worker: the thread reads
// the columns an analysis needs in slices (shared with the analyses that stay
// here, so it sends copies, one column per turn), the worker answers with the
// entries or a table of record positions, and the thread makes what needs
// the records in slices. A request whose signal aborts ends its worker, so a
// newer list or the last view closing leaves no analysis running.
import { runSliced, type Steps } from '../base/slicedWork';
import type { CdrDerivedAnalytics } from './cdrAnalytics';
import { COLUMNS_OF_ANALYSIS, type CdrAnalysisAnswer, type CdrAnalysisMessage, type CdrAnalysisRequest, type ColumnAnalysisName } from './analytics/columnAnalyses';
import { chainsOfTable } from './analytics/conversationChains';
import { fingerprintsOfTable } from './analytics/behavioralFingerprints';
import { within, type Indexed, type IndexedField } from './analytics/shared';

export function createCdrAnalysisWorker(): Worker {
  return new Worker(new URL('./analytics/analysisWorker.ts', import.meta.url), { type: 'module' });
}

/** The error of an analysis whose signal was aborted. */
export class CdrAnalysisCancelled extends Error {
  constructor() {
    super('The analysis was replaced by a newer one.');
    this.name = 'AbortError';
  }
}

/** The error of a worker that could not start (the thread runs the analysis instead). */
export class CdrAnalysisWorkerMissing extends Error {
  constructor(cause: unknown) {
    super(`The analysis worker did not start: ${cause instanceof Error ? cause.message : String(cause)}`);
    this.name = 'CdrAnalysisWorkerMissing';
  }
}

export interface CdrAnalysisOptions {
  /** Starts the worker; the tests and the benchmarks pass their own. */
  start?: () => Worker;
  signal?: AbortSignal;
  onProgress?: (fraction: number) => void;
}

const SLICE_MS = 12;
const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function buffersOf(q: CdrAnalysisRequest): ArrayBuffer[] {
  const out = new Set<ArrayBuffer>([q.times.buffer as ArrayBuffer, q.durations.buffer as ArrayBuffer, q.usageClasses.buffer as ArrayBuffer]);
  for (const c of Object.values(q.columns)) if (c) out.add(c.buffer as ArrayBuffer);
  return [...out];
}

/** One request on a worker of its own, ended with the answer, an error or the signal. */
export function runCdrAnalysis(q: CdrAnalysisRequest, options: CdrAnalysisOptions = {}): Promise<CdrAnalysisAnswer> {
  const { signal, onProgress } = options;
  if (signal?.aborted) return Promise.reject(new CdrAnalysisCancelled());
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = (options.start ?? createCdrAnalysisWorker)();
    } catch (e) {
      reject(new CdrAnalysisWorkerMissing(e));
      return;
    }
    let settled = false;
    const finish = (error: Error | null, answer?: CdrAnalysisAnswer) => {
      if (settled) return;
      settled = true;
      signal?.removeEventListener('abort', abort);
      worker.terminate();
      if (error) reject(error);
      else resolve(answer!);
    };
    const abort = () => finish(new CdrAnalysisCancelled());
    signal?.addEventListener('abort', abort, { once: true });
    // Aborted while the worker started: the listener came too late to hear it.
    if (signal?.aborted) {
      abort();
      return;
    }
    worker.onmessage = (event: MessageEvent<CdrAnalysisMessage>) => {
      if (settled) return;
      const m = event.data;
      if ('error' in m) finish(new Error(m.error));
      else if ('progress' in m) onProgress?.(m.progress);
      else finish(null, m.answer);
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      finish(new Error(event.message || 'The analysis worker failed'));
    };
    worker.postMessage(q, buffersOf(q));
  });
}

/** The columns of one analysis, read here as steps (those other analyses read already cost nothing). */
export function* analysisColumnSteps(ix: Indexed, name: ColumnAnalysisName): Steps<Omit<CdrAnalysisRequest, 'texts'>> {
  const fields: readonly IndexedField[] = COLUMNS_OF_ANALYSIS[name];
  const columns: Partial<Record<IndexedField, Int32Array>> = {};
  const parts = fields.length + 2;
  for (let f = 0; f < fields.length; f++) columns[fields[f]] = yield* within(ix.column(fields[f]), f / parts, (f + 1) / parts);
  const durations = yield* within(ix.durations(), fields.length / parts, (fields.length + 1) / parts);
  const usageClasses = yield* within(ix.usageClasses(), (fields.length + 1) / parts, 1);
  return { kind: 'cdrAnalysis', name, times: ix.times, durations, usageClasses, columns };
}

/** The request of one analysis over copies of its columns (the thread keeps its own for the analyses it runs). */
export function cdrAnalysisRequest(columns: Omit<CdrAnalysisRequest, 'texts'>, ix: Indexed): CdrAnalysisRequest {
  const copied: Partial<Record<IndexedField, Int32Array>> = {};
  for (const [k, v] of Object.entries(columns.columns)) copied[k as IndexedField] = v.slice();
  return {
    ...columns, times: columns.times.slice(), durations: columns.durations.slice(), usageClasses: columns.usageClasses.slice(),
    texts: ix.texts.list.slice(), columns: copied,
  };
}

/** `cdrAnalysisRequest` with the copies made one per turn (each is one native copy of a few MB). */
async function requestInTurns(columns: Omit<CdrAnalysisRequest, 'texts'>, ix: Indexed, signal?: AbortSignal): Promise<CdrAnalysisRequest> {
  const copy = async <A extends Int32Array | Float64Array | Uint8Array>(a: A): Promise<A> => {
    const out = a.slice() as A;
    await turn();
    if (signal?.aborted) throw new CdrAnalysisCancelled();
    return out;
  };
  const copied: Partial<Record<IndexedField, Int32Array>> = {};
  for (const [k, v] of Object.entries(columns.columns)) copied[k as IndexedField] = await copy(v);
  return {
    ...columns, times: await copy(columns.times), durations: await copy(columns.durations), usageClasses: await copy(columns.usageClasses),
    texts: ix.texts.list.slice(), columns: copied,
  };
}

/** The analysis of an answer, what needs the records made here as steps. */
export function* answerValueSteps<K extends ColumnAnalysisName>(ix: Indexed, answer: CdrAnalysisAnswer): Steps<CdrDerivedAnalytics[K]> {
  switch (answer.name) {
    case 'deviceAnalyticsData':
      return answer.entries as CdrDerivedAnalytics[K];
    case 'behavioralFingerprints':
      return (yield* fingerprintsOfTable(answer.table)) as CdrDerivedAnalytics[K];
    case 'simCardAnalytics': {
      // The worker names each change's record by its position.
      let k = 0;
      for (const e of answer.entries) {
        for (const c of e.imeiChangeHistory) {
          c.recordId = ix.records[Number(c.recordId)].id;
          if ((++k & 16383) === 0) yield 0.5;
        }
      }
      return answer.entries as CdrDerivedAnalytics[K];
    }
    case 'conversationChainAnalytics':
      return (yield* chainsOfTable(ix, answer.table)) as CdrDerivedAnalytics[K];
  }
}

/** One analysis of `ix` on a worker: columns read here in slices, the worker's answer, the rest here in slices. */
export async function cdrAnalysisOnWorker<K extends ColumnAnalysisName>(
  ix: Indexed,
  name: K,
  options: CdrAnalysisOptions = {},
): Promise<CdrDerivedAnalytics[K]> {
  const { signal, onProgress } = options;
  // Known before any column is read: the thread runs the analysis itself.
  if (!options.start && typeof Worker === 'undefined') throw new CdrAnalysisWorkerMissing('no Worker here');
  const slices = (to: number, from: number) => ({ budgetMs: SLICE_MS, signal, onProgress: (p: number) => onProgress?.(from + (to - from) * p) });
  const columns = await runSliced(analysisColumnSteps(ix, name), slices(0.3, 0));
  const q = await requestInTurns(columns, ix, signal);
  const answer = await runCdrAnalysis(q, { start: options.start, signal, onProgress: (p) => onProgress?.(0.3 + 0.6 * p) });
  if (signal?.aborted) throw new CdrAnalysisCancelled();
  return runSliced(answerValueSteps<K>(ix, answer), slices(1, 0.9));
}
