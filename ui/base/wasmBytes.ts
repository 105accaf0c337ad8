// The bytes of a WebAssembly module the build put beside the interface: read
// from disk under Node (tests, benchmarks), fetched in a page or a worker.

/** `url` is the module's address as `new URL(..., import.meta.url)` gives it; `what` names it in the error. */
export async function wasmBytes(url: URL, what: string): Promise<ArrayBuffer | Uint8Array> {
  const inNode = typeof process !== 'undefined' && !!process.versions?.node;
  if (inNode) {
    // A test page's address (http://localhost/...) names the module relative
    // to the interface folder.
    const fsName = 'node:fs/promises';
    const fs = (await import(/* @vite-ignore */ fsName)) as { readFile(path: URL | string): Promise<Uint8Array> };
    return fs.readFile(url.protocol === 'file:' ? url : `${process.cwd()}${decodeURIComponent(url.pathname)}`);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${what} could not be loaded (${response.status}).`);
  return response.arrayBuffer();
}
