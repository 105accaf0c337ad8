// Face profiles in local storage: one JSON array under one key, rewritten on
// every change. Descriptors are Float32Array in memory, number arrays on disk.
import type { FaceProfile } from './faceTypes';

export const FACE_PROFILES_KEY = 'vantrel_face_profiles';
export const LOAD_FAILED_TEXT = 'Failed to load face profiles';
/** Shown when the browser refuses the write, usually because photos filled the quota. */
export const SAVE_FAILED_TEXT =
  'ডাটাবেজে সেভ করা যায়নি: Browser storage পূর্ণ (ছবিগুলো অনেক জায়গা নেয়)। কিছু Profile মুছে আবার চেষ্টা করুন।';

export type ProfileStorage = Pick<Storage, 'getItem' | 'setItem'>;

export class FaceProfileSaveError extends Error {
  constructor(readonly cause: unknown) {
    super(SAVE_FAILED_TEXT);
    this.name = 'FaceProfileSaveError';
  }
}

interface StoredProfile extends Omit<FaceProfile, 'descriptor'> {
  descriptor: number[];
}

export function serializeProfiles(profiles: readonly FaceProfile[]): string {
  const stored: StoredProfile[] = profiles.map((p) => ({ ...p, descriptor: Array.from(p.descriptor) }));
  return JSON.stringify(stored);
}

export function parseProfiles(text: string): FaceProfile[] {
  const raw: unknown = JSON.parse(text);
  if (!Array.isArray(raw)) throw new Error('stored face profiles are not a list');
  return raw.map((p: StoredProfile) => {
    if (!p || typeof p.id !== 'string' || !Array.isArray(p.descriptor)) throw new Error('malformed face profile');
    return { ...p, descriptor: Float32Array.from(p.descriptor) };
  });
}

export function loadFaceProfiles(storage: ProfileStorage): { profiles: FaceProfile[]; error: string | null } {
  try {
    const text = storage.getItem(FACE_PROFILES_KEY);
    if (text === null) return { profiles: [], error: null };
    return { profiles: parseProfiles(text), error: null };
  } catch (err) {
    console.error('face profiles: cannot read stored profiles', err);
    return { profiles: [], error: LOAD_FAILED_TEXT };
  }
}

/** Throws FaceProfileSaveError when the browser refuses the write (quota). */
export function saveFaceProfiles(storage: ProfileStorage, profiles: readonly FaceProfile[]): void {
  try {
    storage.setItem(FACE_PROFILES_KEY, serializeProfiles(profiles));
  } catch (err) {
    console.error('face profiles: cannot write profiles', err);
    throw new FaceProfileSaveError(err);
  }
}
