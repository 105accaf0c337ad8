// Module worker that hashes one evidence file (MD5 and SHA-256 from one
// read), posting progress as it goes and then the digests.
import { createMD5, createSHA256 } from 'hash-wasm';
import { digestBlob } from './evidenceDigests';
import type { HashReply } from './evidenceHashing';

/** Progress is posted every this many bytes (and at the end): each message re-renders the view. */
const PROGRESS_STEP = 8 * 1024 * 1024;

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<{ file: Blob }>) => void) | null;
  postMessage: (message: HashReply) => void;
};

// Compiled while the worker waits for its file (the library keeps the compiled modules).
void Promise.all([createMD5(), createSHA256()]).catch(() => undefined);

scope.onmessage = (event) => {
  let posted = 0;
  digestBlob(event.data.file, (done, total) => {
    if (done - posted < PROGRESS_STEP && done < total) return;
    posted = done;
    scope.postMessage({ progress: [done, total] });
  })
    .then((digests) => scope.postMessage(digests))
    .catch((e: unknown) => scope.postMessage({ error: e instanceof Error ? e.message : String(e) }));
};
