// The CDR store's derived lists: records placed on towers and the global
// filter. Pure functions; the provider memoises them. Files hold records as
// imported, so a new tower list re-places every record (its placement is
// columns; a placed record is made when a view reads it). What the filters
// test is read once per records array (recordColumns); a filter change tests
// those columns only.
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { endOfLocalDay, startOfLocalDay } from '../base/dayBounds';
import { runSliced, runToEnd } from '../base/slicedWork';
import type { CdrRecord } from './cdrRecord';
import { searchFields } from '../records/sourceDescription';
import { CDR_DESCRIPTION } from './cdrDescription';
import { cellIdSteps, columnsAt, hasRecordColumns, keepListColumns, keepRecordColumns, listColumnsOf, recordColumns, withLazyIds, type ListColumns, type ListIdColumns, type RecordColumns } from './recordColumns';
import { fieldReader, joinPlacedLists, noteFileParts, placedListAt, placeRecords, placeRecordsSteps, type TowerLookup } from './towerEnrichment';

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

interface PlacedEntry {
  lookup: TowerLookup;
  towerCount: number;
  records: readonly CdrRecord[];
}
const placedCache = new WeakMap<readonly CdrRecord[], PlacedEntry>();
/** Lists placed in slices on a tower list the store does not show yet; they take over when all files are placed. */
const pendingCache = new WeakMap<readonly CdrRecord[], PlacedEntry>();

const placedOnVersion = (entry: PlacedEntry | undefined, lookup: TowerLookup, towerCount: number) =>
  entry !== undefined && entry.lookup === lookup && entry.towerCount === towerCount;

/**
 * The records of one file placed on towers; cached per records array and
 * tower lookup, so a new tower list places each file once (one lookup per
 * distinct LAC-cell key of the file).
 */
export function enrichedRecords(records: readonly CdrRecord[], lookup: TowerLookup, towerCount: number): readonly CdrRecord[] {
  const hit = placedCache.get(records);
  if (placedOnVersion(hit, lookup, towerCount)) return hit!.records;
  const pending = pendingCache.get(records);
  let out: readonly CdrRecord[];
  if (placedOnVersion(pending, lookup, towerCount)) {
    out = pending!.records;
    pendingCache.delete(records);
  } else {
    out = towerCount === 0 ? records : placeRecords(records, recordColumns(records), lookup, towerCount, hit);
  }
  placedCache.set(records, { lookup, towerCount, records: out });
  return out;
}

/**
 * Hands what is known of a records array to the array of its records at
 * `kept` (ascending positions), as a removal of records makes it: their
 * columns and their placement on the tower list shown, so neither is read
 * again.
 */
export function carryOverRecords(from: readonly CdrRecord[], to: readonly CdrRecord[], kept: Uint32Array): void {
  if (kept.length !== to.length || !hasRecordColumns(from)) return;
  const columns = columnsAt(recordColumns(from), kept);
  keepRecordColumns(to, columns);
  const placed = placedCache.get(from);
  if (!placed) return;
  // The kept records' placed list on the same towers, the copies a view holds kept.
  const list = placed.towerCount === 0 ? to : placedListAt(placed.records, kept, to, columns);
  if (list) placedCache.set(to, { ...placed, records: list });
}

/** Whether a file's records are placed on the tower list, or placed in the background and ready to be shown. */
export function filePlacedOn(records: readonly CdrRecord[], lookup: TowerLookup, towerCount: number): boolean {
  return towerCount === 0 || placedOnVersion(placedCache.get(records), lookup, towerCount) || placedOnVersion(pendingCache.get(records), lookup, towerCount);
}

/** Whether every file is placed on the tower list already. */
export function filesPlacedOn(files: readonly CdrFile[], lookup: TowerLookup, towerCount: number): boolean {
  return towerCount === 0 || files.every((f) => placedOnVersion(placedCache.get(f.records), lookup, towerCount));
}

/**
 * Places the files on a new tower list in slices of `budgetMs` with a
 * zero-delay turn between them (the lists on the tower list shown so far
 * stay as they are meanwhile); true once every file is placed, false when
 * `signal` was aborted first. Afterwards `enrichedRecords` answers at once.
 */
export async function placeFilesSliced(
  files: readonly CdrFile[],
  lookup: TowerLookup,
  towerCount: number,
  signal?: AbortSignal,
  onProgress?: (fraction: number) => void,
  budgetMs = 12,
): Promise<boolean> {
  const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  let total = 0;
  for (const f of files) total += f.records.length;
  let done = 0;
  let sliceStart = performance.now();
  for (const file of files) {
    if (signal?.aborted) return false;
    const { records } = file;
    if (towerCount === 0 || placedOnVersion(placedCache.get(records), lookup, towerCount) || placedOnVersion(pendingCache.get(records), lookup, towerCount)) {
      done += records.length;
      continue;
    }
    const steps = placeRecordsSteps(records, recordColumns(records), lookup, towerCount, placedCache.get(records));
    for (;;) {
      const r = steps.next();
      if (r.done) {
        pendingCache.set(records, { lookup, towerCount, records: r.value });
        done += records.length;
        break;
      }
      if (performance.now() - sliceStart >= budgetMs) {
        onProgress?.(total ? (done + r.value * records.length) / total : 1);
        await turn();
        if (signal?.aborted) return false;
        sliceStart = performance.now();
      }
    }
  }
  return !signal?.aborted;
}

/**
 * Records arrays the store lists as imported for a moment: the files of a
 * large store that are still being placed on the tower list in the background.
 */
export type UnplacedFiles = ReadonlySet<readonly CdrRecord[]>;

const listOf = (records: readonly CdrRecord[], lookup: TowerLookup, towerCount: number, unplaced?: UnplacedFiles) =>
  unplaced?.has(records) ? records : enrichedRecords(records, lookup, towerCount);

/** Every placed record of the files, in order, as one read-only list (its records made when read). */
export function allEnrichedRecords(files: readonly CdrFile[], lookup: TowerLookup, towerCount: number, unplaced?: UnplacedFiles): readonly CdrRecord[] {
  return joinPlacedLists(files.map((f) => listOf(f.records, lookup, towerCount, unplaced)));
}

export function filesToAnalyzeOf(files: readonly CdrFile[], selectedFileIds: readonly string[]): CdrFile[] {
  if (selectedFileIds.length === 0) return files as CdrFile[];
  const selected = new Set(selectedFileIds);
  return files.filter((f) => selected.has(f.id));
}

// The fields the search looks into, as the CDR description marks them.
const SEARCH_FIELDS = searchFields(CDR_DESCRIPTION) as ReadonlyArray<keyof CdrRecord & string>;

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
  // Each field read through the placement: a placed record is not made to be searched.
  const fields = SEARCH_FIELDS.map((k) => fieldReader(list, k));
  for (let from = 0; from < n; from += SEARCH_BLOCK) {
    const to = Math.min(n, from + SEARCH_BLOCK);
    const parts: string[] = [];
    let at = 0;
    for (let i = from; i < to; i++) {
      starts[slot++] = at;
      let rec = '';
      for (let f = 0; f < fields.length; f++) {
        const v = fields[f](i);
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
  unplaced?: UnplacedFiles,
): Promise<void> {
  const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  for (const file of files) {
    if (signal?.aborted) return;
    // A file still being placed gets its texts once it is placed.
    if (unplaced?.has(file.records)) continue;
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
  return recordColumns(records).valid;
}

/**
 * The filtered list with each record's time in ms (NaN when unreadable), for
 * analyses that sort by time; its durations and usage classes are in
 * `listColumnsOf(records)`.
 */
export interface TimedCdrRecords {
  records: readonly CdrRecord[];
  times: Float64Array;
}

/** The valid records of the files under analysis that pass every filter, placed on towers. */
export function filterCdrRecords(
  files: readonly CdrFile[],
  filter: CdrFilterState,
  lookup: TowerLookup,
  towerCount: number,
): readonly CdrRecord[] {
  return filterCdrRecordsTimed(files, filter, lookup, towerCount).records;
}

/** The times of a list returned by `filterCdrRecords` (the store's filtered list), else parsed anew. */
export function timesOfFiltered(records: readonly CdrRecord[]): Float64Array {
  return listColumnsOf(records).times;
}

/** The id columns of the marked records of each source, in order; in steps of some 65,000 records (a tool awaits them in slices). */
function* idColumnSteps(kept: number, sources: readonly RecordColumns[], marks: readonly Uint8Array[]): Generator<number, ListIdColumns, void> {
  const out = {
    aParty: new Uint32Array(kept), bParty: new Uint32Array(kept), usageTexts: new Uint32Array(kept), lac: new Uint32Array(kept), cell: new Uint32Array(kept),
  };
  // The sources' cell ids first, in steps (they are written when first read).
  for (const c of sources) for (const _ of cellIdSteps(c)) yield 0;
  let at = 0;
  let read = 0;
  for (let f = 0; f < sources.length; f++) {
    const c = sources[f];
    const mark = marks[f];
    const usageText = c.usageTextIds;
    let k = at;
    for (let i = 0; i < mark.length; i++) {
      if ((++read & 65535) === 0) yield k / Math.max(1, kept);
      if (!mark[i]) continue;
      out.aParty[k] = c.aParty[i];
      out.bParty[k] = c.bParty[i];
      out.usageTexts[k] = usageText[c.usage[i]];
      out.lac[k] = c.lac[i];
      out.cell[k] = c.cell[i];
      k++;
    }
    at = k;
  }
  return out;
}

/** Records tested per step of `filterSteps`. */
const FILTER_STEP = 16384;

/** The placed list of a file that is placed or placed in the background, without taking the latter over; null when neither. */
function placedOrPending(records: readonly CdrRecord[], lookup: TowerLookup, towerCount: number, unplaced?: UnplacedFiles): readonly CdrRecord[] | null {
  if (towerCount === 0 || unplaced?.has(records)) return records;
  const placed = placedCache.get(records);
  if (placedOnVersion(placed, lookup, towerCount)) return placed!.records;
  const pending = pendingCache.get(records);
  return placedOnVersion(pending, lookup, towerCount) ? pending!.records : null;
}

/** What a filter state tests, read once per list. */
interface FilterTests {
  term: string;
  caseless: boolean;
  from: number;
  to: number;
  byDuration: boolean;
  hasMin: boolean;
  hasMax: boolean;
  min: number;
  max: number;
}

/**
 * Marks the records at [at, end) of one list that pass every test; answers
 * how many. A plain function, not part of the steps' generator, so the
 * engine optimises its loop from the first long list on.
 */
function markRange(
  c: RecordColumns, list: readonly CdrRecord[], tests: FilterTests, usageOk: Uint8Array | null, networkOk: Uint8Array | null,
  found: Uint8Array | null, mark: Uint8Array, at: number, end: number,
): number {
  const { valid, time, duration, usage, network } = c;
  const { term, caseless, from, to, byDuration, hasMin, hasMax, min, max } = tests;
  let kept = 0;
  for (let i = at; i < end; i++) {
    if (!valid[i]) continue;
    const t = time[i];
    if (t < from || t > to) continue;
    if (usageOk && !usageOk[usage[i]]) continue;
    if (networkOk && !networkOk[network[i]]) continue;
    if (byDuration) {
      const d = duration[i];
      if (Number.isNaN(d)) continue;
      if (hasMin && d < min) continue;
      if (hasMax && d > max) continue;
    }
    if (found ? !found[i] : term && !matchesSearch(list[i], term, caseless)) continue;
    mark[i] = 1;
    kept++;
  }
  return kept;
}

/** The filtered list's arrays being written: each record's row in its list, times, durations and usage classes. */
interface ListOut {
  rows: Uint32Array;
  times: Float64Array;
  durations: Float64Array;
  usageClasses: Uint8Array;
}

/** Writes the marked records at [at, end) of one list from position `k` on; answers the next position. */
function copyRange(c: RecordColumns, mark: Uint8Array, out: ListOut, at: number, end: number, k: number): number {
  const { rows, times, durations, usageClasses } = out;
  const { time, duration, usageClass } = c;
  for (let i = at; i < end; i++) {
    if (!mark[i]) continue;
    rows[k] = i;
    times[k] = time[i];
    durations[k] = duration[i];
    usageClasses[k] = usageClass[i];
    k++;
  }
  return k;
}

/**
 * The filtered list of `lists` (the placed lists of `picked`, in order), in
 * steps of some 16,000 records that yield the share done. With `sliced`, a
 * missing search text is built in steps as well; at once it is built at once.
 */
function* filterSteps(
  picked: readonly CdrFile[],
  lists: readonly (readonly CdrRecord[])[],
  filter: CdrFilterState,
  sliced: boolean,
): Generator<number, TimedCdrRecords, void> {
  const term = filter.searchTerm ? filter.searchTerm.toLowerCase() : '';
  const usage = filter.usageTypes.length > 0 ? new Set(filter.usageTypes) : null;
  const network = filter.networkTypes.length > 0 ? new Set(filter.networkTypes) : null;
  const min = filter.minDuration;
  const max = filter.maxDuration;
  const hasMin = min !== null && min !== undefined;
  const hasMax = max !== null && max !== undefined;
  const tests: FilterTests = {
    term,
    caseless: CASELESS_TERM.test(term),
    from: filter.dateFrom ? startOfLocalDay(filter.dateFrom) : NaN,
    to: filter.dateTo ? endOfLocalDay(filter.dateTo) : NaN,
    byDuration: hasMin || hasMax,
    hasMin,
    hasMax,
    min: hasMin ? min : NaN,
    max: hasMax ? max : NaN,
  };
  // A term holding the separator could match across fields: it takes the field-by-field test.
  const joinedSearch = term !== '' && !term.includes(SEPARATOR);
  let total = 0;
  for (const list of lists) total += 2 * list.length;
  let done = 0;
  // First the tests, into one pass mark per record; then the list, written
  // into arrays of the final length (several times faster than growing them).
  const marks: Uint8Array[] = [];
  let kept = 0;
  for (let f = 0; f < picked.length; f++) {
    const c = recordColumns(picked[f].records);
    const list = lists[f];
    // The usage and network filters, decided once per distinct value.
    const usageOk = usage ? Uint8Array.from(c.usageValues, (v) => (usage.has(v as string) ? 1 : 0)) : null;
    const networkOk = network ? Uint8Array.from(c.networkValues, (v) => (!v || network.has(v as string) ? 1 : 0)) : null;
    if (joinedSearch && sliced && !searchTextCache.has(list)) {
      const steps = searchTextSteps(list);
      for (let r = steps.next(); ; r = steps.next()) {
        if (r.done) {
          searchTextCache.set(list, r.value);
          break;
        }
        yield total ? done / total : 1;
      }
    }
    const found = joinedSearch ? searchMatches(list, term) : null;
    const mark = new Uint8Array(list.length);
    for (let at = 0; at < list.length; at += FILTER_STEP) {
      const end = Math.min(list.length, at + FILTER_STEP);
      kept += markRange(c, list, tests, usageOk, networkOk, found, mark, at, end);
      done += end - at;
      yield done / total;
    }
    marks.push(mark);
  }
  const out: ListOut = { rows: new Uint32Array(kept), times: new Float64Array(kept), durations: new Float64Array(kept), usageClasses: new Uint8Array(kept) };
  const sources: RecordColumns[] = [];
  const starts = [0];
  let k = 0;
  for (let f = 0; f < lists.length; f++) {
    const list = lists[f];
    const c = recordColumns(picked[f].records);
    sources.push(c);
    for (let at = 0; at < list.length; at += FILTER_STEP) {
      const end = Math.min(list.length, at + FILTER_STEP);
      k = copyRange(c, marks[f], out, at, end, k);
      done += end - at;
      if (done < total) yield done / total;
    }
    starts.push(k);
  }
  const { times, durations, usageClasses } = out;
  const ids = () => idColumnSteps(kept, sources, marks);
  const columns = withLazyIds({ times, durations, usageClasses }, () => runToEnd(ids()), ids);
  const records = joinPlacedLists(lists, { rows: out.rows, starts });
  noteFileParts(records, picked.map((f) => f.id), starts);
  keepListColumns(records, columns);
  return { records, times: columns.times };
}

/** A filtered list made ahead in slices, and what it was made of. */
interface ListedAhead {
  files: readonly CdrFile[];
  filter: CdrFilterState;
  lookup: TowerLookup;
  towerCount: number;
  lists: (readonly CdrRecord[])[];
  result: TimedCdrRecords;
}
let listedAhead: ListedAhead | null = null;

/**
 * Whether the list made ahead is the one of these files under this filter:
 * made of the very same lists (placed, or as imported), so it holds the
 * very records in the very order.
 */
function isListedAhead(
  ahead: ListedAhead | null, files: readonly CdrFile[], filter: CdrFilterState, lookup: TowerLookup, towerCount: number,
  lists: readonly (readonly CdrRecord[] | null)[],
): ahead is ListedAhead {
  return ahead !== null && ahead.files === files && ahead.filter === filter && ahead.lookup === lookup && ahead.towerCount === towerCount &&
    ahead.lists.length === lists.length && ahead.lists.every((list, f) => list === lists[f]);
}

/** Whether the next `filterCdrRecordsTimed` with these arguments answers with a list made ahead, at once. */
export function listMadeAhead(files: readonly CdrFile[], filter: CdrFilterState, lookup: TowerLookup, towerCount: number, unplaced?: UnplacedFiles): boolean {
  const picked = filesToAnalyzeOf(files, filter.selectedFileIds);
  return isListedAhead(listedAhead, files, filter, lookup, towerCount, picked.map((file) => placedOrPending(file.records, lookup, towerCount, unplaced)));
}

export interface ListAheadOptions {
  /** Files listed as imported (not placed yet), as the store passes them to `filterCdrRecordsTimed`. */
  unplaced?: UnplacedFiles;
  /** Files not placed on the tower list yet, nor listed as imported, are placed at once (as `filterCdrRecordsTimed` does). */
  placeAtOnce?: boolean;
  turn?: () => Promise<void>;
  onProgress?: (fraction: number) => void;
}

/**
 * Makes the filtered list of the files on a tower list they are placed on
 * (or placed on in the background) in slices of `budgetMs`, so that the
 * next `filterCdrRecordsTimed` for the same files, filter state, tower list
 * and files listed as imported answers it at once: switching the views to
 * a new tower list, or to a large store's new list, then does not hold the
 * window for a pass over every record. True once the list is made; false
 * when `signal` aborted first or a file is not placed on that list.
 */
export async function listFilesSliced(
  files: readonly CdrFile[],
  filter: CdrFilterState,
  lookup: TowerLookup,
  towerCount: number,
  signal?: AbortSignal,
  budgetMs = 12,
  options: ListAheadOptions = {},
): Promise<boolean> {
  const picked = filesToAnalyzeOf(files, filter.selectedFileIds);
  const lists: (readonly CdrRecord[])[] = [];
  for (const file of picked) {
    const list = placedOrPending(file.records, lookup, towerCount, options.unplaced) ??
      (options.placeAtOnce ? enrichedRecords(file.records, lookup, towerCount) : null);
    if (!list) return false;
    lists.push(list);
  }
  if (signal?.aborted) return false;
  try {
    const result = await runSliced(filterSteps(picked, lists, filter, true), { budgetMs, signal, turn: options.turn, onProgress: options.onProgress });
    if (signal?.aborted) return false;
    listedAhead = { files, filter, lookup, towerCount, lists, result };
    return true;
  } catch (err) {
    if (signal?.aborted) return false;
    throw err;
  }
}

export function filterCdrRecordsTimed(
  files: readonly CdrFile[],
  filter: CdrFilterState,
  lookup: TowerLookup,
  towerCount: number,
  unplaced?: UnplacedFiles,
): TimedCdrRecords {
  const picked = filesToAnalyzeOf(files, filter.selectedFileIds);
  const lists = picked.map((file) => listOf(file.records, lookup, towerCount, unplaced));
  const ahead = listedAhead;
  if (ahead) {
    listedAhead = null;
    if (isListedAhead(ahead, files, filter, lookup, towerCount, lists)) return ahead.result;
  }
  return runToEnd(filterSteps(picked, lists, filter, false));
}
