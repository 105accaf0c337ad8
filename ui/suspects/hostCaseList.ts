// A case list kept by the desktop host's database commands, in whichever
// store the data configuration names (the private file, a shared file or the
// unit's server). Every change goes through the pending-write queue: it is
// shown at once, written in order, and acknowledged only once the store has
// it. What the store did not take waits, visible, and is written when it
// answers again. The list is read again every few seconds (other desks'
// work), on F5 and after every write, with each row's version, so an update
// names the version it was made from and a colleague's save in between is
// shown as a conflict instead of being overwritten.
import { errorText, flushTable, notSavedText, pendingWrites as windowQueue, readOnlyText, type PendingQueue, type PendingWrite } from './pendingWrites';
import type { InvokeFn } from '../base/bridge';

export interface Versioned<T> {
  item: T;
  version: number;
  writtenBy: string | null;
  writtenAt: string | null;
}

export interface HostTable<T extends { id: string }> {
  table: 'watchlist' | 'caseFiles';
  list(invoke: InvokeFn): Promise<Versioned<T>[]>;
  add(invoke: InvokeFn, item: T): Promise<void>;
  update(invoke: InvokeFn, item: T, version: number | undefined): Promise<void>;
  remove(invoke: InvokeFn, id: string): Promise<void>;
}

/** Thrown by a write the store has not acknowledged; the change waits in the queue. */
export class NotSavedError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'NotSavedError';
  }
}

export interface CaseListStatus {
  /** Why the last write or read did not reach the store; null while it answers. */
  notice: string | null;
  /** Set when the store refuses this desk's changes. */
  readOnlyReason: string | null;
  /** This list's waiting and held changes, oldest first. */
  pending: PendingWrite[];
}

export const LIVE_POLL_MS = 3000;

/** What a store provider needs of its list, on the host's database or on the maker's service. */
export interface CaseList<T> {
  getItems(): T[];
  getStatus(): CaseListStatus;
  subscribe(listener: () => void): () => void;
  start(): Promise<void>;
  stop(): void;
  /** Writes what waits and reads the store again (F5). */
  sync(): Promise<void>;
  add(item: T): Promise<void>;
  applyUpdate(id: string, change: (old: T) => T): Promise<T | null>;
  remove(id: string): Promise<boolean>;
  resolve?(seq: number, keep: 'theirs' | 'mine'): Promise<void>;
  discard?(seq: number): void;
}

export class HostCaseList<T extends { id: string; isOwner?: boolean }> implements CaseList<T> {
  private rows: Versioned<T>[] = [];
  private items: T[] = [];
  private status: CaseListStatus;
  private listeners = new Set<() => void>();
  private started: Promise<void> | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private running: Promise<void> = Promise.resolve();
  private unsubscribeQueue: (() => void) | null = null;
  private stopped = false;
  private readonly queue: PendingQueue;

  constructor(
    private readonly backend: HostTable<T>,
    private readonly invoke: () => Promise<InvokeFn | null>,
    private readonly options: { pollMs?: number; beforeFirstRead?: () => Promise<void>; queue?: PendingQueue } = {},
  ) {
    this.queue = options.queue ?? windowQueue;
    this.status = { notice: null, readOnlyReason: null, pending: this.queue.of(backend.table) };
  }

  getItems = (): T[] => this.items;
  getStatus = (): CaseListStatus => this.status;
  getMode = (): 'database' => 'database';
  /** The version and writer of a row as last read. */
  stampOf(id: string): Versioned<T> | undefined {
    return this.rows.find((r) => r.item.id === id);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private emit(): void {
    for (const l of this.listeners) l();
  }

  private shownSignature = '';

  /** The rows as read, with the waiting changes laid over them. */
  private recompute(): void {
    const pending = this.queue.of(this.backend.table);
    // A read that found the same versions changes nothing: the views (and the
    // grids that mark watched numbers) are not drawn again every few seconds.
    const signature =
      JSON.stringify(this.rows.map((r) => [r.item.id, r.version, r.writtenAt])) + JSON.stringify(pending) + (this.readNotice ?? '');
    if (signature === this.shownSignature) return;
    this.shownSignature = signature;
    let items = this.rows.map((r) => r.item);
    for (const w of pending) {
      if (w.state && w.state.why !== 'noAnswer') continue;
      if (w.kind === 'add' || w.kind === 'update') {
        const item = w.item as T;
        items = items.some((i) => i.id === w.id) ? items.map((i) => (i.id === w.id ? item : i)) : [...items, item];
      } else if (w.kind === 'remove') items = items.filter((i) => i.id !== w.id);
    }
    const refused = pending.find((w) => w.state?.why === 'refused');
    const readOnlyReason = refused && refused.state ? readOnlyText(refused.state.reason) : null;
    if (readOnlyReason) items = items.map((i) => ({ ...i, isOwner: false }));
    const waiting = pending.find((w) => w.state?.why === 'noAnswer');
    const notice = waiting && waiting.state ? notSavedText(waiting.state.reason) : this.readNotice;
    this.items = items;
    this.status = { notice, readOnlyReason, pending };
    this.emit();
  }

  private readNotice: string | null = null;

  /** Reads the store once, moves what was kept elsewhere first, then keeps the list live. */
  start(): Promise<void> {
    if (this.started && this.stopped) {
      // Started again after a stop (a remount): live reading resumes.
      this.stopped = false;
      this.unsubscribeQueue ??= this.queue.subscribe(() => this.recompute());
      void this.started.then(() => this.keepLive());
    }
    if (!this.started) {
      this.started = (async () => {
        this.unsubscribeQueue = this.queue.subscribe(() => this.recompute());
        this.recompute();
        if (this.options.beforeFirstRead) await this.options.beforeFirstRead().catch(() => undefined);
        await this.sync();
        this.keepLive();
      })();
    }
    return this.started;
  }

  private keepLive(): void {
    const ms = this.options.pollMs ?? LIVE_POLL_MS;
    if (!this.stopped && ms > 0 && !this.timer) this.timer = setInterval(() => void this.sync(), ms);
  }

  /** Ends the live reading (the provider unmounts). */
  stop(): void {
    this.stopped = true;
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    this.unsubscribeQueue?.();
    this.unsubscribeQueue = null;
  }

  /** Writes what waits, then reads the list again; one run at a time. */
  sync(): Promise<void> {
    const run = this.running.then(() => this.syncOnce());
    this.running = run.catch(() => undefined);
    return run;
  }

  private async syncOnce(): Promise<void> {
    const invoke = await this.invoke();
    if (!invoke) return;
    // The profiler's waiting searches ride on the same retries.
    if (this.backend.table === 'watchlist' && this.queue.of('history').length > 0) {
      await flushTable(
        'history',
        async (w) => {
          await invoke('db_add_entity_profiler_history', { searchId: w.id });
        },
        undefined,
        this.queue,
      ).catch(() => undefined);
    }
    const flushed = await flushTable(
      this.backend.table,
      (w) => this.write(invoke, w),
      async (w) => (await this.backend.list(invoke)).find((r) => r.item.id === w.id) ?? null,
      this.queue,
    );
    if (!flushed.answered) {
      this.recompute();
      return;
    }
    try {
      this.rows = await this.backend.list(invoke);
      this.readNotice = null;
    } catch (e) {
      this.readNotice = `The case database does not answer (${errorText(e)}); the list shows what was read last.`;
    }
    this.recompute();
  }

  private async write(invoke: InvokeFn, w: PendingWrite): Promise<void> {
    if (w.kind === 'add') await this.backend.add(invoke, w.item as T);
    else if (w.kind === 'update') await this.backend.update(invoke, w.item as T, w.version);
    else if (w.kind === 'remove') await this.backend.remove(invoke, w.id);
  }

  /** After a write was queued: written now, or thrown with why it waits. */
  private async settle(seq: number): Promise<void> {
    await this.sync();
    const still = this.queue.all().find((w) => w.seq === seq);
    if (!still) return;
    throw new NotSavedError(
      still.state?.why === 'conflict'
        ? `Not saved: ${still.state.reason}`
        : still.state?.why === 'refused'
          ? readOnlyText(still.state.reason)
          : notSavedText(
              still.state?.reason ??
                this.queue.of(this.backend.table).find((w) => w.state?.why === 'noAnswer')?.state?.reason ??
                'no answer yet',
            ),
    );
  }

  async add(item: T): Promise<void> {
    const w = this.queue.push({ table: this.backend.table, kind: 'add', id: item.id, item });
    await this.settle(w.seq);
  }

  /** Replaces an entry by change(current); null when absent. Throws NotSavedError when the store did not take it. */
  async applyUpdate(id: string, change: (old: T) => T): Promise<T | null> {
    const current = this.items.find((i) => i.id === id);
    if (!current) return null;
    const merged = change(current);
    const table = this.backend.table;
    // A change that still waits takes the newer content; it keeps the version it was made from.
    const waiting = this.queue
      .of(table)
      .filter((w) => w.id === id && (w.kind === 'add' || w.kind === 'update') && (!w.state || w.state.why === 'noAnswer'))
      .pop();
    let seq: number;
    if (waiting) {
      this.queue.replace(waiting.seq, (w) => ({ ...w, item: merged }) as PendingWrite);
      seq = waiting.seq;
    } else {
      seq = this.queue.push({ table, kind: 'update', id, item: merged, version: this.stampOf(id)?.version }).seq;
    }
    await this.settle(seq);
    return merged;
  }

  async remove(id: string): Promise<boolean> {
    const table = this.backend.table;
    // An add that never reached the store needs no delete there.
    const unwritten = this.queue.of(table).find((w) => w.id === id && w.kind === 'add');
    for (const w of this.queue.of(table)) if (w.id === id && w.kind !== 'remove') this.queue.drop(w.seq);
    if (unwritten && !this.rows.some((r) => r.item.id === id)) return true;
    const w = this.queue.push({ table, kind: 'remove', id });
    await this.settle(w.seq);
    return true;
  }

  /** A held conflict: keep the saved version (drop this desk's change) or save this desk's over it, seen. */
  async resolve(seq: number, keep: 'theirs' | 'mine'): Promise<void> {
    const w = this.queue.all().find((p) => p.seq === seq);
    if (!w) return;
    if (keep === 'theirs' || w.kind !== 'update') {
      this.queue.drop(seq);
      await this.sync();
      return;
    }
    const theirs = w.state?.why === 'conflict' ? (w.state.theirs as Versioned<T> | null) : null;
    const version = theirs?.version ?? this.stampOf(w.id)?.version;
    this.queue.replace(seq, (p) => ({ ...p, version, state: undefined }) as PendingWrite);
    await this.settle(seq);
  }

  /** Drops a change the store refused. */
  discard(seq: number): void {
    this.queue.drop(seq);
  }
}
