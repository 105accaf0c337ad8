// The analyses that read no record, run over the columns read from them:
// what the CDR analyses' worker answers (devices, SIMs, behavioural
// fingerprints, and the conversation chains as record positions). A request
// holds one analysis' columns as ids of the thread's text table; the answer
// is the analysis' entries (devices and SIMs: a few), or a table the thread
// turns into objects in slices (the fingerprints: a few arrays in place of
// some thirty objects a number; the chains: record positions, whose calls the
// thread makes from its records). Nothing here reads a record, so the
// module runs on a worker as well as on the thread (the tests do).
import type { Steps } from '../../base/slicedWork';
import { Indexed, type IndexedField } from './shared';
import { deviceSteps, type DeviceAnalyticsEntry } from './deviceAnalytics';
import { simEntrySteps, type SimCardAnalyticsEntry } from './simAnalytics';
import { fingerprintTableSteps, type FingerprintTable } from './behavioralFingerprints';
import { chainTableSteps, type ChainTable } from './conversationChains';

/** The analyses the worker answers, with the text columns each reads. */
export const COLUMNS_OF_ANALYSIS = {
  deviceAnalyticsData: ['IMEI', 'IMSI', 'APARTY', 'BPARTY'],
  simCardAnalytics: ['IMSI', 'APARTY', 'IMEI'],
  behavioralFingerprints: ['APARTY', 'BPARTY', 'ADDRESS', 'LACSTARTA', 'CISTARTA'],
  conversationChainAnalytics: ['APARTY', 'BPARTY'],
} as const satisfies Record<string, readonly IndexedField[]>;

export type ColumnAnalysisName = keyof typeof COLUMNS_OF_ANALYSIS;

export const isColumnAnalysis = (name: string): name is ColumnAnalysisName => Object.hasOwn(COLUMNS_OF_ANALYSIS, name);

export interface CdrAnalysisRequest {
  kind: 'cdrAnalysis';
  name: ColumnAnalysisName;
  /** Epoch ms of each record, NaN when unreadable. */
  times: Float64Array;
  durations: Float64Array;
  usageClasses: Uint8Array;
  /** The thread's text table of this recomputation, as far as the columns use it. */
  texts: string[];
  columns: Partial<Record<IndexedField, Int32Array>>;
}

export type CdrAnalysisAnswer =
  | { name: 'deviceAnalyticsData'; entries: DeviceAnalyticsEntry[] }
  /** Each IMEI change's `recordId` holds the record's position in the list. */
  | { name: 'simCardAnalytics'; entries: SimCardAnalyticsEntry[] }
  | { name: 'behavioralFingerprints'; table: FingerprintTable }
  | { name: 'conversationChainAnalytics'; table: ChainTable };

export type CdrAnalysisMessage = { progress: number } | { answer: CdrAnalysisAnswer } | { error: string };

/** The columns of a request as the analyses read them. */
export function indexedOfRequest(q: CdrAnalysisRequest): Indexed {
  return new Indexed([], q.times, { texts: q.texts, columns: q.columns, durations: q.durations, usageClasses: q.usageClasses });
}

/** The analysis of a request as steps. */
export function* columnAnalysisSteps(q: CdrAnalysisRequest): Steps<CdrAnalysisAnswer> {
  const ix = indexedOfRequest(q);
  switch (q.name) {
    case 'deviceAnalyticsData':
      return { name: q.name, entries: yield* deviceSteps(ix) };
    case 'simCardAnalytics':
      return { name: q.name, entries: yield* simEntrySteps(ix, String) };
    case 'behavioralFingerprints':
      return { name: q.name, table: yield* fingerprintTableSteps(ix) };
    case 'conversationChainAnalytics':
      return { name: q.name, table: yield* chainTableSteps(ix) };
  }
  throw new Error(`No such analysis: ${String((q as { name: unknown }).name)}`);
}

/** How often progress is posted, ms. */
const PROGRESS_MS = 100;

/** Answers one request: progress now and then, then the answer (its typed arrays transferred) or the error. */
export function answerCdrAnalysis(q: CdrAnalysisRequest, post: (m: CdrAnalysisMessage, transfer?: ArrayBuffer[]) => void): void {
  try {
    const steps = columnAnalysisSteps(q);
    let next = performance.now() + PROGRESS_MS;
    for (;;) {
      const r = steps.next();
      if (r.done) {
        const transfer = 'table' in r.value ? Object.values(r.value.table).filter(ArrayBuffer.isView).map((a) => a.buffer as ArrayBuffer) : [];
        post({ answer: r.value }, transfer);
        return;
      }
      if (performance.now() >= next) {
        next = performance.now() + PROGRESS_MS;
        post({ progress: r.value });
      }
    }
  } catch (e) {
    post({ error: e instanceof Error ? e.message : String(e) });
  }
}
