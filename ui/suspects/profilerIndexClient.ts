// The entity profiler's search through its index worker. The thread reads
// each source's searched fields into columns of text ids once per record
// list, in slices (the CDR party numbers come from the columns the CDR store
// keeps of its files), sends copies of them with the texts the worker lacks,
// and turns the worker's answer (matching keys and record positions per
// source) into the profile, making objects only for the matching records.
// The worker keeps its indexes between searches; a newer search while one
// runs, a cancelled search or a change of the sources ends it.
import { cdrTexts, fieldText, hasRecordColumns, recordColumns, runSliced, type CdrFile, type CdrRecord, type Steps } from '../cdr';
import {
  ALL_PROFILE_LOOKUPS, profileLookups, profileOfMatchesSteps, recordHoldsKey, SEARCHED_FIELDS, searchedText,
  type EntityProfileResult, type EntitySources, type ProfileMatches,
} from './entityProfile';
import { lacRowView, type LacRecord } from '../location';
import { normalizePhoneNumber } from '../records/phoneNumberMatching';
import type { KeyRole, ProfileLookup, ProfilerIndexMessage, ProfilerIndexRequest, ProfilerTable, ProfileSource, SourceMatch } from './profilerIndex';
import { timerTurn } from '../base/slicedWork';
import { TextTable } from '../base/textTable';

export function createProfilerIndexWorker(): Worker {
  return new Worker(new URL('./profilerIndexWorker.ts', import.meta.url), { type: 'module' });
}

/** Whether this window can start the index worker (tests and Node start none unless given one). */
export const profilerWorkerAvailable = (): boolean => typeof Worker !== 'undefined';

/** The error of a search that was replaced, cancelled or whose session was closed. */
export class ProfilerSearchCancelled extends Error {
  constructor() {
    super('The search was replaced by a newer one.');
    this.name = 'AbortError';
  }
}

/** The texts of the profiler's own columns (every source but the CDR store's party numbers); it only grows. */
const profilerTexts = new TextTable({ blankFirst: true, codes: false });
const tables: Record<ProfilerTable, TextTable> = { cdr: cdrTexts, own: profilerTexts };

interface TextColumns {
  table: ProfilerTable;
  columns: Uint32Array[];
}

/** Finished columns of a record list, per role: kept as long as the list. */
const columnCache = new WeakMap<object, Map<KeyRole, TextColumns>>();

const SLICE_MS = 12;
// Records read between two looks at the clock (a first reading of a text costs its hashing).
const STEP = 1024;
const TEXTS_PER_MESSAGE = 65_536;
// Entries copied per turn: a fresh buffer's first writes are what cost, a few MB at once blocks the window.
const COPY_PER_TURN = 131_072;

/** A copy of a column, made a part per turn. */
async function copyInTurns(c: Uint32Array, stop: () => boolean): Promise<Uint32Array> {
  const out = new Uint32Array(c.length);
  for (let from = 0; from < c.length; from += COPY_PER_TURN) {
    out.set(c.subarray(from, from + COPY_PER_TURN), from);
    if (from + COPY_PER_TURN < c.length) {
      await timerTurn();
      if (stop()) throw new ProfilerSearchCancelled();
    }
  }
  return out;
}

/** One column per searched field of a source under a role, as ids of the profiler's own texts. */
function* ownColumnSteps(list: readonly unknown[], fields: (r: unknown) => unknown[], rowAt: (i: number) => unknown = (i) => list[i]): Steps<TextColumns> {
  const width = fields({}).length;
  const n = list.length;
  const columns = Array.from({ length: width }, () => new Uint32Array(n));
  for (let i = 0; i < n; i++) {
    const values = fields(rowAt(i));
    for (let c = 0; c < width; c++) columns[c][i] = profilerTexts.id(searchedText(values[c]));
    if ((i & (STEP - 1)) === STEP - 1) yield (i + 1) / n;
  }
  return { table: 'own', columns };
}

/**
 * APARTY / BPARTY of the CDR list as ids of `cdrTexts`: copied from the
 * store's columns of each file where it keeps them (the list is its files'
 * records in order), read from the records otherwise.
 */
function* cdrPartySteps(records: readonly CdrRecord[], files: readonly CdrFile[] | undefined): Steps<TextColumns> {
  const n = records.length;
  const a = new Uint32Array(n);
  const b = new Uint32Array(n);
  const read = function* (from: number, to: number): Steps<void> {
    for (let i = from; i < to; i++) {
      const r = records[i];
      a[i] = cdrTexts.id(fieldText(r.APARTY));
      b[i] = cdrTexts.id(fieldText(r.BPARTY));
      if ((i & (STEP - 1)) === STEP - 1) yield i / n;
    }
  };
  const parts = files && files.reduce((sum, f) => sum + f.records.length, 0) === n ? files : null;
  if (!parts) {
    yield* read(0, n);
    return { table: 'cdr', columns: [a, b] };
  }
  let at = 0;
  for (const f of parts) {
    const len = f.records.length;
    if (hasRecordColumns(f.records)) {
      const c = recordColumns(f.records);
      a.set(c.aParty, at);
      b.set(c.bParty, at);
      yield (at + len) / n;
    } else yield* read(at, at + len);
    at += len;
  }
  return { table: 'cdr', columns: [a, b] };
}

export interface ProfilerIndexOptions {
  /** Starts the worker; the tests pass one that answers in the same process. */
  start?: () => Worker;
  /** The CDR store's files, whose lists make up `sources.cdr` in order (their kept columns spare a read). */
  cdrFiles?: readonly CdrFile[];
}

export interface ProfilerSearchOptions {
  signal?: AbortSignal;
  onProgress?: (share: number) => void;
  now?: Date;
}

const keyOf = (l: { source: ProfileSource; role: KeyRole }) => `${l.source}/${l.role}`;

/**
 * The index of one set of sources on a worker of its own. Close it when the
 * sources change: its worker ends and its column reads stop.
 */
export class ProfilerIndexSession {
  private worker: Worker | null = null;
  /** Bumped whenever the worker ends: what was sent to the old one must be sent again. */
  private generation = 0;
  private sentTexts: Record<ProfilerTable, number> = { cdr: 0, own: 0 };
  private readonly postedColumns = new Set<string>();
  private readonly reading = new Map<string, Promise<TextColumns>>();
  private pending: { resolve: (found: ProfilerIndexMessage) => void; reject: (e: Error) => void } | null = null;
  private readonly closing = new AbortController();
  /** The last fault of a worker outside a search: the search under way answers it. */
  private fault: Error | null = null;
  /** Searches under way, and the warm-up's wait for none. */
  private searches = 0;
  private readonly whenIdle: (() => void)[] = [];

  constructor(
    private readonly sources: EntitySources,
    private readonly options: ProfilerIndexOptions = {},
  ) {}

  /** Ends the worker and the column reads; a search under way answers cancelled. */
  close(): void {
    this.closing.abort();
    this.endWorker(new ProfilerSearchCancelled());
    for (const go of this.whenIdle.splice(0)) go();
  }

  private idle(): Promise<void> {
    return this.searches === 0 ? Promise.resolve() : new Promise((resolve) => this.whenIdle.push(resolve));
  }

  private endWorker(reason: Error): void {
    const pending = this.pending;
    this.pending = null;
    this.worker?.terminate();
    this.worker = null;
    this.generation++;
    this.sentTexts = { cdr: 0, own: 0 };
    this.postedColumns.clear();
    pending?.reject(reason);
  }

  private failed(error: Error): void {
    this.fault = error;
    this.endWorker(error);
  }

  private ensureWorker(): Worker {
    if (this.worker) return this.worker;
    if (this.closing.signal.aborted) throw new ProfilerSearchCancelled();
    const w = (this.options.start ?? createProfilerIndexWorker)();
    w.onmessage = (event: MessageEvent<ProfilerIndexMessage>) => {
      if (this.worker !== w) return;
      const m = event.data;
      // A fault while indexing ends this worker; the next search starts another.
      if ('error' in m) this.failed(new Error(m.error));
      else {
        const pending = this.pending;
        this.pending = null;
        pending?.resolve(m);
      }
    };
    w.onerror = (event) => {
      event.preventDefault?.();
      if (this.worker === w) this.failed(new Error(event.message || 'The profiler index worker failed'));
    };
    this.worker = w;
    return w;
  }

  /** The columns of a source under a role: kept ones, or read here in slices. */
  private columnsOf(source: ProfileSource, role: KeyRole): Promise<TextColumns> {
    const list = this.sources[source] as readonly unknown[];
    const kept = columnCache.get(list)?.get(role);
    if (kept) return Promise.resolve(kept);
    const name = keyOf({ source, role });
    let p = this.reading.get(name);
    if (!p) {
      const steps = source === 'cdr' && role === 'phone'
        ? cdrPartySteps(list as readonly CdrRecord[], this.options.cdrFiles)
        // The LAC store's lists are read by place from their columns (a tower dump's records are not made).
        : ownColumnSteps(list, SEARCHED_FIELDS[source][role] as (r: unknown) => unknown[], source === 'lac' ? lacRowView(list as readonly LacRecord[]) : undefined);
      p = runSliced(steps, { budgetMs: SLICE_MS, signal: this.closing.signal }).then(
        (columns) => {
          let byRole = columnCache.get(list);
          if (!byRole) columnCache.set(list, (byRole = new Map()));
          byRole.set(role, columns);
          this.reading.delete(name);
          return columns;
        },
        (e: unknown) => {
          this.reading.delete(name);
          throw e;
        },
      );
      this.reading.set(name, p);
    }
    return p;
  }

  /**
   * Sends the worker (started when none runs) the texts it lacks, in
   * messages of a bounded size one per turn, then the columns of the lookups
   * it has not indexed yet; answers the worker, ready for a search.
   */
  private async sendFor(lookups: readonly ProfileLookup[], columns: readonly TextColumns[], signal?: AbortSignal): Promise<Worker> {
    for (;;) {
      const w = this.ensureWorker();
      const generation = this.generation;
      let restarted = false;
      for (const table of ['cdr', 'own'] as const) {
        const texts = tables[table].texts;
        while (this.sentTexts[table] < texts.length) {
          const from = this.sentTexts[table];
          const part = texts.slice(from, from + TEXTS_PER_MESSAGE);
          w.postMessage({ kind: 'texts', table, from, texts: part } satisfies ProfilerIndexRequest);
          this.sentTexts[table] = from + part.length;
          await timerTurn();
          if (signal?.aborted || this.closing.signal.aborted) throw new ProfilerSearchCancelled();
          if (this.fault) throw this.fault;
          if (generation !== this.generation) {
            restarted = true;
            break;
          }
        }
        if (restarted) break;
      }
      if (restarted) continue;
      // The copies the worker takes (the columns stay here for a worker started later).
      const stop = () => {
        if (this.fault) throw this.fault;
        return Boolean(signal?.aborted || this.closing.signal.aborted);
      };
      const copies: (Uint32Array[] | null)[] = [];
      for (let k = 0; k < lookups.length; k++) {
        if (this.postedColumns.has(keyOf(lookups[k]))) copies.push(null);
        else {
          const parts: Uint32Array[] = [];
          for (const c of columns[k].columns) parts.push(await copyInTurns(c, stop));
          copies.push(parts);
        }
      }
      if (generation !== this.generation) continue;
      // Texts named by the columns are all sent now (the columns were read before this call).
      lookups.forEach((l, k) => {
        const name = keyOf(l);
        const parts = copies[k];
        if (!parts || this.postedColumns.has(name)) return;
        const count = this.sources[l.source].length;
        w.postMessage({ kind: 'columns', source: l.source, role: l.role, table: columns[k].table, count, columns: parts } satisfies ProfilerIndexRequest, parts.map((c) => c.buffer));
        this.postedColumns.add(name);
      });
      return w;
    }
  }

  /**
   * Reads and sends every column a search may read, ahead of the first
   * search (in slices, phone numbers first); a search meanwhile shares the work.
   */
  async warm(): Promise<void> {
    for (const l of ALL_PROFILE_LOOKUPS) {
      // A search takes the thread first: the warm-up goes on after it.
      await this.idle();
      if (this.closing.signal.aborted) return;
      const columns = await this.columnsOf(l.source, l.role);
      if (this.closing.signal.aborted) return;
      await this.sendFor([l], [columns]);
    }
  }

  /** The profile from the worker's matches, each checked against its record first. */
  private *profileSteps(id: string, lookups: readonly ProfileLookup[], found: readonly SourceMatch[], now?: Date): Steps<EntityProfileResult | null> {
    const matches: ProfileMatches = {};
    const total = found.reduce((n, f) => n + f.hits.length, 0) || 1;
    let done = 0;
    for (let k = 0; k < found.length; k++) {
      const { source, keys: names, hits } = found[k];
      const keys = new Set(names);
      const { role } = lookups[k];
      if (source !== 'cdr' || role !== 'phone') {
        matches[source] = { keys, hits };
        continue;
      }
      // The store's columns read any value as String(value), the profile only texts and finite numbers:
      // a record whose party is neither is checked against its fields.
      const list = this.sources.cdr;
      const holds = recordHoldsKey(source, role, keys);
      const kept = new Int32Array(hits.length);
      let n = 0;
      for (let h = 0; h < hits.length; h++) {
        const r = list[hits[h]];
        if ((typeof r.APARTY === 'string' && typeof r.BPARTY === 'string') || holds(r)) kept[n++] = hits[h];
        if ((++done & (STEP - 1)) === 0) yield (done / total) * 0.2;
      }
      matches[source] = { keys, hits: kept.subarray(0, n) };
    }
    return yield* profileOfMatchesSteps(id, this.sources, matches, now, (share) => 0.2 + share * 0.8);
  }

  /** The profile of `query` (trimmed by the caller); null when no source holds it. */
  async profile(query: string, options: ProfilerSearchOptions = {}): Promise<EntityProfileResult | null> {
    this.searches++;
    try {
      return await this.search(query, options);
    } finally {
      if (--this.searches === 0) for (const go of this.whenIdle.splice(0)) go();
    }
  }

  private async search(query: string, options: ProfilerSearchOptions): Promise<EntityProfileResult | null> {
    const { signal, onProgress } = options;
    const cancelled = () => signal?.aborted || this.closing.signal.aborted;
    if (cancelled()) throw new ProfilerSearchCancelled();
    const id = query.trim();
    const lookups = profileLookups(id);
    // Another search still waiting for its answer: its worker is ended with it.
    if (this.pending) this.endWorker(new ProfilerSearchCancelled());
    this.fault = null;
    // Each source's columns go to the worker as soon as they are read, so it indexes one while the next is read.
    let w: Worker | null = null;
    for (let k = 0; k < lookups.length; k++) {
      const columns = await this.columnsOf(lookups[k].source, lookups[k].role);
      if (cancelled()) throw new ProfilerSearchCancelled();
      w = await this.sendFor([lookups[k]], [columns], signal);
      onProgress?.(((k + 1) / lookups.length) * 0.6);
    }
    // A worker ended meanwhile (a fault) lost what it was sent: send it all again.
    w = await this.sendFor(lookups, await Promise.all(lookups.map((l) => this.columnsOf(l.source, l.role))), signal);
    if (this.pending) this.endWorker(new ProfilerSearchCancelled());
    const answer = await new Promise<ProfilerIndexMessage>((resolve, reject) => {
      const abort = () => {
        // The worker still searching for this query is ended with it.
        if (this.pending?.reject === fail) this.endWorker(new ProfilerSearchCancelled());
      };
      const fail = (e: Error) => {
        signal?.removeEventListener('abort', abort);
        reject(e);
      };
      this.pending = {
        resolve: (m) => {
          signal?.removeEventListener('abort', abort);
          resolve(m);
        },
        reject: fail,
      };
      signal?.addEventListener('abort', abort, { once: true });
      w.postMessage({ kind: 'search', national: normalizePhoneNumber(id), lookups } satisfies ProfilerIndexRequest);
    });
    if (!('found' in answer)) throw new Error(answer.error);
    if (cancelled()) throw new ProfilerSearchCancelled();
    onProgress?.(0.7);
    return runSliced(this.profileSteps(id, lookups, answer.found, options.now), {
      budgetMs: SLICE_MS,
      signal,
      onProgress: onProgress && ((share) => onProgress(0.7 + share * 0.3)),
    });
  }
}
