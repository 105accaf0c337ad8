// Shapes shared by the face profile store, the recognition service and the
// face matching view.

export type FaceGender = 'male' | 'female';
export type FaceQuality = 'high' | 'medium' | 'low';

export interface FaceProfileMetadata {
  caseName?: string;
  /** ISO time of enrolment. */
  uploadedAt: string;
  notes?: string;
  quality: FaceQuality;
}

export interface FaceProfile {
  id: string;
  suspectName: string;
  /** The profile photo as a data URL, as the user picked it. */
  imageBase64: string;
  /** 128 values; a plain number array only in storage. */
  descriptor: Float32Array;
  gender?: FaceGender;
  metadata: FaceProfileMetadata;
}

export type FaceProfileInput = Omit<FaceProfile, 'id'>;

export type FaceStage =
  | 'loading-library'
  | 'loading-models'
  | 'initializing'
  | 'detecting'
  | 'matching'
  | 'complete';

export interface FaceProgress {
  stage: FaceStage;
  message: string;
  progress: number;
}

export interface FaceBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface FacePoint {
  x: number;
  y: number;
}

export interface DetectedFace {
  descriptor: Float32Array;
  detection: FaceBox;
  landmarks: FacePoint[];
  gender?: FaceGender;
  /** 0 when the runtime gives none. */
  genderProbability: number;
  age?: number;
}

export interface FaceDetectionResult {
  faces: DetectedFace[];
  imageWidth: number;
  imageHeight: number;
}

export interface FaceMatch {
  suspectId: string;
  suspectName: string;
  /** 0..1 */
  matchScore: number;
  imageUrl: string;
  metadata: FaceProfileMetadata;
}

export type DetectionMode = 'standard' | 'professional';
