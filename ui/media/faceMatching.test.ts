import { describe, expect, it } from 'vitest';
import {
  calculateSimilarity,
  findMatches,
  genderFromRuntime,
  gradeQuality,
  largestFace,
  makeFaceProfileId,
  profilePhotoErrorText,
  PROFILE_MODEL_LOAD_TEXT,
  queryErrorText,
  scoreBand,
  summarizeDatabase,
  summarizeMatches,
  VIEW_MATCH_THRESHOLD,
  type MatchCandidate,
} from './faceMatching';
import type { FaceProfile } from './faceTypes';

/** A 128-value descriptor at Euclidean distance `d` from zero along the first axis. */
function at(d: number): Float32Array {
  const v = new Float32Array(128);
  v[0] = d;
  return v;
}

/** Distance that gives similarity `s`: 1 / (1 + d) = s. */
const distanceFor = (s: number) => 1 / s - 1;

function candidate(id: string, descriptor: Float32Array, gender?: 'male' | 'female'): MatchCandidate {
  return {
    id,
    suspectName: `Suspect ${id}`,
    descriptor,
    gender,
    imageBase64: `data:image/png;base64,${id}`,
    metadata: { uploadedAt: '2026-01-01T00:00:00.000Z', quality: 'medium' },
  };
}

describe('calculateSimilarity', () => {
  it('is 1 for identical descriptors and 0.5 at distance 1', () => {
    expect(calculateSimilarity(at(0.3), at(0.3))).toBe(1);
    expect(calculateSimilarity(at(0), at(1))).toBeCloseTo(0.5, 6);
    const a = new Float32Array(128).fill(0);
    const b = new Float32Array(128).fill(0);
    b[5] = 0.6;
    b[77] = 0.8; // sqrt(0.36 + 0.64) = 1
    expect(calculateSimilarity(a, b)).toBeCloseTo(0.5, 6);
  });

  it('rejects descriptors of different length', () => {
    expect(() => calculateSimilarity(new Float32Array(128), new Float32Array(127))).toThrow('Descriptors must have the same length');
  });
});

describe('genderFromRuntime', () => {
  it.each([
    ['male', 0.6, 'male'],
    ['Male', 0.99, 'male'],
    ['female', 0.8, 'female'],
    ['FEMALE', 0.61, 'female'],
    ['male', 0.59, undefined],
    ['female', 0, undefined],
    [undefined, 0.9, undefined],
  ] as const)('%s at %s -> %s', (gender, p, expected) => {
    expect(genderFromRuntime(gender, p)).toBe(expected);
  });
});

describe('findMatches (gender gating and threshold)', () => {
  it('skips a known different gender but keeps a profile without gender', () => {
    const d = at(0.1);
    const matches = findMatches(d, 'female', [candidate('m', d, 'male'), candidate('u', d)]);
    expect(matches.map((m) => m.suspectId)).toEqual(['u']);
  });

  it('compares a query of unknown gender with every profile', () => {
    const d = at(0.1);
    expect(findMatches(d, undefined, [candidate('m', d, 'male'), candidate('f', d, 'female')])).toHaveLength(2);
  });

  it('keeps a best score of 0.71 under the default 0.7 but not under the view threshold 0.72', () => {
    const c = [candidate('a', at(distanceFor(0.71)))];
    expect(findMatches(at(0), undefined, c)).toHaveLength(1);
    expect(findMatches(at(0), undefined, c, VIEW_MATCH_THRESHOLD)).toHaveLength(0);
  });

  it('includes a score exactly at the threshold and sorts best first', () => {
    const c = [candidate('low', at(distanceFor(0.75))), candidate('edge', at(1)), candidate('top', at(0.05))];
    const matches = findMatches(at(0), undefined, c, 0.5);
    expect(matches.map((m) => m.suspectId)).toEqual(['top', 'low', 'edge']);
    expect(matches[2].matchScore).toBeCloseTo(0.5, 6);
    expect(matches[0]).toMatchObject({ suspectName: 'Suspect top', imageUrl: 'data:image/png;base64,top' });
  });
});

describe('largestFace', () => {
  const box = (width: number, height: number) => ({ detection: { x: 0, y: 0, width, height } });
  it('takes the largest box, the earlier one on a tie', () => {
    const small = box(10, 10);
    const large = box(50, 40);
    expect(largestFace([small, large])).toBe(large);
    const first = box(20, 10);
    expect(largestFace([first, box(10, 20)])).toBe(first);
    expect(largestFace([])).toBeUndefined();
  });
});

describe('gradeQuality', () => {
  // Face covering 12 % of the photo, unless said otherwise.
  const grade = (width: number, height: number, share = 0.12) => gradeQuality(width * height * share, width, height);
  it.each([
    [1000, 750, 0.12, 'high'],
    [700, 525, 0.12, 'medium'],
    [380, 285, 0.12, 'low'],
    [1000, 750, 0.1, 'medium'], // ratio must be above 0.1
    [801, 600, 0.11, 'high'],
    [800, 600, 0.11, 'medium'], // width must be above 800
    [1000, 750, 0.049, 'low'],
    [1000, 750, 0.05, 'medium'],
    [400, 300, 0.08, 'medium'],
  ] as const)('%ix%i with %s of the area -> %s', (w, h, share, expected) => {
    expect(grade(w, h, share)).toBe(expected);
  });
});

describe('scoreBand', () => {
  it.each([
    [0.95, 'Very High', 'Highly Similar', 'Strong Match', '• ✓ High probability of same person', 'Very strong match'],
    [0.8, 'High', 'Highly Similar', 'Strong Match', '• ✓ High probability of same person', 'Strong match - likely'],
    [0.76, 'High', 'Highly Similar', 'Strong Match', '• ✓ High probability of same person', 'Strong match - likely'],
    [0.75, 'High', 'Highly Similar', 'Partial Match', '• ✓ High probability of same person', 'Strong match - likely'],
    [0.7, 'Medium', 'Moderately Similar', 'Partial Match', '• ⚠ Moderate match - requires further investigation', 'Moderate match'],
    [0.6, 'Low', 'Moderately Similar', 'Weak Match', '• ⚠ Moderate match - requires further investigation', 'Low match - uncertain'],
    [0.5, 'Very Low', 'Low Similarity', 'Weak Match', '• ⚠ Low match - may not be the same person', 'Very low match'],
  ])('%s', (s, confidence, structure, features, remark, interpretation) => {
    const band = scoreBand(s);
    expect(band).toMatchObject({ confidence, faceStructure: structure, facialFeatures: features, remark });
    expect(band.interpretation.startsWith(interpretation)).toBe(true);
  });
});

describe('summaries', () => {
  it('summarizes matches for the result tiles', () => {
    const m = (s: number) => ({ suspectId: String(s), suspectName: '', matchScore: s, imageUrl: '', metadata: { uploadedAt: '', quality: 'low' as const } });
    expect(summarizeMatches([m(0.9), m(0.72), m(0.7)])).toEqual({ total: 3, avgConfidence: 77, topMatch: 90, highConfidence: 2 });
  });

  it('counts distinct non-empty case names and photo megabytes', () => {
    const p = (caseName: string | undefined, chars: number, quality: 'high' | 'low'): FaceProfile => ({
      id: 'x', suspectName: 'x', imageBase64: 'a'.repeat(chars), descriptor: at(0), metadata: { caseName, uploadedAt: '', quality },
    });
    expect(summarizeDatabase([p('A', 1_048_576, 'high'), p('A', 524_288, 'low'), p('', 0, 'low'), p('B', 0, 'high')])).toEqual({
      totalProfiles: 4, highQuality: 2, cases: 2, storageMb: '1.5',
    });
  });
});

describe('makeFaceProfileId', () => {
  it('is "face_" + time + "_" + 9 base-36 characters', () => {
    expect(makeFaceProfileId(1700000000000)).toMatch(/^face_1700000000000_[0-9a-z]{9}$/);
  });
});

describe('error texts', () => {
  it('rewrites time-outs and load failures of a query photo', () => {
    expect(queryErrorText(new Error('Face detection timeout - took more than 30 seconds'))).toMatch(/^Face Detection Library load করতে বেশি সময় লাগছে/);
    expect(queryErrorText(new Error('Model loading Timeout'))).toMatch(/^Face Detection Library load/);
    const load = queryErrorText(new Error('Failed to load models from all sources. Last error: x'));
    expect(load.startsWith('Failed to load models from all sources. Last error: x দয়া করে: 1) Browser console')).toBe(true);
    expect(queryErrorText(new Error('boom'))).toBe('boom');
    expect(queryErrorText(undefined)).toBe('ছবি প্রক্রিয়াকরণে ব্যর্থ হয়েছে');
  });

  it('offers a retry only for model load failures of a profile photo', () => {
    expect(profilePhotoErrorText(new Error('Failed to load models from all sources. Last error: Unknown'))).toEqual({ text: PROFILE_MODEL_LOAD_TEXT, retry: true });
    expect(profilePhotoErrorText(new Error('bad image'))).toEqual({ text: 'bad image', retry: false });
  });
});
