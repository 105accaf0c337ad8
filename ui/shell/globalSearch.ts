// Text search across every loaded source. Each source's records are turned
// once into lower-cased search text (kept per records array, so a store
// change - a new array - builds anew), in chunks; a search walks the chunks
// with indexOf, yielding to the event loop between time slices so the window
// never freezes, and stops when cancelled. The stores' lists are read by
// place where they keep their records as columns or placed on towers (the
// fields a row's record would hold, the record unmade): a record is made
// only for a hit the dialog lists.
import { formatDateTime } from '../base/dateUtils';
import { placedRowFields, type CdrRecord } from '../cdr';
import { lacRowFields, type LacRecord } from '../location';
import { caseNumber } from '../records/caseModel';
import { rowFields, type RowFieldWalk } from '../records/rowColumns';

/** Keys every imported record carries; they are not data and never match. */
export const HIDDEN_RECORD_KEYS: ReadonlySet<string> = new Set(['id', 'sourceFileId', 'fileName', 'rowIndex']);

export type SearchSourceLabel = 'CDR' | 'SMS' | 'IPDR' | 'LAC' | 'Nagad' | 'bKash';

export interface SearchSource {
  label: SearchSourceLabel;
  records: readonly object[];
}

export interface SearchHit {
  source: SearchSourceLabel;
  /** Position of the record in its source. */
  index: number;
  record: object;
  /** The first three data fields, as shown. */
  fields: Array<[string, string]>;
  /** The data field that holds the query, with its value as written. */
  field: string;
  value: string;
}

/** One source's matches: how many in all, and the first of them. */
export interface SearchGroup {
  source: SearchSourceLabel;
  count: number;
  hits: SearchHit[];
}

/** Matches listed per source (the count covers every match). */
export const GROUP_LIMIT = 20;

export const SEARCH_LIMIT = 100;

const FIELD_SEP = '\u0000';
const RECORD_SEP = '\u0001';
const CHUNK_RECORDS = 2048;

interface Chunk {
  text: string;
  /** ends[i]: offset just past record i of the chunk (its separator included). */
  ends: Int32Array;
}

/** Visits each field of row i (its key and value) as its record holds them; the order may differ from the record's. */
type RowFields = RowFieldWalk;

interface SourceIndex {
  chunks: Array<Chunk | undefined>;
  fields: RowFields;
}

const indexes = new WeakMap<readonly object[], SourceIndex>();

/**
 * The fields of each row of a source: read by place from the store's
 * placement or columns where it keeps them so (a placed list first: its
 * placed fields are not the files' own), else from the records.
 */
function rowFieldsOf(records: readonly object[]): RowFields {
  const read = placedRowFields(records as readonly CdrRecord[]) ?? rowFields(records) ?? lacRowFields(records as readonly LacRecord[]);
  if (read) return read;
  return (i, visit) => {
    const r = records[i] as Record<string, unknown>;
    for (const k in r) visit(k, r[k]);
  };
}

function indexOf(records: readonly object[]): SourceIndex {
  let idx = indexes.get(records);
  if (!idx) {
    idx = { chunks: new Array(Math.ceil(records.length / CHUNK_RECORDS)), fields: rowFieldsOf(records) };
    indexes.set(records, idx);
  }
  return idx;
}

function valueText(v: unknown): string | null {
  if (v === null || v === undefined) return null;
  return typeof v === 'string' ? v : String(v);
}

/** The text row i is searched by: its data fields, each closed by a separator (not yet lower-cased). */
function rawSearchText(fields: RowFields, i: number): string {
  let s = '';
  fields(i, (k, v) => {
    if (HIDDEN_RECORD_KEYS.has(k)) return;
    const t = valueText(v);
    if (t !== null) s += t + FIELD_SEP;
  });
  return s;
}

function buildChunk(records: readonly object[], fields: RowFields, c: number): Chunk {
  const start = c * CHUNK_RECORDS;
  const end = Math.min(records.length, start + CHUNK_RECORDS);
  const parts: string[] = new Array(end - start);
  const ends = new Int32Array(end - start);
  let at = 0;
  for (let i = start; i < end; i++) {
    const t = rawSearchText(fields, i) + RECORD_SEP;
    parts[i - start] = t;
    at += t.length;
    ends[i - start] = at;
  }
  const raw = parts.join('');
  const text = raw.toLowerCase();
  // Lower-casing never shortens a text; an equal length means every
  // character kept its place, so the offsets hold. Otherwise (a rare
  // character such as "İ" grows) the offsets are taken record by record.
  if (text.length === raw.length) return { text, ends };
  at = 0;
  for (let i = 0; i < parts.length; i++) {
    parts[i] = parts[i].toLowerCase();
    at += parts[i].length;
    ends[i] = at;
  }
  return { text: parts.join(''), ends };
}

function chunkOf(records: readonly object[], idx: SourceIndex, c: number): Chunk {
  let chunk = idx.chunks[c];
  if (!chunk) {
    chunk = buildChunk(records, idx.fields, c);
    idx.chunks[c] = chunk;
  }
  return chunk;
}

/** Index of the record of a chunk that holds text offset p. */
function recordAt(ends: Int32Array, p: number): number {
  let lo = 0;
  let hi = ends.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ends[mid] > p) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/** The first three data fields of a record as [field, value text]. */
export function shownFields(record: object, count = 3): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  const r = record as Record<string, unknown>;
  for (const k in r) {
    if (HIDDEN_RECORD_KEYS.has(k)) continue;
    out.push([k, valueText(r[k]) ?? '']);
    if (out.length === count) break;
  }
  return out;
}

/** The first data field whose value holds the (normalised) query, as [field, value text]. */
export function matchedField(record: object, q: string): [string, string] {
  const r = record as Record<string, unknown>;
  for (const k in r) {
    if (HIDDEN_RECORD_KEYS.has(k)) continue;
    const t = valueText(r[k]);
    if (t !== null && t.toLowerCase().includes(q)) return [k, t];
  }
  return ['', ''];
}

const ISO_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/;
const TIME_FIELD = /time|date|timestamp/i;

/**
 * A value as the grids write it: stored times (ISO texts) and the values of
 * time fields in the display form (an unreadable one as written), the rest as written.
 */
export function displayValue(value: string, field = ''): string {
  return ISO_TIME.test(value) || TIME_FIELD.test(field) ? formatDateTime(value) : value;
}

/** The shown value cut around the query, for highlighting; null when the shown form does not hold it. */
export function highlightParts(shown: string, query: string): [string, string, string] | null {
  const q = normaliseQuery(query);
  const at = q === '' ? -1 : shown.toLowerCase().indexOf(q);
  if (at < 0 || shown.toLowerCase().length !== shown.length) return null;
  return [shown.slice(0, at), shown.slice(at, at + q.length), shown.slice(at + q.length)];
}

export function normaliseQuery(query: string): string {
  // Separators inside a query could match across two fields.
  return query.trim().toLowerCase().replace(/[\u0000\u0001]/g, '');
}

/**
 * What a search looks for in the search text, and which records it keeps. A
 * query that is a whole mobile number finds every spelling of it
 * ("8801911000777", "+8801911000777", "01911000777", "1911000777"): the
 * search text is scanned for the number's last ten digits and a record is
 * kept when a field holds the number (no digit right before or after it) or
 * the query as typed. Any other query is a plain contains, ignoring case.
 */
export interface QueryMatcher {
  needle: string;
  /** Whether a data field's value text matches. */
  holds(text: string): boolean;
  /** The field that matches, or null when the record is not a match after all. */
  fieldOf(record: object): [string, string] | null;
}

export function queryMatcher(query: string): QueryMatcher {
  const q = normaliseQuery(query);
  const form = caseNumber(q);
  if (!/^01\d{9}$/.test(form)) return { needle: q, holds: (t) => t.toLowerCase().includes(q), fieldOf: (record) => matchedField(record, q) };
  const core = form.slice(1);
  const spelled = new RegExp(`(?<!\\d)(?:\\+?880|0)?${core}(?!\\d)`);
  const holds = (t: string) => spelled.test(t) || t.toLowerCase().includes(q);
  return {
    needle: core,
    holds,
    fieldOf: (record) => {
      const r = record as Record<string, unknown>;
      for (const k in r) {
        if (HIDDEN_RECORD_KEYS.has(k)) continue;
        const t = valueText(r[k]);
        if (t !== null && holds(t)) return [k, t];
      }
      return null;
    },
  };
}

/** Whether a data field of row i matches, read as the index reads it (no record made). */
function rowMatches(fields: RowFields, i: number, m: QueryMatcher): boolean {
  let found = false;
  fields(i, (k, v) => {
    if (found || HIDDEN_RECORD_KEYS.has(k)) return;
    const t = valueText(v);
    if (t !== null && m.holds(t)) found = true;
  });
  return found;
}

/**
 * The text a grid's own search takes to list a match: the query as typed
 * when the matched value holds it, else the value's spelling of the number
 * (a search for "8801911000777" opens the bKash grid on "01911000777").
 */
export function gridSearchText(hit: Pick<SearchHit, 'value'>, query: string): string {
  const q = normaliseQuery(query);
  if (hit.value.toLowerCase().includes(q)) return query.trim();
  const form = caseNumber(q);
  if (!/^01\d{9}$/.test(form)) return query.trim();
  const found = new RegExp(`(?<!\\d)(?:\\+?880|0)?${form.slice(1)}(?!\\d)`).exec(hit.value);
  return found ? found[0] : query.trim();
}

/** Hands the thread back to the page (input, painting) before the next slice. */
export function yieldToEventLoop(): Promise<void> {
  if (typeof MessageChannel === 'function') {
    return new Promise((resolve) => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        ch.port1.close();
        resolve();
      };
      ch.port2.postMessage(null);
    });
  }
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export interface SearchOptions {
  limit?: number;
  /** Work per slice before yielding, in milliseconds. */
  sliceMs?: number;
  isCancelled?: () => boolean;
  yieldFn?: () => Promise<void>;
  now?: () => number;
}

const clock = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

/**
 * Walks every record whose data fields contain the query, ignoring case, in
 * source order then record order, yielding between slices. `onHit` returns
 * true to stop the walk. False when cancelled.
 */
async function walkMatches(
  sources: readonly SearchSource[], query: string, options: Omit<SearchOptions, 'limit'>,
  onHit: (source: SearchSource, index: number) => boolean,
): Promise<boolean> {
  const m = queryMatcher(query);
  const q = m.needle;
  const sliceMs = options.sliceMs ?? 8;
  const cancelled = options.isCancelled ?? (() => false);
  const yieldFn = options.yieldFn ?? yieldToEventLoop;
  const now = options.now ?? clock;
  if (q === '') return true;
  let sliceStart = now();
  for (const source of sources) {
    const records = source.records;
    if (records.length === 0) continue;
    const idx = indexOf(records);
    for (let c = 0; c < idx.chunks.length; c++) {
      if (now() - sliceStart >= sliceMs) {
        await yieldFn();
        if (cancelled()) return false;
        sliceStart = now();
      }
      const chunk = chunkOf(records, idx, c);
      let from = 0;
      for (;;) {
        const p = chunk.text.indexOf(q, from);
        if (p < 0) break;
        const i = recordAt(chunk.ends, p);
        from = chunk.ends[i];
        const index = c * CHUNK_RECORDS + i;
        if (rowMatches(idx.fields, index, m) && onHit(source, index)) return true;
      }
    }
  }
  return !cancelled();
}

/** The hit a list shows: its record made, the first field that matches named. */
function hitOf(source: SearchSource, index: number, m: QueryMatcher): SearchHit {
  const record = source.records[index];
  const [field, value] = m.fieldOf(record) ?? ['', ''];
  return { source: source.label, index, record, fields: shownFields(record), field, value };
}

/**
 * The first `limit` records (source order, then record order) whose data
 * fields contain the query, ignoring case. Null when cancelled.
 */
export async function searchSources(sources: readonly SearchSource[], query: string, options: SearchOptions = {}): Promise<SearchHit[] | null> {
  const limit = options.limit ?? SEARCH_LIMIT;
  const hits: SearchHit[] = [];
  const m = queryMatcher(query);
  const done = await walkMatches(sources, query, options, (source, index) => {
    hits.push(hitOf(source, index, m));
    return hits.length >= limit;
  });
  return done ? hits : null;
}

/**
 * Every match, grouped by source in source order: each group counts all its
 * matches and lists the first `perSource` of them. Null when cancelled.
 */
export async function searchSourcesGrouped(
  sources: readonly SearchSource[], query: string, options: Omit<SearchOptions, 'limit'> & { perSource?: number } = {},
): Promise<SearchGroup[] | null> {
  const perSource = options.perSource ?? GROUP_LIMIT;
  const groups: SearchGroup[] = [];
  let groupSource: SearchSource | null = null;
  const m = queryMatcher(query);
  const done = await walkMatches(sources, query, options, (source, index) => {
    if (source !== groupSource) {
      groupSource = source;
      groups.push({ source: source.label, count: 0, hits: [] });
    }
    const group = groups[groups.length - 1];
    group.count++;
    if (group.hits.length < perSource) group.hits.push(hitOf(source, index, m));
    return false;
  });
  return done ? groups : null;
}

/** Builds the search text of every source ahead of the first query; stops when cancelled. */
export async function prepareSearchIndex(sources: readonly SearchSource[], options: Omit<SearchOptions, 'limit'> = {}): Promise<void> {
  const sliceMs = options.sliceMs ?? 8;
  const cancelled = options.isCancelled ?? (() => false);
  const yieldFn = options.yieldFn ?? yieldToEventLoop;
  const now = options.now ?? clock;
  let sliceStart = now();
  for (const source of sources) {
    const idx = indexOf(source.records);
    for (let c = 0; c < idx.chunks.length; c++) {
      if (idx.chunks[c]) continue;
      if (now() - sliceStart >= sliceMs) {
        await yieldFn();
        if (cancelled()) return;
        sliceStart = now();
      }
      chunkOf(source.records, idx, c);
    }
  }
}
