// The few IndexedDB steps the page's stores share: opening a database once
// (its object stores made on first use) and waiting for a request or a
// transaction as a promise.

export interface ObjectStoreShape {
  name: string;
  options: IDBObjectStoreParameters;
}

/**
 * An opener for one database: the first call opens it, later calls share the
 * same promise; a failed open is forgotten so the next call tries again.
 */
export function databaseOpener(
  factory: IDBFactory | undefined, name: string, version: number, stores: readonly ObjectStoreShape[],
): () => Promise<IDBDatabase> {
  let opening: Promise<IDBDatabase> | null = null;
  return () => {
    if (!factory) return Promise.reject(new Error('IndexedDB is not available in this window'));
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const req = factory.open(name, version);
      req.onupgradeneeded = () => {
        const db = req.result;
        for (const s of stores) if (!db.objectStoreNames.contains(s.name)) db.createObjectStore(s.name, s.options);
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
}

export function requestDone<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

export function transactionDone(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB transaction aborted'));
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB transaction failed'));
  });
}
