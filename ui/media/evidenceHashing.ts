// Hashes an evidence file on a worker of its own (its MD5 on a second one),
// so a large photo never holds the window; where no worker can start (or
// one fails), the same digests are computed here. The view starts the workers ahead of the next
// intake (`prepareHashWorker`), so the file's hashing does not wait for the
// workers' script and digests to load.
import { digestBlob, type DigestProgress, type EvidenceDigests } from './evidenceDigests';

export type HashReply = EvidenceDigests | { progress: [number, number] } | { error: string };

/** What the hashing worker is asked: a file to hash (its MD5 on the worker at `md5`, where given), or to be that MD5 worker. */
export type HashRequest = { file: Blob; md5?: MessagePort } | { serveMd5: MessagePort };

export function createHashWorker(): Worker {
  return new Worker(new URL('./evidenceHashWorker.ts', import.meta.url), { type: 'module' });
}

/** The next hashing's two workers: the reader with its SHA-256, and its MD5. */
let spare: Worker | null = null;
let spareMd5: Worker | null = null;

const tryWorker = (): Worker | null => {
  try {
    return createHashWorker();
  } catch {
    return null;
  }
};

/** Starts the workers the next hashing will use (nothing where workers do not start). */
export function prepareHashWorker(): void {
  if (typeof Worker === 'undefined') return;
  spare ??= tryWorker();
  if (spare) spareMd5 ??= tryWorker();
}

/** Ends the prepared workers (the view is closed). */
export function releaseHashWorker(): void {
  spare?.terminate();
  spareMd5?.terminate();
  spare = null;
  spareMd5 = null;
}

function takeWorker(): Worker {
  const w = spare;
  spare = null;
  return w ?? createHashWorker();
}

/** The MD5 worker for the next hashing; null where a second worker does not start (the reader computes both). */
function takeMd5Worker(): Worker | null {
  const w = spareMd5;
  spareMd5 = null;
  return w ?? tryWorker();
}

/**
 * `file`'s digests, computed on a worker (`start`), its MD5 on a second one
 * (`startMd5`) where one starts; on this thread where no worker starts or a
 * worker fails. A caller's own `start` gets no second worker unless it gives
 * `startMd5` too.
 */
export function hashOnWorker(
  file: Blob, onProgress?: DigestProgress, start: () => Worker = takeWorker,
  startMd5: () => Worker | null = start === takeWorker ? takeMd5Worker : () => null,
): Promise<EvidenceDigests> {
  let worker: Worker;
  let md5Worker: Worker | null = null;
  try {
    if (start === takeWorker && !spare && typeof Worker === 'undefined') return digestBlob(file, onProgress);
    worker = start();
  } catch {
    return digestBlob(file, onProgress);
  }
  try {
    md5Worker = startMd5();
  } catch {
    md5Worker = null;
  }
  return new Promise<EvidenceDigests>((resolve, reject) => {
    let over = false;
    const end = () => {
      over = true;
      worker.terminate();
      md5Worker?.terminate();
    };
    const here = () => {
      if (over) return;
      end();
      digestBlob(file, onProgress).then(resolve, reject);
    };
    worker.onmessage = (event: MessageEvent<HashReply>) => {
      if (over) return;
      const r = event.data;
      if ('progress' in r) return onProgress?.(r.progress[0], r.progress[1]);
      if ('error' in r) return here();
      end();
      resolve(r);
    };
    const failed = (event: Event) => {
      event.preventDefault?.();
      here();
    };
    worker.onerror = failed;
    // The file itself is posted (a handle, not its bytes): the worker reads it.
    if (!md5Worker) return worker.postMessage({ file } satisfies HashRequest);
    md5Worker.onerror = failed;
    const { port1, port2 } = new MessageChannel();
    md5Worker.postMessage({ serveMd5: port2 } satisfies HashRequest, [port2]);
    worker.postMessage({ file, md5: port1 } satisfies HashRequest, [port1]);
  });
}
