// A worker body bundled for Node (an .mjs beside the benchmark's bundle) on a
// Node worker thread, dressed as the browser Worker the interface's clients start.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Worker as NodeWorker } from 'node:worker_threads';

export function nodeWorker(bodyFile: string): Worker {
  const thread = new NodeWorker(path.join(path.dirname(fileURLToPath(import.meta.url)), bodyFile));
  const adapter = {
    onmessage: null as ((e: MessageEvent) => void) | null,
    onerror: null as ((e: ErrorEvent) => void) | null,
    onmessageerror: null,
    postMessage: (message: unknown, transfer: ArrayBuffer[] = []) => thread.postMessage(message, transfer),
    terminate: () => void thread.terminate(),
  };
  thread.on('message', (data) => adapter.onmessage?.({ data } as MessageEvent));
  thread.on('error', (error) => adapter.onerror?.({ error, message: error.message } as unknown as ErrorEvent));
  return adapter as unknown as Worker;
}
