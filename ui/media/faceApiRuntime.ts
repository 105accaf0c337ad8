// face-api on TensorFlow.js without a GPU. The desktop web view has no GPU
// to count on, so WebGL is never tried: the WASM backend comes first (its
// binaries ship among the interface assets) and the plain JavaScript CPU
// backend is the fallback where WebAssembly cannot start. On the CPU backend
// a 1-megapixel photo takes 7-14 s, on WASM about 0.5 s (bench/face-matching).
import wasmPlainUrl from '@tensorflow/tfjs-backend-wasm/dist/tfjs-backend-wasm.wasm?url';
import wasmSimdUrl from '@tensorflow/tfjs-backend-wasm/dist/tfjs-backend-wasm-simd.wasm?url';
import type { DetectorChoice, FaceImage, FaceModelName, FaceRuntime, RuntimeFace } from './faceRuntime';

type FaceApi = typeof import('@vladmandic/face-api');

/** The library is a large chunk; it is fetched only when face work starts. */
export type FaceApiLoader = () => Promise<FaceApi>;

const defaultLoader: FaceApiLoader = () => import('@vladmandic/face-api');

export type FaceBackend = 'wasm' | 'cpu';

export const FACE_BACKENDS: readonly FaceBackend[] = ['wasm', 'cpu'];

export interface FaceApiRuntimeOptions {
  loadLibrary?: FaceApiLoader;
  /** Tried in order; the first that starts is used. */
  backends?: readonly FaceBackend[];
}

interface TfBackends {
  getBackend(): string;
  setBackend(name: string): Promise<boolean>;
  ready(): Promise<void>;
  setWasmPaths(paths: Record<string, string>): void;
  env(): { set(flag: string, value: unknown): void };
}

export interface FaceApiRuntime extends FaceRuntime {
  backend(): string | null;
}

export function createFaceApiRuntime(options: FaceApiRuntimeOptions = {}): FaceApiRuntime {
  const loadLibrary = options.loadLibrary ?? defaultLoader;
  const backends = options.backends ?? FACE_BACKENDS;
  let api: FaceApi | null = null;
  let wasmConfigured = false;

  function lib(): FaceApi {
    if (!api) throw new Error('Face Detection library is not loaded');
    return api;
  }

  return {
    backend() {
      return api ? (api.tf as unknown as TfBackends).getBackend() ?? null : null;
    },

    async init() {
      if (!api) api = await loadLibrary();
      // The bundled tfjs has these; the package's type file leaves them out.
      const tf = api.tf as unknown as TfBackends;
      const current = tf.getBackend();
      if (current && backends.includes(current as FaceBackend)) return;
      for (const name of backends) {
        if (name === 'wasm' && !wasmConfigured) {
          // Threads would need a cross-origin isolated page; never ask for them.
          tf.env().set('WASM_HAS_MULTITHREAD_SUPPORT', false);
          // tfjs wants an entry for every binary; the threaded one is never fetched.
          tf.setWasmPaths({
            'tfjs-backend-wasm.wasm': wasmPlainUrl,
            'tfjs-backend-wasm-simd.wasm': wasmSimdUrl,
            'tfjs-backend-wasm-threaded-simd.wasm': wasmSimdUrl,
          });
          wasmConfigured = true;
        }
        try {
          if (await tf.setBackend(name)) {
            await tf.ready();
            return;
          }
        } catch (err) {
          console.warn(`face runtime: backend ${name} did not start`, err);
        }
      }
      throw new Error('Face Detection backend could not start');
    },

    async loadModel(model: FaceModelName, folderUrl: string) {
      await lib().nets[model].loadFromUri(folderUrl);
    },

    isModelLoaded(model: FaceModelName) {
      return api ? api.nets[model].isLoaded : false;
    },

    disposeModels() {
      if (!api) return;
      for (const name of ['tinyFaceDetector', 'faceLandmark68Net', 'faceRecognitionNet', 'ssdMobilenetv1', 'ageGenderNet'] as const) {
        const net = api.nets[name];
        if (net.isLoaded) net.dispose();
      }
    },

    async detect(image: FaceImage, detector: DetectorChoice, withAgeGender: boolean): Promise<RuntimeFace[]> {
      const f = lib();
      const options =
        detector.kind === 'ssdMobilenetv1'
          ? new f.SsdMobilenetv1Options({ minConfidence: detector.minConfidence })
          : new f.TinyFaceDetectorOptions({ inputSize: detector.inputSize, scoreThreshold: detector.scoreThreshold });
      // Fail before the expensive pass rather than after it when the optional
      // model is missing, so the caller's retry without age/gender is cheap.
      if (withAgeGender && !f.nets.ageGenderNet.isLoaded) throw new Error('age/gender model is not loaded');
      const input = image as Parameters<FaceApi['detectAllFaces']>[0];
      const base = f.detectAllFaces(input, options).withFaceLandmarks().withFaceDescriptors();
      const results = withAgeGender ? await base.withAgeAndGender() : await base;
      return results.map((r) => {
        const box = r.detection.box;
        const face: RuntimeFace = {
          descriptor: r.descriptor,
          box: { x: box.x, y: box.y, width: box.width, height: box.height },
          landmarks: r.landmarks.positions.map((p) => ({ x: p.x, y: p.y })),
        };
        if ('gender' in r) {
          const g = r as typeof r & { gender: string; genderProbability: number; age: number };
          face.gender = g.gender;
          face.genderProbability = g.genderProbability;
          face.age = g.age;
        }
        return face;
      });
    },
  };
}
