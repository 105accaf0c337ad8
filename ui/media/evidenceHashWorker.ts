// Module worker that hashes one evidence file (MD5 and SHA-256 from one
// read), posting progress as it goes and then the digests. Given a port to a
// second worker of this script, it sends that worker a copy of each piece for
// the MD5 and computes the SHA-256 itself; given only a port to serve, it is
// that second worker.
import { createMD5, createSHA256 } from 'hash-wasm';
import { digestBlob, md5OverPort, READ_PIECE, READS_AHEAD, serveMd5 } from './evidenceDigests';
import type { HashReply, HashRequest } from './evidenceHashing';

/** Progress is posted every this many bytes (and at the end): each message re-renders the view. */
const PROGRESS_STEP = 8 * 1024 * 1024;

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<HashRequest>) => void) | null;
  postMessage: (message: HashReply) => void;
};

// Compiled while the worker waits for its file (the library keeps the compiled modules).
void Promise.all([createMD5(), createSHA256()]).catch(() => undefined);

scope.onmessage = (event) => {
  const request = event.data;
  if ('serveMd5' in request) return serveMd5(request.serveMd5);
  let posted = 0;
  digestBlob(request.file, (done, total) => {
    if (done - posted < PROGRESS_STEP && done < total) return;
    posted = done;
    scope.postMessage({ progress: [done, total] });
  }, READ_PIECE, READS_AHEAD, request.md5 ? md5OverPort(request.md5) : undefined)
    .then((digests) => scope.postMessage(digests))
    .catch((e: unknown) => scope.postMessage({ error: e instanceof Error ? e.message : String(e) }));
};
