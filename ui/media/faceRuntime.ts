// The small surface the recognition service needs from a face runtime. The
// real one wraps face-api on the CPU backend (faceApiRuntime.ts); tests hand
// the service a fake that returns made-up descriptors.
import type { FaceBox, FacePoint } from './faceTypes';

export type FaceModelName =
  | 'tinyFaceDetector'
  | 'faceLandmark68Net'
  | 'faceRecognitionNet'
  | 'ssdMobilenetv1'
  | 'ageGenderNet';

export type DetectorChoice =
  | { kind: 'ssdMobilenetv1'; minConfidence: number }
  | { kind: 'tinyFaceDetector'; inputSize: number; scoreThreshold: number };

/** A decoded picture: an image or canvas element, or a [height, width, 3] pixel tensor. */
export type FaceImage = HTMLImageElement | HTMLCanvasElement | { shape: number[] };

export interface RuntimeFace {
  descriptor: Float32Array;
  box: FaceBox;
  landmarks: FacePoint[];
  gender?: string;
  genderProbability?: number;
  age?: number;
}

export interface FaceRuntime {
  /** Loads the library and selects its backend. */
  init(): Promise<void>;
  /** Loads one model from a folder holding "<stem>-weights_manifest.json" and "<stem>.bin". */
  loadModel(model: FaceModelName, folderUrl: string): Promise<void>;
  isModelLoaded(model: FaceModelName): boolean;
  disposeModels(): void;
  /** The compute backend in use once started (for example "wasm"), if the runtime tells. */
  backend?(): string | null;
  /** All faces with landmarks and descriptors, and age/gender when asked. */
  detect(image: FaceImage, detector: DetectorChoice, withAgeGender: boolean): Promise<RuntimeFace[]>;
}
