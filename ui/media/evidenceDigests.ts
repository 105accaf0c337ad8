// MD5 and SHA-256 of an evidence file from one read of its bytes, both by
// WebAssembly digests (hash-wasm). The file is read in small pieces, several
// in flight while the digests take the ones that have come, and each piece
// goes to both digests: a few megabytes are held, never a copy of the whole
// file. On the hashing worker the MD5 runs on a second worker fed copies of
// the pieces, so the two digests take the time of the slower one, not of
// both. (In the desktop window one large read of a 50 MB file took 2-3 s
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

/**
 * A digest fed the file's pieces in order, kept on this thread or on another
 * worker. `update` resolves when the next piece may be given (a digest
 * elsewhere holds only a few pieces); `digest` gives the hex digest after the
 * last piece.
 */
export interface PieceDigest {
  update(bytes: Uint8Array): void | Promise<void>;
  digest(): string | Promise<string>;
}

/** A hash-wasm digest as a `PieceDigest`. */
const hereDigest = (h: { init(): unknown; update(b: Uint8Array): unknown; digest(f: 'hex'): string }): PieceDigest => {
  h.init();
  return { update: (b) => void h.update(b), digest: () => h.digest('hex') };
};

/**
 * `file`'s digests. With `md5Elsewhere` the MD5 is computed there (another
 * worker, fed a copy of each piece) while this thread computes the SHA-256
 * of the same piece: the two digests run side by side, the file still read
 * once.
 */
export async function digestBlob(
  file: Blob, onProgress?: DigestProgress, piece = READ_PIECE, ahead = READS_AHEAD, md5Elsewhere?: PieceDigest,
): Promise<EvidenceDigests> {
  const total = file.size;
  const [md5, sha256] = await Promise.all([md5Elsewhere ?? createMD5().then(hereDigest), createSHA256().then(hereDigest)]);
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
    const room = md5.update(bytes);
    sha256.update(bytes);
    await room;
    done += bytes.length;
    onProgress?.(done, total);
  }
  if (total === 0) onProgress?.(0, 0);
  return { md5: await md5.digest(), sha256: await sha256.digest() };
}

/** Pieces an MD5 on another worker holds at most before the reader waits for it. */
export const PIECES_IN_FLIGHT = 4;

type ToDigest = { piece: Uint8Array } | { end: true };
type FromDigest = { taken: number } | { md5: string } | { error: string };

/**
 * The MD5 computed by `serveMd5` at the other end of `port`: each piece is
 * copied and sent (the caller keeps its bytes for its own digest), at most
 * `inFlight` pieces not yet digested there.
 */
export function md5OverPort(port: MessagePort, inFlight = PIECES_IN_FLIGHT): PieceDigest {
  let sent = 0;
  let taken = 0;
  let failed: Error | null = null;
  let wake: (() => void) | null = null;
  let answer: ((md5: string) => void) | null = null;
  let refuse: ((e: Error) => void) | null = null;
  const fail = (e: Error) => {
    failed = e;
    wake?.();
    refuse?.(e);
  };
  port.onmessage = (event: MessageEvent<FromDigest>) => {
    const m = event.data;
    if ('taken' in m) {
      taken = m.taken;
      const w = wake;
      wake = null;
      w?.();
    } else if ('md5' in m) answer?.(m.md5);
    else fail(new Error(m.error));
  };
  const send = (m: ToDigest, transfer: Transferable[] = []) => port.postMessage(m, transfer);
  return {
    update(bytes) {
      if (failed) throw failed;
      const copy = bytes.slice();
      send({ piece: copy }, [copy.buffer]);
      sent++;
      if (sent - taken < inFlight) return;
      return new Promise<void>((resolve, reject) => {
        wake = () => (failed ? reject(failed) : resolve());
      });
    },
    digest() {
      if (failed) return Promise.reject(failed);
      return new Promise<string>((resolve, reject) => {
        answer = (md5) => {
          port.close();
          resolve(md5);
        };
        refuse = (e) => {
          port.close();
          reject(e);
        };
        send({ end: true });
      });
    },
  };
}

/** Computes the MD5 of the pieces `md5OverPort` sends on `port`, in order, and answers with it. */
export function serveMd5(port: MessagePort): void {
  let taken = 0;
  let work: Promise<PieceDigest> = createMD5().then(hereDigest);
  const reply = (m: FromDigest) => port.postMessage(m);
  let broken = false;
  port.onmessage = (event: MessageEvent<ToDigest>) => {
    const m = event.data;
    if (broken) return;
    work = work.then((md5) => {
      if ('piece' in m) {
        md5.update(m.piece);
        reply({ taken: ++taken });
      } else {
        reply({ md5: md5.digest() as string });
        port.close();
      }
      return md5;
    });
    work.catch((e: unknown) => {
      if (broken) return;
      broken = true;
      reply({ error: e instanceof Error ? e.message : String(e) });
    });
  };
}
