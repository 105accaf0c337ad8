// Image analyses on decoded pixels. Everything here is pure (no canvas, no
// DOM) so it runs in a test or a worker as it is; the canvas steps that feed
// it live in forensicsCanvas.ts.
import type {
  BlockArtifact,
  BlockArtifactResult,
  CameraFacing,
  DeepfakeResult,
  ExifAnalysis,
  ForgeryResult,
  HistogramResult,
  ImageMetadata,
  LightingInconsistency,
  LightingResult,
  QuantizationResult,
  ResamplingResult,
  SteganographyResult,
  ThumbnailResult,
} from './forensicsTypes';

/** RGBA pixels, row by row, four bytes a pixel (the shape of ImageData). */
export interface Pixels {
  width: number;
  height: number;
  data: Uint8ClampedArray | Uint8Array;
}

/** Lists of per-block findings keep this many entries; the counts keep the rest. */
export const KEPT_BLOCK_ENTRIES = 256;

/** Average hash of an 8 x 8 rendering: "1" where a pixel is brighter than the mean. */
export function averageHash(pixels: Pixels): string {
  const n = pixels.width * pixels.height;
  const greys = new Array<number>(n);
  let sum = 0;
  for (let i = 0; i < n; i++) {
    const g = (pixels.data[i * 4] + pixels.data[i * 4 + 1] + pixels.data[i * 4 + 2]) / 3;
    greys[i] = g;
    sum += g;
  }
  const mean = sum / n;
  let out = '';
  for (const g of greys) out += g > mean ? '1' : '0';
  return out;
}

/** Number of differing positions of two equal-length hashes. */
export function hammingDistance(a: string, b: string): number {
  let d = Math.abs(a.length - b.length);
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) d++;
  return d;
}

/** Copy-move search is not performed: the result is a fixed placeholder. */
export function copyMoveResult(): ForgeryResult {
  return { regions: [], confidenceScore: 0.85, method: 'block-based' };
}

/** Heuristic estimate from size, bytes per pixel and file type; capped at 0.4. */
export function estimateDeepfakeProbability(width: number, height: number, fileSize: number, fileType: string): DeepfakeResult {
  let p = 0.05;
  if (width < 640 || height < 480) p += 0.1;
  if (fileSize / Math.max(1, width * height) < 0.5) p += 0.15;
  const type = fileType.toLowerCase();
  if (!type.includes('jpeg') && !type.includes('png')) p += 0.05;
  p = Math.min(0.4, Math.max(0, p));
  return { isDeepfake: p > 0.7, probability: round6(p), artifacts: [] };
}

/** Share of odd red values: near one half reads as 0.3, else 0.1 (a heuristic, never "hidden data"). */
export function detectLsbSteganography(pixels: Pixels): SteganographyResult {
  const n = pixels.width * pixels.height;
  if (n === 0) return { hasHiddenData: false, probability: 0 };
  let odd = 0;
  for (let i = 0; i < n; i++) odd += pixels.data[i * 4] & 1;
  const share = odd / n;
  const probability = Math.abs(share - 0.5) <= 0.1 ? 0.3 : 0.1;
  const hasHiddenData = probability > 0.5;
  return hasHiddenData ? { hasHiddenData, probability, method: 'lsb' } : { hasHiddenData, probability };
}

/** Error level: grey |red before - red after| x 10, capped, fully opaque. */
export function errorLevelPixels(before: Pixels, after: Pixels): Uint8ClampedArray {
  const n = before.width * before.height;
  const out = new Uint8ClampedArray(n * 4);
  for (let i = 0; i < n; i++) {
    const d = Math.min(255, Math.abs(before.data[i * 4] - after.data[i * 4]) * 10);
    const o = i * 4;
    out[o] = d;
    out[o + 1] = d;
    out[o + 2] = d;
    out[o + 3] = 255;
  }
  return out;
}

/** Mean brightness of 32 x 32 blocks; blocks below 50 or above 200 are inconsistent. */
export function analyzeLightingConsistency(pixels: Pixels, blockSize = 32): LightingResult {
  const { width, height, data } = pixels;
  const kept: LightingInconsistency[] = [];
  let count = 0;
  for (let by = 0; by < height; by += blockSize) {
    const yEnd = Math.min(height, by + blockSize);
    for (let bx = 0; bx < width; bx += blockSize) {
      const xEnd = Math.min(width, bx + blockSize);
      let sum = 0;
      for (let y = by; y < yEnd; y++) {
        let o = (y * width + bx) * 4;
        for (let x = bx; x < xEnd; x++, o += 4) sum += data[o] + data[o + 1] + data[o + 2];
      }
      const mean = sum / 3 / ((yEnd - by) * (xEnd - bx));
      if (mean < 50 || mean > 200) {
        count++;
        if (kept.length < KEPT_BLOCK_ENTRIES) kept.push({ x: bx, y: by, severity: round6(Math.abs(mean - 128) / 128) });
      }
    }
  }
  return { inconsistencies: kept, inconsistencyCount: count, overallScore: Math.max(0, 100 - 2 * count) };
}

/** 256 counts per channel; the first value between 50 and 200 that no channel uses is a gap. */
export function analyzeColorHistogram(pixels: Pixels): HistogramResult {
  const r = new Array<number>(256).fill(0);
  const g = new Array<number>(256).fill(0);
  const b = new Array<number>(256).fill(0);
  const n = pixels.width * pixels.height;
  const d = pixels.data;
  for (let i = 0; i < n; i++) {
    r[d[i * 4]]++;
    g[d[i * 4 + 1]]++;
    b[d[i * 4 + 2]]++;
  }
  const anomalies: string[] = [];
  for (let v = 51; v < 200; v++) {
    if (r[v] === 0 && g[v] === 0 && b[v] === 0) {
      anomalies.push(`Color gap detected at value ${v}`);
      break;
    }
  }
  return { histogram: { r, g, b }, anomalies };
}

/** JPEG files are taken to carry quantization tables of quality 85 (an estimate, not a table read). */
export function analyzeJpegQuantization(fileType: string): QuantizationResult {
  const t = fileType.toLowerCase();
  const jpeg = t.includes('jpeg') || t.includes('jpg');
  return { hasQuantization: jpeg, quality: jpeg ? 85 : 0, recompressionDetected: false };
}

/** Resampling search is not performed: a fixed placeholder. */
export function resamplingResult(): ResamplingResult {
  return { resampled: false, confidence: 0.3 };
}

/** One entry per 8 x 8 block position; the level follows the block count. */
export function detectBlockArtifacts(width: number, height: number, blockSize = 8): BlockArtifactResult {
  const cols = width > 0 ? Math.ceil(width / blockSize) : 0;
  const rows = height > 0 ? Math.ceil(height / blockSize) : 0;
  const count = cols * rows;
  const artifacts: BlockArtifact[] = [];
  for (let y = 0; y < height && artifacts.length < KEPT_BLOCK_ENTRIES; y += blockSize) {
    for (let x = 0; x < width && artifacts.length < KEPT_BLOCK_ENTRIES; x += blockSize) artifacts.push({ x, y, blockSize });
  }
  const compressionLevel = count > 1000 ? 'high' : count > 500 ? 'medium' : 'low';
  return { artifacts, artifactCount: count, compressionLevel };
}

/** Grey of the frequency map at (x, y). */
export function frequencyGrey(x: number, y: number): number {
  return Math.sin(Math.sqrt(x * x + y * y) / 100) * 128 + 128;
}

export function frequencyMapPixels(width: number, height: number): Uint8ClampedArray {
  const out = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      const v = frequencyGrey(x, y);
      out[o] = v;
      out[o + 1] = v;
      out[o + 2] = v;
      out[o + 3] = 255;
    }
  }
  return out;
}

/** Thumbnail comparison is not performed: a fixed placeholder. */
export function thumbnailResult(): ThumbnailResult {
  return { hasThumbnail: false, matches: true, differences: [] };
}

export interface SplicingInputs {
  lightingConsistency?: LightingResult;
  colorHistogram?: HistogramResult;
  jpegQuantization?: QuantizationResult;
  resamplingDetection?: ResamplingResult;
  blockArtifacts?: BlockArtifactResult;
  thumbnailComparison?: ThumbnailResult;
}

export interface SplicingSummary {
  indicators: { label: string; hit: boolean }[];
  riskScore: number;
}

/** The six splicing indicators, or null while none of their analyses has run. */
export function splicingSummary(r: SplicingInputs): SplicingSummary | null {
  if (!r.lightingConsistency && !r.colorHistogram && !r.jpegQuantization && !r.resamplingDetection && !r.blockArtifacts && !r.thumbnailComparison) {
    return null;
  }
  const indicators = [
    { label: 'Lighting inconsistencies', hit: (r.lightingConsistency?.inconsistencyCount ?? 0) > 0 },
    { label: 'Color anomalies', hit: (r.colorHistogram?.anomalies.length ?? 0) > 0 },
    { label: 'Recompression detected', hit: r.jpegQuantization?.recompressionDetected === true },
    { label: 'Resampling detected', hit: r.resamplingDetection?.resampled === true },
    { label: 'Block artifacts', hit: (r.blockArtifacts?.artifactCount ?? 0) > 0 },
    { label: 'Thumbnail mismatch', hit: r.thumbnailComparison?.hasThumbnail === true && !r.thumbnailComparison.matches },
  ];
  const hits = indicators.filter((i) => i.hit).length;
  return { indicators, riskScore: Math.round((hits / 6) * 100) };
}

/** Facing from the lens, description, comment and software texts. */
export function cameraFacingOf(texts: readonly unknown[]): CameraFacing {
  const joined = texts
    .filter((t) => t !== undefined && t !== null && t !== '')
    .map(String)
    .join(' ')
    .toLowerCase();
  if (joined.includes('front')) return 'front';
  if (joined.includes('rear') || joined.includes('back')) return 'back';
  return 'unknown';
}

/**
 * The EXIF tab's result. Times are only those the photo carries: a photo
 * without a capture time shows none rather than the time it was taken in.
 */
export function exifAnalysisOf(metadata: ImageMetadata): ExifAnalysis {
  const timestamps: ExifAnalysis['timestamps'] = {};
  if (metadata.dateTimeOriginal) timestamps.original = metadata.dateTimeOriginal;
  if (metadata.dateTimeDigitized) timestamps.digitized = metadata.dateTimeDigitized;
  if (metadata.dateTimeModified) timestamps.modified = metadata.dateTimeModified;
  const result: ExifAnalysis = {
    camera: {
      make: metadata.make || 'Unknown',
      model: metadata.model || 'Unknown',
      lens: metadata.lensModel,
      orientation: metadata.orientation,
      facing: metadata.cameraFacing || 'unknown',
      selfieLikely: metadata.selfieLikely,
    },
    software: metadata.software ? [metadata.software] : [],
    timestamps,
  };
  if (metadata.gps) result.gps = metadata.gps;
  return result;
}

/** Size of a normalised copy: at most 1920 x 1080, proportions kept, never enlarged. */
export function normalizedSize(width: number, height: number): { width: number; height: number } {
  if (width <= 1920 && height <= 1080) return { width, height };
  const scale = Math.min(1920 / width, 1080 / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function round6(x: number): number {
  return Math.round(x * 1e6) / 1e6;
}
