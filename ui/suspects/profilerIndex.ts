// The entity profiler's index over typed columns: what its worker runs. The
// thread sends each source's searched fields as ids of a text table (the CDR
// store's `cdrTexts`, or the profiler's own table for the other sources) and
// the tables' texts as they grow; this side reads each distinct text's key
// once (national form, IMEI, handset) and indexes the records by key id. A
// search answers per source the keys that name the query and the record
// positions under them, so the thread builds objects only for those records.
// Nothing here reads a record, so the module runs on a worker as well as on
// the thread.
import { normalizePhoneNumber, normalizedNumbersMatch } from '../records/phoneNumberMatching';

/** A source of the profile, as `EntitySources` names it. */
export type ProfileSource = 'cdr' | 'sms' | 'nagad' | 'bkash' | 'roket' | 'lac' | 'ipdr' | 'voip';

/**
 * How a searched field's text becomes its key: `phone` its national form,
 * `imei` the text itself, `handset` an IMEI or IMEISV's first 14 digits.
 */
export type KeyRole = 'phone' | 'imei' | 'handset';

/** The text tables the columns name: the CDR store's, and the profiler's own for the other sources. */
export type ProfilerTable = 'cdr' | 'own';

// An IMEISV is the IMEI's first 14 digits followed by a software version,
// so it never equals the 15-digit IMEI: handsets compare on those 14 digits.
export function handsetKey(t: string): string {
  return /^\d{14,17}$/.test(t) ? t.slice(0, 14) : t;
}

/** The key of a field's trimmed text under a role; "" for none. */
export function keyOfText(role: KeyRole, trimmed: string): string {
  if (trimmed === '') return '';
  if (role === 'phone') return normalizePhoneNumber(trimmed);
  return role === 'handset' ? handsetKey(trimmed) : trimmed;
}

/**
 * One source's part of a search: its role, and the key to find exactly, or
 * none to take every key the query's national form matches.
 */
export interface ProfileLookup {
  source: ProfileSource;
  role: KeyRole;
  exact?: string;
}

export interface TextsMessage {
  kind: 'texts';
  table: ProfilerTable;
  /** Id of the first text; the worker's table must be this long already. */
  from: number;
  texts: string[];
}

export interface ColumnsMessage {
  kind: 'columns';
  source: ProfileSource;
  role: KeyRole;
  table: ProfilerTable;
  count: number;
  /** One column per searched field, of `count` text ids each. */
  columns: Uint32Array[];
}

export interface SearchMessage {
  kind: 'search';
  /** The query's national form, for lookups without an exact key. */
  national: string;
  lookups: ProfileLookup[];
}

export type ProfilerIndexRequest = TextsMessage | ColumnsMessage | SearchMessage;

export interface SourceMatch {
  source: ProfileSource;
  /** The keys of the source that name the query. */
  keys: string[];
  /** Positions of the records under any of them, ascending, each once. */
  hits: Int32Array;
}

export type ProfilerIndexMessage = { found: SourceMatch[] } | { error: string };

export type ProfilerIndexReply = (m: ProfilerIndexMessage, transfer?: ArrayBuffer[]) => void;

/** Distinct keys of one role, by id in order of first reading. */
class KeyTable {
  readonly keys: string[] = [];
  private readonly idOf = new Map<string, number>();
  id(key: string): number {
    let id = this.idOf.get(key);
    if (id === undefined) {
      id = this.keys.length;
      this.idOf.set(key, id);
      this.keys.push(key);
    }
    return id;
  }
  find(key: string): number {
    return this.idOf.get(key) ?? -1;
  }
}

/** Records by key id: the positions under key k are `positions[start[k]..start[k + 1])`, ascending. */
interface KeyIndex {
  keyCount: number;
  start: Int32Array;
  positions: Int32Array;
}

/** One worker's state: the texts sent so far, their keys, and the indexes built. */
export class ProfilerIndexState {
  private readonly texts: Record<ProfilerTable, string[]> = { cdr: [], own: [] };
  private readonly keyTables: Record<KeyRole, KeyTable> = { phone: new KeyTable(), imei: new KeyTable(), handset: new KeyTable() };
  /** Per table and role: the key id of each text read so far (-1 for a blank one). */
  private readonly keyIds = new Map<string, { ids: Int32Array; filled: number }>();
  private readonly indexes = new Map<string, KeyIndex>();

  addTexts(m: TextsMessage): void {
    const table = this.texts[m.table];
    if (m.from !== table.length) throw new Error(`The ${m.table} texts arrived out of order`);
    for (const t of m.texts) table.push(t);
  }

  private keyIdsOf(table: ProfilerTable, role: KeyRole): Int32Array {
    const texts = this.texts[table];
    const name = `${table}/${role}`;
    let entry = this.keyIds.get(name);
    if (!entry || entry.ids.length < texts.length) {
      const ids = new Int32Array(Math.max(texts.length, (entry?.ids.length ?? 0) * 2, 1024));
      if (entry) ids.set(entry.ids.subarray(0, entry.filled));
      entry = { ids, filled: entry?.filled ?? 0 };
      this.keyIds.set(name, entry);
    }
    const keys = this.keyTables[role];
    for (let i = entry.filled; i < texts.length; i++) {
      const key = keyOfText(role, texts[i].trim());
      entry.ids[i] = key === '' ? -1 : keys.id(key);
    }
    entry.filled = texts.length;
    return entry.ids;
  }

  addColumns(m: ColumnsMessage): void {
    const keyOf = this.keyIdsOf(m.table, m.role);
    const size = this.texts[m.table].length;
    for (const c of m.columns) {
      if (c.length !== m.count) throw new Error('A column does not match the record count');
      for (let i = 0; i < c.length; i++) if (c[i] >= size) throw new Error('A column names a text that was not sent');
    }
    const keyCount = this.keyTables[m.role].keys.length;
    // Counting sort by key: a record under one key twice (both parties the same number) counts once.
    const start = new Int32Array(keyCount + 1);
    const [first, second] = m.columns;
    for (let i = 0; i < m.count; i++) {
      const k0 = first ? keyOf[first[i]] : -1;
      if (k0 >= 0) start[k0 + 1]++;
      if (second) {
        const k1 = keyOf[second[i]];
        if (k1 >= 0 && k1 !== k0) start[k1 + 1]++;
      }
    }
    for (let k = 0; k < keyCount; k++) start[k + 1] += start[k];
    const positions = new Int32Array(start[keyCount]);
    const next = start.slice(0, keyCount);
    for (let i = 0; i < m.count; i++) {
      const k0 = first ? keyOf[first[i]] : -1;
      if (k0 >= 0) positions[next[k0]++] = i;
      if (second) {
        const k1 = keyOf[second[i]];
        if (k1 >= 0 && k1 !== k0) positions[next[k1]++] = i;
      }
    }
    this.indexes.set(`${m.source}/${m.role}`, { keyCount, start, positions });
  }

  /** Whether the index of a source under a role is built. */
  has(source: ProfileSource, role: KeyRole): boolean {
    return this.indexes.has(`${source}/${role}`);
  }

  search(m: SearchMessage): SourceMatch[] {
    // The phone keys the query's national form matches, read once for every source.
    let matched: Int32Array | null = null;
    const matchedPhoneKeys = () => {
      if (matched) return matched;
      const keys = this.keyTables.phone.keys;
      const out: number[] = [];
      for (let k = 0; k < keys.length; k++) if (normalizedNumbersMatch(m.national, keys[k])) out.push(k);
      return (matched = Int32Array.from(out));
    };
    return m.lookups.map(({ source, role, exact }) => {
      const index = this.indexes.get(`${source}/${role}`);
      if (!index) throw new Error(`The ${source} index is not built`);
      const present = (k: number) => k >= 0 && k < index.keyCount && index.start[k + 1] > index.start[k];
      const keyIds = exact === undefined ? Array.from(matchedPhoneKeys()).filter(present) : [this.keyTables[role].find(exact)].filter(present);
      const texts = this.keyTables[role].keys;
      return { source, keys: keyIds.map((k) => texts[k]), hits: positionsUnder(index, keyIds) };
    });
  }
}

/** Record positions under the keys, ascending, each once. */
function positionsUnder(index: KeyIndex, keyIds: readonly number[]): Int32Array {
  if (keyIds.length === 1) return index.positions.slice(index.start[keyIds[0]], index.start[keyIds[0] + 1]);
  let n = 0;
  for (const k of keyIds) n += index.start[k + 1] - index.start[k];
  const out = new Int32Array(n);
  let at = 0;
  for (const k of keyIds) {
    out.set(index.positions.subarray(index.start[k], index.start[k + 1]), at);
    at += index.start[k + 1] - index.start[k];
  }
  out.sort();
  let u = 0;
  for (let i = 0; i < n; i++) if (i === 0 || out[i] !== out[i - 1]) out[u++] = out[i];
  return out.slice(0, u);
}

/**
 * Handles one message of the thread: texts and columns are kept (no reply),
 * a search answers its matches, transferred; a fault answers its text.
 */
export function answerProfilerIndex(state: ProfilerIndexState, m: ProfilerIndexRequest, reply: ProfilerIndexReply): void {
  try {
    if (m.kind === 'texts') state.addTexts(m);
    else if (m.kind === 'columns') state.addColumns(m);
    else if (m.kind === 'search') {
      const found = state.search(m);
      reply({ found }, found.map((f) => f.hits.buffer as ArrayBuffer));
    } else throw new Error('Unknown request');
  } catch (e) {
    reply({ error: e instanceof Error ? e.message : String(e) });
  }
}
