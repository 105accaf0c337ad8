// The tower load as a page runs it, under Node: the files read from disk as
// the asset scheme answers them, and the tower-load worker body on worker
// threads dressed as browser Workers. Shared by the benchmarks that load towers.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { availableParallelism } from 'node:os';
import { nodeWorker } from './nodeWorker';

// The asset scheme answers each file from memory; here the files come from
// disk. The body is handed over as it is: Node's own Response copies a large
// body on the calling thread (some 0.4 s for 12 MB), which a page's fetch
// does off it.
export const fetchFrom = (dir: string) => async (url: string) => {
  const name = decodeURIComponent(url.slice(url.lastIndexOf('/') + 1));
  try {
    const bytes = await readFile(join(dir, name));
    // A large file's buffer is its own (no copy); a small one sits in Node's shared pool.
    const own = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
    const body = own ? bytes.buffer : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    return {
      ok: true,
      status: 200,
      arrayBuffer: async () => body,
      text: async () => new TextDecoder().decode(bytes),
    } as unknown as Response;
  } catch {
    return new Response('', { status: 404 });
  }
};

/** The tower-load worker body (towerLoadWorkerNode.mjs beside the bundle) on a Node worker thread, dressed as the browser Worker the client starts. */
export const nodeTowerWorker = (): Worker => nodeWorker('towerLoadWorkerNode.mjs');

/** Runs `work` with the console's log and warn silenced (the loader reports every file). */
export const silently = async <T>(work: () => Promise<T>): Promise<T> => {
  const { log, warn } = console;
  console.log = () => {};
  console.warn = () => {};
  try {
    return await work();
  } finally {
    console.log = log;
    console.warn = warn;
  }
};

// As many reading workers as a page of this machine starts (Node 20 has no navigator.hardwareConcurrency).
export const towerReaders = Math.max(1, Math.min(6, availableParallelism() - 2));
