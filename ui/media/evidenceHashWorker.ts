// Module worker that hashes one evidence file (MD5 and SHA-256 from one
// read), posting progress as it goes and then the digests.
import { digestBlob } from './evidenceDigests';
import type { HashReply } from './evidenceHashing';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<{ file: Blob }>) => void) | null;
  postMessage: (message: HashReply) => void;
};

scope.onmessage = (event) => {
  digestBlob(event.data.file, (done, total) => scope.postMessage({ progress: [done, total] }))
    .then((digests) => scope.postMessage(digests))
    .catch((e: unknown) => scope.postMessage({ error: e instanceof Error ? e.message : String(e) }));
};
