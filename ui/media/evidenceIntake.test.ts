import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { computeFileMd5, computeFileSha256, evidenceDownloadName, extractImageMetadata, INVALID_FILE, isHeic, resolveEvidenceFile } from './evidenceIntake';
import { exifAnalysisOf } from './forensicsAnalyses';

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
  it('match md5sum and sha256sum over several read chunks', async () => {
    const path = join(dir, 'bytes.bin');
    const bytes = new Uint8Array(9 * 1024 * 1024 + 17);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761) >>> 24;
    writeFileSync(path, bytes);
    const file = new File([bytes], 'bytes.bin');
    expect(await computeFileMd5(file)).toBe(tool('md5sum', [path]).split(' ')[0]);
    expect(await computeFileSha256(file)).toBe(tool('sha256sum', [path]).split(' ')[0]);
  });

  it('refuses what is not a file', async () => {
    await expect(computeFileMd5('x' as unknown as Blob)).rejects.toThrow(INVALID_FILE);
    await expect(computeFileSha256({} as Blob)).rejects.toThrow(INVALID_FILE);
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
