// "Face Matching & Recognition System": suspect photos enrolled in the face
// database and a query photo matched against it, on the embedded models.
import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { AlertCircle, Camera, Database, Loader2, Upload, UserPlus, X } from 'lucide-react';
import { useFaceMatchingContext } from './FaceMatchingProvider';
import { faceRecognitionService, type FaceRecognitionService } from './faceRecognitionService';
import { gradeQuality, largestFace, profilePhotoErrorText, queryErrorText, summarizeDatabase, VIEW_MATCH_THRESHOLD } from './faceMatching';
import type { FaceMatch, FaceProgress } from './faceTypes';
import type { ViewProps } from '../base/viewTypes';
import './faceMatching.css';
import { MatchResults, Tile } from './FaceMatchResults';
import { ProfileCard } from './FaceProfileCard';
import {
  busyHeading,
  CANCELLED,
  faceCountLabel,
  INVALID_TYPE,
  isImageFile,
  messageOf,
  NAME_REQUIRED,
  NO_FACE_QUERY,
  NO_FACE_SAVE,
  NO_MATCH,
  NO_PROFILES,
  SAVE_FAILED,
  type ErrorState,
  type Photo,
  type Task,
} from './faceMatchingViewModel';

export interface FaceMatchingViewProps extends Partial<ViewProps> {
  /** The shared service unless a test hands in its own. */
  service?: FaceRecognitionService;
}

export function FaceMatchingView({ service = faceRecognitionService }: FaceMatchingViewProps) {
  const { faceProfiles, addFaceProfile, removeFaceProfile, updateFaceProfile, error: storeError } = useFaceMatchingContext();
  const profilesRef = useRef(faceProfiles);
  profilesRef.current = faceProfiles;

  // Each step takes a ticket; Cancel (or a newer step) invalidates it, and a
  // step whose ticket is stale drops its result instead of storing it.
  const ticket = useRef(0);
  const [task, setTask] = useState<Task | null>(null);
  const [progress, setProgress] = useState<FaceProgress | null>(null);
  const [backend, setBackend] = useState<string | null>(null);

  const [query, setQuery] = useState<Photo | null>(null);
  const [queryFaces, setQueryFaces] = useState<number | null>(null);
  const [matches, setMatches] = useState<FaceMatch[]>([]);
  const [queryError, setQueryError] = useState<string | null>(null);

  const [photo, setPhoto] = useState<Photo | null>(null);
  const [photoFaces, setPhotoFaces] = useState<number | null>(null);
  const [profileError, setProfileError] = useState<ErrorState | null>(null);
  const [name, setName] = useState('');
  const [caseName, setCaseName] = useState('');
  const [notes, setNotes] = useState('');

  const queryInput = useRef<HTMLInputElement>(null);
  const photoInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    service.setDetectionMode('professional');
    service.setProgressCallback((p) => setProgress(p));
    return () => service.setProgressCallback(null);
  }, [service]);

  const begin = useCallback((t: Task, first: FaceProgress) => {
    const mine = ++ticket.current;
    setTask(t);
    setProgress(first);
    return () => ticket.current === mine;
  }, []);

  const finish = useCallback(() => {
    setTask(null);
    setProgress(null);
    setBackend(service.backend);
  }, [service]);

  const cancel = () => {
    ticket.current++;
    if (task === 'query') setQueryError(CANCELLED);
    else setProfileError({ text: CANCELLED });
    finish();
  };

  // ---- query photo -------------------------------------------------------

  const searchWith = async (file: File) => {
    const current = begin('query', { stage: 'initializing', message: 'Initializing face detection...', progress: 0 });
    setQueryError(null);
    setMatches([]);
    setQueryFaces(null);
    try {
      const dataUrl = await service.imageToBase64(file);
      if (!current()) return;
      setQuery({ file, dataUrl });
      const image = await service.base64ToImage(dataUrl);
      if (!current()) return;
      const result = await service.detectFaces(service.enhanceImageForDetection(image));
      if (!current()) return;
      if (result.faces.length === 0) {
        setQueryError(NO_FACE_QUERY);
        return;
      }
      setQueryFaces(result.faces.length);
      const profiles = profilesRef.current;
      if (profiles.length === 0) {
        setQueryError(NO_PROFILES);
        return;
      }
      const face = largestFace(result.faces)!;
      const found = service.matchFace(face.descriptor, face.gender, profiles, VIEW_MATCH_THRESHOLD);
      if (found.length === 0) setQueryError(NO_MATCH);
      setMatches(found);
    } catch (err) {
      if (!current()) return;
      console.error('face search failed', err);
      setQueryError(queryErrorText(err));
    } finally {
      if (current()) finish();
    }
  };

  const onQueryFile = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    if (!isImageFile(file)) {
      setQueryError(INVALID_TYPE);
      return;
    }
    void searchWith(file);
  };

  const clearQuery = () => {
    setQuery(null);
    setMatches([]);
    setQueryError(null);
    setQueryFaces(null);
  };

  // ---- new profile -------------------------------------------------------

  const clearProfileForm = () => {
    setPhoto(null);
    setPhotoFaces(null);
    setProfileError(null);
    setName('');
    setCaseName('');
    setNotes('');
  };

  const onProfileFile = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    e.target.value = '';
    if (!file) return;
    if (!isImageFile(file)) {
      setProfileError({ text: INVALID_TYPE });
      return;
    }
    const current = begin('profile', { stage: 'initializing', message: 'Processing image...', progress: 0 });
    setProfileError(null);
    setPhotoFaces(null);
    try {
      const dataUrl = await service.imageToBase64(file);
      if (!current()) return;
      setPhoto({ file, dataUrl });
      const result = await service.detectFaces(dataUrl);
      if (!current()) return;
      if (result.faces.length === 0) {
        setProfileError({ text: NO_FACE_QUERY });
        return;
      }
      setPhotoFaces(result.faces.length);
    } catch (err) {
      if (!current()) return;
      console.error('profile photo failed', err);
      setProfileError(profilePhotoErrorText(err));
    } finally {
      if (current()) finish();
    }
  };

  const saveProfile = async () => {
    if (!photo) return;
    const suspectName = name.trim();
    if (!suspectName) {
      setProfileError({ text: NAME_REQUIRED });
      return;
    }
    const current = begin('save', { stage: 'detecting', message: 'Extracting face features...', progress: 50 });
    setProfileError(null);
    try {
      const result = await service.detectFaces(photo.dataUrl);
      if (!current()) return;
      const face = largestFace(result.faces);
      if (!face) {
        setProfileError({ text: NO_FACE_SAVE });
        return;
      }
      const area = face.detection.width * face.detection.height;
      addFaceProfile({
        suspectName,
        imageBase64: photo.dataUrl,
        descriptor: face.descriptor,
        gender: face.gender,
        metadata: {
          caseName: caseName.trim() || undefined,
          uploadedAt: new Date().toISOString(),
          notes: notes.trim() || undefined,
          quality: gradeQuality(area, result.imageWidth, result.imageHeight),
        },
      });
      clearProfileForm();
    } catch (err) {
      if (!current()) return;
      console.error('saving face profile failed', err);
      setProfileError({ text: messageOf(err) || SAVE_FAILED });
    } finally {
      if (current()) finish();
    }
  };

  const retryModels = async () => {
    const current = begin('retry', { stage: 'loading-library', message: 'Retrying...', progress: 0 });
    setProfileError(null);
    try {
      service.reset();
      await service.loadModels();
      if (!current()) return;
      window.alert('✅ Models loaded successfully! You can now upload images.');
    } catch (err) {
      if (!current()) return;
      setProfileError({ text: `Retry failed: ${messageOf(err)}. Please check browser console (F12) for details.` });
    } finally {
      if (current()) finish();
    }
  };

  // ---- database ----------------------------------------------------------

  const renameInMatches = (id: string, suspectName: string) =>
    setMatches((list) => list.map((m) => (m.suspectId === id ? { ...m, suspectName } : m)));

  const removeProfile = (id: string) => {
    try {
      removeFaceProfile(id);
      setMatches((list) => list.filter((m) => m.suspectId !== id));
    } catch (err) {
      setProfileError({ text: messageOf(err) || SAVE_FAILED });
    }
  };

  const db = summarizeDatabase(faceProfiles);
  const busy = task !== null;

  return (
    <div className="face-matching" data-face-backend={backend ?? undefined}>
      <header className="fm-header">
        <Camera aria-hidden="true" />
        <div>
          <h2>Face Matching &amp; Recognition System</h2>
          <p>Offline face detection, suspect profile database and similarity search.</p>
        </div>
      </header>

      {storeError && (
        <div className="fm-error" role="alert">
          <AlertCircle size={18} aria-hidden="true" />
          <span>{storeError}</span>
        </div>
      )}

      <div className="fm-columns">
        <section className="fm-card" aria-labelledby="fm-query-title">
          <h3 id="fm-query-title">
            <Upload size={18} aria-hidden="true" /> ছবি আপলোড করুন (ম্যাচিং/এনালাইসিসের জন্য)
          </h3>
          <ul className="fm-notes">
            <li>একটি CCTV still বা যেকোনো ছবি দিন; সবচেয়ে বড় Face টি ডাটাবেজের সাথে মেলানো হবে।</li>
            <li>Similarity threshold: {VIEW_MATCH_THRESHOLD}</li>
            <li>সব কাজ এই কম্পিউটারেই হয়; কোন ছবি বাইরে পাঠানো হয় না।</li>
          </ul>
          <input ref={queryInput} type="file" accept="image/*" hidden data-testid="query-input" onChange={onQueryFile} />
          {query ? (
            <div className="fm-photo">
              <img src={query.dataUrl} alt="Query" />
              {queryFaces !== null && <span className="fm-badge">{faceCountLabel(queryFaces)}</span>}
              <div className="fm-actions">
                <button type="button" className="fm-btn" onClick={clearQuery} disabled={busy}>
                  <X size={16} aria-hidden="true" /> Clear Image
                </button>
                {!busy && queryFaces === null && (
                  <button type="button" className="fm-btn fm-primary" onClick={() => void searchWith(query.file)}>
                    এনালাইসিস করুন / Analyze Now
                  </button>
                )}
              </div>
            </div>
          ) : (
            <button type="button" className="fm-drop" onClick={() => queryInput.current?.click()} disabled={busy}>
              <Upload size={32} aria-hidden="true" />
              <span>Query Image (JPG, PNG, WebP)</span>
            </button>
          )}
          {queryError && (
            <div className="fm-error" role="alert">
              <AlertCircle size={18} aria-hidden="true" />
              <span>{queryError}</span>
            </div>
          )}
        </section>

        <section className="fm-card" aria-labelledby="fm-profile-title">
          <h3 id="fm-profile-title">
            <UserPlus size={18} aria-hidden="true" /> Suspect Profile তৈরি করুন (ডাটাবেজে সেভ)
          </h3>
          <input ref={photoInput} type="file" accept="image/*" hidden data-testid="profile-input" onChange={(e) => void onProfileFile(e)} />
          {photo ? (
            <div className="fm-photo">
              <img src={photo.dataUrl} alt="New profile" />
              {photoFaces !== null && <span className="fm-badge">{faceCountLabel(photoFaces)}</span>}
              <div className="fm-actions">
                <button type="button" className="fm-btn" onClick={clearProfileForm} disabled={busy}>
                  <X size={16} aria-hidden="true" /> Clear Image
                </button>
              </div>
            </div>
          ) : (
            <button type="button" className="fm-drop" onClick={() => photoInput.current?.click()} disabled={busy}>
              <UserPlus size={32} aria-hidden="true" />
              <span>Profile Photo (JPG, PNG, WebP)</span>
            </button>
          )}
          {photo && photoFaces !== null && (
            <form
              className="fm-form"
              onSubmit={(e) => {
                e.preventDefault();
                void saveProfile();
              }}
            >
              <label>
                <span>
                  Suspect Name (সাসপেক্টের নাম) <span className="fm-required">*</span>
                </span>
                <input value={name} onChange={(e) => setName(e.target.value)} />
              </label>
              <label>
                <span>Case Name (কেসের নাম) - ঐচ্ছিক</span>
                <input value={caseName} onChange={(e) => setCaseName(e.target.value)} />
              </label>
              <label>
                <span>Notes (নোট) - ঐচ্ছিক</span>
                <textarea rows={3} value={notes} onChange={(e) => setNotes(e.target.value)} />
              </label>
              <button type="submit" className="fm-btn fm-primary" disabled={busy || !name.trim()}>
                <Database size={16} aria-hidden="true" /> {task === 'save' ? 'Saving...' : 'ডাটাবেজে সেভ করুন'}
              </button>
            </form>
          )}
          {profileError && (
            <div className="fm-error" role="alert">
              <AlertCircle size={18} aria-hidden="true" />
              <div>
                <span>{profileError.text}</span>
                {profileError.retry && (
                  <>
                    <button type="button" className="fm-btn fm-primary" onClick={() => void retryModels()}>
                      আবার চেষ্টা করুন / Retry
                    </button>
                    <p className="fm-tip">💡 Tip: Browser Console (F12) খুলে Network tab এ CDN requests check করুন</p>
                  </>
                )}
              </div>
              <button type="button" className="fm-close" aria-label="Close" onClick={() => setProfileError(null)}>
                <X size={16} aria-hidden="true" />
              </button>
            </div>
          )}
        </section>
      </div>

      {matches.length > 0 && query && <MatchResults matches={matches} queryUrl={query.dataUrl} />}

      <section className="fm-card" aria-labelledby="fm-db-title">
        <h3 id="fm-db-title">
          <Database size={18} aria-hidden="true" /> Face Database ({faceProfiles.length})
        </h3>
        <div className="fm-tiles">
          <Tile label="Total Profiles" value={String(db.totalProfiles)} />
          <Tile label="High Quality" value={String(db.highQuality)} />
          <Tile label="Cases" value={String(db.cases)} />
          <Tile label="Storage" value={`${db.storageMb} MB`} />
        </div>
        {faceProfiles.length === 0 ? (
          <div className="fm-info">
            <strong>ডাটাবেজে কোন Face নেই</strong>
            <p>উপরে ছবি আপলোড করে 'ডাটাবেজে সেভ করুন' বাটনে ক্লিক করুন।</p>
          </div>
        ) : (
          <div className="fm-profiles">
            {faceProfiles.map((p) => (
              <ProfileCard
                key={p.id}
                profile={p}
                onRename={(suspectName) => {
                  updateFaceProfile(p.id, { suspectName });
                  renameInMatches(p.id, suspectName);
                }}
                onRemove={() => removeProfile(p.id)}
              />
            ))}
          </div>
        )}
      </section>

      {busy && (
        <div className="fm-busy-modal" role="dialog" aria-modal="true" aria-labelledby="fm-busy-title">
          <div className="fm-busy">
            <Loader2 className="fm-spin" size={36} aria-hidden="true" />
            <h3 id="fm-busy-title">{busyHeading(progress?.stage)}</h3>
            <p>{progress?.message || 'Please wait...'}</p>
            <div className="fm-bar" aria-hidden="true">
              <div style={{ width: `${Math.max(0, Math.min(100, progress?.progress ?? 0))}%` }} />
            </div>
            <p className="fm-percent">{Math.round(progress?.progress ?? 0)}% Complete</p>
            <p className="fm-tip">⏱️ প্রথমবার models load হতে 30-60 seconds লাগতে পারে</p>
            <button type="button" className="fm-btn" onClick={cancel}>
              Cancel / বাতিল করুন
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
