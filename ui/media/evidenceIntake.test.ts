import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { computeFileDigests, computeFileMd5, computeFileSha256, evidenceDownloadName, extractImageMetadata, INVALID_FILE, isHeic, resolveEvidenceFile } from './evidenceIntake';
import { exifAnalysisOf } from './forensicsAnalyses';
import { digestBlob, FILE_CHANGED, READ_PIECE, READS_AHEAD } from './evidenceDigests';
import { hashOnWorker } from './evidenceHashing';

const dir = mkdtempSync(join(tmpdir(), 'kestrium-forensics-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function tool(cmd: string, args: string[]): string {
  return execFileSync(cmd, args, { encoding: 'utf8' });
}

function jpegFixture(name: string, exifArgs: string[]): File {
  const path = join(dir, name);
  tool('convert', ['-size', '64x48', 'gradient:red-blue', path]);
  if (exifArgs.length) tool('exiftool', ['-q', '-overwrite_original', ...exifArgs, path]);
  return new File([readFileSync(path)], name, { type: 'image/jpeg' });
}

describe('digests', () => {
  const bytesOf = (n: number) => {
    const bytes = new Uint8Array(n);
    for (let i = 0; i < n; i++) bytes[i] = (i * 2654435761) >>> 24;
    return bytes;
  };
  const sums = (bytes: Uint8Array) => {
    const path = join(dir, `bytes_${bytes.length}.bin`);
    writeFileSync(path, bytes);
    return { md5: tool('md5sum', [path]).split(' ')[0], sha256: tool('sha256sum', [path]).split(' ')[0] };
  };

  it.each([
    ['an empty file', 0, undefined],
    ['a file of one piece', 1_000_003, undefined],
    ['a file of several pieces, the last one short', 9 * 1024 * 1024 + 17, undefined],
    ['pieces of an odd size, more than are read ahead', 3 * 1024 * 1024 + 5, 100_003],
    ['one byte', 1, undefined],
    ['one byte short of a piece', READ_PIECE - 1, undefined],
    ['exactly one piece', READ_PIECE, undefined],
    ['one byte past a piece', READ_PIECE + 1, undefined],
    ['exactly the pieces read ahead', READ_PIECE * READS_AHEAD, undefined],
    ['one piece past those read ahead', READ_PIECE * (READS_AHEAD + 1), undefined],
    ['pieces of one byte', 7, 1],
  ])('match md5sum and sha256sum: %s', async (_, size, piece) => {
    const bytes = bytesOf(size);
    const seen: number[] = [];
    const digests = await digestBlob(new File([bytes], 'bytes.bin'), (done) => seen.push(done), piece);
    expect(digests).toEqual(sums(bytes));
    expect(seen.at(-1)).toBe(size);
    expect(seen).toEqual([...seen].sort((a, b) => a - b));
  });

  it('read each byte once, a piece at a time, a few pieces ahead of the digests', async () => {
    const piece = 64 * 1024;
    const file = new File([bytesOf(5 * piece + 99)], 'photo.png', { type: 'image/png' });
    const reads: [number, number][] = [];
    const slice = file.slice.bind(file);
    file.slice = (start?: number, end?: number) => {
      reads.push([start ?? 0, end ?? file.size]);
      return slice(start, end);
    };
    const readsAtProgress: number[] = [];
    await digestBlob(file, () => readsAtProgress.push(reads.length), piece, 2);
    expect(reads).toEqual([0, 1, 2, 3, 4, 5].map((i) => [i * piece, Math.min(file.size, (i + 1) * piece)]));
    // When piece i is hashed, pieces up to i + 2 have been asked for: three held at most, never the whole file.
    expect(readsAtProgress).toEqual([3, 4, 5, 6, 6, 6]);
  });

  it('refuse a file that changed size since it was picked', async () => {
    const file = new File([bytesOf(300_000)], 'photo.png');
    const slice = file.slice.bind(file);
    file.slice = (start?: number, end?: number) => slice(start, Math.min(end ?? file.size, 250_000));
    await expect(digestBlob(file, undefined, 100_000)).rejects.toThrow(FILE_CHANGED);
    await expect(digestBlob(file, undefined, 100_000, 1)).rejects.toThrow(FILE_CHANGED);
  });

  it('match the tools through the intake operations', async () => {
    const bytes = bytesOf(1_000_003);
    const file = new File([bytes], 'bytes.bin');
    const { md5, sha256 } = sums(bytes);
    expect(await computeFileMd5(file)).toBe(md5);
    expect(await computeFileSha256(file)).toBe(sha256);
    // No worker in this environment: the same digests on the calling thread.
    expect(await computeFileDigests(file)).toEqual({ md5, sha256 });
  });

  it('refuses what is not a file', async () => {
    await expect(computeFileMd5('x' as unknown as Blob)).rejects.toThrow(INVALID_FILE);
    await expect(computeFileSha256({} as Blob)).rejects.toThrow(INVALID_FILE);
    await expect(computeFileDigests(null as unknown as Blob)).rejects.toThrow(INVALID_FILE);
  });
});

describe('hashing on a worker', () => {
  class FakeWorker {
    onmessage: ((e: MessageEvent) => void) | null = null;
    onerror: ((e: ErrorEvent) => void) | null = null;
    posted: unknown[] = [];
    terminated = false;
    constructor(private readonly replies: (w: FakeWorker) => void) {}
    postMessage(m: unknown) {
      this.posted.push(m);
      queueMicrotask(() => this.replies(this));
    }
    terminate() { this.terminated = true; }
    say(data: unknown) { this.onmessage?.({ data } as MessageEvent); }
  }
  const file = new File([bytesOf(4096)], 'photo.jpg', { type: 'image/jpeg' });
  function bytesOf(n: number) {
    return Uint8Array.from({ length: n }, (_, i) => i % 251);
  }

  it('passes the worker\'s progress on and resolves with its digests', async () => {
    const progress: Array<[number, number]> = [];
    const w = new FakeWorker((me) => {
      me.say({ progress: [2048, 4096] });
      me.say({ md5: 'a'.repeat(32), sha256: 'b'.repeat(64) });
    });
    const digests = await hashOnWorker(file, (d, t) => progress.push([d, t]), () => w as unknown as Worker);
    expect(digests).toEqual({ md5: 'a'.repeat(32), sha256: 'b'.repeat(64) });
    expect(progress).toEqual([[2048, 4096]]);
    expect(w.posted).toEqual([{ file }]);
    expect(w.terminated).toBe(true);
  });

  it.each([
    ['an error reply', (me: FakeWorker) => me.say({ error: 'no memory' })],
    ['a worker error', (me: FakeWorker) => me.onerror?.({ message: 'boom', preventDefault() {} } as ErrorEvent)],
  ])('hashes on the calling thread after %s', async (_, replies) => {
    const w = new FakeWorker(replies);
    const expected = await digestBlob(file);
    await expect(hashOnWorker(file, undefined, () => w as unknown as Worker)).resolves.toEqual(expected);
    expect(w.terminated).toBe(true);
  });
});

describe('metadata of a photo written with exiftool', () => {
  // exiftool writes the photo first: room for a busy machine.
  it('reads camera, lens facing, GPS and the capture time', { timeout: 60_000 }, async () => {
    const file = jpegFixture('with-time.jpg', [
      '-Make=Acme', '-Model=Phone 9', '-LensModel=front camera 3.2mm', '-DateTimeOriginal=2025:03:05 14:22:10',
      '-GPSLatitude=23.8103', '-GPSLatitudeRef=N', '-GPSLongitude=90.4125', '-GPSLongitudeRef=E',
    ]);
    const md = await extractImageMetadata(file, async () => ({ width: 64, height: 48 }));
    expect(md).toMatchObject({ width: 64, height: 48, make: 'Acme', model: 'Phone 9', cameraFacing: 'front', selfieLikely: true, fileName: 'with-time.jpg' });
    expect(md.gps?.latitude).toBeCloseTo(23.8103, 4);
    expect(md.gps?.longitude).toBeCloseTo(90.4125, 4);
    // The camera's wall-clock time reads back as that wall-clock time here.
    const original = new Date(md.dateTimeOriginal!);
    expect([original.getFullYear(), original.getMonth() + 1, original.getDate(), original.getHours(), original.getMinutes()]).toEqual([2025, 3, 5, 14, 22]);
    expect(exifAnalysisOf(md).timestamps.original).toBe(md.dateTimeOriginal);
  });

  it('has no capture or modification time when the photo carries none', async () => {
    const file = jpegFixture('no-time.jpg', ['-all=', '-Make=Acme']);
    const md = await extractImageMetadata(file);
    expect(md.make).toBe('Acme');
    expect(md.dateTimeOriginal).toBeUndefined();
    expect(exifAnalysisOf(md).timestamps).toEqual({});
  });

  it('falls back to the file facts (and the decoded size) when the reader finds nothing', async () => {
    const md = await extractImageMetadata(new File([new Uint8Array([1, 2, 3])], 'x.png', { type: 'image/png' }), async () => ({ width: 7, height: 5 }));
    expect(md).toMatchObject({ fileName: 'x.png', fileSize: 3, width: 7, height: 5, cameraFacing: 'unknown' });
  });
});

describe('the file an analysis reads', () => {
  const jpegUrl = 'data:image/jpeg;base64,' + Buffer.from([0xff, 0xd8, 0xff, 0xd9]).toString('base64');
  it.each([
    ['a picked JPEG', { file: new File([new Uint8Array([1])], 'a.jpg', { type: 'image/jpeg' }) }, 'a.jpg', 'image/jpeg'],
    ['a HEIC with its copy', { file: new File([new Uint8Array([1])], 'p.HEIC', { type: '' }), normalizedImage: jpegUrl }, 'p.jpg', 'image/jpeg'],
    ['a reloaded record', { normalizedImage: jpegUrl }, 'p.jpg', 'image/jpeg'],
  ])('%s', (_label, part, name, type) => {
    const f = resolveEvidenceFile({ id: 'e', name: 'p.HEIC', size: 1, uploadedAt: '', chainOfCustody: [], ...part });
    expect(f?.name).toBe(name);
    expect(f?.type).toBe(type);
  });
  it.each([
    ['a HEIC photo saves its JPEG copy as .jpg', 'IMG 0001.HEIC', { file: new File([new Uint8Array([1])], 'IMG 0001.HEIC', { type: 'image/heic' }), normalizedImage: jpegUrl }, 'IMG_0001.jpg'],
    ['a reloaded HEIC record likewise', 'IMG 0001.heif', { normalizedImage: jpegUrl }, 'IMG_0001.jpg'],
    ['a JPEG keeps its own name', 'scene/1.jpeg', { file: new File([new Uint8Array([1])], 'scene/1.jpeg', { type: 'image/jpeg' }) }, 'scene_1.jpeg'],
    ['unnamed evidence', '', { normalizedImage: jpegUrl }, 'evidence.jpg'],
  ])('download name: %s', (_label, name, part, saved) => {
    const evidence = { id: 'e', name, size: 1, uploadedAt: '', chainOfCustody: [], ...part };
    expect(evidenceDownloadName(evidence, resolveEvidenceFile(evidence)!)).toBe(saved);
  });
  it('is none without file or copy', () => {
    expect(resolveEvidenceFile({ id: 'e', name: 'x', size: 1, uploadedAt: '', chainOfCustody: [] })).toBeNull();
  });
  it.each([['image/heic', 'a.bin', true], ['', 'A.HeIf', true], ['image/jpeg', 'a.jpg', false]])('HEIC by type %s / name %s', (type, name, yes) => {
    expect(isHeic(new File([], name, { type }))).toBe(yes);
  });
});
