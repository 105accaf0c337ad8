// Records of the image forensics workspace: evidence photos, their chain of
// custody, and the saved reports with the analysis results.

export interface CustodyEntry {
  timestamp: string;
  action: string;
  details?: string;
}

export interface GpsPosition {
  latitude: number;
  longitude: number;
  altitude?: number;
}

export type CameraFacing = 'front' | 'back' | 'unknown';

export interface ImageMetadata {
  fileSize: number;
  fileName: string;
  mimeType: string;
  lastModified: string;
  width?: number;
  height?: number;
  make?: string;
  model?: string;
  lensModel?: string;
  lensMake?: string;
  focalLength?: number;
  fNumber?: number;
  orientation?: string | number;
  software?: string;
  dateTimeOriginal?: string;
  dateTimeDigitized?: string;
  dateTimeModified?: string;
  gps?: GpsPosition;
  cameraFacing: CameraFacing;
  selfieLikely: boolean;
}

export interface EvidenceImage {
  id: string;
  /** The picked file; in memory only, none after a reload. */
  file?: Blob;
  name: string;
  size: number;
  uploadedAt: string;
  chainOfCustody: CustodyEntry[];
  hashMD5?: string;
  hashSHA256?: string;
  exifData?: ImageMetadata;
  metadata?: ImageMetadata;
  /** The normalised JPEG as a data URL. */
  normalizedImage?: string;
}

export interface ExifAnalysis {
  camera: {
    make: string;
    model: string;
    lens?: string;
    orientation?: string | number;
    facing: CameraFacing;
    selfieLikely: boolean;
  };
  gps?: GpsPosition;
  software: string[];
  /** Times the photo itself carries; absent when it carries none. */
  timestamps: { original?: string; digitized?: string; modified?: string };
}

export interface SourceTrackingResult {
  perceptualHash: string;
  reverseSearchMatches: string[];
}

export interface ForgeryResult {
  regions: unknown[];
  confidenceScore: number;
  method: string;
}

export interface DeepfakeResult {
  isDeepfake: boolean;
  probability: number;
  artifacts: unknown[];
}

export interface SteganographyResult {
  hasHiddenData: boolean;
  probability: number;
  method?: string;
}

export interface LightingInconsistency {
  x: number;
  y: number;
  severity: number;
}

export interface LightingResult {
  inconsistencies: LightingInconsistency[];
  /** All blocks found, when more than the kept list. */
  inconsistencyCount: number;
  overallScore: number;
}

export interface HistogramResult {
  histogram: { r: number[]; g: number[]; b: number[] };
  anomalies: string[];
}

export interface QuantizationResult {
  hasQuantization: boolean;
  quality: number;
  recompressionDetected: boolean;
}

export interface ResamplingResult {
  resampled: boolean;
  confidence: number;
  method?: string;
}

export interface BlockArtifact {
  x: number;
  y: number;
  blockSize: number;
}

export interface BlockArtifactResult {
  /** The first blocks only; `artifactCount` holds how many there are. */
  artifacts: BlockArtifact[];
  artifactCount: number;
  compressionLevel: 'low' | 'medium' | 'high';
}

export interface FrequencyResult {
  frequencyMap: string;
  anomalies: string[];
}

export interface ThumbnailResult {
  hasThumbnail: boolean;
  matches: boolean;
  differences: string[];
}

export interface AdvancedAnalysis {
  errorLevelAnalysis?: 'Completed';
  lightingConsistency?: LightingResult;
  colorHistogram?: HistogramResult;
  jpegQuantization?: QuantizationResult;
  resamplingDetection?: ResamplingResult;
  blockArtifacts?: BlockArtifactResult;
  /** The map image is left out of saved reports; it is recomputed from the size. */
  frequencyAnalysis?: Omit<FrequencyResult, 'frequencyMap'> & { frequencyMap?: string };
  thumbnailComparison?: ThumbnailResult;
}

export interface ForensicsReport {
  evidenceId: string;
  generatedAt: string;
  chainOfCustody: CustodyEntry[];
  exifAnalysis?: ExifAnalysis;
  sourceTracking?: SourceTrackingResult;
  forgeryDetection?: ForgeryResult;
  deepfakeDetection?: DeepfakeResult;
  steganographyDetection?: SteganographyResult;
  qualityAssessment?: undefined;
  advancedAnalysis?: AdvancedAnalysis;
}
