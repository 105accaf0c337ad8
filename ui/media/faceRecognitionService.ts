// The service around the face runtime: model loading from the program's own
// assets (CDN folders after them are refused by the content policy in the
// desktop window, so they only fail), detection with time-outs and progress,
// and matching.
import type { DetectionMode, DetectedFace, FaceDetectionResult, FaceGender, FaceMatch, FaceProgress, FaceStage } from './faceTypes';
import type { DetectorChoice, FaceImage, FaceModelName, FaceRuntime } from './faceRuntime';
import { calculateSimilarity, DEFAULT_MATCH_THRESHOLD, findMatches, genderFromRuntime, type MatchCandidate } from './faceMatching';
import { createFaceApiRuntime } from './faceApiRuntime';

export interface ModelSource {
  url: string;
  local: boolean;
}

export const EMBEDDED_MODELS_URL = '/models';

export const DEFAULT_MODEL_SOURCES: readonly ModelSource[] = [
  { url: EMBEDDED_MODELS_URL, local: true },
  { url: 'https://cdn.jsdelivr.net/npm/@vladmandic/face-api@1.7.15/model', local: false },
  { url: 'https://unpkg.com/@vladmandic/face-api@1.7.15/model', local: false },
  { url: 'https://cdn.jsdelivr.net/npm/@vladmandic/face-api/model', local: false },
  { url: 'https://unpkg.com/@vladmandic/face-api/model', local: false },
];

const REQUIRED_MODELS: readonly FaceModelName[] = ['tinyFaceDetector', 'faceLandmark68Net', 'faceRecognitionNet'];
const OPTIONAL_MODELS: readonly FaceModelName[] = ['ssdMobilenetv1', 'ageGenderNet'];

export const MODEL_TIMEOUT_MS = 30_000;
export const DETECTION_TIMEOUT_MS = 30_000;

export type FaceInput = HTMLImageElement | HTMLCanvasElement | string;

export interface FaceRecognitionServiceOptions {
  runtime?: FaceRuntime;
  sources?: readonly ModelSource[];
  modelTimeoutMs?: number;
  detectionTimeoutMs?: number;
}

class TimeoutError extends Error {}

function withTimeout<T>(work: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new TimeoutError(message)), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : typeof err === 'string' ? err : '';
}

function imageSize(image: FaceImage): { width: number; height: number } {
  if ('shape' in image && Array.isArray(image.shape)) return { width: image.shape[1], height: image.shape[0] };
  const el = image as HTMLImageElement | HTMLCanvasElement;
  const width = 'naturalWidth' in el && el.naturalWidth ? el.naturalWidth : el.width;
  const height = 'naturalHeight' in el && el.naturalHeight ? el.naturalHeight : el.height;
  return { width, height };
}

/** Every red, green and blue value times 1.1, capped at 255; alpha untouched. */
export function brightenPixels(data: Uint8ClampedArray | number[]): void {
  for (let i = 0; i < data.length; i += 4) {
    data[i] = Math.min(255, data[i] * 1.1);
    data[i + 1] = Math.min(255, data[i + 1] * 1.1);
    data[i + 2] = Math.min(255, data[i + 2] * 1.1);
  }
}

export class FaceRecognitionService {
  private readonly runtime: FaceRuntime;
  private readonly sources: readonly ModelSource[];
  private readonly modelTimeoutMs: number;
  private readonly detectionTimeoutMs: number;
  private onProgress: ((p: FaceProgress) => void) | null = null;
  private mode: DetectionMode = 'standard';
  private loaded = false;
  private loading: Promise<void> | null = null;

  constructor(options: FaceRecognitionServiceOptions = {}) {
    this.runtime = options.runtime ?? createFaceApiRuntime();
    this.sources = options.sources ?? DEFAULT_MODEL_SOURCES;
    this.modelTimeoutMs = options.modelTimeoutMs ?? MODEL_TIMEOUT_MS;
    this.detectionTimeoutMs = options.detectionTimeoutMs ?? DETECTION_TIMEOUT_MS;
  }

  setProgressCallback(callback: ((p: FaceProgress) => void) | null): void {
    this.onProgress = callback;
  }

  setDetectionMode(mode: DetectionMode): void {
    this.mode = mode;
  }

  getDetectionMode(): DetectionMode {
    return this.mode;
  }

  /** The runtime's compute backend, once it has started. */
  get backend(): string | null {
    return this.runtime.backend?.() ?? null;
  }

  get modelsLoaded(): boolean {
    return this.loaded;
  }

  private report(stage: FaceStage, message: string, progress: number): void {
    this.onProgress?.({ stage, message, progress });
  }

  /** One load at a time; callers during a load share it. */
  loadModels(): Promise<void> {
    if (this.loaded) return Promise.resolve();
    if (!this.loading) {
      this.loading = this.loadFromSources().finally(() => {
        this.loading = null;
      });
    }
    return this.loading;
  }

  reset(): void {
    this.runtime.disposeModels();
    this.loaded = false;
  }

  private async loadFromSources(): Promise<void> {
    this.report('loading-library', 'Loading face detection library...', 10);
    await this.runtime.init();
    this.report('loading-library', 'Face detection library loaded', 30);
    this.report('loading-models', 'Loading face detection models...', 40);

    let lastError: unknown;
    for (const source of this.sources) {
      this.report('loading-models', source.local ? 'Loading local models...' : 'Loading models from CDN...', 50);
      try {
        await Promise.all(
          REQUIRED_MODELS.map((m) => withTimeout(this.runtime.loadModel(m, source.url), this.modelTimeoutMs, 'Model loading timeout')),
        );
      } catch (err) {
        console.warn(`face models: ${source.url} failed`, err);
        lastError = err;
        continue;
      }
      for (const m of OPTIONAL_MODELS) {
        try {
          await withTimeout(this.runtime.loadModel(m, source.url), this.modelTimeoutMs, 'Model loading timeout');
        } catch (err) {
          console.warn(`face models: optional ${m} not loaded`, err);
        }
      }
      this.loaded = true;
      this.report('initializing', 'Models loaded successfully', 80);
      this.report('complete', 'Face detection ready', 100);
      return;
    }
    throw new Error(`Failed to load models from all sources. Last error: ${errorText(lastError) || 'Unknown'}`);
  }

  private detectorOptions(): DetectorChoice {
    if (this.mode === 'professional' && this.runtime.isModelLoaded('ssdMobilenetv1')) {
      return { kind: 'ssdMobilenetv1', minConfidence: 0.5 };
    }
    return this.mode === 'professional'
      ? { kind: 'tinyFaceDetector', inputSize: 640, scoreThreshold: 0.4 }
      : { kind: 'tinyFaceDetector', inputSize: 512, scoreThreshold: 0.3 };
  }

  async detectFaces(input: FaceInput | FaceImage): Promise<FaceDetectionResult> {
    await this.loadModels();
    const detector = this.detectorOptions();
    const run = async (): Promise<FaceDetectionResult> => {
      const image: FaceImage = typeof input === 'string' ? await this.base64ToImage(input) : input;
      let raw;
      try {
        this.report('detecting', 'Detecting faces with age/gender...', 87);
        raw = await this.runtime.detect(image, detector, true);
      } catch (err) {
        console.warn('face detection with age/gender failed; trying without', err);
        this.report('detecting', 'Detecting faces (without age/gender)...', 88);
        raw = await this.runtime.detect(image, detector, false);
      }
      this.report('detecting', 'Processing detected faces...', 92);
      const faces: DetectedFace[] = raw.map((r) => ({
        descriptor: r.descriptor,
        detection: r.box,
        landmarks: r.landmarks,
        gender: genderFromRuntime(r.gender, r.genderProbability),
        genderProbability: r.genderProbability ?? 0,
        age: r.age,
      }));
      this.report('detecting', `Found ${faces.length} face(s)`, 90);
      const { width, height } = imageSize(image);
      return { faces, imageWidth: width, imageHeight: height };
    };
    try {
      return await withTimeout(run(), this.detectionTimeoutMs, 'Face detection timeout - took more than 30 seconds');
    } catch (err) {
      if (err instanceof TimeoutError) this.report('detecting', 'Face detection timeout - taking too long', 90);
      throw err;
    }
  }

  calculateSimilarity(a: ArrayLike<number>, b: ArrayLike<number>): number {
    return calculateSimilarity(a, b);
  }

  matchFace(
    query: ArrayLike<number>,
    queryGender: FaceGender | undefined,
    candidates: readonly MatchCandidate[],
    threshold = DEFAULT_MATCH_THRESHOLD,
  ): FaceMatch[] {
    this.report('matching', `Matching against ${candidates.length} profile(s)...`, 95);
    const matches = findMatches(query, queryGender, candidates, threshold);
    this.report('complete', `Found ${matches.length} match(es)`, 100);
    return matches;
  }

  imageToBase64(file: Blob): Promise<string> {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error ?? new Error('Failed to read image file'));
      reader.readAsDataURL(file);
    });
  }

  base64ToImage(dataUrl: string): Promise<HTMLImageElement> {
    return new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('ছবিটি পড়া যায়নি (image could not be decoded)'));
      img.src = dataUrl;
    });
  }

  enhanceImageForDetection(image: HTMLImageElement | HTMLCanvasElement): HTMLCanvasElement {
    const { width, height } = imageSize(image);
    const canvas = document.createElement('canvas');
    canvas.width = width || 800;
    canvas.height = height || 600;
    const ctx = canvas.getContext('2d');
    if (!ctx) return canvas;
    ctx.drawImage(image, 0, 0, canvas.width, canvas.height);
    const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height);
    brightenPixels(pixels.data);
    ctx.putImageData(pixels, 0, 0);
    return canvas;
  }
}

export const faceRecognitionService = new FaceRecognitionService();
