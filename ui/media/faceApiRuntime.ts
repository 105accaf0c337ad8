// face-api on TensorFlow.js' CPU backend. The web view of the desktop host
// has no GPU to count on, and the CPU backend needs no extra binaries beside
// the library chunk, so it is selected explicitly instead of letting tfjs
// pick WebGL first.
import type { DetectorChoice, FaceImage, FaceModelName, FaceRuntime, RuntimeFace } from './faceRuntime';

type FaceApi = typeof import('@vladmandic/face-api');

/** The library is a large chunk; it is fetched only when face work starts. */
export type FaceApiLoader = () => Promise<FaceApi>;

const defaultLoader: FaceApiLoader = () => import('@vladmandic/face-api');

export const FACE_BACKEND = 'cpu';

interface TfBackends {
  getBackend(): string;
  setBackend(name: string): Promise<boolean>;
  ready(): Promise<void>;
}

export function createFaceApiRuntime(loadLibrary: FaceApiLoader = defaultLoader): FaceRuntime {
  let api: FaceApi | null = null;

  function lib(): FaceApi {
    if (!api) throw new Error('Face Detection library is not loaded');
    return api;
  }

  return {
    async init() {
      if (!api) api = await loadLibrary();
      // The bundled tfjs has these; the package's type file leaves them out.
      const tf = api.tf as unknown as TfBackends;
      if (tf.getBackend() !== FACE_BACKEND) {
        const ok = await tf.setBackend(FACE_BACKEND);
        if (!ok) throw new Error('Face Detection backend could not start');
      }
      await tf.ready();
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
