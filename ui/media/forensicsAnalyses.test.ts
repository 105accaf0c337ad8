import { describe, expect, it } from 'vitest';
import {
  analyzeColorHistogram,
  analyzeLightingConsistency,
  averageHash,
  detectBlockArtifacts,
  detectLsbSteganography,
  estimateDeepfakeProbability,
  exifAnalysisOf,
  hammingDistance,
  KEPT_BLOCK_ENTRIES,
  normalizedSize,
  splicingSummary,
  type Pixels,
} from './forensicsAnalyses';
import type { ImageMetadata } from './forensicsTypes';

function image(width: number, height: number, rgb: (x: number, y: number) => [number, number, number]): Pixels {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = rgb(x, y);
      data.set([r, g, b, 255], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

describe('average hash', () => {
  it('keeps near-identical images close and tells a different one apart', () => {
    const gradient = image(8, 8, (x, y) => [x * 30, y * 30, 100]);
    const noisy = image(8, 8, (x, y) => [x * 30 + ((x * 7 + y) % 3), y * 30 + ((x + y) % 2), 101]);
    const other = image(8, 8, (x, y) => (x < 4 ? [250, 250, 250] : [5, 5, 5]));
    const a = averageHash(gradient);
    expect(a).toMatch(/^[01]{64}$/);
    expect(hammingDistance(a, averageHash(noisy))).toBeLessThanOrEqual(4);
    expect(hammingDistance(a, averageHash(other))).toBeGreaterThan(16);
  });
});

describe('fixed rules', () => {
  it.each([
    [1920, 1080, 32_400, 'high'],
    [80, 64, 80, 'low'],
    [200, 200, 625, 'medium'],
  ] as const)('block artifacts of %i x %i: %i blocks, %s', (w, h, count, level) => {
    const r = detectBlockArtifacts(w, h);
    expect(r.artifactCount).toBe(count);
    expect(r.compressionLevel).toBe(level);
    expect(r.artifacts.length).toBe(Math.min(count, KEPT_BLOCK_ENTRIES));
  });

  it('keeps a 4000 x 3000 photo to a summary, not 187,500 entries', () => {
    const r = detectBlockArtifacts(4000, 3000);
    expect(r.artifactCount).toBe(187_500);
    expect(r.artifacts.length).toBe(KEPT_BLOCK_ENTRIES);
  });

  it.each([
    [320, 240, 20_000, 'image/png', 0.3],
    [4000, 3000, 4_000_000, 'image/jpeg', 0.2],
    [4000, 3000, 8_000_000, 'image/jpeg', 0.05],
    [320, 240, 20_000, 'image/webp', 0.35],
    [100, 100, 10, 'image/gif', 0.35],
  ])('deepfake estimate of %i x %i, %i bytes, %s is %f and never a verdict', (w, h, size, type, p) => {
    const r = estimateDeepfakeProbability(w, h, size, type);
    expect(r.probability).toBeCloseTo(p, 6);
    expect(r.isDeepfake).toBe(false);
  });

  it.each([
    [1000, 500, 1000, 500],
    [4000, 3000, 1440, 1080],
    [1920, 1080, 1920, 1080],
    [3840, 1080, 1920, 540],
  ])('normalises %i x %i to %i x %i', (w, h, nw, nh) => {
    expect(normalizedSize(w, h)).toEqual({ width: nw, height: nh });
  });
});

describe('pixel analyses', () => {
  it('marks dark and bright 32 px blocks, edge blocks included', () => {
    // 70 x 40: blocks of 32 give 3 x 2 blocks; the right column (x >= 64) is black.
    const r = analyzeLightingConsistency(image(70, 40, (x) => (x >= 64 ? [0, 0, 0] : [128, 128, 128])));
    expect(r.inconsistencyCount).toBe(2);
    expect(r.inconsistencies.map((i) => [i.x, i.y, i.severity])).toEqual([[64, 0, 1], [64, 32, 1]]);
    expect(r.overallScore).toBe(96);
  });

  it('reports the first value between 50 and 200 that no channel uses', () => {
    const full = analyzeColorHistogram(image(256, 1, (x) => [x, x, x]));
    expect(full.anomalies).toEqual([]);
    const gap = analyzeColorHistogram(image(256, 1, (x) => (x === 77 || x === 90 ? [0, 0, 0] : [x, x, x])));
    expect(gap.anomalies).toEqual(['Color gap detected at value 77']);
    expect(gap.histogram.r[0]).toBe(3);
  });

  it('reads odd red shares as a heuristic probability, never hidden data', () => {
    expect(detectLsbSteganography(image(10, 10, () => [2, 0, 0]))).toEqual({ hasHiddenData: false, probability: 0.1 });
    expect(detectLsbSteganography(image(10, 10, (x) => [x % 2, 0, 0]))).toEqual({ hasHiddenData: false, probability: 0.3 });
  });

  it('always flags block artifacts after Run All, so splicing risk is at least 17 %', () => {
    expect(splicingSummary({})).toBeNull();
    const s = splicingSummary({ blockArtifacts: detectBlockArtifacts(80, 64), resamplingDetection: { resampled: false, confidence: 0.3 } });
    expect(s?.riskScore).toBe(17);
    expect(s?.indicators.filter((i) => i.hit).map((i) => i.label)).toEqual(['Block artifacts']);
  });
});

describe('EXIF analysis', () => {
  const base: ImageMetadata = { fileSize: 1, fileName: 'a.jpg', mimeType: 'image/jpeg', lastModified: '2026-01-01T00:00:00.000Z', cameraFacing: 'unknown', selfieLikely: false };
  it('shows no times a photo does not carry', () => {
    const r = exifAnalysisOf(base);
    expect(r.timestamps).toEqual({});
    expect(r.camera.make).toBe('Unknown');
    expect(r.software).toEqual([]);
  });
  it('keeps the photo\'s own times and camera', () => {
    const r = exifAnalysisOf({ ...base, make: 'Acme', dateTimeOriginal: '2025-03-05T08:22:10.000Z', software: 'Editor 2' });
    expect(r.timestamps.original).toBe('2025-03-05T08:22:10.000Z');
    expect(r.timestamps.modified).toBeUndefined();
    expect(r.camera.make).toBe('Acme');
    expect(r.software).toEqual(['Editor 2']);
  });
});
