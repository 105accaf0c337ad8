// The matching rules of face recognition, free of the runtime and of React so
// they can be checked with made-up descriptors.
import type { DetectedFace, FaceGender, FaceMatch, FaceProfile, FaceQuality } from './faceTypes';

/** Default threshold of `matchFace`. */
export const DEFAULT_MATCH_THRESHOLD = 0.7;
/** The view searches stricter than the service default. */
export const VIEW_MATCH_THRESHOLD = 0.72;
/** Below this the runtime's gender guess is not trusted. */
export const MIN_GENDER_PROBABILITY = 0.6;

type Descriptor = ArrayLike<number>;

/** 1 / (1 + Euclidean distance), clamped to 0..1. */
export function calculateSimilarity(a: Descriptor, b: Descriptor): number {
  if (a.length !== b.length) throw new Error('Descriptors must have the same length');
  let sum = 0;
  for (let i = 0; i < a.length; i++) {
    const d = a[i] - b[i];
    sum += d * d;
  }
  const score = 1 / (1 + Math.sqrt(sum));
  return Math.min(1, Math.max(0, score));
}

/** Only a confident guess of the runtime becomes a gender. */
export function genderFromRuntime(gender: string | undefined, probability: number | undefined): FaceGender | undefined {
  if (!gender || probability === undefined || !(probability >= MIN_GENDER_PROBABILITY)) return undefined;
  return gender.toLowerCase() === 'male' ? 'male' : 'female';
}

export type MatchCandidate = Pick<FaceProfile, 'id' | 'suspectName' | 'descriptor' | 'gender' | 'imageBase64' | 'metadata'>;

/**
 * Candidates at or above the threshold, best first. A known gender on both
 * sides that differs rules the candidate out; an unknown one on either side
 * leaves it in.
 */
export function findMatches(
  query: Descriptor,
  queryGender: FaceGender | undefined,
  candidates: readonly MatchCandidate[],
  threshold = DEFAULT_MATCH_THRESHOLD,
): FaceMatch[] {
  const matches: FaceMatch[] = [];
  for (const c of candidates) {
    if (queryGender && c.gender && c.gender !== queryGender) continue;
    const score = calculateSimilarity(query, c.descriptor);
    if (score < threshold) continue;
    matches.push({
      suspectId: c.id,
      suspectName: c.suspectName,
      matchScore: score,
      imageUrl: c.imageBase64,
      metadata: c.metadata,
    });
  }
  // Array.prototype.sort is stable, so equal scores keep the profile order.
  return matches.sort((x, y) => y.matchScore - x.matchScore);
}

/** The face with the largest box; the earlier one on equal areas. */
export function largestFace<T extends Pick<DetectedFace, 'detection'>>(faces: readonly T[]): T | undefined {
  let best: T | undefined;
  let bestArea = -1;
  for (const f of faces) {
    const area = f.detection.width * f.detection.height;
    if (area > bestArea) {
      best = f;
      bestArea = area;
    }
  }
  return best;
}

export function gradeQuality(faceArea: number, imageWidth: number, imageHeight: number): FaceQuality {
  const photoArea = imageWidth * imageHeight;
  const ratio = photoArea > 0 ? faceArea / photoArea : 0;
  if (ratio > 0.1 && imageWidth > 800) return 'high';
  if (ratio < 0.05 || imageWidth < 400) return 'low';
  return 'medium';
}

export interface ScoreBand {
  confidence: 'Very High' | 'High' | 'Medium' | 'Low' | 'Very Low';
  faceStructure: string;
  facialFeatures: string;
  remark: string;
  interpretation: string;
}

const SAME_PERSON = '• ✓ High probability of same person';
const MODERATE = '• ⚠ Moderate match - requires further investigation';
const STRONG_TEXT = 'Strong match - likely to be the same person. Key facial features match well.';

export function scoreBand(s: number): ScoreBand {
  if (s > 0.8) {
    return {
      confidence: 'Very High', faceStructure: 'Highly Similar', facialFeatures: 'Strong Match', remark: SAME_PERSON,
      interpretation: 'Very strong match - highly likely to be the same person. Facial features, structure, and overall appearance show significant similarity.',
    };
  }
  if (s > 0.75) {
    return { confidence: 'High', faceStructure: 'Highly Similar', facialFeatures: 'Strong Match', remark: SAME_PERSON, interpretation: STRONG_TEXT };
  }
  if (s > 0.7) {
    return { confidence: 'High', faceStructure: 'Highly Similar', facialFeatures: 'Partial Match', remark: SAME_PERSON, interpretation: STRONG_TEXT };
  }
  if (s > 0.6) {
    return {
      confidence: 'Medium', faceStructure: 'Moderately Similar', facialFeatures: 'Partial Match', remark: MODERATE,
      interpretation: 'Moderate match - possible match but requires additional verification. Some features match but differences exist.',
    };
  }
  if (s > 0.5) {
    return {
      confidence: 'Low', faceStructure: 'Moderately Similar', facialFeatures: 'Weak Match', remark: MODERATE,
      interpretation: 'Low match - uncertain. Some similarity but significant differences suggest may not be the same person.',
    };
  }
  return {
    confidence: 'Very Low', faceStructure: 'Low Similarity', facialFeatures: 'Weak Match', remark: '• ⚠ Low match - may not be the same person',
    interpretation: 'Very low match - unlikely to be the same person. Significant differences in facial features.',
  };
}

export interface MatchSummary {
  total: number;
  /** Mean score x 100, no decimals. */
  avgConfidence: number;
  /** Best score x 100, no decimals. */
  topMatch: number;
  highConfidence: number;
}

export function summarizeMatches(matches: readonly FaceMatch[]): MatchSummary {
  if (matches.length === 0) return { total: 0, avgConfidence: 0, topMatch: 0, highConfidence: 0 };
  const scores = matches.map((m) => m.matchScore);
  const mean = scores.reduce((a, b) => a + b, 0) / scores.length;
  return {
    total: matches.length,
    avgConfidence: Math.round(mean * 100),
    topMatch: Math.round(Math.max(...scores) * 100),
    highConfidence: scores.filter((s) => s > 0.7).length,
  };
}

export interface DatabaseSummary {
  totalProfiles: number;
  highQuality: number;
  cases: number;
  /** Megabytes of photo data URLs, one decimal. */
  storageMb: string;
}

export function summarizeDatabase(profiles: readonly FaceProfile[]): DatabaseSummary {
  const cases = new Set<string>();
  let chars = 0;
  for (const p of profiles) {
    if (p.metadata.caseName) cases.add(p.metadata.caseName);
    chars += p.imageBase64.length;
  }
  return {
    totalProfiles: profiles.length,
    highQuality: profiles.filter((p) => p.metadata.quality === 'high').length,
    cases: cases.size,
    storageMb: (chars / 1_048_576).toFixed(1),
  };
}

export function makeFaceProfileId(now = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  while (tail.length < 9) tail += Math.floor(random() * 36).toString(36);
  return `face_${now}_${tail}`;
}

const QUERY_TIMEOUT_TEXT =
  'Face Detection Library load করতে বেশি সময় লাগছে। দয়া করে: 1) Browser Console (F12) খুলে Network tab check করুন, 2) CDN requests fail হচ্ছে কিনা দেখুন, 3) পৃষ্ঠাটি refresh করুন, 4) কিছুক্ষণ অপেক্ষা করুন (প্রথমবার models load হতে 30-60 seconds লাগতে পারে)।';
const QUERY_LOAD_HINT =
  ' দয়া করে: 1) Browser console খুলে দেখুন (F12), 2) Network tab এ CDN requests check করুন, 3) পৃষ্ঠাটি refresh করুন, অথবা 4) কিছুক্ষণ পরে আবার চেষ্টা করুন।';
export const PROFILE_MODEL_LOAD_TEXT =
  'Face Detection Models লোড করতে ব্যর্থ হয়েছে। দয়া করে ইন্টারনেট সংযোগ পরীক্ষা করুন এবং পৃষ্ঠাটি রিফ্রেশ করুন।';

function messageOf(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  return '';
}

/** What the view shows when searching with a query photo fails. */
export function queryErrorText(err: unknown): string {
  const msg = messageOf(err);
  if (msg.includes('timeout') || msg.includes('Timeout')) return QUERY_TIMEOUT_TEXT;
  if (msg.includes('Failed to load') || msg.includes('Face Detection')) return msg + QUERY_LOAD_HINT;
  return msg || 'ছবি প্রক্রিয়াকরণে ব্যর্থ হয়েছে';
}

/** What the view shows when reading a new profile's photo fails; `retry` offers the model reload. */
export function profilePhotoErrorText(err: unknown): { text: string; retry: boolean } {
  const msg = messageOf(err);
  if (msg.includes('Failed to load') || msg.includes('Face Detection')) return { text: PROFILE_MODEL_LOAD_TEXT, retry: true };
  return { text: msg || 'ছবি প্রক্রিয়াকরণে ব্যর্থ হয়েছে', retry: false };
}
