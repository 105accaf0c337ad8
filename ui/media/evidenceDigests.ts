// MD5 and SHA-256 of an evidence file from one read of its bytes: MD5 by a
// WebAssembly digest (hash-wasm), SHA-256 by the platform's own. A file too
// large to hold is read once in large pieces, each fed to both digests
// (SHA-256 then by hash-wasm too, since the platform's digest takes its
// input whole). Pure: runs on the hashing worker and, where no worker can
// start, on the page.
import { createMD5, createSHA256, type IHasher } from 'hash-wasm';

/** Files up to this size are read whole; larger ones in pieces of `STREAM_PIECE`. */
export const WHOLE_READ_BYTES = 256 * 1024 * 1024;
export const STREAM_PIECE = 32 * 1024 * 1024;
/** The MD5 digest takes a held buffer in steps of this size, with progress between them. */
const MD5_STEP = 8 * 1024 * 1024;

export interface EvidenceDigests {
  md5: string;
  sha256: string;
}

export type DigestProgress = (done: number, total: number) => void;

function hex(bytes: Uint8Array): string {
  let out = '';
  for (const b of bytes) out += b.toString(16).padStart(2, '0');
  return out;
}

async function platformSha256(bytes: ArrayBuffer): Promise<string> {
  return hex(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
}

function feed(hasher: IHasher, bytes: Uint8Array, from: number, total: number, onProgress?: DigestProgress) {
  for (let at = 0; at < bytes.length; at += MD5_STEP) {
    hasher.update(bytes.subarray(at, at + MD5_STEP));
    onProgress?.(from + Math.min(bytes.length, at + MD5_STEP), total);
  }
}

export async function digestBlob(
  file: Blob, onProgress?: DigestProgress, wholeLimit = WHOLE_READ_BYTES, piece = STREAM_PIECE,
): Promise<EvidenceDigests> {
  const total = file.size;
  const md5 = await createMD5();
  md5.init();
  if (total <= wholeLimit && typeof crypto !== 'undefined' && crypto.subtle) {
    const bytes = await file.arrayBuffer();
    // The platform digests on its own while the MD5 runs here.
    const sha256 = platformSha256(bytes);
    feed(md5, new Uint8Array(bytes), 0, total, onProgress);
    if (total === 0) onProgress?.(0, 0);
    return { md5: md5.digest('hex'), sha256: await sha256 };
  }
  const sha = await createSHA256();
  sha.init();
  for (let at = 0; at < total; at += piece) {
    const bytes = new Uint8Array(await file.slice(at, at + piece).arrayBuffer());
    sha.update(bytes);
    feed(md5, bytes, at, total, onProgress);
  }
  return { md5: md5.digest('hex'), sha256: sha.digest('hex') };
}
