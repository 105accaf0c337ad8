import { afterEach, describe, expect, it, vi } from 'vitest';
import { brightenPixels, FaceRecognitionService, type ModelSource } from './faceRecognitionService';
import type { DetectorChoice, FaceImage, FaceModelName, FaceRuntime, RuntimeFace } from './faceRuntime';
import type { FaceProgress } from './faceTypes';

const LOCAL: ModelSource = { url: '/models', local: true };
const CDN: ModelSource = { url: 'https://cdn.example/model', local: false };

function face(width: number, extra: Partial<RuntimeFace> = {}): RuntimeFace {
  return { descriptor: new Float32Array(128), box: { x: 0, y: 0, width, height: width }, landmarks: [], ...extra };
}

class FakeRuntime implements FaceRuntime {
  loaded = new Set<FaceModelName>();
  loadCalls: string[] = [];
  inits = 0;
  /** url -> models that fail there; '*' fails every model. */
  failing = new Map<string, Set<FaceModelName | '*'>>();
  hang = new Set<FaceModelName>();
  faces: RuntimeFace[] = [face(100)];
  ageGenderFails = false;
  detectCalls: { detector: DetectorChoice; withAgeGender: boolean }[] = [];
  detectDelay: Promise<void> | null = null;

  async init() {
    this.inits++;
  }
  async loadModel(model: FaceModelName, url: string) {
    this.loadCalls.push(`${url}:${model}`);
    if (this.hang.has(model)) return new Promise<void>(() => {});
    const bad = this.failing.get(url);
    if (bad && (bad.has('*') || bad.has(model))) throw new Error(`404 ${model}`);
    this.loaded.add(model);
  }
  isModelLoaded(model: FaceModelName) {
    return this.loaded.has(model);
  }
  disposeModels() {
    this.loaded.clear();
  }
  async detect(_image: FaceImage, detector: DetectorChoice, withAgeGender: boolean) {
    this.detectCalls.push({ detector, withAgeGender });
    if (this.detectDelay) await this.detectDelay;
    if (withAgeGender && this.ageGenderFails) throw new Error('age/gender model is not loaded');
    return this.faces;
  }
}

const image = { shape: [600, 1000, 3] };

function service(rt: FaceRuntime, sources = [LOCAL, CDN]) {
  const s = new FaceRecognitionService({ runtime: rt, sources });
  const progress: FaceProgress[] = [];
  s.setProgressCallback((p) => progress.push(p));
  return { s, progress };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('loadModels', () => {
  it('loads from the embedded folder with the progress of each step and shares one load', async () => {
    const rt = new FakeRuntime();
    const { s, progress } = service(rt);
    await Promise.all([s.loadModels(), s.loadModels()]);
    await s.loadModels();
    expect(rt.inits).toBe(1);
    expect(rt.loadCalls.every((c) => c.startsWith('/models:'))).toBe(true);
    expect(rt.loadCalls.slice(3)).toEqual(['/models:ssdMobilenetv1', '/models:ageGenderNet']);
    expect(progress.map((p) => [p.stage, p.message, p.progress])).toEqual([
      ['loading-library', 'Loading face detection library...', 10],
      ['loading-library', 'Face detection library loaded', 30],
      ['loading-models', 'Loading face detection models...', 40],
      ['loading-models', 'Loading local models...', 50],
      ['initializing', 'Models loaded successfully', 80],
      ['complete', 'Face detection ready', 100],
    ]);
  });

  it('moves to the next source when a required model fails, and tolerates missing optional ones', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const rt = new FakeRuntime();
    rt.failing.set('/models', new Set(['faceRecognitionNet']));
    rt.failing.set(CDN.url, new Set(['ageGenderNet']));
    const { s, progress } = service(rt);
    await s.loadModels();
    expect(progress.map((p) => p.message)).toContain('Loading models from CDN...');
    expect(rt.isModelLoaded('faceRecognitionNet')).toBe(true);
    expect(rt.isModelLoaded('ssdMobilenetv1')).toBe(true);
    expect(rt.isModelLoaded('ageGenderNet')).toBe(false);
    expect(s.modelsLoaded).toBe(true);
  });

  it('fails with the last error when every source fails, and starts over on the next call', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const rt = new FakeRuntime();
    rt.failing.set('/models', new Set(['*']));
    rt.failing.set(CDN.url, new Set(['tinyFaceDetector']));
    const { s } = service(rt);
    await expect(s.loadModels()).rejects.toThrow('Failed to load models from all sources. Last error: 404 tinyFaceDetector');
    rt.failing.clear();
    await s.loadModels();
    expect(s.modelsLoaded).toBe(true);
    expect(rt.inits).toBe(2);
  });

  it('races each model against the time-out', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const rt = new FakeRuntime();
    rt.hang.add('faceLandmark68Net');
    const s = new FaceRecognitionService({ runtime: rt, sources: [LOCAL] });
    const p = s.loadModels();
    const check = expect(p).rejects.toThrow('Failed to load models from all sources. Last error: Model loading timeout');
    await vi.advanceTimersByTimeAsync(30_000);
    await check;
  });

  it('reset forgets the models so the next use loads again', async () => {
    const rt = new FakeRuntime();
    const { s } = service(rt);
    await s.loadModels();
    s.reset();
    expect(s.modelsLoaded).toBe(false);
    await s.detectFaces(image);
    expect(rt.inits).toBe(2);
  });
});

describe('detectFaces', () => {
  it('picks the detector by mode and by whether SSD MobileNet is loaded', async () => {
    const rt = new FakeRuntime();
    const { s } = service(rt);
    await s.detectFaces(image);
    s.setDetectionMode('professional');
    await s.detectFaces(image);
    rt.loaded.delete('ssdMobilenetv1');
    await s.detectFaces(image);
    expect(rt.detectCalls.map((c) => c.detector)).toEqual([
      { kind: 'tinyFaceDetector', inputSize: 512, scoreThreshold: 0.3 },
      { kind: 'ssdMobilenetv1', minConfidence: 0.5 },
      { kind: 'tinyFaceDetector', inputSize: 640, scoreThreshold: 0.4 },
    ]);
  });

  it('gates gender on its probability and gives the image size', async () => {
    const rt = new FakeRuntime();
    rt.faces = [
      face(50, { gender: 'male', genderProbability: 0.59, age: 30 }),
      face(60, { gender: 'MALE', genderProbability: 0.6 }),
      face(70, { gender: 'female', genderProbability: 0.93 }),
      face(80),
    ];
    const { s } = service(rt);
    const r = await s.detectFaces(image);
    expect(r.faces.map((f) => [f.gender, f.genderProbability])).toEqual([
      [undefined, 0.59],
      ['male', 0.6],
      ['female', 0.93],
      [undefined, 0],
    ]);
    expect(r.faces[0].age).toBe(30);
    expect([r.imageWidth, r.imageHeight]).toEqual([1000, 600]);
  });

  it('detects again without age/gender when that pass fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const rt = new FakeRuntime();
    rt.ageGenderFails = true;
    const { s, progress } = service(rt);
    const r = await s.detectFaces(image);
    expect(r.faces).toHaveLength(1);
    expect(rt.detectCalls.map((c) => c.withAgeGender)).toEqual([true, false]);
    expect(progress.map((p) => p.message).slice(-4)).toEqual([
      'Detecting faces with age/gender...',
      'Detecting faces (without age/gender)...',
      'Processing detected faces...',
      'Found 1 face(s)',
    ]);
  });

  it('gives up after 30 seconds of detection', async () => {
    vi.useFakeTimers();
    const rt = new FakeRuntime();
    const { s, progress } = service(rt);
    await s.loadModels();
    rt.detectDelay = new Promise(() => {});
    const p = s.detectFaces(image);
    const check = expect(p).rejects.toThrow('Face detection timeout - took more than 30 seconds');
    await vi.advanceTimersByTimeAsync(30_000);
    await check;
    expect(progress.at(-1)?.message).toBe('Face detection timeout - taking too long');
  });
});

describe('matchFace', () => {
  it('reports progress around the match', () => {
    const rt = new FakeRuntime();
    const { s, progress } = service(rt);
    const d = new Float32Array(128);
    const c = { id: 'a', suspectName: 'A', descriptor: d, imageBase64: '', metadata: { uploadedAt: '', quality: 'low' as const } };
    expect(s.matchFace(d, undefined, [c])).toHaveLength(1);
    expect(progress).toEqual([
      { stage: 'matching', message: 'Matching against 1 profile(s)...', progress: 95 },
      { stage: 'complete', message: 'Found 1 match(es)', progress: 100 },
    ]);
  });
});

describe('brightenPixels', () => {
  it('multiplies colour by 1.1, caps at 255 and leaves alpha', () => {
    const px = new Uint8ClampedArray([100, 240, 0, 128, 10, 20, 30, 255]);
    brightenPixels(px);
    expect(Array.from(px)).toEqual([110, 255, 0, 128, 11, 22, 33, 255]);
  });
});
