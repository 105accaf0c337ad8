// Keeps what rebuilds the case after the page stops or reloads: each dropped
// file's bytes with its panel, name and source name (the user's rename and
// tag), and whether it was selected for analysis, in the page's own storage
// (IndexedDB). Loaded records themselves are never kept; the files are read
// again. A failure here never stops an import: it is only logged.

/** One kept file, in the order it was dropped. */
export interface KeptFile {
  key: number;
  /** The upload panel it was dropped on ("cdr", "sms", ...). */
  panel: string;
  name: string;
  type: string;
  lastModified: number;
  blob: Blob;
  /** The label the user sees (default "Case File 3", or the user's rename). */
  sourceName: string;
  /** The store file this copy became; null until its import has added it. */
  fileId: string | null;
  /** Selected for analysis (only where the store keeps a selection). */
  selected: boolean;
}

/** A kept file as the database holds it. */
type StoredFile = Omit<KeptFile, 'key' | 'blob'> & { bytes: ArrayBuffer };

export type KeptFilePatch = Partial<Pick<KeptFile, 'sourceName' | 'fileId' | 'selected'>>;

export interface CaseKeeper {
  keep(panel: string, file: File, sourceName: string): Promise<number | null>;
  forget(key: number): Promise<void>;
  update(key: number, patch: KeptFilePatch): Promise<void>;
  list(): Promise<KeptFile[]>;
  clear(): Promise<void>;
}

const DB_NAME = 'kestriumCase';
const DB_VERSION = 1;
const FILES = 'files';

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB transaction failed'));
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
  });
}

function requested<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

export function indexedDbCaseKeeper(factory: IDBFactory | undefined = globalThis.indexedDB): CaseKeeper {
  // Without storage (tests under Node, a locked-down profile) nothing is kept, quietly.
  const warn = (what: string, e: unknown): void => {
    if (factory) console.warn(`Case keeper: could not ${what}:`, e);
  };
  let opening: Promise<IDBDatabase> | null = null;
  const open = (): Promise<IDBDatabase> => {
    if (!factory) return Promise.reject(new Error('IndexedDB is not available in this window'));
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const req = factory.open(DB_NAME, DB_VERSION);
      req.onupgradeneeded = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains(FILES)) db.createObjectStore(FILES, { keyPath: 'key', autoIncrement: true });
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error ?? new Error('IndexedDB could not be opened'));
      req.onblocked = () => reject(new Error('IndexedDB is blocked by another window'));
    }).catch((e) => {
      opening = null;
      throw e;
    });
    return opening;
  };
  return {
    async keep(panel, file, sourceName) {
      try {
        // The bytes themselves: a stored File or Blob in the web view's
        // database did not always read back after the page came again.
        const bytes = await file.arrayBuffer();
        const db = await open();
        const tx = db.transaction(FILES, 'readwrite');
        const row: StoredFile = {
          panel, name: file.name, type: file.type, lastModified: file.lastModified, bytes,
          sourceName, fileId: null, selected: false,
        };
        const key = await requested(tx.objectStore(FILES).add(row));
        await done(tx);
        return typeof key === 'number' ? key : null;
      } catch (e) {
        warn(`keep a copy of ${file.name}`, e);
        return null;
      }
    },
    async forget(key) {
      try {
        const db = await open();
        const tx = db.transaction(FILES, 'readwrite');
        tx.objectStore(FILES).delete(key);
        await done(tx);
      } catch (e) {
        warn('remove a kept file', e);
      }
    },
    async update(key, patch) {
      try {
        const db = await open();
        const tx = db.transaction(FILES, 'readwrite');
        const store = tx.objectStore(FILES);
        const row = await requested(store.get(key) as IDBRequest<StoredFile | undefined>);
        if (row) store.put({ ...row, ...patch });
        await done(tx);
      } catch (e) {
        warn('update a kept file', e);
      }
    },
    async list() {
      try {
        const db = await open();
        const tx = db.transaction(FILES, 'readonly');
        const rows = await requested(tx.objectStore(FILES).getAll() as IDBRequest<(StoredFile & { key: number })[]>);
        await done(tx);
        return rows
          .filter((r) => r && typeof r.key === 'number' && r.bytes instanceof ArrayBuffer)
          .sort((a, b) => a.key - b.key)
          .map(({ bytes, ...r }) => ({ ...r, blob: new Blob([bytes], { type: r.type }) }));
      } catch (e) {
        warn('read the kept case', e);
        return [];
      }
    },
    async clear() {
      try {
        const db = await open();
        const tx = db.transaction(FILES, 'readwrite');
        tx.objectStore(FILES).clear();
        await done(tx);
      } catch (e) {
        warn('clear the kept case', e);
      }
    },
  };
}

let shared: CaseKeeper | null = null;

/** The window's keeper (one IndexedDB database per profile). */
export function caseKeeper(): CaseKeeper {
  shared ??= indexedDbCaseKeeper();
  return shared;
}

/** For tests: replaces the window's keeper. */
export function setCaseKeeperForTests(keeper: CaseKeeper | null): void {
  shared = keeper;
}

/** What a store holds of one loaded file, as the keeper follows it. */
export interface StoreFileView {
  id: string;
  name: string;
  sourceName: string;
}

/** One panel's store as the keeper follows it. */
export interface PanelView {
  panel: string;
  files: readonly StoreFileView[];
  /** Selected file ids where the store keeps a selection (empty: all). */
  selectedIds?: readonly string[];
}

/**
 * The changes that bring the kept copies in line with the stores: a new store
 * file takes the first unbound copy of its panel with its name and source
 * name; renames and selections follow; a copy whose file was removed goes.
 * Unbound copies stay (their import may still be running).
 */
export function keeperChanges(kept: readonly KeptFile[], panels: readonly PanelView[]): {
  updates: { key: number; patch: KeptFilePatch }[];
  removals: number[];
} {
  const updates: { key: number; patch: KeptFilePatch }[] = [];
  const removals: number[] = [];
  const byPanel = new Map(panels.map((p) => [p.panel, p]));
  const taken = new Set<number>();
  const bound = new Map<string, KeptFile>();
  for (const k of kept) if (k.fileId) bound.set(k.fileId, k);
  for (const p of panels) {
    const selected = new Set(p.selectedIds ?? []);
    for (const f of p.files) {
      let k = bound.get(f.id);
      const patch: KeptFilePatch = {};
      if (!k) {
        k = kept.find((c) => !c.fileId && !taken.has(c.key) && c.panel === p.panel && c.name === f.name && c.sourceName === f.sourceName)
          ?? kept.find((c) => !c.fileId && !taken.has(c.key) && c.panel === p.panel && c.name === f.name);
        if (!k) continue;
        taken.add(k.key);
        patch.fileId = f.id;
      }
      if (k.sourceName !== f.sourceName) patch.sourceName = f.sourceName;
      if (p.selectedIds && k.selected !== selected.has(f.id)) patch.selected = selected.has(f.id);
      if (Object.keys(patch).length > 0) updates.push({ key: k.key, patch });
    }
  }
  for (const k of kept) {
    if (!k.fileId) continue;
    const p = byPanel.get(k.panel);
    if (p && !p.files.some((f) => f.id === k.fileId)) removals.push(k.key);
  }
  return { updates, removals };
}

/** "3 CDR files, 1 SMS file" for the kept copies, by panel, in the order given. */
export function caseSummary(counts: readonly { label: string; count: number }[]): string {
  return counts
    .filter((c) => c.count > 0)
    .map((c) => `${c.count} ${c.label} file${c.count === 1 ? '' : 's'}`)
    .join(', ');
}
