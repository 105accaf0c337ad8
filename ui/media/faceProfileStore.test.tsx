// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { act, render, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { FaceMatchingProvider, useFaceMatchingContext } from './FaceMatchingProvider';
import { FACE_PROFILES_KEY, FaceProfileSaveError, LOAD_FAILED_TEXT, type ProfileStorage } from './faceProfileStore';
import type { FaceProfileInput } from './faceTypes';

class MemoryStorage implements ProfileStorage {
  data = new Map<string, string>();
  quota = Infinity;
  getItem(k: string) {
    return this.data.has(k) ? this.data.get(k)! : null;
  }
  setItem(k: string, v: string) {
    if (v.length > this.quota) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    this.data.set(k, v);
  }
}

function input(name: string, photoChars = 10): FaceProfileInput {
  const descriptor = new Float32Array(128);
  for (let i = 0; i < 128; i++) descriptor[i] = Math.fround(Math.sin(i + name.length) / 3);
  return {
    suspectName: name,
    imageBase64: 'data:image/jpeg;base64,' + 'A'.repeat(photoChars),
    descriptor,
    gender: 'male',
    metadata: { caseName: 'Case 7', uploadedAt: '2026-12-15T08:00:00.000Z', quality: 'high' },
  };
}

function setup(storage: MemoryStorage) {
  const wrapper = ({ children }: { children: ReactNode }) => <FaceMatchingProvider storage={storage}>{children}</FaceMatchingProvider>;
  return renderHook(() => useFaceMatchingContext(), { wrapper });
}

describe('face profile store', () => {
  it('round-trips profiles through storage, descriptors as Float32Array', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    const storage = new MemoryStorage();
    const first = setup(storage);
    let id = '';
    act(() => {
      id = first.result.current.addFaceProfile(input('Rahim')).id;
    });
    expect(id).toMatch(/^face_\d+_[0-9a-z]{9}$/);
    const stored = JSON.parse(storage.getItem(FACE_PROFILES_KEY)!);
    expect(Array.isArray(stored[0].descriptor)).toBe(true);
    first.unmount();

    const second = setup(storage);
    const [p] = second.result.current.faceProfiles;
    expect(p.descriptor).toBeInstanceOf(Float32Array);
    expect(Array.from(p.descriptor)).toEqual(Array.from(input('Rahim').descriptor));
    expect(p).toMatchObject({ id, suspectName: 'Rahim', gender: 'male', metadata: { caseName: 'Case 7', quality: 'high' } });
    expect(second.result.current.getFaceProfile(id)?.suspectName).toBe('Rahim');

    act(() => second.result.current.updateFaceProfile(id, { suspectName: 'Rahim Uddin' }));
    act(() => second.result.current.addFaceProfile(input('Karim')));
    act(() => second.result.current.removeFaceProfile(id));
    const names = JSON.parse(storage.getItem(FACE_PROFILES_KEY)!).map((x: { suspectName: string }) => x.suspectName);
    expect(names).toEqual(['Karim']);
    vi.restoreAllMocks();
  });

  it('does not show a profile as saved when storage refuses it (quota)', () => {
    const storage = new MemoryStorage();
    const hook = setup(storage);
    act(() => {
      hook.result.current.addFaceProfile(input('Small'));
    });
    const before = storage.getItem(FACE_PROFILES_KEY);
    storage.quota = before!.length + 100;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let thrown: unknown;
    act(() => {
      try {
        hook.result.current.addFaceProfile(input('Big photo', 5000));
      } catch (err) {
        thrown = err;
      }
    });
    expect(thrown).toBeInstanceOf(FaceProfileSaveError);
    expect(hook.result.current.faceProfiles.map((p) => p.suspectName)).toEqual(['Small']);
    expect(storage.getItem(FACE_PROFILES_KEY)).toBe(before);
    vi.restoreAllMocks();
  });

  it('reports unreadable stored profiles and starts empty', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const broken of ['{not json', '{"a":1}', '[{"id":"x"}]']) {
      const storage = new MemoryStorage();
      storage.data.set(FACE_PROFILES_KEY, broken);
      const hook = setup(storage);
      expect(hook.result.current.error).toBe(LOAD_FAILED_TEXT);
      expect(hook.result.current.faceProfiles).toEqual([]);
      hook.unmount();
    }
    vi.restoreAllMocks();
  });

  it('refuses use outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    function Probe() {
      useFaceMatchingContext();
      return null;
    }
    expect(() => render(<Probe />)).toThrow('useFaceMatchingContext must be used within a FaceMatchingProvider');
    vi.restoreAllMocks();
  });
});
