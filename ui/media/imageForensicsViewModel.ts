// What the image forensics view keeps and shows besides the evidence store:
// its tabs, the results of the analyses of the active photo, and the small
// formatting of figures and times. No React here.
import type {
  AdvancedAnalysis,
  DeepfakeResult,
  ExifAnalysis,
  ForgeryResult,
  SourceTrackingResult,
  SteganographyResult,
} from './forensicsTypes';

export type ForensicsTab = 'intake' | 'exif' | 'source' | 'forgery' | 'deepfake' | 'steganography' | 'advanced' | 'report';

export const FORENSICS_TABS: { id: ForensicsTab; label: string }[] = [
  { id: 'intake', label: 'Image Intake' },
  { id: 'exif', label: 'EXIF & Metadata' },
  { id: 'source', label: 'Source Tracking' },
  { id: 'forgery', label: 'Forgery Detection' },
  { id: 'deepfake', label: 'Deepfake Detection' },
  { id: 'steganography', label: 'Steganography' },
  { id: 'advanced', label: 'Advanced Analysis' },
  { id: 'report', label: 'Report' },
];

export interface ForensicsResults {
  exif?: ExifAnalysis;
  source?: SourceTrackingResult;
  forgery?: ForgeryResult;
  deepfake?: DeepfakeResult;
  steganography?: SteganographyResult;
  elaImage?: string;
  frequencyMap?: string;
  advanced: AdvancedAnalysis;
}

/** Results belong to one photo: a new active photo starts from these. */
export const NO_RESULTS: ForensicsResults = { advanced: {} };

export function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : '';
}

export const pct1 = (x: number) => `${(x * 100).toFixed(1)}%`;

export function localDateTime(iso: string | undefined): string {
  if (!iso) return 'not present';
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleString();
}
