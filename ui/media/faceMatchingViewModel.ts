// The face-matching view's texts, task names and small rules, without React.
import { VIEW_MATCH_THRESHOLD } from './faceMatching';
import type { FaceProgress } from './faceTypes';

export const INVALID_TYPE = 'দয়া করে একটি বৈধ ছবি ফাইল আপলোড করুন (JPG, PNG, WebP)';
export const NO_FACE_QUERY = 'ছবিতে কোন Face পাওয়া যায়নি। দয়া করে একটি পরিষ্কার Face সহ ছবি আপলোড করুন।';
export const NO_MATCH = `কোন Match পাওয়া যায়নি। Threshold (${VIEW_MATCH_THRESHOLD}) এর উপরে similarity score নেই।`;
export const NO_PROFILES = 'ডাটাবেজে কোন Suspect Profile নেই। প্রথমে Suspect Profile তৈরি করুন।';
export const NAME_REQUIRED = 'দয়া করে Suspect Name প্রদান করুন';
export const NO_FACE_SAVE = 'কোন Face পাওয়া যায়নি। ডাটাবেজে সেভ করা যাবে না।';
export const SAVE_FAILED = 'ডাটাবেজে সেভ করতে ব্যর্থ হয়েছে';
export const RENAME_BLANK = 'সন্দেহভাজনের নাম খালি রাখা যাবে না।';
export const CANCELLED = 'Processing cancelled by user';

export type Task = 'query' | 'profile' | 'save' | 'retry';

export interface Photo {
  file: File;
  dataUrl: string;
}

export interface ErrorState {
  text: string;
  retry?: boolean;
}

export function busyHeading(stage: FaceProgress['stage'] | undefined): string {
  switch (stage) {
    case 'loading-library':
      return 'Loading Face Detection Library...';
    case 'loading-models':
      return 'Loading AI Models...';
    case 'detecting':
      return 'Detecting Faces...';
    case 'matching':
      return 'Matching Against Database...';
    default:
      return 'Processing Image...';
  }
}

export function isImageFile(file: File): boolean {
  return file.type.startsWith('image/');
}

export function faceCountLabel(n: number): string {
  return `${n} Face${n === 1 ? '' : 's'} Detected`;
}

export function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : typeof err === 'string' ? err : '';
}
