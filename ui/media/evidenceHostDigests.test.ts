// Inside the desktop window the host is asked first for the digests of a
// picked file; whatever it cannot give (no such file, a failure, a malformed
// answer) leaves the hashing to the page, with the true digests.
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createHash } from 'node:crypto';
import { computeFileDigests } from './evidenceIntake';

const g = globalThis as Record<string, unknown>;
const host = vi.hoisted(() => ({ answer: (async () => null) as (cmd: string, args?: unknown) => Promise<unknown>, calls: [] as [string, unknown][] }));

beforeEach(() => {
  host.calls.length = 0;
  g.__KESTRIUM__ = {
    invoke: (cmd: string, args?: unknown) => {
      host.calls.push([cmd, args]);
      return host.answer(cmd, args);
    },
    event: {},
    app: {},
  };
});
afterAll(() => {
  delete g.__KESTRIUM__;
  vi.restoreAllMocks();
});

const bytes = Uint8Array.from({ length: 70_001 }, (_, i) => (i * 131) & 0xff);
const truth = {
  md5: createHash('md5').update(bytes).digest('hex'),
  sha256: createHash('sha256').update(bytes).digest('hex'),
};
const HOST = { md5: 'a'.repeat(32), sha256: 'b'.repeat(64) };

describe('hashing in the desktop window', () => {
  it('takes the host digests of a file it holds and reads none of the bytes', async () => {
    host.answer = async () => HOST;
    const file = new File([bytes], 'scene.png', { type: 'image/png', lastModified: 1765000000123 });
    const slice = vi.spyOn(Blob.prototype, 'slice');
    const arrayBuffer = vi.spyOn(Blob.prototype, 'arrayBuffer');
    const progress: [number, number][] = [];
    expect(await computeFileDigests(file, (done, total) => progress.push([done, total]))).toEqual(HOST);
    expect(host.calls).toEqual([['hash_offered_file', { name: 'scene.png', size: 70_001, lastModified: 1765000000123 }]]);
    expect(slice).not.toHaveBeenCalled();
    expect(arrayBuffer).not.toHaveBeenCalled();
    expect(progress).toEqual([[70_001, 70_001]]);
    slice.mockRestore();
    arrayBuffer.mockRestore();
  });

  it.each<[string, (cmd: string) => Promise<unknown>]>([
    ['the host holds no such file', async () => null],
    ['the host fails', async () => Promise.reject('command hash_offered_file not found')],
    ['a digest is not hexadecimal', async () => ({ md5: 'z'.repeat(32), sha256: HOST.sha256 })],
    ['a digest is short', async () => ({ md5: HOST.md5, sha256: 'b'.repeat(63) })],
    ['a digest is upper case', async () => ({ md5: 'A'.repeat(32), sha256: HOST.sha256 })],
    ['a digest is missing', async () => ({ md5: HOST.md5 })],
    ['the answer is a text', async () => HOST.md5 + HOST.sha256],
  ])('hashes the bytes itself when %s', async (_, answer) => {
    host.answer = answer;
    const file = new File([bytes], 'scene.png', { type: 'image/png' });
    expect(await computeFileDigests(file)).toEqual(truth);
    expect(host.calls).toHaveLength(1);
  });

  it('does not ask the host about a blob that is no picked file', async () => {
    host.answer = async () => HOST;
    expect(await computeFileDigests(new Blob([bytes], { type: 'image/png' }))).toEqual(truth);
    expect(host.calls).toEqual([]);
  });
});

describe('hashing outside the desktop window', () => {
  it('never looks for a host', async () => {
    delete g.__KESTRIUM__;
    expect(await computeFileDigests(new File([bytes], 'scene.png'))).toEqual(truth);
    expect(host.calls).toEqual([]);
  });
});
