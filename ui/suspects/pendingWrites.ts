// Changes the case store has not taken yet. A change that the store did not
// acknowledge is never dropped: it waits here, kept in local storage so a
// reload or a crash does not lose it, shown in the view that made it, and is
// written in order when the store answers again. A change the store refused
// for a reason that waiting does not cure (someone else saved first, no
// right to write) stays too, marked, until the investigator decides.

export const PENDING_WRITES_KEY = 'kestriumPendingWrites';

export type PendingTable = 'watchlist' | 'caseFiles' | 'history';

export type PendingWrite =
  | { seq: number; table: PendingTable; kind: 'add'; id: string; item: unknown; state?: PendingState }
  | { seq: number; table: PendingTable; kind: 'update'; id: string; item: unknown; version?: number; state?: PendingState }
  | { seq: number; table: PendingTable; kind: 'remove'; id: string; state?: PendingState }
  | { seq: number; table: 'history'; kind: 'search'; id: string; state?: PendingState };

/** Why a change waits: the store did not answer (retried), or it refused the change (held). */
export type PendingState =
  | { why: 'noAnswer'; reason: string }
  | { why: 'conflict'; reason: string; theirs: unknown | null }
  | { why: 'refused'; reason: string };

type NewWrite = PendingWrite extends infer W ? (W extends PendingWrite ? Omit<W, 'seq'> : never) : never;

/** The text a view shows while a change waits because the store did not answer. */
export function notSavedText(reason: string, what = 'change', store = 'the case database'): string {
  return `Not saved: ${store} does not answer (${reason}). Your ${what} is kept here and will be saved when it answers.`;
}

/** The store of the plain-browser path, named in its notices. */
export const SERVICE_STORE = "the maker's service";

/** A store's refusal, sorted: someone saved in between, no right to write, or no answer at all. */
export function classifyFailure(reason: string): PendingState['why'] {
  if (/changed by .* at .*; reload it/.test(reason)) return 'conflict';
  if (/permission denied|readonly database|read-only|must be owner|not allowed/i.test(reason)) return 'refused';
  return 'noAnswer';
}

/** The reason a refused write gives the investigator. */
export function readOnlyText(reason: string): string {
  return (
    `Read-only here: the case database does not let this desk change it (${reason}). ` +
    'Ask the unit\'s administrator to grant this desk\'s role INSERT, UPDATE and DELETE on the case tables.'
  );
}

export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return 'no reason given';
}

export type PendingQueue = ReturnType<typeof createPendingQueue>;

/** A queue kept under one local-storage key (one per window; tests make one per desk). */
export function createPendingQueue(key = PENDING_WRITES_KEY) {
  const listeners = new Set<() => void>();
  // Used only while the storage refuses to keep the queue (full or blocked).
  let memory: PendingWrite[] | null = null;

  function readAll(): PendingWrite[] {
    try {
      const text = localStorage.getItem(key);
      if (!text) return [];
      const parsed: unknown = JSON.parse(text);
      return Array.isArray(parsed)
        ? (parsed.filter((w) => w && typeof w === 'object' && typeof w.table === 'string') as PendingWrite[])
        : [];
    } catch {
      return [];
    }
  }

  function all(): PendingWrite[] {
    return memory ?? readAll();
  }

  function save(next: PendingWrite[]): void {
    try {
      if (next.length === 0) localStorage.removeItem(key);
      else localStorage.setItem(key, JSON.stringify(next));
      memory = null;
    } catch {
      // A full or blocked storage keeps the queue for this window's life.
      memory = next;
    }
    for (const l of listeners) l();
  }

  const flushing = new Map<PendingTable, Promise<unknown>>();

  return {
    /** The waiting changes of one table, oldest first. */
    of(table: PendingTable): PendingWrite[] {
      return all().filter((w) => w.table === table);
    },
    all(): PendingWrite[] {
      return all();
    },
    push(write: NewWrite): PendingWrite {
      const list = all();
      const seq = list.reduce((m, w) => Math.max(m, w.seq), 0) + 1;
      const entry = { ...write, seq } as PendingWrite;
      save([...list, entry]);
      return entry;
    },
    /** Marks one change (a failed retry, a conflict, a refusal). */
    mark(seq: number, state: PendingState): void {
      save(all().map((w) => (w.seq === seq ? ({ ...w, state } as PendingWrite) : w)));
    },
    /** Replaces one change's content (the merged update of a later edit). */
    replace(seq: number, change: (w: PendingWrite) => PendingWrite): void {
      save(all().map((w) => (w.seq === seq ? change(w) : w)));
    },
    drop(seq: number): void {
      save(all().filter((w) => w.seq !== seq));
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    /** Chains runs of one table, so two never write the same change twice. */
    serialized<R>(table: PendingTable, run: () => Promise<R>): Promise<R> {
      const before = flushing.get(table) ?? Promise.resolve();
      const result = before.then(run);
      const tail = result.catch(() => undefined);
      flushing.set(table, tail);
      void tail.then(() => {
        if (flushing.get(table) === tail) flushing.delete(table);
      });
      return result;
    },
  };
}

/** This window's queue. */
export const pendingWrites = createPendingQueue();

/**
 * Writes the waiting changes of a table in order. A change the store
 * refuses is marked and kept; the first one without an answer stops the run
 * (later ones would overtake it). Answers whether the store answered.
 */
type FlushResult = { answered: boolean; written: number; reason?: string };

export function flushTable(
  table: PendingTable,
  write: (w: PendingWrite) => Promise<void>,
  theirsOf?: (w: PendingWrite) => Promise<unknown | null>,
  queue: PendingQueue = pendingWrites,
): Promise<FlushResult> {
  // One run per table at a time: two runs would write the same change twice.
  return queue.serialized(table, () => flushOnce(queue, table, write, theirsOf));
}

async function flushOnce(
  pendingWrites: PendingQueue,
  table: PendingTable,
  write: (w: PendingWrite) => Promise<void>,
  theirsOf?: (w: PendingWrite) => Promise<unknown | null>,
): Promise<FlushResult> {
  let written = 0;
  for (const w of pendingWrites.of(table)) {
    if (w.state && w.state.why !== 'noAnswer') continue;
    try {
      await write(w);
      pendingWrites.drop(w.seq);
      written++;
    } catch (e) {
      const reason = errorText(e);
      const why = classifyFailure(reason);
      if (why === 'noAnswer') {
        pendingWrites.mark(w.seq, { why, reason });
        return { answered: false, written, reason };
      }
      if (why === 'conflict') {
        const theirs = theirsOf ? await theirsOf(w).catch(() => null) : null;
        pendingWrites.mark(w.seq, { why, reason, theirs });
      } else pendingWrites.mark(w.seq, { why, reason });
    }
  }
  return { answered: true, written };
}
