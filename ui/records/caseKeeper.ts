// Keeps what rebuilds the case after the page stops or reloads: each dropped
// file's bytes with its panel, name and source name (the user's rename and
// tag), and whether it was selected for analysis, in the page's own storage
// (IndexedDB). Loaded records themselves are never kept; the files are read
// again. A failure here never stops an import; a file that could not be kept
// is still named (its row holds no bytes), so a restore can say so.

import { databaseOpener, requestDone, transactionDone } from '../base/indexedDb';

/** One kept file, in the order it was dropped. */
export interface KeptFile {
  key: number;
  /** The upload panel it was dropped on ("cdr", "sms", ...). */
  panel: string;
  name: string;
  type: string;
  lastModified: number;
  /** The label the user sees (the panel's default, such as the file's own name, or the user's rename). */
  sourceName: string;
  /** The store file this copy became; null until its import has added it. */
  fileId: string | null;
  /** Selected for analysis (only where the store keeps a selection). */
  selected: boolean;
  /**
   * The drop it came in, where a drop is read as one (the chats of one drop
   * share one message; the tower lists of one drop make one tower set).
   */
  drop: string | null;
  /** Row numbers of records the user removed from the loaded file (duplicates). */
  removedRows: number[];
  /** Why the bytes are not kept (too big for the page's storage); null when they are. */
  lost: string | null;
  /**
   * A mark, not a file: the user emptied this panel's store (cleared the
   * tower database), so a restore empties it again instead of leaving the
   * built-in towers in. It holds no bytes.
   */
  cleared: boolean;
}

/**
 * A kept file as the database holds it. The bytes are in a store of their
 * own, so following the stores (every rename, removal, selection) reads only
 * these small rows; copies made by the first version hold `bytes` here.
 */
type StoredFile = Omit<KeptFile, 'key' | 'drop' | 'removedRows' | 'lost' | 'cleared'> &
  { bytes?: ArrayBuffer | null; drop?: string | null; removedRows?: number[]; lost?: string | null; cleared?: boolean };

export type KeptFilePatch = Partial<Pick<KeptFile, 'sourceName' | 'fileId' | 'selected' | 'removedRows' | 'drop'>>;

export interface KeepOptions {
  drop?: string;
  /** The store file it already is (when the panel knows it at once). */
  fileId?: string;
}

/** A kept copy's key, or why the copy is not kept (the key then names a row without bytes, when one could be written). */
export type KeepOutcome =
  | { ok: true; key: number }
  /** `noStorage`: the window has no IndexedDB at all (tests under Node), so nothing is ever kept and nothing is said. */
  | { ok: false; key: number | null; error: string; noStorage?: boolean };

export interface CaseKeeper {
  keep(panel: string, file: File, sourceName: string, options?: KeepOptions): Promise<KeepOutcome>;
  forget(key: number): Promise<void>;
  /** Forgets every copy of one panel (a drop that replaces all earlier ones). */
  forgetPanel(panel: string): Promise<void>;
  /** Forgets every copy of one panel and marks the panel as emptied by the user. */
  keepCleared(panel: string): Promise<void>;
  update(key: number, patch: KeptFilePatch): Promise<void>;
  /** The kept copies, in drop order, without their bytes. */
  list(): Promise<KeptFile[]>;
  /** A copy's bytes; null when they are not kept or no longer read back. */
  read(key: number): Promise<Blob | null>;
  clear(): Promise<void>;
}

/** The user's words for a failed write of a kept copy. */
export function keepFailureText(e: unknown): string {
  const name = e && typeof e === 'object' && 'name' in e ? String((e as { name: unknown }).name) : '';
  if (name === 'QuotaExceededError') return "the page's storage is full";
  if (e instanceof Error && /quota/i.test(e.message)) return "the page's storage is full";
  const text = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return text ? `the page's storage refused it (${text})` : "the page's storage refused it";
}

const DB_NAME = 'kestriumCase';
const DB_VERSION = 2;
const FILES = 'files';
const BYTES = 'bytes';

export function indexedDbCaseKeeper(factory: IDBFactory | undefined = globalThis.indexedDB): CaseKeeper {
  // Without storage (tests under Node, a locked-down profile) nothing is kept, quietly.
  const warn = (what: string, e: unknown): void => {
    if (factory) console.warn(`Case keeper: could not ${what}:`, e);
  };
  const open = databaseOpener(factory, DB_NAME, DB_VERSION, [
    { name: FILES, options: { keyPath: 'key', autoIncrement: true } },
    { name: BYTES, options: { keyPath: 'key' } },
  ]);
  /** Removes a panel's rows and bytes and, in the same transaction, adds `then` when given. */
  const forgetPanelThen = async (panel: string, then: StoredFile | null, what: string): Promise<void> => {
    try {
      const db = await open();
      const tx = db.transaction([FILES, BYTES], 'readwrite');
      const files = tx.objectStore(FILES);
      const req = files.openCursor();
      req.onsuccess = () => {
        const cursor = req.result;
        if (!cursor) {
          if (then) files.add(then);
          return;
        }
        if ((cursor.value as StoredFile).panel === panel) {
          tx.objectStore(BYTES).delete(cursor.primaryKey);
          cursor.delete();
        }
        cursor.continue();
      };
      await transactionDone(tx);
    } catch (e) {
      warn(what, e);
    }
  };
  return {
    async keep(panel, file, sourceName, options = {}) {
      const base = {
        panel, name: file.name, type: file.type, lastModified: file.lastModified,
        sourceName, fileId: options.fileId ?? null, selected: false, drop: options.drop ?? null, removedRows: [],
      };
      // The row and its bytes in one transaction: a refused write leaves neither.
      const write = async (row: StoredFile, bytes: ArrayBuffer | null): Promise<number | null> => {
        const db = await open();
        const tx = db.transaction([FILES, BYTES], 'readwrite');
        const key = await requestDone(tx.objectStore(FILES).add(row));
        try {
          if (bytes) tx.objectStore(BYTES).put({ key, bytes });
        } catch (e) {
          // Bytes refused at once (they cannot be stored): the row goes with them.
          tx.abort();
          throw e;
        }
        await transactionDone(tx);
        return typeof key === 'number' ? key : null;
      };
      try {
        // The bytes themselves: a stored File or Blob in the web view's
        // database did not always read back after the page came again.
        const bytes = await file.arrayBuffer();
        const key = await write({ ...base, lost: null }, bytes);
        if (key === null) return { ok: false, key: null, error: "the page's storage gave no key" };
        return { ok: true, key };
      } catch (e) {
        warn(`keep a copy of ${file.name}`, e);
        if (!factory) return { ok: false, key: null, error: 'this window has no storage', noStorage: true };
        const error = keepFailureText(e);
        // A row without bytes still names the file to a restore.
        let key: number | null = null;
        try {
          key = await write({ ...base, lost: `not kept: ${error}` }, null);
        } catch {
          // the storage takes nothing at all
        }
        return { ok: false, key, error };
      }
    },
    async forget(key) {
      try {
        const db = await open();
        const tx = db.transaction([FILES, BYTES], 'readwrite');
        tx.objectStore(FILES).delete(key);
        tx.objectStore(BYTES).delete(key);
        await transactionDone(tx);
      } catch (e) {
        warn('remove a kept file', e);
      }
    },
    forgetPanel(panel) {
      return forgetPanelThen(panel, null, `remove the kept ${panel} files`);
    },
    keepCleared(panel) {
      const mark: StoredFile = {
        panel, name: '', type: '', lastModified: 0, sourceName: '', fileId: null, selected: false,
        drop: null, removedRows: [], lost: null, cleared: true,
      };
      return forgetPanelThen(panel, mark, `mark the ${panel} store as cleared`);
    },
    async update(key, patch) {
      try {
        const db = await open();
        const tx = db.transaction(FILES, 'readwrite');
        const store = tx.objectStore(FILES);
        const row = await requestDone(store.get(key) as IDBRequest<StoredFile | undefined>);
        if (row) store.put({ ...row, ...patch });
        await transactionDone(tx);
      } catch (e) {
        warn('update a kept file', e);
      }
    },
    async list() {
      try {
        const db = await open();
        const tx = db.transaction(FILES, 'readonly');
        const rows = await requestDone(tx.objectStore(FILES).getAll() as IDBRequest<(StoredFile & { key: number })[]>);
        await transactionDone(tx);
        return rows
          .filter((r) => r && typeof r.key === 'number')
          .sort((a, b) => a.key - b.key)
          .map(({ bytes: _inline, ...r }) => ({
            ...r,
            name: typeof r.name === 'string' ? r.name : `kept file ${r.key}`,
            drop: r.drop ?? null,
            removedRows: Array.isArray(r.removedRows) ? r.removedRows : [],
            lost: r.lost ?? null,
            cleared: r.cleared === true,
          }));
      } catch (e) {
        warn('read the kept case', e);
        return [];
      }
    },
    async read(key) {
      try {
        const db = await open();
        const tx = db.transaction([FILES, BYTES], 'readonly');
        const kept = await requestDone(tx.objectStore(BYTES).get(key) as IDBRequest<{ bytes?: unknown } | undefined>);
        const row = kept ? undefined : await requestDone(tx.objectStore(FILES).get(key) as IDBRequest<StoredFile | undefined>);
        await transactionDone(tx);
        const bytes = kept ? kept.bytes : row?.bytes;
        return bytes instanceof ArrayBuffer ? new Blob([bytes]) : null;
      } catch (e) {
        warn('read a kept file', e);
        return null;
      }
    },
    async clear() {
      try {
        const db = await open();
        const tx = db.transaction([FILES, BYTES], 'readwrite');
        tx.objectStore(FILES).clear();
        tx.objectStore(BYTES).clear();
        await transactionDone(tx);
      } catch (e) {
        warn('clear the kept case', e);
      }
    },
  };
}

let shared: CaseKeeper | null = null;
let offered: { keys: readonly number[]; onReplaced: () => void } | null = null;

/**
 * The last case's copies while they are only offered: the first file kept
 * after this starts a new case, and the offered copies go (a crash after that
 * brings back the new case alone, never the two mixed).
 */
export function offerLastCase(keys: readonly number[] | null, onReplaced: () => void = () => {}): void {
  offered = keys && keys.length > 0 ? { keys, onReplaced } : null;
}

/**
 * The window's keeper: copies are written one after another in the order
 * they were asked for (the drop order, which a restore follows; files read
 * side by side would otherwise finish in any order), and the first copy
 * kept while the last case is offered replaces it.
 */
function replacingOffered(inner: CaseKeeper): CaseKeeper {
  let queue: Promise<unknown> = Promise.resolve();
  return {
    ...inner,
    // A mark waits for the copies asked for before it, like another copy; it
    // starts no new case (no file was loaded).
    keepCleared(panel) {
      const next = queue.then(() => inner.keepCleared(panel));
      queue = next.catch(() => {});
      return next;
    },
    keep(panel, file, sourceName, options) {
      const next = queue.then(async () => {
        const last = offered;
        if (last) {
          offered = null;
          for (const key of last.keys) await inner.forget(key);
          last.onReplaced();
        }
        return inner.keep(panel, file, sourceName, options);
      });
      queue = next.catch(() => {});
      return next;
    },
  };
}

/**
 * A keeper whose copies are written by a worker: a large file's bytes read
 * and serialised into the database on the window's thread held it for up to
 * a second. Where the worker cannot start or has no storage of its own, the
 * copy is written here as before.
 */
export function keepingOnWorker(inner: CaseKeeper, startWorker: () => Worker): CaseKeeper {
  let worker: Worker | null | undefined;
  let next = 0;
  const waiting = new Map<number, (outcome: KeepOutcome | null) => void>();
  const started = (): Worker | null => {
    if (worker !== undefined) return worker;
    try {
      worker = startWorker();
      worker.onmessage = (event: MessageEvent<{ id: number; outcome: KeepOutcome }>) => {
        const resolve = waiting.get(event.data.id);
        waiting.delete(event.data.id);
        resolve?.(event.data.outcome);
      };
      worker.onerror = (event) => {
        event.preventDefault?.();
        worker?.terminate();
        worker = null;
        for (const resolve of waiting.values()) resolve(null);
        waiting.clear();
      };
    } catch {
      worker = null;
    }
    return worker;
  };
  return {
    ...inner,
    async keep(panel, file, sourceName, options) {
      const w = started();
      if (w) {
        const id = next++;
        const outcome = await new Promise<KeepOutcome | null>((resolve) => {
          waiting.set(id, resolve);
          try {
            w.postMessage({ id, panel, file, sourceName, options });
          } catch {
            waiting.delete(id);
            resolve(null);
          }
        });
        if (outcome && !(outcome.ok === false && outcome.noStorage)) return outcome;
      }
      return inner.keep(panel, file, sourceName, options);
    },
  };
}

/** The window's keeper (one IndexedDB database per profile). */
export function caseKeeper(): CaseKeeper {
  if (shared) return shared;
  const base = indexedDbCaseKeeper();
  shared = replacingOffered(
    typeof Worker !== 'undefined' && typeof indexedDB !== 'undefined'
      ? keepingOnWorker(base, () => new Worker(new URL('./caseKeepWorker.ts', import.meta.url), { type: 'module' }))
      : base,
  );
  return shared;
}

/** For tests: replaces the window's keeper. */
export function setCaseKeeperForTests(keeper: CaseKeeper | null): void {
  shared = keeper ? replacingOffered(keeper) : null;
  offered = null;
}

/** What a store holds of one loaded file, as the keeper follows it. */
export interface StoreFileView {
  id: string;
  name: string;
  sourceName: string;
  /** Row numbers of the records removed from the file since it was loaded. */
  removedRows?: readonly number[];
}

/** One panel's store as the keeper follows it. */
export interface PanelView {
  panel: string;
  files: readonly StoreFileView[];
  /** Selected file ids where the store keeps a selection (empty: all). */
  selectedIds?: readonly string[];
  /** Where the user can empty the store by hand: whether it is emptied now. */
  cleared?: boolean;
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
  /** Panels the user emptied that hold no mark yet. */
  cleared: string[];
} {
  const updates: { key: number; patch: KeptFilePatch }[] = [];
  const removals: number[] = [];
  const cleared: string[] = [];
  for (const p of panels) {
    if (p.cleared === undefined) continue;
    const marks = kept.filter((k) => k.cleared && k.panel === p.panel);
    if (p.cleared && marks.length === 0) cleared.push(p.panel);
    // Filled again (another list, the built-in towers reloaded): the mark goes.
    if (!p.cleared) removals.push(...marks.map((k) => k.key));
  }
  kept = kept.filter((k) => !k.cleared);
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
      if (f.removedRows && !sameRows(k.removedRows, f.removedRows)) patch.removedRows = [...f.removedRows];
      if (p.selectedIds && k.selected !== selected.has(f.id)) patch.selected = selected.has(f.id);
      if (Object.keys(patch).length > 0) updates.push({ key: k.key, patch });
    }
  }
  for (const k of kept) {
    if (!k.fileId) continue;
    const p = byPanel.get(k.panel);
    if (p && !p.files.some((f) => f.id === k.fileId)) removals.push(k.key);
  }
  return { updates, removals, cleared };
}

function sameRows(a: readonly number[] | undefined, b: readonly number[]): boolean {
  if (!a) return b.length === 0;
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

/** "3 CDR files, 1 SMS file" for the kept copies, by panel, in the order given. */
export function caseSummary(counts: readonly { label: string; count: number }[]): string {
  return counts
    .filter((c) => c.count > 0)
    .map((c) => `${c.count} ${c.label} file${c.count === 1 ? '' : 's'}`)
    .join(', ');
}

/** The panel key of the tower lists dropped on the LAC/cell panel's tower zone. */
export const TOWER_LIST_PANEL = 'towers';
/** The panel key of the WhatsApp chat exports. */
export const WHATSAPP_PANEL = 'whatsapp';

/** Panels whose drop is read as one: their kept files come back together. */
const READ_AS_ONE_DROP = new Set([TOWER_LIST_PANEL, WHATSAPP_PANEL]);
/** Panels where a drop replaces what every earlier drop brought (a tower list replaces the whole tower set). */
const REPLACED_BY_NEXT_DROP = new Set([TOWER_LIST_PANEL]);

export type RestoreStep =
  | { kind: 'file'; file: KeptFile }
  | { kind: 'drop'; panel: string; files: KeptFile[] }
  | { kind: 'lost'; file: KeptFile }
  /** The panel's store is emptied again (the user had cleared it). */
  | { kind: 'cleared'; panel: string; file: KeptFile };

/**
 * How the kept copies come back: in the order they were dropped, a drop
 * that is read as one at the place of its first file, a copy without bytes
 * named where it stood. Of the drops that replace one another only the last
 * comes back; the earlier ones had no effect left and are only forgotten.
 */
export function restorePlan(kept: readonly KeptFile[]): { steps: RestoreStep[]; superseded: KeptFile[] } {
  const ordered = [...kept].sort((a, b) => a.key - b.key);
  const groupOf = (k: KeptFile) => (READ_AS_ONE_DROP.has(k.panel) ? `${k.panel}\u0000${k.drop ?? `single-${k.key}`}` : null);
  const lastDrop = new Map<string, string>();
  for (const k of ordered) {
    const g = groupOf(k);
    if (g && REPLACED_BY_NEXT_DROP.has(k.panel)) lastDrop.set(k.panel, g);
  }
  const steps: RestoreStep[] = [];
  const superseded: KeptFile[] = [];
  const groups = new Map<string, Extract<RestoreStep, { kind: 'drop' }>>();
  for (const k of ordered) {
    const g = groupOf(k);
    if (g && REPLACED_BY_NEXT_DROP.has(k.panel) && lastDrop.get(k.panel) !== g) {
      superseded.push(k);
      continue;
    }
    if (k.cleared) {
      steps.push({ kind: 'cleared', panel: k.panel, file: k });
      continue;
    }
    if (k.lost) {
      steps.push({ kind: 'lost', file: k });
      continue;
    }
    if (!g) {
      steps.push({ kind: 'file', file: k });
      continue;
    }
    const step = groups.get(g);
    if (step) {
      step.files.push(k);
    } else {
      const next = { kind: 'drop' as const, panel: k.panel, files: [k] };
      groups.set(g, next);
      steps.push(next);
    }
  }
  return { steps, superseded };
}

const copiesOf = new WeakMap<object, readonly StoreFileView[]>();

/**
 * Ties a value a store holds as a whole (the tower list a drop made) to the
 * kept copies it was made from, so the keeper can tell when it is replaced.
 */
export function bindKeptCopies(value: object, files: readonly StoreFileView[]): void {
  copiesOf.set(value, files);
}

/** The kept copies a value was made from; none for a value no kept drop made (the built-in towers). */
export function keptCopiesOf(value: object): readonly StoreFileView[] {
  return copiesOf.get(value) ?? [];
}
