// The statement stores' derived lists: filters, date range and the automatic
// date bounds. Pure functions; the providers memoise them.
import { parseDate } from '../base/dateUtils';
import { endOfLocalDay, localDayText, startOfLocalDay } from '../base/dayBounds';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import type { AutoBounds } from '../records/useFileStore';
import { searchFields } from '../records/sourceDescription';
import { fieldsByPlace, pickRows } from '../records/rowColumns';
import { BKASH_DESCRIPTION } from './statementDescriptions';
import type { BkashRecord, NagadRecord, RoketRecord, StatementDateRange, StatementFilterState } from './statementRecords';

/** Roket records are read with the Nagad names first, then the other operators' names. */
export function roketTimeText(r: RoketRecord): string | undefined {
  for (const k of ['TXN_DATE_TIME', 'transactionDate', 'date']) {
    const v = r[k];
    if (v !== undefined && v !== null && v !== '') return String(v);
  }
  return undefined;
}
export const nagadTimeText = (r: NagadRecord) => r.TXN_DATE_TIME;
export const bkashTimeText = (r: BkashRecord) => r.transactionDate;

// Times are read once per records array, not on every filter change; a
// list kept as columns is read from them, each distinct time text once.
const timeCache = new WeakMap<readonly object[], Float64Array>();
function recordTimes<R extends object>(records: readonly R[], timeOf: (r: R) => unknown): Float64Array {
  let t = timeCache.get(records);
  if (!t) {
    t = new Float64Array(records.length);
    const row = fieldsByPlace(records);
    const known = new Map<string, number>();
    for (let i = 0; i < records.length; i++) {
      const v = timeOf(row(i));
      if (typeof v !== 'string' || v === '') t[i] = NaN;
      else {
        let ms = known.get(v);
        if (ms === undefined) {
          ms = parseDate(v)?.getTime() ?? NaN;
          if (known.size < 1_000_000) known.set(v, ms);
        }
        t[i] = ms;
      }
    }
    timeCache.set(records, t);
  }
  return t;
}

/** Local calendar days of the earliest and latest readable times; null when none can be read. */
export function statementDateRange<R extends object>(files: readonly UploadedDataFile<R>[], timeOf: (r: R) => unknown): StatementDateRange | null {
  let lo = Infinity;
  let hi = -Infinity;
  for (const f of files) {
    const times = recordTimes(f.records, timeOf);
    for (let i = 0; i < times.length; i++) {
      const ms = times[i];
      if (Number.isNaN(ms)) continue;
      if (ms < lo) lo = ms;
      if (ms > hi) hi = ms;
    }
  }
  return lo === Infinity ? null : { min: localDayText(lo), max: localDayText(hi) };
}

function searchAll(record: object, term: string): boolean {
  for (const v of Object.values(record)) {
    if (v != null && String(v).toLowerCase().includes(term)) return true;
  }
  return false;
}

// The fields the search looks into, as the bKash description marks them, and the file name.
const BKASH_SEARCH_FIELDS = [...searchFields(BKASH_DESCRIPTION), 'fileName'] as const;
function searchBkash(r: BkashRecord, term: string): boolean {
  return BKASH_SEARCH_FIELDS.some((k) => r[k] != null && String(r[k]).toLowerCase().includes(term));
}

interface FieldNames<R> {
  timeOf: (r: R) => unknown;
  search: (r: R, term: string) => boolean;
  type?: (r: R) => unknown;
  channel?: (r: R) => unknown;
  direction?: (r: R) => unknown;
  amount?: (r: R) => unknown;
}

const NAGAD_FIELDS: FieldNames<NagadRecord> = {
  timeOf: nagadTimeText, search: searchAll, type: (r) => r.TXN_TYPE, channel: (r) => r.CHANNEL,
  direction: (r) => r.TXN_TYPE_DR_CR, amount: (r) => r.TXN_AMT,
};
const BKASH_FIELDS: FieldNames<BkashRecord> = {
  timeOf: bkashTimeText, search: searchBkash, type: (r) => r.trxType,
  direction: (r) => r.transactionDirection ?? '', amount: (r) => r.transactedAmount,
};
const ROKET_FIELDS: FieldNames<RoketRecord> = { timeOf: roketTimeText, search: searchAll };

function filterWith<R extends object>(records: readonly R[], f: StatementFilterState, names: FieldNames<R>): R[] {
  const term = f.searchTerm.trim().toLowerCase();
  const from = f.dateFrom ? startOfLocalDay(f.dateFrom) : NaN;
  const to = f.dateTo ? endOfLocalDay(f.dateTo) : NaN;
  const times = recordTimes(records, names.timeOf);
  const inList = (list: string[] | undefined, get: ((r: R) => unknown) | undefined, r: R) =>
    !list || list.length === 0 || !get || list.includes(String(get(r) ?? ''));
  // The search reads whole records; the other conditions read fields alone.
  const fields = fieldsByPlace(records);
  const kept: number[] = [];
  for (let i = 0; i < records.length; i++) {
    if (term && !names.search(records[i], term)) continue;
    const ms = times[i];
    if (!Number.isNaN(ms)) {
      if (!Number.isNaN(from) && ms < from) continue;
      if (!Number.isNaN(to) && ms > to) continue;
    }
    const r = fields(i);
    if (!inList(f.txnTypes, names.type, r) || !inList(f.channels, names.channel, r) || !inList(f.drCrTypes, names.direction, r)) continue;
    if (names.amount) {
      const a = names.amount(r);
      if (typeof a === 'number') {
        if (f.minTxnAmount != null && a < f.minTxnAmount) continue;
        if (f.maxTxnAmount != null && a > f.maxTxnAmount) continue;
      }
    }
    kept.push(i);
  }
  return pickRows(records, kept);
}

export const filterNagadRecords = (r: readonly NagadRecord[], f: StatementFilterState) => filterWith(r, f, NAGAD_FIELDS);
export const filterBkashRecords = (r: readonly BkashRecord[], f: StatementFilterState) => filterWith(r, f, BKASH_FIELDS);
/** Roket: search and dates only. */
export const filterRoketRecords = (r: readonly RoketRecord[], f: StatementFilterState) =>
  filterWith(r, { searchTerm: f.searchTerm, selectedFileIds: [], dateFrom: f.dateFrom, dateTo: f.dateTo }, ROKET_FIELDS);

// The automatic-bounds rules are the file-store factory's; named here as well.
export { autoAfterUserChange, type AutoBounds } from '../records/useFileStore';

/**
 * Fills empty bounds from the date range and moves the bounds the store filled
 * itself when the range grows or shrinks, so a later file's earlier or later
 * records are not hidden. Bounds the user set stay.
 */
export function applyDateRange(
  filter: StatementFilterState,
  auto: AutoBounds,
  range: StatementDateRange | null,
): { filter: StatementFilterState; auto: AutoBounds } {
  const next = { ...filter };
  const nextAuto = { ...auto };
  if (!filter.dateFrom || auto.from) {
    next.dateFrom = range?.min;
    nextAuto.from = range != null;
  }
  if (!filter.dateTo || auto.to) {
    next.dateTo = range?.max;
    nextAuto.to = range != null;
  }
  if (next.dateFrom === filter.dateFrom && next.dateTo === filter.dateTo && nextAuto.from === auto.from && nextAuto.to === auto.to) {
    return { filter, auto };
  }
  return { filter: next, auto: nextAuto };
}
