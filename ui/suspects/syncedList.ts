// A list kept on the maker's service with local storage as the fallback.
// At start the store decides once: remote (the service answered) or local
// (no device identifier, or any failure). Any later service failure moves
// it to local mode until the window reloads; local mode writes the whole
// list to its storage key after every change. The service's errors are
// never shown: the investigator keeps working either way.
//
// Changes made while the start-up decision is pending are held and replayed
// in order once it is made, so nothing entered in the first second is lost.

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

export class SyncedList<T extends { id: string; isOwner?: boolean }> {
  private items: T[] = [];
  private mode: StorageMode = 'pending';
  private listeners = new Set<() => void>();
  private pending: Pending<T>[] = [];
  private started: Promise<void> | null = null;

  constructor(private readonly backend: SyncedListBackend<T>) {}

  getItems = (): T[] => this.items;
  getMode = (): StorageMode => this.mode;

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

  private toLocal(): void {
    this.mode = 'local';
    this.saveLocal();
  }

  /** Decides the storage mode once; later calls share the first. */
  start(): Promise<void> {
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
      loaded = remote;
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
      if (p.kind === 'add') await this.add(p.item);
      else if (p.kind === 'update') await this.applyUpdate(p.id, p.change);
      else await this.remove(p.id);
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
    if (this.mode === 'remote') {
      try {
        await this.backend.create(item);
      } catch {
        this.toLocal();
      }
    }
    this.set([...this.items.filter((i) => i.id !== item.id), item]);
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
    if (this.mode === 'remote') {
      try {
        await this.backend.update(merged);
      } catch {
        this.toLocal();
      }
    }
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
    if (this.mode === 'remote') {
      try {
        await this.backend.remove(id);
      } catch {
        this.toLocal();
      }
    }
    return true;
  }
}
