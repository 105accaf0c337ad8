// Loads the tower database on module workers: several read the fetched files
// side by side, one keeps the first tower of each key in load order and
// builds the index. The interface thread only fetches the files and passes
// the columns on; the list reads its towers from those columns.
import { abortableTurn, fetchTowerFiles, loadTowerDatabaseFromAssets, type TowerLoadOptions, type TowerRecord } from './towerDatabase';
import { TowerIndex } from './towerIndex';
import type { TowerFileColumns } from './towerColumns';
import { ColumnTowerList, type TowerList } from './towerList';
import type { TowerLogEntry, TowerLoadReply, TowerLoadRequest } from './towerLoadJob';

/** A tower list with the index built for it. */
export interface IndexedTowers {
  towers: TowerList;
  index: TowerIndex;
}

export function createTowerLoadWorker(): Worker {
  return new Worker(new URL('./towerLoadWorker.ts', import.meta.url), { type: 'module' });
}

export interface BackgroundTowerLoadOptions extends TowerLoadOptions {
  /** Starts a worker; null where none can run (as under jsdom): the files are then read on this thread. */
  createWorker?: () => Worker | null;
  /** Workers reading files side by side; by default one per core but two, at most six. */
  readers?: number;
}

function defaultWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return createTowerLoadWorker();
  } catch {
    return null;
  }
}

function defaultReaders(): number {
  const cores = typeof navigator !== 'undefined' ? Number(navigator.hardwareConcurrency) : NaN;
  return Number.isFinite(cores) && cores > 0 ? Math.max(1, Math.min(6, Math.floor(cores) - 2)) : 2;
}

/** Files requested at a time, so the readers need not wait for each answer in turn. */
const FILES_AHEAD = 4;

const zeroDelay = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

function loadOnWorkers(merger: Worker, readers: Worker[], options: TowerLoadOptions): Promise<IndexedTowers> {
  const { signal } = options;
  const yieldToUi = abortableTurn(options.yieldToUi ?? zeroDelay, signal);
  const send = (worker: Worker, request: TowerLoadRequest, transfer: Transferable[] = []) => worker.postMessage(request, transfer);
  return new Promise<IndexedTowers>((resolve, reject) => {
    let settled = false;
    const fail = (err: unknown) => {
      if (settled) return;
      settled = true;
      signal?.removeEventListener('abort', stop);
      // The abort's own reason, so the caller can tell an ended load from a failed one.
      reject(signal?.aborted ? signal.reason : err instanceof Error ? err : new Error(String(err)));
    };
    // An ended load settles at once; the caller then terminates the workers.
    const stop = () => fail(signal?.reason);
    signal?.addEventListener('abort', stop, { once: true });
    const names: string[] = [];
    const queued = readers.map(() => 0);
    const read = new Map<number, { columns: TowerFileColumns | null; logs: TowerLogEntry[] }>();
    // Files with towers, in load order, until their towers are made.
    const withTowers: Array<{ name: string; columns: TowerFileColumns } | null> = [];
    let fetched = false;
    let nextInOrder = 0;
    let merged = 0;
    const towers = new ColumnTowerList();
    const loadedNames: string[] = [];

    /** Passes the files read so far, in load order, to the merge; ends it after the last. */
    const advance = () => {
      for (let done = read.get(nextInOrder); done; done = read.get(nextInOrder)) {
        read.delete(nextInOrder);
        const { columns, logs } = done;
        for (const [level, ...args] of logs) console[level](...args);
        if (columns) {
          const { count, lacIds, lacLabels, cellIds, cellLabels, lacNumbers, cellNumbers } = columns;
          withTowers.push({ name: names[nextInOrder], columns });
          send(merger, { type: 'merge', file: nextInOrder, keys: { count, lacIds, lacLabels, cellIds, cellLabels, lacNumbers, cellNumbers } });
        }
        nextInOrder++;
      }
      if (fetched && nextInOrder === names.length) send(merger, { type: 'finish' });
    };

    const onReply = (reply: TowerLoadReply) => {
      if (settled) return;
      if (reply.type === 'failed') return fail(new Error(reply.message));
      if (reply.type === 'read') {
        // What the reading logged is shown in load order.
        read.set(reply.file, { columns: reply.columns, logs: reply.logs });
        advance();
      } else if (reply.type === 'kept') {
        const entry = withTowers[merged];
        withTowers[merged++] = null;
        if (!entry) return fail(new Error('an answer of the merging worker came twice'));
        loadedNames.push(entry.name);
        towers.append(entry.columns, reply.kept);
      } else if (reply.type === 'index') {
        settled = true;
        signal?.removeEventListener('abort', stop);
        TowerIndex.fromParts(towers, reply.parts, yieldToUi)
          .then((index) => {
            if (towers.length === 0) console.warn('⚠️ No Tower Database JSON files found in public/tower-database folder');
            else console.log(`✅ Loaded ${towers.length} unique towers from ${loadedNames.length} file(s): ${loadedNames.join(', ')}`);
            resolve({ towers, index });
          })
          .catch(reject);
      }
    };
    for (const worker of [merger, ...readers]) {
      worker.onmessage = (event: MessageEvent) => onReply(event.data as TowerLoadReply);
      worker.onerror = (event: ErrorEvent) => {
        event.preventDefault?.();
        fail(new Error(event.message || 'a worker did not start'));
      };
      worker.onmessageerror = () => fail(new Error('a reply of a worker could not be read'));
    }

    fetchTowerFiles({ ...options, yieldToUi }, (name, bytes) => {
      if (settled) return;
      const file = names.length;
      names.push(name);
      // The reader with the fewest bytes waiting takes the file.
      let r = 0;
      for (let k = 1; k < readers.length; k++) if (queued[k] < queued[r]) r = k;
      queued[r] += bytes.byteLength;
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
      const buffer = (whole ? bytes.buffer : bytes.slice().buffer) as ArrayBuffer;
      send(readers[r], { type: 'read', file, name, bytes: buffer }, [buffer]);
    }, FILES_AHEAD).then(() => {
      fetched = true;
      if (!settled) advance();
    }, fail);
  });
}

/**
 * Loads the tower files the manifest lists, as `loadTowerDatabaseFromAssets`
 * does (same towers, same messages), with the reading, the first-key rule and
 * the index on workers. Where no worker starts, or a worker fails, the files
 * are read on this thread in slices and the list comes without its index
 * (the store builds it). Rejects only once `options.signal` aborts, with its
 * reason, having terminated its workers and logged nothing.
 */
export async function loadTowerDatabaseInBackground(options: BackgroundTowerLoadOptions = {}): Promise<IndexedTowers | TowerRecord[]> {
  options.signal?.throwIfAborted();
  const create = options.createWorker ?? defaultWorker;
  const merger = create();
  if (!merger) return loadTowerDatabaseFromAssets(options);
  const workers = [merger];
  try {
    const count = Math.max(1, options.readers ?? defaultReaders());
    for (let k = 0; k < count; k++) {
      const w = create();
      if (!w) break;
      workers.push(w);
    }
    // Without a second worker, the merging one reads too.
    const readers = workers.length > 1 ? workers.slice(1) : [merger];
    return await loadOnWorkers(merger, readers, options);
  } catch (err) {
    options.signal?.throwIfAborted();
    console.warn('⚠️ Tower database worker failed; reading the files on this thread:', err instanceof Error ? err.message : err);
    return loadTowerDatabaseFromAssets(options);
  } finally {
    for (const w of workers) w.terminate();
  }
}
