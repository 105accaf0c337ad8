// Runs the CDR analyses' passes that read no record (devices, SIMs,
// fingerprints, and the counts and orders of towers, chains and timeline) on
// a module worker, one a filtered list: the thread reads the columns an
// analysis needs in slices and sends
// each once (copies of those the analyses that stay here read too), the
// worker answers with the entries or a table, and the thread makes what
// needs the records in slices. A request whose signal aborts is dropped, and
// the worker ends when none waits, so a newer list or the last view closing
// leaves no analysis running.
import { runSliced, runToEnd, type Steps, timerTurn } from '../base/slicedWork';
import type { CdrDerivedAnalytics } from './cdrAnalytics';
import {
  COLUMNS_OF_ANALYSIS, type CdrAnalysisAnswer, type CdrAnalysisInbound, type CdrAnalysisMessage, type CdrColumnsPart, type ColumnAnalysisName,
} from './analytics/columnAnalyses';
import { chainsOfTable } from './analytics/conversationChains';
import { locationTimelineOfTable } from './analytics/locationTimeline';
import { towersOfTable } from './analytics/towerActivity';
import type { TowerLookup } from './towerEnrichment';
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
/** Entries copied per turn: 1 MB of the widest column. */
const COPY_STRETCH = 131_072;

/** The columns one analysis reads, read here as steps (those other analyses read already cost nothing). */
export function* analysisColumnSteps(ix: Indexed, name: ColumnAnalysisName): Steps<Partial<Record<IndexedField, Int32Array>>> {
  const fields: readonly IndexedField[] = COLUMNS_OF_ANALYSIS[name];
  const columns: Partial<Record<IndexedField, Int32Array>> = {};
  const parts = fields.length + 2;
  for (let f = 0; f < fields.length; f++) columns[fields[f]] = yield* within(ix.column(fields[f]), f / parts, (f + 1) / parts);
  yield* within(ix.durations(), fields.length / parts, (fields.length + 1) / parts);
  yield* within(ix.usageClasses(), (fields.length + 1) / parts, 1);
  return columns;
}

/** Text columns none of the analyses that stay on the thread reads (sent, not copied). */
const WORKER_ONLY: ReadonlySet<IndexedField> = new Set(['IMEI', 'IMSI', 'ADDRESS', 'LACSTARTA', 'CISTARTA']);

interface Waiting {
  resolve: (answer: CdrAnalysisAnswer) => void;
  reject: (error: Error) => void;
  onProgress?: (fraction: number) => void;
}

/**
 * The analyses' worker of one filtered list: each column is sent once (a
 * copy: the thread keeps its own for the analyses it runs), then the
 * requests, answered in turn. The worker ends when no request waits any
 * more; a later request starts another and sends the columns again.
 */
export class CdrAnalysisSession {
  private worker: Worker | null = null;
  private sent = new Set<string>();
  private textsSent = 0;
  private readonly waiting = new Map<number, Waiting>();
  private nextId = 1;
  /** Sends in order: a request goes after the columns it reads. */
  private queue: Promise<unknown> = Promise.resolve();

  constructor(private readonly ix: Indexed, private readonly start: () => Worker = createCdrAnalysisWorker) {}

  /** The worker's answer to one analysis; its columns read here in slices first. */
  async request(name: ColumnAnalysisName, options: CdrAnalysisOptions = {}): Promise<CdrAnalysisAnswer> {
    const { signal, onProgress } = options;
    const columns = await runSliced(analysisColumnSteps(this.ix, name), { budgetMs: SLICE_MS, signal, onProgress: (p) => onProgress?.(0.2 * p) });
    if (signal?.aborted) throw new CdrAnalysisCancelled();
    const id = this.nextId++;
    return new Promise<CdrAnalysisAnswer>((resolve, reject) => {
      const abort = () => {
        if (!this.waiting.delete(id)) return;
        reject(new CdrAnalysisCancelled());
        this.endWhenIdle();
      };
      const done = (f: () => void) => {
        signal?.removeEventListener('abort', abort);
        f();
      };
      this.waiting.set(id, {
        resolve: (a) => done(() => resolve(a)),
        reject: (e) => done(() => reject(e)),
        onProgress: (p) => onProgress?.(0.2 + 0.7 * p),
      });
      signal?.addEventListener('abort', abort, { once: true });
      this.queue = this.queue.then(async () => {
        if (!this.waiting.has(id)) return;
        try {
          const w = this.workerNow();
          await this.sendColumns(w, columns, signal);
          // (A worker that failed meanwhile has rejected every request.)
          if (this.worker === w && this.waiting.has(id)) w.postMessage({ kind: 'analysis', id, name } satisfies CdrAnalysisInbound);
        } catch (e) {
          const w = this.waiting.get(id);
          if (w) {
            this.waiting.delete(id);
            w.reject(e instanceof Error ? e : new Error(String(e)));
            this.endWhenIdle();
          }
        }
      });
    });
  }

  private workerNow(): Worker {
    if (this.worker) return this.worker;
    let w: Worker;
    try {
      w = this.start();
    } catch (e) {
      throw new CdrAnalysisWorkerMissing(e);
    }
    this.worker = w;
    this.sent = new Set();
    this.textsSent = 0;
    w.onmessage = (event: MessageEvent<CdrAnalysisMessage>) => {
      if (this.worker !== w) return;
      const m = event.data;
      // Not an answer of this protocol (another worker's script): none will come.
      if (typeof m?.id !== 'number') {
        const said = m && typeof m === 'object' && 'error' in m ? `: ${String(m.error)}` : '';
        this.failAll(new Error(`The analysis worker answered out of turn${said}`));
        return;
      }
      const waiting = this.waiting.get(m.id);
      if (!waiting) return;
      if ('progress' in m) {
        waiting.onProgress?.(m.progress);
        return;
      }
      this.waiting.delete(m.id);
      if ('error' in m) waiting.reject(new Error(m.error));
      else waiting.resolve(m.answer);
      this.endWhenIdle();
    };
    w.onerror = (event) => {
      event.preventDefault?.();
      if (this.worker === w) this.failAll(new Error(event.message || 'The analysis worker failed'));
    };
    return w;
  }

  /** The columns the worker lacks (copies made a stretch per turn). */
  private async sendColumns(w: Worker, columns: Partial<Record<IndexedField, Int32Array>>, signal?: AbortSignal): Promise<void> {
    // In stretches with a turn between: writing fresh memory costs the system a page at a time.
    const copy = async <A extends Int32Array | Float64Array | Uint8Array>(a: A): Promise<A> => {
      const out = new (a.constructor as new (n: number) => A)(a.length);
      for (let from = 0; from < a.length; from += COPY_STRETCH) {
        out.set(a.subarray(from, from + COPY_STRETCH), from);
        await timerTurn();
        if (signal?.aborted) throw new CdrAnalysisCancelled();
      }
      return out;
    };
    const part: CdrColumnsPart = { kind: 'columns', texts: [], trimmedOf: new Int32Array(0), columns: {} };
    if (!this.sent.has('times')) {
      part.times = await copy(this.ix.times);
      part.durations = await copy(runToEnd(this.ix.durations()));
      part.usageClasses = await copy(runToEnd(this.ix.usageClasses()));
    }
    for (const [k, v] of Object.entries(columns) as Array<[IndexedField, Int32Array]>) {
      if (this.sent.has(k)) continue;
      // The thread's own analyses do not read these: the worker takes them.
      if (WORKER_ONLY.has(k)) {
        // Sent to an earlier worker already (a request read it before that one ended): read again.
        const ids = v.buffer.byteLength === 0 && this.ix.n > 0 ? await runSliced(this.ix.column(k), { budgetMs: SLICE_MS, signal }) : v;
        part.columns[k] = ids;
        this.ix.forget(k);
      } else {
        part.columns[k] = await copy(v);
      }
    }
    if (this.worker !== w) return;
    const from = this.textsSent;
    part.trimmedOf = this.ix.texts.trimmedFrom(from);
    part.texts = this.ix.texts.texts.slice(from);
    this.textsSent = this.ix.texts.count;
    if (part.times) this.sent.add('times');
    for (const k of Object.keys(part.columns)) this.sent.add(k);
    const transfer = [part.times, part.durations, part.usageClasses, part.trimmedOf, ...Object.values(part.columns)]
      .filter((a): a is NonNullable<typeof a> => !!a)
      .map((a) => a.buffer as ArrayBuffer);
    w.postMessage(part, transfer);
  }

  private failAll(error: Error): void {
    const all = [...this.waiting.values()];
    this.waiting.clear();
    this.end();
    for (const w of all) w.reject(error);
  }

  private endWhenIdle(): void {
    if (this.waiting.size === 0) this.end();
  }

  private end(): void {
    this.worker?.terminate();
    this.worker = null;
  }
}

/** The tower list the timeline's entries are placed on. */
export interface Towers {
  lookup: TowerLookup;
  towerCount: number;
}

/** The analysis of an answer, what needs the records made here as steps. */
export function* answerValueSteps<K extends ColumnAnalysisName>(ix: Indexed, answer: CdrAnalysisAnswer, towers: Towers): Steps<CdrDerivedAnalytics[K]> {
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
    case 'cellTowerAnalytics':
      return (yield* towersOfTable(ix, answer.table)) as CdrDerivedAnalytics[K];
    case 'locationTimelineData':
      return (yield* locationTimelineOfTable(ix, answer.table, towers.lookup, towers.towerCount)) as CdrDerivedAnalytics[K];
  }
}

/** One analysis on the session's worker: columns read here in slices, the worker's answer, the rest here in slices. */
export async function cdrAnalysisOnWorker<K extends ColumnAnalysisName>(
  session: CdrAnalysisSession,
  ix: Indexed,
  name: K,
  towers: Towers,
  options: CdrAnalysisOptions = {},
): Promise<CdrDerivedAnalytics[K]> {
  const { signal, onProgress } = options;
  // Known before any column is read: the thread runs the analysis itself.
  if (!options.start && typeof Worker === 'undefined') throw new CdrAnalysisWorkerMissing('no Worker here');
  const answer = await session.request(name, options);
  if (signal?.aborted) throw new CdrAnalysisCancelled();
  return runSliced(answerValueSteps<K>(ix, answer, towers), { budgetMs: SLICE_MS, signal, onProgress: (p) => onProgress?.(0.9 + 0.1 * p) });
}
