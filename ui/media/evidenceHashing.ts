// Hashes an evidence file on a worker of its own, so a large photo never
// holds the window; where no worker can start (or it fails), the same
// digests are computed here.
import { digestBlob, type DigestProgress, type EvidenceDigests } from './evidenceDigests';

export type HashReply = EvidenceDigests | { progress: [number, number] } | { error: string };

export function createHashWorker(): Worker {
  return new Worker(new URL('./evidenceHashWorker.ts', import.meta.url), { type: 'module' });
}

export function hashOnWorker(file: Blob, onProgress?: DigestProgress, start: () => Worker = createHashWorker): Promise<EvidenceDigests> {
  let worker: Worker;
  try {
    if (start === createHashWorker && typeof Worker === 'undefined') return digestBlob(file, onProgress);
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
    worker.postMessage({ file });
  });
}
