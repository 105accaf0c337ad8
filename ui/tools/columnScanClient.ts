// Runs the CDR tools' column scans on a module worker: the request is made
// of the store's list columns (copies, transferred) and of small tables over
// the store's text ids; the answer's compact tables become the rows the views
// hold (entries, ranking rows), their records taken from the list by
// position. A request whose signal aborts ends its worker, so a newer filter
// or a closed view leaves no scan running and no stale answer behind.
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { cdrTexts, fieldText, listColumnsReadySteps, pickListColumnsSteps, type CdrRecord, type ListColumns } from '../cdr';
import { rowsForFields } from '../base/rowList';
import { normalizeBdNumber, sameNumberTableEntry, type SameNumberABPartyEntry, type SameNumberOptions, type SameNumberScan } from '../location';
import { parseDate } from '../base/dateUtils';
import { runSliced, runToEnd, type Steps, timerTurn } from '../base/slicedWork';
import { trimmedText } from '../base/textTable';
import { answerHere, runOnWorker } from '../base/workerAnswer';
import type { SmsRecord } from '../sms';
import { keepRankingOrders, usageFlagBits, type NumberActivityStats } from './activityRanking';
import { caseNumber, fromTo, smsCaseEvent } from '../records/caseModel';
import { frequencyOf, strengthOf, type CommunicationPattern } from './communicationPatterns';
import {
  answerColumnScan, type ActivityColumnsRequest, type ActivityTable, type ColumnScanAnswer, type ColumnScanMessage, type ColumnScanRequest,
  type PatternColumnsRequest, type PatternTable, type QualityColumnsRequest, type QualityTable, type SameNumberColumnsRequest, type SameNumberTable,
  TEXT_BLANK, TEXT_PHONE, type TimelineOrderTable,
} from './columnScans';
import { BD_PHONE_PATTERN, KEPT_PER_KIND, qualityReportOf, type DataQualityReport } from './dataQuality';
import { mergedInOrderSteps, timelineTimeSteps, type MergedTimeline, type TimelineSources } from './advancedTimeline';

export function createColumnScanWorker(): Worker {
  return new Worker(new URL('./columnScanWorker.ts', import.meta.url), { type: 'module' });
}

/** The error of a scan whose signal was aborted. */
export class ColumnScanCancelled extends Error {
  constructor() {
    super('The scan was replaced by a newer one.');
    this.name = 'AbortError';
  }
}

export interface ColumnScanOptions {
  /** Starts the worker; the tests pass one that answers in the same process. */
  start?: () => Worker;
  signal?: AbortSignal;
  onProgress?: (done: number) => void;
}

/** One request on a worker of its own, ended with the answer, an error or the signal. */
export function runColumnScan(q: ColumnScanRequest, options: ColumnScanOptions = {}): Promise<ColumnScanAnswer> {
  return runOnWorker<ColumnScanAnswer>(options.start ?? createColumnScanWorker, q, {
    signal: options.signal, onProgress: options.onProgress, cancelled: () => new ColumnScanCancelled(), failure: 'The scan worker failed',
  });
}

/** Answers a request on this thread, at once (where no worker can start: Node, tests). */
export function runColumnScanHere(q: ColumnScanRequest): ColumnScanAnswer {
  return answerHere<ColumnScanAnswer>((report) => answerColumnScan(q, report));
}

// Tables over the text ids, grown as the text table grows (a text keeps its id).
let numberOf = new Int32Array(0);
let numberFilled = 0;
const numberIds = new Map<string, number>();

const grown = <A extends Int32Array | Uint32Array>(a: A, size: number, make: new (n: number) => A): A => {
  if (a.length >= size) return a;
  const out = new make(Math.max(size, a.length * 2, 1024));
  out.set(a);
  return out;
};

/** Per text id, the id of its Bangladeshi number form (-1 for none), and the count of forms. */
export function numberFormsOfTexts(until = Infinity): { numberOf: Int32Array; numberCount: number } {
  const size = cdrTexts.count;
  numberOf = grown(numberOf, size, Int32Array);
  for (; numberFilled < size; numberFilled++) {
    if ((numberFilled & 1023) === 0 && performance.now() > until) break;
    const form = normalizeBdNumber(cdrTexts.texts[numberFilled]);
    let id = -1;
    if (form) {
      id = numberIds.get(form) ?? -1;
      if (id < 0) numberIds.set(form, (id = numberIds.size));
    }
    numberOf[numberFilled] = id;
  }
  return { numberOf, numberCount: numberIds.size };
}

let caseFormOf = new Uint32Array(0);
let caseFormFilled = 0;

/** Per text id, the id of its number's case form (`caseNumber`: trimmed, one spelling per Bangladeshi number). */
export function caseFormOfTexts(until = Infinity): Uint32Array {
  for (; caseFormFilled < cdrTexts.count; caseFormFilled++) {
    if ((caseFormFilled & 1023) === 0 && performance.now() > until) break;
    const id = cdrTexts.id(caseNumber(cdrTexts.texts[caseFormFilled]));
    caseFormOf = grown(caseFormOf, cdrTexts.count, Uint32Array);
    caseFormOf[caseFormFilled] = id;
  }
  return caseFormOf;
}

const SLICE_MS = 12;

/**
 * Brings the tables over the text ids up to the text table in slices (new
 * texts since the last scan: all of a case's numbers the first time).
 */
async function textTablesInSlices(signal?: AbortSignal): Promise<void> {
  while (numberFilled < cdrTexts.count || caseFormFilled < cdrTexts.count) {
    const until = performance.now() + SLICE_MS;
    numberFormsOfTexts(until);
    caseFormOfTexts(until);
    await timerTurn();
    if (signal?.aborted) throw new ColumnScanCancelled();
  }
}

/**
 * A list's columns with their id columns, in slices: the store's lists carry
 * theirs; another list (a tool's own) is read 8,192 records per step.
 */
export function readyListColumns(records: readonly CdrRecord[], signal?: AbortSignal): Promise<ListColumns> {
  return runSliced(listColumnsReadySteps(records), { budgetMs: SLICE_MS, signal });
}

/** Entries copied per turn: a few ms of copying on a busy machine. */
const COPY_PART = 1 << 18;

/** A request's copies of the list columns, a part of a column per turn (a million times 8 bytes is slow to copy where memory is busy). */
async function copiesInTurns<K extends keyof ListColumns>(
  columns: ListColumns,
  keys: readonly K[],
  signal?: AbortSignal,
): Promise<Record<K, Uint8Array | Uint32Array | Float64Array>> {
  const out = {} as Record<K, Uint8Array | Uint32Array | Float64Array>;
  for (const k of keys) {
    const from = columns[k];
    const copy = new (from.constructor as new (n: number) => typeof from)(from.length);
    for (let at = 0; at < from.length; at += COPY_PART) {
      copy.set(from.subarray(at, at + COPY_PART), at);
      await timerTurn();
      if (signal?.aborted) throw new ColumnScanCancelled();
    }
    out[k] = copy;
  }
  return out;
}

const placeId = (value: string | undefined) => {
  const t = (value ?? '').trim();
  if (!t) return -1;
  const id = cdrTexts.idOf(t);
  return id < 0 ? -2 : id;
};

type SameNumberColumnKey = 'aParty' | 'bParty' | 'times' | 'usageTexts' | 'lac' | 'cell';
const SAME_NUMBER_COLUMNS: readonly SameNumberColumnKey[] = ['aParty', 'bParty', 'times', 'usageTexts', 'lac', 'cell'];

/** The request's parts other than the list columns. */
function sameNumberParams(o: SameNumberOptions): Omit<SameNumberColumnsRequest, SameNumberColumnKey | 'count'> {
  const { numberOf: forms, numberCount } = numberFormsOfTexts();
  const place = o.placeFields ? o.placeValues : undefined;
  return {
    kind: 'sameNumber',
    numberOf: forms.slice(0, cdrTexts.count),
    numberCount,
    placeLac: placeId(place?.[0]),
    placeCell: placeId(place?.[1]),
    byDate: Boolean(o.dateFrom || o.dateTo),
    from: o.dateFrom ? startOfLocalDay(o.dateFrom) : NaN,
    to: o.dateTo ? endOfLocalDay(o.dateTo) : NaN,
  };
}

/** The same-number request over a list's columns (copies of them, for the worker to take). */
export function sameNumberRequest(columns: ListColumns, o: SameNumberOptions): SameNumberColumnsRequest {
  const copies = {} as Record<SameNumberColumnKey, Uint32Array | Float64Array>;
  for (const k of SAME_NUMBER_COLUMNS) copies[k] = columns[k].slice();
  return { ...sameNumberParams(o), ...copies, count: columns.times.length } as SameNumberColumnsRequest;
}

/** `sameNumberRequest` with the copies made one per turn (the window paints between). */
async function sameNumberRequestSliced(columns: ListColumns, o: SameNumberOptions, signal?: AbortSignal): Promise<SameNumberColumnsRequest> {
  const copies = await copiesInTurns(columns, SAME_NUMBER_COLUMNS, signal);
  return { ...sameNumberParams(o), ...copies, count: columns.times.length } as SameNumberColumnsRequest;
}

/** The entries of a same-number table, their records taken from `records` (the list the columns are of). */
export function sameNumberScanOf<R>(records: readonly R[], t: SameNumberTable, o: SameNumberOptions): SameNumberScan<R> {
  const label = new Map<number, string>();
  const activityLabel = (id: number) => {
    let l = label.get(id);
    if (l === undefined) label.set(id, (l = trimmedText(cdrTexts.texts[id]) || 'Unknown'));
    return l;
  };
  const entries: SameNumberABPartyEntry<R>[] = new Array(t.entries);
  for (let e = 0; e < t.entries; e++) entries[e] = sameNumberTableEntry(records, t, e, o, activityLabel);
  return { scopeCount: t.scopeCount, entries };
}

/** Same-number detection over a CDR list on the worker (the store's lists carry their columns). */
export async function scanSameNumbersOnWorker(
  records: readonly CdrRecord[],
  o: SameNumberOptions,
  options: ColumnScanOptions = {},
): Promise<SameNumberScan<CdrRecord>> {
  const columns = await readyListColumns(records, options.signal);
  await textTablesInSlices(options.signal);
  const q = await sameNumberRequestSliced(columns, o, options.signal);
  const t = (await runColumnScan(q, options)) as SameNumberTable;
  if (options.signal?.aborted) throw new ColumnScanCancelled();
  return sameNumberScanOf(records, t, o);
}

/** The ranking request over a list's columns. */
export function activityRequest(columns: ListColumns): ActivityColumnsRequest {
  return {
    ...activityParams(columns),
    count: columns.times.length,
    aParty: columns.aParty.slice(),
    bParty: columns.bParty.slice(),
    times: columns.times.slice(),
    durations: columns.durations.slice(),
    usageTexts: columns.usageTexts.slice(),
  };
}

/** The ranking request's tables over the text ids. */
function activityParams(columns: ListColumns): Pick<ActivityColumnsRequest, 'kind' | 'trimmedOf' | 'flagsOf'> {
  // Numbers are ranked in their case form: one row per number, however each file spells it.
  const trimmed = caseFormOfTexts();
  const size = cdrTexts.count;
  const flagsOf = new Uint8Array(size);
  const set = new Uint8Array(size);
  for (const u of columns.usageTexts) {
    if (set[u]) continue;
    set[u] = 1;
    flagsOf[u] = usageFlagBits(cdrTexts.texts[u]);
  }
  return { kind: 'activity', trimmedOf: trimmed.slice(0, size), flagsOf };
}

/** The ranking rows of an activity table. */
export function activityStatsOf(t: ActivityTable): NumberActivityStats[] {
  return runToEnd(activityStatSteps(t));
}

/** The ranking rows as steps of 5,000 rows. */
export function* activityStatSteps(t: ActivityTable): Steps<NumberActivityStats[]> {
  const out: NumberActivityStats[] = new Array(t.numbers.length);
  const date = (ms: number) => (Number.isNaN(ms) ? null : new Date(ms));
  for (let j = 0; j < t.numbers.length; j++) {
    out[j] = {
      number: cdrTexts.texts[t.numbers[j]],
      outgoingCalls: t.outgoingCalls[j],
      incomingCalls: t.incomingCalls[j],
      totalCalls: t.totalCalls[j],
      totalCallDuration: t.totalCallDuration[j],
      outgoingSMS: t.outgoingSMS[j],
      incomingSMS: t.incomingSMS[j],
      totalSMS: t.totalSMS[j],
      uniqueCallContacts: t.uniqueCallContacts[j],
      uniqueSmsContacts: t.uniqueSmsContacts[j],
      firstSeen: date(t.firstSeen[j]),
      lastSeen: date(t.lastSeen[j]),
    };
    if ((j + 1) % 5000 === 0) yield (j + 1) / t.numbers.length;
  }
  keepRankingOrders(out, t);
  return out;
}

/** A list that is a part of another (one file's records of the store's list): the records at `positions` of `list`. */
export interface ListPart {
  list: readonly CdrRecord[];
  positions: ArrayLike<number>;
}

/** Activity statistics of a CDR list on the worker; `part` where the list is a part of a store list (its columns are picked from that list's). */
export async function activityStatsOnWorker(
  records: readonly CdrRecord[],
  part?: ListPart,
  options: ColumnScanOptions = {},
): Promise<NumberActivityStats[]> {
  const { signal } = options;
  const columns = part
    ? await runSliced(pickListColumnsSteps(await readyListColumns(part.list, signal), part.positions), { budgetMs: SLICE_MS, signal })
    : await readyListColumns(records, signal);
  await textTablesInSlices(options.signal);
  const copies = await copiesInTurns(columns, ['aParty', 'bParty', 'times', 'durations', 'usageTexts'] as const, options.signal);
  const q = { ...activityParams(columns), ...copies, count: columns.times.length } as ActivityColumnsRequest;
  const t = (await runColumnScan(q, options)) as ActivityTable;
  if (options.signal?.aborted) throw new ColumnScanCancelled();
  return runSliced(activityStatSteps(t), { budgetMs: SLICE_MS, signal: options.signal });
}

/** The SMS as the pattern pass reads them: trimmed initiator and recipient as text ids, and times. */
export interface SmsPartyColumns {
  a: Uint32Array;
  b: Uint32Array;
  times: Float64Array;
  /** Sender, recipient and the sheet's user in case form as text ids (0 where the row names no direction). */
  from: Uint32Array;
  to: Uint32Array;
  owner: Uint32Array;
}
const smsColumnsCache = new WeakMap<readonly SmsRecord[], SmsPartyColumns>();

/** The SMS party columns as steps (read once per SMS list). */
export function* smsPartyColumnSteps(sms: readonly SmsRecord[]): Steps<SmsPartyColumns> {
  const hit = smsColumnsCache.get(sms);
  if (hit) return hit;
  const n = sms.length;
  const a = new Uint32Array(n);
  const b = new Uint32Array(n);
  const times = new Float64Array(n);
  const from = new Uint32Array(n);
  const to = new Uint32Array(n);
  const owner = new Uint32Array(n);
  for (let i = 0; i < n; i++) {
    const r = sms[i];
    a[i] = cdrTexts.id(trimmedText(r.Initiator));
    b[i] = cdrTexts.id(trimmedText(r.Recipient));
    times[i] = parseDate(r.Timestamp)?.getTime() ?? NaN;
    // The case model's reading of the row, for the copies of an SMS the CDRs hold too.
    const e = smsCaseEvent(r, i);
    const ends = fromTo(e);
    if (ends) {
      from[i] = cdrTexts.id(ends.from);
      to[i] = cdrTexts.id(ends.to);
      owner[i] = cdrTexts.id(e.subscriber);
    }
    if ((i + 1) % 5000 === 0) yield (i + 1) / n;
  }
  const out = { a, b, times, from, to, owner };
  smsColumnsCache.set(sms, out);
  return out;
}

/** The pattern request over a CDR list's columns and the SMS columns. */
export function patternRequest(columns: ListColumns, sms: SmsPartyColumns): PatternColumnsRequest {
  // The id columns first: reading them may add texts, which the number-form table must cover.
  const aParty = columns.aParty.slice();
  const bParty = columns.bParty.slice();
  const usageTexts = columns.usageTexts.slice();
  return {
    ...patternParams(sms, usageTexts), count: columns.times.length, aParty, bParty, times: columns.times.slice(), durations: columns.durations.slice(), usageTexts,
  };
}

/** The pattern request's parts other than the CDR list's columns (the SMS ones are copied: a tenth of the size). */
function patternParams(sms: SmsPartyColumns, usageTexts: Uint32Array): Omit<PatternColumnsRequest, 'count' | 'aParty' | 'bParty' | 'times' | 'durations' | 'usageTexts'> {
  const caseForms = caseFormOfTexts();
  const size = cdrTexts.count;
  const flagsOf = new Uint8Array(size);
  const set = new Uint8Array(size);
  for (const u of usageTexts) {
    if (set[u]) continue;
    set[u] = 1;
    flagsOf[u] = usageFlagBits(cdrTexts.texts[u]);
  }
  return {
    kind: 'patterns',
    flagsOf,
    trimmedOf: caseForms.slice(0, size),
    smsCount: sms.times.length,
    smsA: sms.a.slice(),
    smsB: sms.b.slice(),
    smsTimes: sms.times.slice(),
    smsFrom: sms.from.slice(),
    smsTo: sms.to.slice(),
    smsOwner: sms.owner.slice(),
  };
}

/** The patterns of a pattern table, in its order, as steps of 5,000 rows. */
export function* patternRowSteps(t: PatternTable): Steps<CommunicationPattern[]> {
  const n = t.order.length;
  const out: CommunicationPattern[] = new Array(n);
  const { texts } = cdrTexts;
  for (let k = 0; k < n; k++) {
    const p = t.order[k];
    const x = texts[t.ends[2 * p]];
    const y = texts[t.ends[2 * p + 1]];
    const calls = t.callCount[p];
    const total = calls + t.smsCount[p];
    const duration = t.totalCallDuration[p];
    const first = Number.isNaN(t.firstContact[p]) ? null : t.firstContact[p];
    const last = Number.isNaN(t.lastContact[p]) ? null : t.lastContact[p];
    out[k] = {
      aparty: x <= y ? x : y, bparty: x <= y ? y : x, callCount: calls, smsCount: t.smsCount[p], totalInteractions: total,
      avgCallDuration: calls ? duration / calls : 0, totalCallDuration: duration, firstContact: first, lastContact: last,
      relationshipStrength: strengthOf(total), communicationFrequency: frequencyOf(total, first, last),
    };
    if ((k + 1) % 5000 === 0) yield (k + 1) / n;
  }
  return out;
}

/**
 * The communication patterns of a CDR list and the SMS, the pairs counted on
 * the worker; the SMS columns and the rows are made here in slices.
 */
export async function patternsOnWorker(
  cdr: readonly CdrRecord[],
  sms: readonly SmsRecord[],
  options: ColumnScanOptions = {},
): Promise<CommunicationPattern[]> {
  const { signal } = options;
  const smsColumns = await runSliced(smsPartyColumnSteps(sms), { budgetMs: SLICE_MS, signal });
  const columns = await readyListColumns(cdr, signal);
  await textTablesInSlices(signal);
  const copies = await copiesInTurns(columns, ['aParty', 'bParty', 'times', 'durations', 'usageTexts'] as const, signal);
  const q = { ...patternParams(smsColumns, copies.usageTexts as Uint32Array), ...copies, count: columns.times.length } as PatternColumnsRequest;
  const t = (await runColumnScan(q, options)) as PatternTable;
  if (signal?.aborted) throw new ColumnScanCancelled();
  return runSliced(patternRowSteps(t), { budgetMs: SLICE_MS, signal });
}

// Per text id: TEXT_* bits of the data quality check, grown as the text table grows.
let textFlags = new Uint8Array(0);
let flagsFilled = 0;

/** Per text id, whether it is blank and whether it names a Bangladeshi phone number (both of the trimmed text). */
export function qualityFlagsOfTexts(until = Infinity): Uint8Array {
  const size = cdrTexts.count;
  if (textFlags.length < size) {
    const out = new Uint8Array(Math.max(size, textFlags.length * 2, 1024));
    out.set(textFlags);
    textFlags = out;
  }
  for (; flagsFilled < size; flagsFilled++) {
    if ((flagsFilled & 1023) === 0 && performance.now() > until) break;
    const t = cdrTexts.texts[flagsFilled].trim();
    textFlags[flagsFilled] = t === '' ? TEXT_BLANK : BD_PHONE_PATTERN.test(t) ? TEXT_PHONE : 0;
  }
  return textFlags;
}

/** The texts the data quality check reads beyond the list columns, made for one check. */
type QualityTexts = Pick<QualityColumnsRequest, 'dateText' | 'dateBlank' | 'durationText' | 'durationBlank' | 'providerBlank'>;

/**
 * START_DTTIME and CALL_DURATION of each record as ids of texts of this
 * check (the duplicate test compares the texts as they stand), and blank
 * PROVIDER_NAMEs, 8,192 records per step.
 */
export function* qualityTextSteps(records: readonly CdrRecord[]): Steps<QualityTexts> {
  const n = records.length;
  const dateText = new Uint32Array(n);
  const durationText = new Uint32Array(n);
  const providerBlank = new Uint8Array(n);
  const dates = new Map<string, number>();
  const durations = new Map<string, number>();
  const dateBlank: number[] = [];
  const durationBlank: number[] = [];
  const idOf = (texts: Map<string, number>, blanks: number[], t: string) => {
    let id = texts.get(t);
    if (id === undefined) {
      id = blanks.length;
      texts.set(t, id);
      blanks.push(t.trim() === '' ? 1 : 0);
    }
    return id;
  };
  // Fields placement never fills: read from the stored records, no placed record made for them.
  const stored = rowsForFields(records, ['START_DTTIME', 'CALL_DURATION', 'PROVIDER_NAME']);
  for (let i = 0; i < n; i++) {
    const r = stored(i);
    dateText[i] = idOf(dates, dateBlank, fieldText(r.START_DTTIME));
    durationText[i] = idOf(durations, durationBlank, fieldText(r.CALL_DURATION));
    providerBlank[i] = fieldText(r.PROVIDER_NAME).trim() === '' ? 1 : 0;
    if ((i & 8191) === 8191) yield (i + 1) / n;
  }
  return { dateText, dateBlank: Uint8Array.from(dateBlank), durationText, durationBlank: Uint8Array.from(durationBlank), providerBlank };
}

type QualityColumnKey = 'aParty' | 'bParty' | 'usageTexts' | 'usageClasses' | 'times' | 'durations';
const QUALITY_COLUMNS: readonly QualityColumnKey[] = ['aParty', 'bParty', 'usageTexts', 'usageClasses', 'times', 'durations'];

/** The data quality request over a list (its columns, copied; the texts read at once). */
export function qualityRequest(records: readonly CdrRecord[], columns: ListColumns, keptPerKind = KEPT_PER_KIND): QualityColumnsRequest {
  const copies = {} as Record<QualityColumnKey, Uint32Array | Uint8Array | Float64Array>;
  for (const k of QUALITY_COLUMNS) copies[k] = columns[k].slice();
  return {
    kind: 'quality', count: records.length, keptPerKind, textFlags: qualityFlagsOfTexts().slice(0, cdrTexts.count), ...runToEnd(qualityTextSteps(records)), ...copies,
  } as QualityColumnsRequest;
}

/** The data quality check of a CDR list on the worker: its texts read in slices here, the findings counted there. */
export async function dataQualityOnWorker(records: readonly CdrRecord[], options: ColumnScanOptions = {}): Promise<DataQualityReport> {
  const { signal, onProgress } = options;
  // The share of the whole each part reports: the columns and texts read here, then the count on the worker.
  const part = (from: number, to: number) => (p: number) => onProgress?.(from + p * (to - from));
  const columns = await runSliced(listColumnsReadySteps(records), { budgetMs: SLICE_MS, signal, onProgress: part(0, 0.3) });
  while (flagsFilled < cdrTexts.count) {
    qualityFlagsOfTexts(performance.now() + SLICE_MS);
    await timerTurn();
    if (signal?.aborted) throw new ColumnScanCancelled();
  }
  const texts = await runSliced(qualityTextSteps(records), { budgetMs: SLICE_MS, signal, onProgress: part(0.3, 0.5) });
  const copies = await copiesInTurns(columns, QUALITY_COLUMNS, signal);
  const q = {
    kind: 'quality', count: records.length, keptPerKind: KEPT_PER_KIND, textFlags: qualityFlagsOfTexts().slice(0, cdrTexts.count), ...texts, ...copies,
  } as QualityColumnsRequest;
  const t = (await runColumnScan(q, { ...options, onProgress: part(0.5, 1) })) as QualityTable;
  if (signal?.aborted) throw new ColumnScanCancelled();
  return qualityReportOf(records, t);
}

/** The merged timeline of the sources: the times read here in slices, their order found on the worker; its events are made as they are read. */
export async function mergedTimelineOnWorker(src: TimelineSources, options: ColumnScanOptions = {}): Promise<MergedTimeline> {
  const { signal, onProgress } = options;
  const timed = await runSliced(timelineTimeSteps(src), { budgetMs: SLICE_MS, signal, onProgress: (p) => onProgress?.(p * 0.3) });
  const t = (await runColumnScan({ kind: 'timelineOrder', times: timed.times.slice() }, { ...options, onProgress: (p) => onProgress?.(0.3 + p * 0.6) })) as TimelineOrderTable;
  if (signal?.aborted) throw new ColumnScanCancelled();
  return runSliced(mergedInOrderSteps(src, timed, t.order), { budgetMs: SLICE_MS, signal, onProgress: (p) => onProgress?.(0.9 + p * 0.1) });
}
