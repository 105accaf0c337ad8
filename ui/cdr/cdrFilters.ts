// The CDR store's derived lists: records placed on towers and the global
// filter. Pure functions; the provider memoises them. Files hold records as
// imported, so a new tower list re-places every record.
import { parseDate } from '../base/dateUtils';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { isValidCDRRecord, type CdrRecord } from './cdrRecord';
import { enrichCdrRecordFromTowerDb, type TowerLookup } from './towerEnrichment';

export type CdrFile = UploadedDataFile<CdrRecord>;

export interface CdrFilterState {
  searchTerm: string;
  /** yyyy-mm-dd; "" for no bound. */
  dateFrom: string;
  dateTo: string;
  usageTypes: string[];
  networkTypes: string[];
  minDuration: number | null;
  maxDuration: number | null;
  selectedFileIds: string[];
}

export const initialCdrFilterState: CdrFilterState = {
  searchTerm: '',
  dateFrom: '',
  dateTo: '',
  usageTypes: [],
  networkTypes: [],
  minDuration: null,
  maxDuration: null,
  selectedFileIds: [],
};

export const freshCdrFilterState = (): CdrFilterState => ({
  ...initialCdrFilterState,
  usageTypes: [],
  networkTypes: [],
  selectedFileIds: [],
});

/** CALL_DURATION as its leading integer; NaN when the text does not start with one. */
export function durationSeconds(value: unknown): number {
  return parseInt(String(value ?? ''), 10);
}

/**
 * Facts of a file's records that no filter or tower list changes: validity,
 * event time and duration. Read once per records array, so a filter change
 * does not parse a million dates again.
 */
interface RecordFacts {
  valid: Uint8Array;
  time: Float64Array;
  duration: Float64Array;
}
const factsCache = new WeakMap<readonly CdrRecord[], RecordFacts>();

function recordFacts(records: readonly CdrRecord[]): RecordFacts {
  let facts = factsCache.get(records);
  if (facts) return facts;
  const n = records.length;
  facts = { valid: new Uint8Array(n), time: new Float64Array(n), duration: new Float64Array(n) };
  for (let i = 0; i < n; i++) {
    const r = records[i];
    const ok = isValidCDRRecord(r);
    facts.valid[i] = ok ? 1 : 0;
    facts.time[i] = ok ? (parseDate(r.START_DTTIME)?.getTime() ?? NaN) : NaN;
    facts.duration[i] = durationSeconds(r.CALL_DURATION);
  }
  factsCache.set(records, facts);
  return facts;
}

interface EnrichedEntry {
  lookup: TowerLookup;
  towerCount: number;
  records: CdrRecord[];
}
const enrichedCache = new WeakMap<readonly CdrRecord[], EnrichedEntry>();

/** The records of one file placed on towers; cached per records array and tower lookup. */
export function enrichedRecords(records: readonly CdrRecord[], lookup: TowerLookup, towerCount: number): CdrRecord[] {
  const hit = enrichedCache.get(records);
  if (hit && hit.lookup === lookup && hit.towerCount === towerCount) return hit.records;
  const out = towerCount === 0 ? (records as CdrRecord[]) : records.map((r) => enrichCdrRecordFromTowerDb(r, lookup, towerCount));
  enrichedCache.set(records, { lookup, towerCount, records: out });
  return out;
}

export function allEnrichedRecords(files: readonly CdrFile[], lookup: TowerLookup, towerCount: number): CdrRecord[] {
  const out: CdrRecord[] = [];
  for (const f of files) {
    const list = enrichedRecords(f.records, lookup, towerCount);
    for (let i = 0; i < list.length; i++) out.push(list[i]);
  }
  return out;
}

export function filesToAnalyzeOf(files: readonly CdrFile[], selectedFileIds: readonly string[]): CdrFile[] {
  if (selectedFileIds.length === 0) return files as CdrFile[];
  const selected = new Set(selectedFileIds);
  return files.filter((f) => selected.has(f.id));
}

const SEARCH_FIELDS = ['APARTY', 'BPARTY', 'ADDRESS', 'IMEI', 'IMSI', 'PROVIDER_NAME'] as const;

function matchesSearch(r: CdrRecord, term: string, caseless: boolean): boolean {
  for (const k of SEARCH_FIELDS) {
    const v = r[k];
    if (!v) continue;
    const t = String(v);
    if ((caseless ? t : t.toLowerCase()).includes(term)) return true;
  }
  return false;
}

// Digits and number punctuation read the same in any case, so a search for a
// number needs no lower-casing of a million fields.
const CASELESS_TERM = /^[0-9+\-. /:()]*$/;

/** Validity of each stored record of a file (1 = valid), read once per records array. */
export function recordValidity(records: readonly CdrRecord[]): Uint8Array {
  return recordFacts(records).valid;
}

/** The filtered list with each record's time in ms (NaN when unreadable), for analyses that sort by time. */
export interface TimedCdrRecords {
  records: CdrRecord[];
  times: Float64Array;
}

/** The valid records of the files under analysis that pass every filter, placed on towers. */
export function filterCdrRecords(
  files: readonly CdrFile[],
  filter: CdrFilterState,
  lookup: TowerLookup,
  towerCount: number,
): CdrRecord[] {
  return filterCdrRecordsTimed(files, filter, lookup, towerCount).records;
}

const timedCache = new WeakMap<CdrRecord[], Float64Array>();

/** The times of a list returned by `filterCdrRecords` (the store's filtered list), else parsed anew. */
export function timesOfFiltered(records: CdrRecord[]): Float64Array {
  const hit = timedCache.get(records);
  if (hit) return hit;
  const times = new Float64Array(records.length);
  for (let i = 0; i < records.length; i++) times[i] = parseDate(records[i].START_DTTIME)?.getTime() ?? NaN;
  timedCache.set(records, times);
  return times;
}

export function filterCdrRecordsTimed(
  files: readonly CdrFile[],
  filter: CdrFilterState,
  lookup: TowerLookup,
  towerCount: number,
): TimedCdrRecords {
  const term = filter.searchTerm ? filter.searchTerm.toLowerCase() : '';
  const caseless = CASELESS_TERM.test(term);
  const from = filter.dateFrom ? startOfLocalDay(filter.dateFrom) : NaN;
  const to = filter.dateTo ? endOfLocalDay(filter.dateTo) : NaN;
  const usage = filter.usageTypes.length > 0 ? new Set(filter.usageTypes) : null;
  const network = filter.networkTypes.length > 0 ? new Set(filter.networkTypes) : null;
  const min = filter.minDuration;
  const max = filter.maxDuration;
  const hasMin = min !== null && min !== undefined;
  const hasMax = max !== null && max !== undefined;
  const out: CdrRecord[] = [];
  const outTimes: number[] = [];
  for (const file of filesToAnalyzeOf(files, filter.selectedFileIds)) {
    const facts = recordFacts(file.records);
    const list = enrichedRecords(file.records, lookup, towerCount);
    for (let i = 0; i < list.length; i++) {
      if (!facts.valid[i]) continue;
      const t = facts.time[i];
      if (t < from || t > to) continue;
      const r = list[i];
      if (usage && !usage.has(r.USAGE_TYPE)) continue;
      if (network && r.NETWORK_TYPE && !network.has(r.NETWORK_TYPE)) continue;
      if (hasMin || hasMax) {
        const d = facts.duration[i];
        if (Number.isNaN(d)) continue;
        if (hasMin && d < min) continue;
        if (hasMax && d > max) continue;
      }
      if (term && !matchesSearch(r, term, caseless)) continue;
      out.push(r);
      outTimes.push(t);
    }
  }
  const times = Float64Array.from(outTimes);
  timedCache.set(out, times);
  return { records: out, times };
}
