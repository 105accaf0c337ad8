// How a photo enters the evidence store: digests of the picked bytes,
// metadata, and the file an analysis should read.
import { fileSafeName } from '../base/exportUtils';
import { cameraFacingOf } from './forensicsAnalyses';
import { digestBlob, type DigestProgress, type EvidenceDigests } from './evidenceDigests';
import { hashOnWorker } from './evidenceHashing';
import { hostDigestsOf } from './evidenceHostDigests';
import type { EvidenceImage, ImageMetadata } from './forensicsTypes';

export const INVALID_FILE = 'Invalid file object - must be a File or Blob';
export const EVIDENCE_UNAVAILABLE = 'Evidence file unavailable. Please re-upload the image.';

export function isBlob(value: unknown): value is Blob {
  return typeof Blob !== 'undefined' && value instanceof Blob;
}

function assertBlob(value: unknown): asserts value is Blob {
  if (!isBlob(value)) throw new Error(INVALID_FILE);
}

function nameOf(file: Blob): string {
  return typeof File !== 'undefined' && file instanceof File ? file.name : '';
}

export function isHeic(file: Blob, name = nameOf(file)): boolean {
  const type = file.type.toLowerCase();
  if (type === 'image/heic' || type === 'image/heif') return true;
  const lower = name.toLowerCase();
  return lower.endsWith('.heic') || lower.endsWith('.heif');
}

export function isImageFile(file: Blob): boolean {
  return file.type.startsWith('image/') || isHeic(file);
}

/** "photo.HEIC" -> "photo.jpg"; names without the extension keep theirs. */
export function jpegNameFor(name: string): string {
  return name.replace(/\.(heic|heif)$/i, '.jpg');
}

/**
 * MD5 and SHA-256 of the picked bytes from one read, with progress (bytes
 * done of total): by the desktop host where it holds the file the user
 * handed to the window, else on a worker.
 */
export async function computeFileDigests(file: Blob, onProgress?: DigestProgress): Promise<EvidenceDigests> {
  assertBlob(file);
  const byHost = await hostDigestsOf(file);
  if (byHost) {
    onProgress?.(file.size, file.size);
    return byHost;
  }
  return hashOnWorker(file, onProgress);
}

export async function computeFileMd5(file: Blob, onProgress?: DigestProgress): Promise<string> {
  assertBlob(file);
  return (await digestBlob(file, onProgress)).md5;
}

export async function computeFileSha256(file: Blob): Promise<string> {
  assertBlob(file);
  return (await digestBlob(file)).sha256;
}

function isoOf(value: unknown): string | undefined {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? undefined : value.toISOString();
  if (typeof value === 'string' && value.trim()) return value.trim();
  return undefined;
}

function textOf(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === 'string') return value.trim() || undefined;
  if (typeof value === 'number') return String(value);
  if (Array.isArray(value)) return value.map(String).join(' ');
  if (typeof value === 'object' && 'value' in (value as object)) return textOf((value as { value: unknown }).value);
  return String(value);
}

function numberOf(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

type Tags = Record<string, unknown>;

/** Builds the metadata record from the reader's merged tags (exposed for tests). */
export function metadataFromTags(file: Blob, tags: Tags | undefined, decoded?: { width: number; height: number }): ImageMetadata {
  const lastModified = typeof File !== 'undefined' && file instanceof File ? file.lastModified : Date.now();
  const base: ImageMetadata = {
    fileSize: file.size,
    fileName: nameOf(file),
    mimeType: file.type,
    lastModified: new Date(lastModified).toISOString(),
    cameraFacing: 'unknown',
    selfieLikely: false,
  };
  if (!tags) {
    if (decoded) {
      base.width = decoded.width;
      base.height = decoded.height;
    }
    return base;
  }
  const t = tags;
  const lensModel = textOf(t.LensModel) ?? textOf(t.Lens) ?? textOf(t.LensInfo);
  const lensMake = textOf(t.LensMake);
  const description = textOf(t.ImageDescription);
  const software = textOf(t.Software);
  const facing = cameraFacingOf([lensModel, lensMake, description, textOf(t.UserComment), software]);
  const md: ImageMetadata = {
    ...base,
    width: numberOf(t.ImageWidth) ?? numberOf(t.ExifImageWidth) ?? decoded?.width,
    height: numberOf(t.ImageHeight) ?? numberOf(t.ExifImageHeight) ?? decoded?.height,
    make: textOf(t.Make),
    model: textOf(t.Model),
    lensModel,
    lensMake,
    focalLength: numberOf(t.FocalLength),
    fNumber: numberOf(t.FNumber),
    orientation: typeof t.Orientation === 'number' || typeof t.Orientation === 'string' ? t.Orientation : undefined,
    software,
    dateTimeOriginal: isoOf(t.DateTimeOriginal),
    dateTimeDigitized: isoOf(t.CreateDate) ?? isoOf(t.DateTimeDigitized),
    dateTimeModified: isoOf(t.ModifyDate) ?? isoOf(t.DateTime),
    cameraFacing: facing,
    selfieLikely: facing === 'front' || (description ?? '').toLowerCase().includes('selfie'),
  };
  const lat = numberOf(t.latitude);
  const lng = numberOf(t.longitude);
  if (lat !== undefined && lng !== undefined) md.gps = { latitude: lat, longitude: lng, altitude: numberOf(t.GPSAltitude) };
  return md;
}

/**
 * File facts plus what the metadata reader finds; when the reader fails, the
 * decoded size (if the photo decodes) instead.
 */
export async function extractImageMetadata(
  file: Blob,
  decodeSize?: (file: Blob) => Promise<{ width: number; height: number } | null>,
): Promise<ImageMetadata> {
  assertBlob(file);
  const decoded = async () => {
    if (!decodeSize || !isImageFile(file)) return undefined;
    try {
      return (await decodeSize(file)) ?? undefined;
    } catch {
      return undefined;
    }
  };
  try {
    const exifr = (await import('exifr')).default;
    // Browsers let the reader fetch only the parts it needs from the blob;
    // elsewhere it takes the bytes.
    const input = typeof FileReader !== 'undefined' ? file : await file.arrayBuffer();
    const tags = (await exifr.parse(input, { tiff: true, exif: true, gps: true, xmp: true, ifd1: true, jfif: true, mergeOutput: true })) as Tags | undefined;
    if (tags) {
      const hasSize = numberOf(tags.ImageWidth) ?? numberOf(tags.ExifImageWidth);
      return metadataFromTags(file, tags, hasSize === undefined ? await decoded() : undefined);
    }
  } catch {
    // fall through to the decoded size
  }
  return metadataFromTags(file, undefined, await decoded());
}

/** Turns a data URL back into a blob (the normalised copy after a reload). */
export function dataUrlToBlob(dataUrl: string): Blob {
  const comma = dataUrl.indexOf(',');
  const head = dataUrl.slice(0, comma);
  const body = dataUrl.slice(comma + 1);
  const type = /^data:([^;,]+)/.exec(head)?.[1] ?? 'application/octet-stream';
  if (!head.includes(';base64')) return new Blob([decodeURIComponent(body)], { type });
  const bin = atob(body);
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return new Blob([bytes], { type });
}

function asFile(blob: Blob, name: string): File {
  return new File([blob], name, { type: blob.type });
}

/**
 * The file an analysis reads: the picked file, except that a HEIC photo with
 * a normalised copy is read through that copy; after a reload, the copy.
 */
export function resolveEvidenceFile(evidence: EvidenceImage): File | null {
  const file = evidence.file;
  if (file) {
    if (isHeic(file, nameOf(file) || evidence.name) && evidence.normalizedImage) {
      return asFile(dataUrlToBlob(evidence.normalizedImage), jpegNameFor(evidence.name || 'evidence'));
    }
    if (typeof File !== 'undefined' && file instanceof File) return file;
    return asFile(file, evidence.name || 'evidence');
  }
  if (evidence.normalizedImage) return asFile(dataUrlToBlob(evidence.normalizedImage), jpegNameFor(evidence.name || 'evidence'));
  return null;
}

/**
 * The name "Download Image" saves the file to analyse under: its own name (a
 * HEIC photo's JPEG copy thus ends in ".jpg"), "evidence.jpg" for unnamed
 * evidence; the stem's characters other than letters and digits become "_".
 */
export function evidenceDownloadName(evidence: EvidenceImage, file: File): string {
  if (!evidence.name || !file.name) return 'evidence.jpg';
  const dot = file.name.lastIndexOf('.');
  if (dot <= 0) return fileSafeName(file.name);
  return `${fileSafeName(file.name.slice(0, dot))}.${fileSafeName(file.name.slice(dot + 1))}`;
}

export function newEvidenceId(now = Date.now()): string {
  let tail = '';
  while (tail.length < 9) tail += Math.random().toString(36).slice(2);
  return `evidence_${now}_${tail.slice(0, 9)}`;
}
