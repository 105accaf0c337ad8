// Runs the LAC analyses on a module worker over the record columns: the
// columns are read here in slices the first time a list is analysed (and kept
// for it), the columns a request needs are copied one per turn and
// transferred, and the answer's compact tables become what the views show,
// their record objects taken from the list by position only for the rows
// read. A request whose signal aborts ends its worker.
import { timerTurn } from '../base/slicedWork';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { answerHere, answerSteps, runOnWorker } from '../base/workerAnswer';
import { analyzeCallSmsLinks, type LinkAnalysis } from './callLinks';
import {
  dayRange, eventAddress, MIN_CLUSTER_MESSAGE, type CoLocationEvent, type CoLocationOptions, type FrequentPresenceOptions,
  type FrequentVisitor, type TowerAddressLookup,
} from './coLocation';
import {
  lacAnalysisSteps, type CoLocationTable, type FrequentTable, type LacAnalysisAnswer, type LacAnalysisRequest, type TravelTable,
} from './lacAnalysisColumns';
import { lacColumnsOf, lacFieldOf, type LacColumns, type LacExtraField } from './lacColumns';
import type { LacRecord } from './lacRecord';
import { noTrackMessage, stopsOf, type DataSpan, type TowerLookupFn, type TravelQuery, type TravelResult } from './towerTravel';

export function createLacAnalysisWorker(): Worker {
  return new Worker(new URL('./lacAnalysisWorker.ts', import.meta.url), { type: 'module' });
}

export interface LacWorkerOptions {
  /** Starts the worker; the tests and benchmarks pass their own. */
  start?: () => Worker;
  signal?: AbortSignal;
  /** The share done, 0 to 1: reading the columns (a list's first analysis), then the worker. */
  onProgress?: (done: number) => void;
}

const cancelled = () => new DOMException('The analysis was replaced by a newer one.', 'AbortError');
const SLICE_MS = 12;

/** Answers a request on this thread (where no worker can start: Node, tests). */
export function answerLacAnalysisHere<A extends LacAnalysisAnswer>(q: LacAnalysisRequest): A {
  return answerHere<A>((report) => answerSteps(() => lacAnalysisSteps(q) as Generator<number, A, void>, report, 0));
}

/** One request on a worker of its own, ended with the answer, an error or the signal. */
export async function runLacAnalysis<A extends LacAnalysisAnswer>(q: LacAnalysisRequest, o: LacWorkerOptions = {}): Promise<A> {
  if (!o.start && typeof Worker === 'undefined') {
    await timerTurn();
    if (o.signal?.aborted) throw cancelled();
    return answerLacAnalysisHere<A>(q);
  }
  return runOnWorker<A>(o.start ?? createLacAnalysisWorker, q, {
    signal: o.signal, onProgress: o.onProgress, cancelled, failure: 'The LAC analysis worker stopped without an answer.',
  });
}

type ColumnName = 'times' | 'MSISDN' | 'LAC' | 'CELL_ID' | 'tower' | LacExtraField;
const isExtra = (n: ColumnName): n is LacExtraField => n === 'OTHER_PARTY_NUMBER' || n === 'IMEI';
type Copies = Record<ColumnName, Float64Array | Int32Array> & { textCodes: Uint16Array; textStarts: Uint32Array };

/**
 * The columns of the list (read in slices on its first analysis, further
 * fields on the first analysis that reads them) and copies of the named
 * ones and of the text table, one per turn.
 */
async function columnsFor(records: readonly LacRecord[], names: readonly ColumnName[], o: LacWorkerOptions, share: number) {
  const base = lacColumnsOf(records);
  const extraNames = names.filter(isExtra);
  const extras = extraNames.map((f) => lacFieldOf(records, f));
  const pending = [base, ...extras].filter((v) => !v.ready).length;
  let done = 0;
  const slices = { budgetMs: SLICE_MS, signal: o.signal, onProgress: (p: number) => o.onProgress?.((share * (done + p)) / Math.max(1, pending)) };
  const fresh = !base.ready;
  const columns = await base.prepare(slices);
  if (fresh) done++;
  const fields: Partial<Record<LacExtraField, Int32Array>> = {};
  for (let k = 0; k < extras.length; k++) {
    const was = extras[k].ready;
    fields[extraNames[k]] = await extras[k].prepare(slices);
    if (!was) done++;
  }
  const copies = {} as Copies;
  for (const name of names) {
    const column = isExtra(name) ? fields[name]! : columns[name];
    copies[name] = column.slice();
    await timerTurn();
    if (o.signal?.aborted) throw cancelled();
  }
  Object.assign(copies, columns.table.copies());
  const left = pending > 0 ? share : 0;
  const worker: LacWorkerOptions = { ...o, onProgress: (p) => o.onProgress?.(left + (1 - left) * p) };
  return { columns, copies, worker };
}

const texts = (copies: Copies) => ({ textCodes: copies.textCodes, textStarts: copies.textStarts });

export type CoLocationSortKey = 'towerId' | 'approximateTime' | 'involvedMsisdns' | 'recordCount';

/** The events of a co-location search as a table: each event made when first read. */
export class CoLocationEvents {
  private readonly made = new Map<number, CoLocationEvent>();
  constructor(
    private readonly records: readonly LacRecord[],
    private readonly columns: LacColumns,
    readonly table: CoLocationTable,
    private readonly towerAddress?: TowerAddressLookup,
  ) {}

  get count(): number {
    return this.table.events;
  }

  /** Event e (in the order found: cells in order of first appearance, windows by start). */
  event(e: number): CoLocationEvent {
    let ev = this.made.get(e);
    if (ev) return ev;
    const { records, table: t } = this;
    const lo = t.eventLo[e];
    const hi = t.eventHi[e];
    let names: string[] | undefined;
    let list: LacRecord[] | undefined;
    let address: string | undefined;
    const towerAddress = this.towerAddress;
    ev = {
      towerId: this.columns.table.texts[t.eventTower[e]],
      get address() {
        return (address ??= eventAddress(records[t.order[lo]], towerAddress));
      },
      approximateTime: new Date(t.eventTime[e]),
      get involvedMsisdns() {
        if (!names) {
          const set = new Set<string>();
          for (let k = lo; k < hi; k++) set.add(records[t.order[k]].MSISDN as string);
          names = [...set].sort();
        }
        return names;
      },
      msisdnCount: t.eventNumbers[e],
      recordCount: hi - lo,
      get records() {
        if (!list) {
          list = new Array<LacRecord>(hi - lo);
          for (let k = lo; k < hi; k++) list[k - lo] = records[t.order[k]];
        }
        return list;
      },
    };
    this.made.set(e, ev);
    return ev;
  }

  /** Every event, in the order found (the tests and exports). */
  all(): CoLocationEvent[] {
    return Array.from({ length: this.count }, (_, e) => this.event(e));
  }

  /** The values a column sorts by, one per event: tower texts as their rank in character-code order. */
  sortKeys(key: CoLocationSortKey): Float64Array {
    const t = this.table;
    const keys = new Float64Array(t.events);
    if (key === 'approximateTime') keys.set(t.eventTime);
    else if (key === 'involvedMsisdns') keys.set(t.eventNumbers);
    else if (key === 'recordCount') for (let e = 0; e < t.events; e++) keys[e] = t.eventHi[e] - t.eventLo[e];
    else {
      // The events of a cell come one after another: one look-up per run.
      const distinct = new Set<number>();
      for (let e = 0; e < t.events; e++) if (e === 0 || t.eventTower[e] !== t.eventTower[e - 1]) distinct.add(t.eventTower[e]);
      const ids = [...distinct];
      const text = (id: number) => this.columns.table.texts[id];
      ids.sort((a, b) => (text(a) < text(b) ? -1 : text(a) > text(b) ? 1 : 0));
      const rank = new Map(ids.map((id, k) => [id, k]));
      let k = 0;
      for (let e = 0; e < t.events; e++) {
        if (e === 0 || t.eventTower[e] !== t.eventTower[e - 1]) k = rank.get(t.eventTower[e])!;
        keys[e] = k;
      }
    }
    return keys;
  }
}

/** The co-location search over every record of the list, on the worker. */
export async function findCoLocationOnWorker(
  records: readonly LacRecord[],
  options: CoLocationOptions,
  towerAddress?: TowerAddressLookup,
  o: LacWorkerOptions = {},
): Promise<CoLocationEvents> {
  if (!(options.minCluster >= 2)) throw new Error(MIN_CLUSTER_MESSAGE);
  const range = dayRange(options.dateFrom, options.dateTo);
  const { columns, copies, worker } = await columnsFor(records, ['times', 'MSISDN', 'tower'], o, 0.4);
  const table = await runLacAnalysis<CoLocationTable>({
    kind: 'coLocation', count: columns.count, times: copies.times as Float64Array, msisdn: copies.MSISDN as Int32Array,
    tower: copies.tower as Int32Array, ...texts(copies), from: range.from, to: range.to, byDate: range.active,
    windowMs: Math.max(1, options.windowSeconds) * 1000, minCluster: options.minCluster,
  }, worker);
  return new CoLocationEvents(records, columns, table, towerAddress);
}

/** Positions of a key column in the order of a stable sort, on the worker. */
export async function sortOrderOnWorker(keys: Float64Array, desc: boolean, o: LacWorkerOptions = {}): Promise<Uint32Array> {
  const answer = await runLacAnalysis<{ order: Uint32Array }>({ kind: 'order', keys, desc }, o);
  return answer.order;
}

/** The frequent visitors of one cell, on the worker (in order of first appearance). */
export async function findFrequentVisitorsOnWorker(
  records: readonly LacRecord[],
  q: FrequentPresenceOptions,
  o: LacWorkerOptions = {},
): Promise<FrequentVisitor[]> {
  const { columns, copies, worker } = await columnsFor(records, ['times', 'MSISDN', 'LAC', 'CELL_ID', 'IMEI'], o, 0.4);
  const t = await runLacAnalysis<FrequentTable>({
    kind: 'frequent', count: columns.count, times: copies.times as Float64Array, msisdn: copies.MSISDN as Int32Array,
    lac: copies.LAC as Int32Array, cell: copies.CELL_ID as Int32Array, imei: copies.IMEI as Int32Array, ...texts(copies),
    lacId: columns.table.idOf(q.lac), cellId: columns.table.idOf(q.cellId), from: startOfLocalDay(q.dateFrom), to: endOfLocalDay(q.dateTo), minCount: q.minCount,
  }, worker);
  const text = (id: number) => columns.table.texts[id];
  const out: FrequentVisitor[] = new Array(t.visitors);
  for (let v = 0; v < t.visitors; v++) {
    let days: string[] | undefined;
    let imeis: Set<string> | undefined;
    out[v] = {
      msisdn: text(t.msisdnId[v]).trim(),
      presenceCount: t.presence[v],
      firstSeenInTower: new Date(t.first[v]),
      lastSeenInTower: new Date(t.last[v]),
      get uniqueDatesOfPresence() {
        return (days ??= t.days[v].split('\n'));
      },
      set uniqueDatesOfPresence(list: string[]) {
        days = list;
      },
      get associatedIMEIs() {
        if (!imeis) {
          imeis = new Set();
          for (let k = t.imeiStart[v]; k < t.imeiStart[v + 1]; k++) imeis.add(text(t.imeiIds[k]).trim());
        }
        return imeis;
      },
      set associatedIMEIs(set: Set<string>) {
        imeis = set;
      },
    };
  }
  return out;
}

/** The call/SMS links of one number: the records naming it found on the worker, counted here (they are few). */
export async function analyzeCallSmsLinksOnWorker(
  records: readonly LacRecord[],
  target: string,
  o: LacWorkerOptions = {},
): Promise<LinkAnalysis | null> {
  const { columns, copies, worker } = await columnsFor(records, ['MSISDN', 'OTHER_PARTY_NUMBER'], o, 0.6);
  const { positions } = await runLacAnalysis<{ positions: Uint32Array }>({
    kind: 'links', count: columns.count, msisdn: copies.MSISDN as Int32Array, other: copies.OTHER_PARTY_NUMBER as Int32Array,
    targetId: columns.table.idOf(target),
  }, worker);
  if (o.signal?.aborted) throw cancelled();
  return analyzeCallSmsLinks(Array.from(positions, (p) => records[p]), target);
}

async function travelTable(records: readonly LacRecord[], chosen: string, from: number, to: number, spanOnly: boolean, o: LacWorkerOptions) {
  const { columns, copies, worker } = await columnsFor(records, ['times', 'MSISDN', 'LAC', 'CELL_ID'], o, 0.6);
  const table = await runLacAnalysis<TravelTable>({
    kind: 'travel', count: columns.count, times: copies.times as Float64Array, msisdn: copies.MSISDN as Int32Array,
    lac: copies.LAC as Int32Array, cell: copies.CELL_ID as Int32Array, ...texts(copies), chosen, from, to, spanOnly,
  }, worker);
  return { table, times: columns.times };
}

const spanOf = (t: TravelTable): DataSpan | null =>
  t.spanCount === 0 || Number.isNaN(t.spanFirst) ? null : { count: t.spanCount, first: new Date(t.spanFirst), last: new Date(t.spanLast) };

/** The chosen number's data span (records with LAC and cell, earliest and latest readable time), on the worker. */
export async function dataSpanOnWorker(records: readonly LacRecord[], chosen: string, o: LacWorkerOptions = {}): Promise<DataSpan | null> {
  if (!chosen) return null;
  return spanOf((await travelTable(records, chosen, -Infinity, Infinity, true, o)).table);
}

/** The tower travel stops of one number: its records found and sorted on the worker, made into stops here. */
export async function trackTowerMovementOnWorker(
  records: readonly LacRecord[],
  query: TravelQuery,
  lookup: TowerLookupFn,
  format: (d: Date) => string,
  o: LacWorkerOptions = {},
): Promise<TravelResult> {
  if (!query.msisdn) return { error: 'MSISDN is required.' };
  const from = query.startDate ? startOfLocalDay(query.startDate) : -Infinity;
  const to = query.endDate ? endOfLocalDay(query.endDate) : Infinity;
  const { table: t, times } = await travelTable(records, query.msisdn, from, to, false, o);
  if (t.positions.length === 0) return { error: noTrackMessage(spanOf(t), t.anyMatch, t.anyCell, format) };
  const kept = Array.from(t.positions, (p) => ({ r: records[p], t: times[p] }));
  return { stops: stopsOf(kept, lookup) };
}

/** The distinct non-blank MSISDN texts of the list, sorted by character code (the number choosers), on the worker. */
export async function distinctMsisdnsOnWorker(records: readonly LacRecord[], o: LacWorkerOptions = {}): Promise<string[]> {
  const { columns, copies, worker } = await columnsFor(records, ['MSISDN'], o, 0.7);
  const { ids } = await runLacAnalysis<{ ids: Int32Array }>({
    kind: 'numbers', count: columns.count, msisdn: copies.MSISDN as Int32Array, ...texts(copies),
  }, worker);
  return Array.from(ids, (id) => columns.table.texts[id]);
}
