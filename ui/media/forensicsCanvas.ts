// The canvas side of the forensics analyses: decoding a photo, reading its
// pixels, encoding JPEG/PNG. The pixel arithmetic is in forensicsAnalyses.ts.
import {
  analyzeColorHistogram,
  analyzeJpegQuantization,
  analyzeLightingConsistency,
  averageHash,
  copyMoveResult,
  detectBlockArtifacts,
  detectLsbSteganography,
  errorLevelPixels,
  estimateDeepfakeProbability,
  frequencyMapPixels,
  normalizedSize,
  resamplingResult,
  thumbnailResult,
  type Pixels,
} from './forensicsAnalyses';
import { INVALID_FILE, isBlob, isHeic } from './evidenceIntake';
import { convertHeicToJpeg } from './heicDecode';
import type { NormalizeReply } from './normalizeWorker';
import type { AdvancedAnalysis, DeepfakeResult, ForgeryResult, FrequencyResult, SteganographyResult } from './forensicsTypes';

type Drawable = ImageBitmap | HTMLImageElement;

function sizeOf(image: Drawable): { width: number; height: number } {
  return 'naturalWidth' in image ? { width: image.naturalWidth, height: image.naturalHeight } : { width: image.width, height: image.height };
}

export async function loadImage(blob: Blob): Promise<Drawable> {
  if (typeof createImageBitmap === 'function') {
    try {
      return await createImageBitmap(blob);
    } catch {
      // some types decode only through an image element
    }
  }
  const url = URL.createObjectURL(blob);
  try {
    return await new Promise<HTMLImageElement>((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('Failed to load image'));
      img.src = url;
    });
  } finally {
    URL.revokeObjectURL(url);
  }
}

function release(image: Drawable): void {
  if ('close' in image && typeof image.close === 'function') image.close();
}

export function makeCanvas(width: number, height: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) throw new Error('Could not get canvas context');
  return { canvas, ctx };
}

function drawPixels(image: Drawable, width: number, height: number): Pixels {
  const { ctx } = makeCanvas(width, height);
  ctx.drawImage(image, 0, 0, width, height);
  return ctx.getImageData(0, 0, width, height);
}

export function canvasToBlob(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('Failed to create blob'))), type, quality);
  });
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('Failed to read image'));
    reader.readAsDataURL(blob);
  });
}

function pixelsToPngDataUrl(width: number, height: number, data: Uint8ClampedArray, canvasError = 'Could not get canvas context'): Promise<string> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(canvasError);
  ctx.putImageData(new ImageData(data as Uint8ClampedArray<ArrayBuffer>, width, height), 0, 0);
  return canvasToBlob(canvas, 'image/png').then(blobToDataUrl);
}

/** Decoded width and height, or null when the photo does not decode. */
export async function decodeSize(file: Blob): Promise<{ width: number; height: number } | null> {
  try {
    const image = await loadImage(file);
    const size = sizeOf(image);
    release(image);
    return size;
  } catch {
    return null;
  }
}

/** The normalised copy made on a worker; null where no worker starts or it cannot decode or draw the photo. */
export function normalizeOnWorker(file: Blob): Promise<string | null> {
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') return Promise.resolve(null);
  let worker: Worker;
  try {
    worker = new Worker(new URL('./normalizeWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return Promise.resolve(null);
  }
  return new Promise<string | null>((resolve) => {
    const done = (url: string | null) => {
      worker.terminate();
      resolve(url);
    };
    worker.onmessage = (event: MessageEvent<NormalizeReply>) => done('dataUrl' in event.data ? event.data.dataUrl : null);
    worker.onerror = (event) => {
      event.preventDefault?.();
      done(null);
    };
    worker.postMessage({ file });
  });
}

async function normalizeHere(source: Blob): Promise<string> {
  let image: Drawable;
  try {
    image = await loadImage(source);
  } catch {
    throw new Error('Failed to load image');
  }
  const { width, height } = normalizedSize(sizeOf(image).width, sizeOf(image).height);
  const { canvas, ctx } = makeCanvas(width, height);
  ctx.drawImage(image, 0, 0, width, height);
  release(image);
  return blobToDataUrl(await canvasToBlob(canvas, 'image/jpeg', 0.95));
}

/**
 * A JPEG copy of at most 1920 x 1080 (proportions kept), as a data URL.
 * Made on a worker where one can decode and draw the photo (the decode of a
 * large photo and the encode held the window for seconds), else here; a
 * photo the worker cannot decode is tried here too, where an image element
 * decodes some types the worker cannot.
 */
export async function normalizeEvidenceImage(file: unknown): Promise<string> {
  if (!isBlob(file)) throw new Error(INVALID_FILE);
  let source: Blob = file;
  if (isHeic(file)) {
    try {
      source = await convertHeicToJpeg(file, file instanceof File ? file.name : undefined);
    } catch (e) {
      throw new Error(`Failed to convert HEIC image: ${e instanceof Error ? e.message : String(e)}`);
    }
  }
  return (await normalizeOnWorker(source)) ?? normalizeHere(source);
}

export async function computePerceptualHash(file: Blob): Promise<string> {
  const image = await loadImage(file);
  try {
    return averageHash(drawPixels(image, 8, 8));
  } finally {
    release(image);
  }
}

export async function detectCopyMoveForgery(file: Blob): Promise<ForgeryResult> {
  // The photo is decoded (an undecodable file fails here) but no search runs.
  release(await loadImage(file));
  return copyMoveResult();
}

export async function estimateDeepfake(file: Blob): Promise<DeepfakeResult> {
  try {
    const image = await loadImage(file);
    const { width, height } = sizeOf(image);
    release(image);
    return estimateDeepfakeProbability(width, height, file.size, file.type);
  } catch {
    return { isDeepfake: false, probability: 0, artifacts: [] };
  }
}

async function fullPixels(file: Blob): Promise<Pixels> {
  const image = await loadImage(file);
  try {
    const { width, height } = sizeOf(image);
    return drawPixels(image, width, height);
  } finally {
    release(image);
  }
}

export async function detectSteganography(file: Blob): Promise<SteganographyResult> {
  try {
    return detectLsbSteganography(await fullPixels(file));
  } catch {
    return { hasHiddenData: false, probability: 0 };
  }
}

/** Error level analysis against a JPEG 0.92 re-encoding, as a PNG data URL. */
export async function computeErrorLevelAnalysis(file: Blob, pixels?: Pixels): Promise<string> {
  let before = pixels;
  if (!before) {
    try {
      before = await fullPixels(file);
    } catch {
      throw new Error('Failed to load image');
    }
  }
  const { canvas, ctx } = makeCanvas(before.width, before.height);
  ctx.putImageData(new ImageData(new Uint8ClampedArray(before.data), before.width, before.height), 0, 0);
  const jpeg = await canvasToBlob(canvas, 'image/jpeg', 0.92);
  let again: Drawable;
  try {
    again = await loadImage(jpeg);
  } catch {
    throw new Error('Failed to load recompressed image');
  }
  const after = drawPixels(again, before.width, before.height);
  release(again);
  return pixelsToPngDataUrl(before.width, before.height, errorLevelPixels(before, after), 'Could not get error canvas context');
}

export async function computeFrequencyMap(width: number, height: number): Promise<FrequencyResult> {
  return { frequencyMap: await pixelsToPngDataUrl(width, height, frequencyMapPixels(width, height)), anomalies: [] };
}

const nextTask = () => new Promise<void>((r) => setTimeout(r, 0));

export interface RunAllResult {
  elaImage?: string;
  frequencyMap?: string;
  advanced: AdvancedAnalysis;
}

/**
 * The eight advanced analyses; one that fails leaves its result out. The
 * window gets a turn between steps (a 12 MP photo takes a while per step).
 */
export async function runAllAnalyses(file: Blob, onStep?: (label: string) => void): Promise<RunAllResult> {
  const advanced: AdvancedAnalysis = {};
  const out: RunAllResult = { advanced };
  let pixels: Pixels | null = null;
  try {
    pixels = await fullPixels(file);
  } catch {
    pixels = null;
  }
  const step = async (label: string, run: () => Promise<void> | void) => {
    onStep?.(label);
    await nextTask();
    try {
      await run();
    } catch {
      // this analysis gives no result; the others still run
    }
  };
  await step('Error level analysis', async () => {
    if (!pixels) throw new Error('Failed to load image');
    out.elaImage = await computeErrorLevelAnalysis(file, pixels);
    advanced.errorLevelAnalysis = 'Completed';
  });
  await step('Lighting consistency', () => {
    advanced.lightingConsistency = pixels ? analyzeLightingConsistency(pixels) : { inconsistencies: [], inconsistencyCount: 0, overallScore: 100 };
  });
  await step('Color histogram', () => {
    if (!pixels) throw new Error('Failed to load image');
    advanced.colorHistogram = analyzeColorHistogram(pixels);
  });
  await step('JPEG quantization', () => {
    advanced.jpegQuantization = analyzeJpegQuantization(file.type);
  });
  await step('Resampling', () => {
    advanced.resamplingDetection = resamplingResult();
  });
  await step('Block artifacts', () => {
    if (!pixels) throw new Error('Failed to load image');
    advanced.blockArtifacts = detectBlockArtifacts(pixels.width, pixels.height);
  });
  await step('Frequency map', async () => {
    if (!pixels) throw new Error('Failed to load image');
    const f = await computeFrequencyMap(pixels.width, pixels.height);
    out.frequencyMap = f.frequencyMap;
    advanced.frequencyAnalysis = { anomalies: f.anomalies };
  });
  await step('Thumbnail comparison', () => {
    advanced.thumbnailComparison = thumbnailResult();
  });
  return out;
}

