// The analyses that read no record, run over the columns read from them:
// what the CDR analyses' worker answers (devices, SIMs, behavioural
// fingerprints, tower activity, the conversation chains and the location
// timeline as record positions). The thread
// sends each column once, as ids of its text table; the answer
// is the analysis' entries (devices and SIMs: a few), or a table the thread
// turns into objects in slices (the fingerprints: a few arrays in place of
// some thirty objects a number; towers, chains and the timeline: record
// positions, whose entries the thread makes from its records). Nothing here reads a record, so the
// module runs on a worker as well as on the thread (the tests do).
import type { Steps } from '../../base/slicedWork';
import { Indexed, type IndexedField } from './shared';
import { deviceSteps, type DeviceAnalyticsEntry } from './deviceAnalytics';
import { simEntrySteps, type SimCardAnalyticsEntry } from './simAnalytics';
import { fingerprintTableSteps, type FingerprintTable } from './behavioralFingerprints';
import { chainTableSteps, type ChainTable } from './conversationChains';
import { locationTimelineTableSteps, type LocationTimelineTable } from './locationTimeline';
import { towerTableSteps, type TowerTable } from './towerActivity';

/** The analyses the worker answers, with the text columns each reads. */
export const COLUMNS_OF_ANALYSIS = {
  deviceAnalyticsData: ['IMEI', 'IMSI', 'APARTY', 'BPARTY'],
  simCardAnalytics: ['IMSI', 'APARTY', 'IMEI'],
  behavioralFingerprints: ['APARTY', 'BPARTY', 'ADDRESS', 'LACSTARTA', 'CISTARTA'],
  conversationChainAnalytics: ['APARTY', 'BPARTY'],
  locationTimelineData: ['APARTY', 'LACSTARTA', 'CISTARTA'],
  cellTowerAnalytics: ['LACSTARTA', 'CISTARTA', 'APARTY', 'BPARTY'],
} as const satisfies Record<string, readonly IndexedField[]>;

export type ColumnAnalysisName = keyof typeof COLUMNS_OF_ANALYSIS;

export const isColumnAnalysis = (name: string): name is ColumnAnalysisName => Object.hasOwn(COLUMNS_OF_ANALYSIS, name);

/**
 * What the thread sends, in order: parts of the columns (the first with the
 * times, durations and usage classes), each with the texts its table gained
 * since the last part; then requests, each answered in turn over every part
 * sent before it.
 */
export type CdrAnalysisInbound = CdrColumnsPart | { kind: 'analysis'; id: number; name: ColumnAnalysisName };

export interface CdrColumnsPart {
  kind: 'columns';
  /** Epoch ms of each record, NaN when unreadable (first part only). */
  times?: Float64Array;
  durations?: Float64Array;
  usageClasses?: Uint8Array;
  /** The texts the thread's table gained, and the ids of their trimmed forms. */
  texts: string[];
  trimmedOf: Int32Array;
  columns: Partial<Record<IndexedField, Int32Array>>;
}

export type CdrAnalysisAnswer =
  | { name: 'deviceAnalyticsData'; entries: DeviceAnalyticsEntry[] }
  /** Each IMEI change's `recordId` holds the record's position in the list. */
  | { name: 'simCardAnalytics'; entries: SimCardAnalyticsEntry[] }
  | { name: 'behavioralFingerprints'; table: FingerprintTable }
  | { name: 'conversationChainAnalytics'; table: ChainTable }
  | { name: 'locationTimelineData'; table: LocationTimelineTable }
  | { name: 'cellTowerAnalytics'; table: TowerTable };

export type CdrAnalysisMessage = { id: number } & ({ progress: number } | { answer: CdrAnalysisAnswer } | { error: string });

/** The analysis over the columns as steps. */
export function* columnAnalysisSteps(ix: Indexed, name: ColumnAnalysisName): Steps<CdrAnalysisAnswer> {
  switch (name) {
    case 'deviceAnalyticsData':
      return { name, entries: yield* deviceSteps(ix) };
    case 'simCardAnalytics':
      return { name, entries: yield* simEntrySteps(ix, String) };
    case 'behavioralFingerprints':
      return { name, table: yield* fingerprintTableSteps(ix) };
    case 'conversationChainAnalytics':
      return { name, table: yield* chainTableSteps(ix) };
    case 'locationTimelineData':
      return { name, table: yield* locationTimelineTableSteps(ix) };
    case 'cellTowerAnalytics':
      return { name, table: yield* towerTableSteps(ix) };
  }
  throw new Error(`No such analysis: ${String(name)}`);
}

/** The order the worker answers waiting requests in. */
const FIRST: readonly string[] = ['locationTimelineData', 'conversationChainAnalytics', 'cellTowerAnalytics', 'behavioralFingerprints', 'deviceAnalyticsData', 'simCardAnalytics'];
const rank = (name: string) => {
  const k = FIRST.indexOf(name);
  return k < 0 ? FIRST.length : k;
};

/** How often progress is posted, ms. */
const PROGRESS_MS = 100;

/**
 * The worker's side: takes the parts of the columns and answers each request
 * with progress now and then, then the answer (its typed arrays transferred)
 * or the error. Columns read for one analysis (the time order, the trimmed
 * texts) serve the next.
 */
export function cdrAnalysisHandler(post: (m: CdrAnalysisMessage, transfer?: ArrayBuffer[]) => void): (m: CdrAnalysisInbound) => void {
  let ix: Indexed | null = null;
  const waiting: Array<{ id: number; name: ColumnAnalysisName }> = [];
  const answer = ({ id, name }: { id: number; name: ColumnAnalysisName }) => {
    try {
      if (!ix) throw new Error('No columns were sent');
      const steps = columnAnalysisSteps(ix, name);
      let next = performance.now() + PROGRESS_MS;
      for (;;) {
        const r = steps.next();
        if (r.done) {
          const transfer = 'table' in r.value ? Object.values(r.value.table).filter(ArrayBuffer.isView).map((a) => a.buffer as ArrayBuffer) : [];
          post({ id, answer: r.value }, transfer);
          return;
        }
        if (performance.now() >= next) {
          next = performance.now() + PROGRESS_MS;
          post({ id, progress: r.value });
        }
      }
    } catch (e) {
      post({ id, error: e instanceof Error ? e.message : String(e) });
    }
  };
  // First those whose answer leaves the thread the most to make, so its share overlaps the rest here.
  const answerNext = () => {
    if (waiting.length === 0) return;
    let best = 0;
    for (let k = 1; k < waiting.length; k++) if (rank(waiting[k].name) < rank(waiting[best].name)) best = k;
    answer(waiting.splice(best, 1)[0]);
    if (waiting.length > 0) setTimeout(answerNext, 0);
  };
  return (m) => {
    if (m.kind === 'columns') {
      if (!ix) {
        if (!m.times || !m.durations || !m.usageClasses) throw new Error('The first part of the columns holds the times');
        ix = new Indexed([], m.times, { durations: m.durations, usageClasses: m.usageClasses });
      }
      ix.texts.mirror(m.texts, m.trimmedOf);
      ix.give(m.columns);
      return;
    }
    waiting.push(m);
    // Requests sent together are all in before one is chosen.
    if (waiting.length === 1) setTimeout(answerNext, 0);
  };
}
