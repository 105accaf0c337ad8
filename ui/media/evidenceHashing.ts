// Hashes an evidence file on a worker of its own, so a large photo never
// holds the window; where no worker can start (or it fails), the same
// digests are computed here. The view starts a worker ahead of the next
// intake (`prepareHashWorker`), so the file's hashing does not wait for the
// worker's script and digests to load.
import { digestBlob, type DigestProgress, type EvidenceDigests } from './evidenceDigests';

export type HashReply = EvidenceDigests | { progress: [number, number] } | { error: string };

export function createHashWorker(): Worker {
  return new Worker(new URL('./evidenceHashWorker.ts', import.meta.url), { type: 'module' });
}

let spare: Worker | null = null;

/** Starts the worker the next hashing will use (nothing where workers do not start). */
export function prepareHashWorker(): void {
  if (spare || typeof Worker === 'undefined') return;
  try {
    spare = createHashWorker();
  } catch {
    spare = null;
  }
}

/** Ends the prepared worker (the view is closed). */
export function releaseHashWorker(): void {
  spare?.terminate();
  spare = null;
}

function takeWorker(): Worker {
  const w = spare;
  spare = null;
  return w ?? createHashWorker();
}

export function hashOnWorker(file: Blob, onProgress?: DigestProgress, start: () => Worker = takeWorker): Promise<EvidenceDigests> {
  let worker: Worker;
  try {
    if (start === takeWorker && !spare && typeof Worker === 'undefined') return digestBlob(file, onProgress);
    worker = start();
  } catch {
    return digestBlob(file, onProgress);
  }
  return new Promise<EvidenceDigests>((resolve, reject) => {
    const here = () => {
      worker.terminate();
      digestBlob(file, onProgress).then(resolve, reject);
    };
    worker.onmessage = (event: MessageEvent<HashReply>) => {
      const r = event.data;
      if ('progress' in r) return onProgress?.(r.progress[0], r.progress[1]);
      if ('error' in r) return here();
      worker.terminate();
      resolve(r);
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      here();
    };
    // The file itself is posted (a handle, not its bytes): the worker reads it.
    worker.postMessage({ file });
  });
}
