import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';
import type { FaceProfile, FaceProfileInput } from './faceTypes';
import { makeFaceProfileId } from './faceMatching';
import { loadFaceProfiles, saveFaceProfiles, type ProfileStorage } from './faceProfileStore';

export interface FaceMatchingContextValue {
  faceProfiles: FaceProfile[];
  /** Throws FaceProfileSaveError (and keeps the list unchanged) when storage refuses the write. */
  addFaceProfile: (profile: FaceProfileInput) => FaceProfile;
  removeFaceProfile: (id: string) => void;
  updateFaceProfile: (id: string, changes: Partial<Omit<FaceProfile, 'id'>>) => void;
  getFaceProfile: (id: string) => FaceProfile | undefined;
  error: string | null;
}

const FaceMatchingContext = createContext<FaceMatchingContextValue | null>(null);

function defaultStorage(): ProfileStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function FaceMatchingProvider({ children, storage }: { children: ReactNode; storage?: ProfileStorage }) {
  const store = useRef<ProfileStorage | null>(storage ?? defaultStorage());
  const [initial] = useState(() => (store.current ? loadFaceProfiles(store.current) : { profiles: [], error: null }));
  const [faceProfiles, setFaceProfiles] = useState<FaceProfile[]>(initial.profiles);
  const current = useRef<FaceProfile[]>(initial.profiles);

  // The write comes first: a profile the browser refused to keep must not
  // look saved on screen.
  const commit = useCallback((next: FaceProfile[]) => {
    if (store.current) saveFaceProfiles(store.current, next);
    current.current = next;
    setFaceProfiles(next);
  }, []);

  const addFaceProfile = useCallback(
    (input: FaceProfileInput) => {
      const profile: FaceProfile = { ...input, id: makeFaceProfileId() };
      commit([...current.current, profile]);
      return profile;
    },
    [commit],
  );

  const removeFaceProfile = useCallback(
    (id: string) => commit(current.current.filter((p) => p.id !== id)),
    [commit],
  );

  const updateFaceProfile = useCallback(
    (id: string, changes: Partial<Omit<FaceProfile, 'id'>>) =>
      commit(current.current.map((p) => (p.id === id ? { ...p, ...changes, id } : p))),
    [commit],
  );

  const getFaceProfile = useCallback((id: string) => current.current.find((p) => p.id === id), []);

  const value = useMemo(
    () => ({ faceProfiles, addFaceProfile, removeFaceProfile, updateFaceProfile, getFaceProfile, error: initial.error }),
    [faceProfiles, addFaceProfile, removeFaceProfile, updateFaceProfile, getFaceProfile, initial.error],
  );
  return <FaceMatchingContext.Provider value={value}>{children}</FaceMatchingContext.Provider>;
}

export function useFaceMatchingContext(): FaceMatchingContextValue {
  const ctx = useContext(FaceMatchingContext);
  if (!ctx) throw new Error('useFaceMatchingContext must be used within a FaceMatchingProvider');
  return ctx;
}
