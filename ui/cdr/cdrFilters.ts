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
  /** Each record's USAGE_TYPE and NETWORK_TYPE as the position of the value in `usageValues` / `networkValues`. */
  usage: Uint32Array;
  network: Uint32Array;
  usageValues: unknown[];
  networkValues: unknown[];
}

/** Small ids of the distinct values of one field, in order of first appearance. */
function valueIds(n: number, valueAt: (i: number) => unknown): { ids: Uint32Array; values: unknown[] } {
  const ids = new Uint32Array(n);
  const values: unknown[] = [];
  const idOf = new Map<unknown, number>();
  for (let i = 0; i < n; i++) {
    const v = valueAt(i);
    let id = idOf.get(v);
    if (id === undefined) {
      id = values.length;
      idOf.set(v, id);
      values.push(v);
    }
    ids[i] = id;
  }
  return { ids, values };
}
const factsCache = new WeakMap<readonly CdrRecord[], RecordFacts>();

function recordFacts(records: readonly CdrRecord[]): RecordFacts {
  let facts = factsCache.get(records);
  if (facts) return facts;
  const n = records.length;
  const usage = valueIds(n, (i) => records[i].USAGE_TYPE);
  const network = valueIds(n, (i) => records[i].NETWORK_TYPE);
  facts = {
    valid: new Uint8Array(n), time: new Float64Array(n), duration: new Float64Array(n),
    usage: usage.ids, network: network.ids, usageValues: usage.values, networkValues: network.values,
  };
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

/**
 * The searched fields of a file's placed records, lower-cased one by one and
 * joined into one text per file (fields and records parted by a character
 * no typed term holds), with each record's start in it. Built once per placed
 * list, so once per tower list for the address; a search is then a few
 * native substring scans instead of a million field reads.
 */
interface SearchText {
  /** One text per block of `SEARCH_BLOCK` records. */
  texts: string[];
  /** Start of record i in its block's text; each block's end follows its last record. */
  starts: Uint32Array;
}
/** Records per search text: small enough that no text needs one long copy. */
const SEARCH_BLOCK = 4096;
const SEPARATOR = '\u0000';
const searchTextCache = new WeakMap<readonly CdrRecord[], SearchText>();

/** The search text of a placed list, built in steps of 4,096 records that yield the share done. */
function* searchTextSteps(list: readonly CdrRecord[]): Generator<number, SearchText, void> {
  const n = list.length;
  // Record starts, plus one end entry per block.
  const starts = new Uint32Array(n + Math.ceil(n / SEARCH_BLOCK) + 1);
  const texts: string[] = [];
  let slot = 0;
  for (let from = 0; from < n; from += SEARCH_BLOCK) {
    const to = Math.min(n, from + SEARCH_BLOCK);
    const parts: string[] = [];
    let at = 0;
    for (let i = from; i < to; i++) {
      starts[slot++] = at;
      const r = list[i];
      let rec = '';
      for (const k of SEARCH_FIELDS) {
        const v = r[k];
        // Every field, empty or not, is followed by the separator.
        rec += v ? `${String(v).toLowerCase()}${SEPARATOR}` : SEPARATOR;
      }
      at += rec.length;
      parts.push(rec);
    }
    starts[slot++] = at;
    texts.push(parts.join(''));
    if (to < n) yield to / n;
  }
  return { texts, starts };
}

function searchTextOf(list: readonly CdrRecord[]): SearchText {
  let hit = searchTextCache.get(list);
  if (hit) return hit;
  const steps = searchTextSteps(list);
  for (let r = steps.next(); ; r = steps.next()) {
    if (r.done) {
      hit = r.value;
      break;
    }
  }
  searchTextCache.set(list, hit);
  return hit;
}

/**
 * Builds the search texts of the placed files ahead of the first search, in
 * slices of `budgetMs` with a zero-delay turn between them, so typing a term
 * finds them ready. Stops quietly once `signal` is aborted.
 */
export async function prepareCdrSearch(
  files: readonly CdrFile[],
  lookup: TowerLookup,
  towerCount: number,
  signal?: AbortSignal,
  budgetMs = 12,
): Promise<void> {
  const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  for (const file of files) {
    if (signal?.aborted) return;
    const list = enrichedRecords(file.records, lookup, towerCount);
    if (searchTextCache.has(list)) continue;
    const steps = searchTextSteps(list);
    let sliceStart = performance.now();
    for (;;) {
      const r = steps.next();
      if (r.done) {
        searchTextCache.set(list, r.value);
        break;
      }
      if (performance.now() - sliceStart >= budgetMs) {
        await turn();
        if (signal?.aborted) return;
        sliceStart = performance.now();
      }
    }
  }
}

/** Which records of the list hold `term` (lower case, without the separator) in one of the searched fields. */
function searchMatches(list: readonly CdrRecord[], term: string): Uint8Array {
  const { texts, starts } = searchTextOf(list);
  const out = new Uint8Array(list.length);
  for (let b = 0; b < texts.length; b++) {
    const text = texts[b];
    const first = b * SEARCH_BLOCK;
    const count = Math.min(SEARCH_BLOCK, list.length - first);
    // This block's starts sit after the previous blocks' starts and end entries.
    const base = first + b;
    let rec = 0;
    for (let pos = text.indexOf(term); pos >= 0; ) {
      while (starts[base + rec + 1] <= pos) rec++;
      out[first + rec] = 1;
      // The rest of this record cannot add anything: go on from the next one.
      pos = rec + 1 < count ? text.indexOf(term, starts[base + rec + 1]) : -1;
    }
  }
  return out;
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
  // A term holding the separator could match across fields: it takes the field-by-field test.
  const joinedSearch = term !== '' && !term.includes(SEPARATOR);
  const out: CdrRecord[] = [];
  const outTimes: number[] = [];
  for (const file of filesToAnalyzeOf(files, filter.selectedFileIds)) {
    const facts = recordFacts(file.records);
    const list = enrichedRecords(file.records, lookup, towerCount);
    // The usage and network filters, decided once per distinct value.
    const usageOk = usage ? Uint8Array.from(facts.usageValues, (v) => (usage.has(v as string) ? 1 : 0)) : null;
    const networkOk = network ? Uint8Array.from(facts.networkValues, (v) => (!v || network.has(v as string) ? 1 : 0)) : null;
    const found = joinedSearch ? searchMatches(list, term) : null;
    for (let i = 0; i < list.length; i++) {
      if (!facts.valid[i]) continue;
      const t = facts.time[i];
      if (t < from || t > to) continue;
      if (usageOk && !usageOk[facts.usage[i]]) continue;
      if (networkOk && !networkOk[facts.network[i]]) continue;
      if (hasMin || hasMax) {
        const d = facts.duration[i];
        if (Number.isNaN(d)) continue;
        if (hasMin && d < min) continue;
        if (hasMax && d > max) continue;
      }
      if (found ? !found[i] : term && !matchesSearch(list[i], term, caseless)) continue;
      out.push(list[i]);
      outTimes.push(t);
    }
  }
  const times = Float64Array.from(outTimes);
  timedCache.set(out, times);
  return { records: out, times };
}
