// Runs the same-number scan of a LAC or SMS list on a module worker: the
// request is made of the list's party columns (copies, transferred); the answer's compact tables become the
// view's entries, their records taken from the list by position only when an
// entry's detail or export reads them. A request whose signal aborts ends its
// worker, so a newer list or a closed view leaves no scan running.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { runSliced, type Steps } from '../base/slicedWork';
import { answerHere, runOnWorker } from '../base/workerAnswer';
import { partyColumnSteps, type PartyColumns } from './partyColumns';
import type { SameNumberABPartyEntry, SameNumberOptions, SameNumberScan } from './sameNumber';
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

const text = (v: unknown) => (v == null ? '' : String(v).trim());

type ColumnKey = 'aNumber' | 'bNumber' | 'times' | 'activity' | 'lac' | 'cell';
const COLUMN_KEYS: readonly ColumnKey[] = ['aNumber', 'bNumber', 'times', 'activity', 'lac', 'cell'];

/** The request's parts other than the list columns. */
function requestParams(columns: PartyColumns, o: SameNumberOptions): Omit<SameNumberColumnRequest, ColumnKey | 'count'> {
  const place = o.placeFields ? o.placeValues : undefined;
  // -1 keeps any place (blank), -2 names a text no record of the list holds.
  const placeId = (value: string | undefined) => {
    const t = text(value);
    return t ? (columns.placeIds.get(t) ?? -2) : -1;
  };
  return {
    numberCount: columns.numberCount,
    placeLac: placeId(place?.[0]),
    placeCell: placeId(place?.[1]),
    byDate: Boolean(o.dateFrom || o.dateTo),
    from: o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN,
    to: o.dateTo ? endOfLocalDay(o.dateTo) : NaN,
  };
}

/** The request over a list's columns, at once (copies of them, for the worker to take). */
export function sameNumberColumnRequest(columns: PartyColumns, o: SameNumberOptions): SameNumberColumnRequest {
  const copies = {} as Record<ColumnKey, Int32Array | Uint32Array | Float64Array>;
  for (const k of COLUMN_KEYS) copies[k] = columns[k].slice();
  return { ...requestParams(columns, o), ...copies, count: columns.count } as SameNumberColumnRequest;
}

/** Entries built per step of `sameNumberEntrySteps`. */
const ENTRY_STEP = 2000;

/**
 * Entry e of a scan's table, its records taken from `records` (the list the
 * table's positions are of) when first read (its detail, an export), not for
 * every entry at once. `activityLabel` names an activity text id.
 */
export function sameNumberTableEntry<R>(
  records: readonly R[], t: SameNumberColumnTable, e: number, o: SameNumberOptions, activityLabel: (id: number) => string,
): SameNumberABPartyEntry<R> {
  const get = (r: R, k: string) => (r as Record<string, unknown>)[k];
  const lo = t.start[e];
  const hi = t.start[e + 1];
  const activityBreakdown: Record<string, number> = {};
  for (let k = t.activityStart[e]; k < t.activityStart[e + 1]; k++) {
    const l = activityLabel(t.activityText[k]);
    activityBreakdown[l] = (activityBreakdown[l] ?? 0) + t.activityCount[k];
  }
  const at = records[t.labelAt[e]];
  const entry = {
    number: text(get(at, t.labelOnB[e] ? o.bField : o.aField)),
    type: t.sameRecord[e] ? 'same_record' : 'dual_role',
    recordCount: hi - lo,
    countAsAParty: t.countA[e],
    countAsBParty: t.countB[e],
    activityBreakdown,
    records: [] as R[],
    firstSeen: Number.isNaN(t.first[e]) ? undefined : new Date(t.first[e]),
    lastSeen: Number.isNaN(t.last[e]) ? undefined : new Date(t.last[e]),
  } satisfies SameNumberABPartyEntry<R>;
  let list: R[] | null = null;
  Object.defineProperty(entry, 'records', {
    enumerable: true,
    get: () => {
      if (!list) {
        list = new Array<R>(hi - lo);
        for (let k = lo; k < hi; k++) list[k - lo] = records[t.positions[k]];
      }
      return list;
    },
  });
  return entry;
}

/** The entries of a table as steps, their records taken from `records` (the list `columns` are of). */
export function* sameNumberEntrySteps<R>(
  records: readonly R[], columns: PartyColumns, t: SameNumberColumnTable, o: SameNumberOptions,
): Steps<SameNumberScan<R>> {
  const activityLabel = (id: number) => columns.activityTexts[id] || 'Unknown';
  const entries: SameNumberABPartyEntry<R>[] = new Array(t.entries);
  for (let e = 0; e < t.entries; e++) {
    if (e > 0 && e % ENTRY_STEP === 0) yield e / t.entries;
    entries[e] = sameNumberTableEntry(records, t, e, o, activityLabel);
  }
  return { scopeCount: t.scopeCount, entries };
}

const SLICE_MS = 12;
const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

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
  const columns = await runSliced(partyColumnSteps(records, o), { budgetMs: SLICE_MS, signal, onProgress: report(0, COLUMNS_SHARE) });
  const copies = {} as Record<ColumnKey, Int32Array | Uint32Array | Float64Array>;
  // One column per turn: each is one native copy of a few MB.
  for (const k of COLUMN_KEYS) {
    copies[k] = columns[k].slice();
    await turn();
    if (signal?.aborted) throw cancelled();
  }
  const q = { ...requestParams(columns, o), ...copies, count: columns.count } as SameNumberColumnRequest;
  const t = await runSameNumberColumns(q, { ...options, onProgress: report(COLUMNS_SHARE, WORKER_SHARE) });
  if (signal?.aborted) throw cancelled();
  return runSliced(sameNumberEntrySteps(records, columns, t, o), {
    budgetMs: SLICE_MS, signal, onProgress: report(COLUMNS_SHARE + WORKER_SHARE, 1 - COLUMNS_SHARE - WORKER_SHARE),
  });
}
