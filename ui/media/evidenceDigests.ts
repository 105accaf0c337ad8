// MD5 and SHA-256 of an evidence file from one read of its bytes, both by
// WebAssembly digests (hash-wasm). The file is read in small pieces, several
// in flight while the digests take the ones that have come, and each piece
// goes to both digests: a few megabytes are held, never a copy of the whole
// file. (In the desktop window one large read of a 50 MB file took 2-3 s
// where pieces of 2 MiB, eight asked ahead, took 0.6-1.2 s; the platform's
// SHA-256 would need the whole file in memory, and copies it.) Pure: runs on
// the hashing worker and, where no worker can start, on the page.
import { createMD5, createSHA256 } from 'hash-wasm';

/** Bytes read at a time, and how many reads are asked for ahead of the digests. */
export const READ_PIECE = 2 * 1024 * 1024;
export const READS_AHEAD = 8;

export const FILE_CHANGED = 'The file changed while it was read; pick it again.';

export interface EvidenceDigests {
  md5: string;
  sha256: string;
}

export type DigestProgress = (done: number, total: number) => void;

export async function digestBlob(
  file: Blob, onProgress?: DigestProgress, piece = READ_PIECE, ahead = READS_AHEAD,
): Promise<EvidenceDigests> {
  const total = file.size;
  const [md5, sha256] = await Promise.all([createMD5(), createSHA256()]);
  md5.init();
  sha256.init();
  const reads: Promise<ArrayBuffer>[] = [];
  let asked = 0;
  const ask = () => {
    if (asked >= total) return;
    const read = file.slice(asked, Math.min(total, asked + piece)).arrayBuffer();
    // Awaited in its turn; a failure while an earlier piece is awaited is not a stray rejection.
    read.catch(() => undefined);
    reads.push(read);
    asked += piece;
  };
  while (reads.length < ahead && asked < total) ask();
  for (let done = 0; reads.length > 0; ) {
    const bytes = new Uint8Array(await reads.shift()!);
    // A file shortened or grown on disk since it was picked gets no digests at all.
    if (bytes.length !== Math.min(piece, total - done)) throw new Error(FILE_CHANGED);
    ask();
    md5.update(bytes);
    sha256.update(bytes);
    done += bytes.length;
    onProgress?.(done, total);
  }
  if (total === 0) onProgress?.(0, 0);
  return { md5: md5.digest('hex'), sha256: sha256.digest('hex') };
}
