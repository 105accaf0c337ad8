// A list kept on the maker's service with local storage as the fallback.
// At start the store decides once: remote (the service answered) or local
// (no device identifier, or any failure). Local mode writes the whole list
// to its storage key after every change. Once remote, the store stays
// remote: a change the service did not take is kept in the pending-write
// queue (local storage), shown with the reason, tried again every few
// seconds and at the next start, and the write that failed is not
// acknowledged (NotSavedError).
//
// Changes made while the start-up decision is pending are held and replayed
// in order once it is made, so nothing entered in the first second is lost.

import { flushTable, notSavedText, pendingWrites, errorText, SERVICE_STORE, type PendingWrite } from './pendingWrites';
import { NotSavedError, type CaseList, type CaseListStatus } from './hostCaseList';

export type StorageMode = 'pending' | 'remote' | 'local';

/**
 * An entry shared by another device: only its owner may change or delete it.
 * The service refuses such a change, and taking that refusal as a service
 * failure would move the store to local mode and strand every later change
 * on this machine, so the store refuses it first.
 */
export function isForeignEntry(item: { isOwner?: boolean }): boolean {
  return item.isOwner === false;
}

export interface SyncedListBackend<T extends { id: string; isOwner?: boolean }> {
  localKey: string;
  /** Which table of the pending-write queue its waiting changes go to. */
  table: 'watchlist' | 'caseFiles';
  /** Reads one stored or served entry; null drops it. */
  normalize(value: unknown): T | null;
  getDeviceId(): Promise<string | null>;
  fetchRemote(): Promise<unknown[]>;
  /** One-time upload of a local entry to an empty service (not shared). */
  upload(item: T): Promise<void>;
  create(item: T): Promise<void>;
  update(item: T): Promise<void>;
  remove(id: string): Promise<void>;
}

type Pending<T> =
  | { kind: 'add'; item: T; done: () => void }
  | { kind: 'update'; id: string; change: (old: T) => T; done: () => void }
  | { kind: 'remove'; id: string; done: () => void };

export class SyncedList<T extends { id: string; isOwner?: boolean }> implements CaseList<T> {
  private items: T[] = [];
  private mode: StorageMode = 'pending';
  private listeners = new Set<() => void>();
  private pending: Pending<T>[] = [];
  private started: Promise<void> | null = null;
  private notice: string | null = null;
  private status: CaseListStatus = { notice: null, readOnlyReason: null, pending: [] };
  private retry: ReturnType<typeof setInterval> | null = null;
  private stopped = false;

  constructor(
    private readonly backend: SyncedListBackend<T>,
    private readonly retryMs = 5000,
  ) {
    this.refreshStatus();
  }

  getItems = (): T[] => this.items;
  getMode = (): StorageMode => this.mode;
  getStatus = (): CaseListStatus => this.status;

  private refreshStatus(): void {
    this.status = { notice: this.notice, readOnlyReason: null, pending: pendingWrites.of(this.backend.table) };
  }

  /** Ends the retries (the provider unmounts). */
  stop(): void {
    this.stopped = true;
    if (this.retry) clearInterval(this.retry);
    this.retry = null;
  }

  private resumeRetry(): void {
    this.stopped = false;
    if (pendingWrites.of(this.backend.table).length > 0 && this.mode === 'remote' && !this.retry && this.retryMs > 0)
      this.retry = setInterval(() => void this.retryNow(), this.retryMs);
  }

  private writeRemote(w: PendingWrite): Promise<void> {
    if (w.kind === 'add') return this.backend.create(w.item as T);
    if (w.kind === 'update') return this.backend.update(w.item as T);
    return this.backend.remove(w.id);
  }

  /** Writes the waiting changes; answers whether the service took them all. */
  private async flush(): Promise<boolean> {
    const r = await flushTable(this.backend.table, (w) => this.writeRemote(w));
    this.notice = r.answered ? null : notSavedText(r.reason ?? 'no answer', 'change', SERVICE_STORE);
    const waiting = pendingWrites.of(this.backend.table).some((w) => !w.state || w.state.why === 'noAnswer');
    if (!waiting && this.retry) {
      clearInterval(this.retry);
      this.retry = null;
    }
    if (waiting && !this.retry && !this.stopped && this.retryMs > 0) {
      this.retry = setInterval(() => void this.retryNow(), this.retryMs);
    }
    this.refreshStatus();
    return r.answered;
  }

  /** Tries the waiting changes again (the timer, F5). */
  async retryNow(): Promise<void> {
    if (this.mode !== 'remote') return;
    const hadWaiting = pendingWrites.of(this.backend.table).length > 0;
    if (!(await this.flush()) || !hadWaiting) return this.emitOnly();
    try {
      this.items = this.overlay(this.normalizeAll(await this.backend.fetchRemote()));
    } catch {
      // Shown as it is; the next try reads again.
    }
    this.emitOnly();
  }

  /** Reads the service again (F5); waiting changes first. */
  async sync(): Promise<void> {
    if (this.mode !== 'remote') return;
    await this.flush();
    try {
      this.items = this.overlay(this.normalizeAll(await this.backend.fetchRemote()));
    } catch (e) {
      if (!this.notice) this.notice = `The maker's service does not answer (${errorText(e)}); the list shows what was read last.`;
      this.refreshStatus();
    }
    this.emitOnly();
  }

  private emitOnly(): void {
    for (const l of this.listeners) l();
  }

  /** The service's list with the changes that still wait laid over it. */
  private overlay(items: T[]): T[] {
    for (const w of pendingWrites.of(this.backend.table)) {
      if (w.kind === 'add' || w.kind === 'update') {
        const item = w.item as T;
        items = items.some((i) => i.id === w.id) ? items.map((i) => (i.id === w.id ? item : i)) : [...items, item];
      } else if (w.kind === 'remove') items = items.filter((i) => i.id !== w.id);
    }
    return items;
  }

  /** A remote write: sent, or queued and refused as not saved. */
  private async sendOrQueue(write: Parameters<typeof pendingWrites.push>[0]): Promise<void> {
    const entry = pendingWrites.push(write);
    // Written in order: earlier waiting changes go first, and a later one never overtakes them.
    await this.flush();
    const still = pendingWrites.all().find((w) => w.seq === entry.seq);
    if (!still) return;
    if (still.state?.why === 'refused') {
      this.refreshStatus();
      this.emitOnly();
      throw new NotSavedError(`Not saved: the maker's service refused the change (${still.state.reason}).`);
    }
    if (!this.notice) this.notice = notSavedText(still.state?.reason ?? 'an earlier change still waits', 'change', SERVICE_STORE);
    if (!this.retry && !this.stopped && this.retryMs > 0) this.retry = setInterval(() => void this.retryNow(), this.retryMs);
    this.refreshStatus();
    this.emitOnly();
    throw new NotSavedError(this.notice);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(items: T[]): void {
    this.items = items;
    if (this.mode === 'local') this.saveLocal();
    for (const l of this.listeners) l();
  }

  private normalizeAll(values: unknown[]): T[] {
    const out: T[] = [];
    for (const v of values) {
      const item = this.backend.normalize(v);
      if (item) out.push(item);
    }
    return out;
  }

  readLocal(): T[] {
    try {
      const text = localStorage.getItem(this.backend.localKey);
      if (!text) return [];
      const parsed: unknown = JSON.parse(text);
      return Array.isArray(parsed) ? this.normalizeAll(parsed) : [];
    } catch {
      return [];
    }
  }

  private saveLocal(): void {
    try {
      localStorage.setItem(this.backend.localKey, JSON.stringify(this.items));
    } catch {
      // A full or blocked storage keeps the list in memory only.
    }
  }

  /** Decides the storage mode once; later calls share the first. */
  start(): Promise<void> {
    if (this.started && this.stopped) void this.started.then(() => this.resumeRetry());
    if (!this.started) this.started = this.decide();
    return this.started;
  }

  private async decide(): Promise<void> {
    let loaded: T[];
    let mode: StorageMode;
    try {
      const device = await this.backend.getDeviceId();
      if (!device) throw new Error('Device ID not available');
      let remote = this.normalizeAll(await this.backend.fetchRemote());
      // Rows that colleagues share do not make the service this device's own
      // yet: its local entries still move up once.
      if (!remote.some((r) => !isForeignEntry(r))) {
        // A colleague's entry kept locally during a fallback is theirs to store.
        const local = this.readLocal().filter((item) => !isForeignEntry(item));
        if (local.length > 0) {
          for (const item of local) {
            try {
              await this.backend.upload(item);
            } catch {
              // One refused entry does not stop the others.
            }
          }
          remote = this.normalizeAll(await this.backend.fetchRemote());
        }
      }
      this.mode = 'remote';
      // Changes an earlier window could not send go first.
      if (pendingWrites.of(this.backend.table).length > 0) {
        await this.flush();
        remote = this.normalizeAll(await this.backend.fetchRemote());
      }
      loaded = this.overlay(remote);
      mode = 'remote';
    } catch {
      loaded = this.readLocal();
      mode = 'local';
    }
    this.mode = mode;
    this.set(loaded);
    const queued = this.pending;
    this.pending = [];
    for (const p of queued) {
      try {
        if (p.kind === 'add') await this.add(p.item);
        else if (p.kind === 'update') await this.applyUpdate(p.id, p.change);
        else await this.remove(p.id);
      } catch {
        // Kept in the pending-write queue and shown there.
      }
      p.done();
    }
  }

  /** Appends a completed entry (sent first in remote mode). */
  async add(item: T): Promise<void> {
    if (this.mode === 'pending') {
      // Shown at once; stored when the mode is known.
      this.items = [...this.items, item];
      for (const l of this.listeners) l();
      return new Promise((done) => this.pending.push({ kind: 'add', item, done }));
    }
    this.set([...this.items.filter((i) => i.id !== item.id), item]);
    if (this.mode === 'remote') await this.sendOrQueue({ table: this.backend.table, kind: 'add', id: item.id, item });
  }

  /** Replaces an entry by change(old); the merged entry is sent whole in remote mode. Null when refused or absent. */
  async applyUpdate(id: string, change: (old: T) => T): Promise<T | null> {
    const current = this.items.find((i) => i.id === id);
    if (current && isForeignEntry(current)) return null;
    if (this.mode === 'pending') {
      this.items = this.items.map((i) => (i.id === id ? change(i) : i));
      for (const l of this.listeners) l();
      await new Promise<void>((done) => this.pending.push({ kind: 'update', id, change, done }));
      return this.items.find((i) => i.id === id) ?? null;
    }
    const old = this.items.find((i) => i.id === id);
    if (!old) return null;
    const merged = change(old);
    this.set(this.items.map((i) => (i.id === id ? merged : i)));
    if (this.mode === 'remote') await this.sendOrQueue({ table: this.backend.table, kind: 'update', id, item: merged });
    return merged;
  }

  /** Removes an entry; false when it belongs to another device. */
  async remove(id: string): Promise<boolean> {
    const current = this.items.find((i) => i.id === id);
    if (current && isForeignEntry(current)) return false;
    if (this.mode === 'pending') {
      this.items = this.items.filter((i) => i.id !== id);
      for (const l of this.listeners) l();
      await new Promise<void>((done) => this.pending.push({ kind: 'remove', id, done }));
      return true;
    }
    this.set(this.items.filter((i) => i.id !== id));
    if (this.mode === 'remote') await this.sendOrQueue({ table: this.backend.table, kind: 'remove', id });
    return true;
  }
}
