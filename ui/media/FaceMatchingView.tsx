import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { AlertCircle, Camera, Check, Database, Edit2, Loader2, Trash2, Upload, UserPlus, X } from 'lucide-react';
import { useFaceMatchingContext } from './FaceMatchingProvider';
import { faceRecognitionService, type FaceRecognitionService } from './faceRecognitionService';
import {
  gradeQuality,
  largestFace,
  profilePhotoErrorText,
  queryErrorText,
  scoreBand,
  summarizeDatabase,
  summarizeMatches,
  VIEW_MATCH_THRESHOLD,
} from './faceMatching';
import type { FaceMatch, FaceProfile, FaceProgress } from './faceTypes';
import { formatEpochDateTime } from '../base/dateUtils';
import type { ViewProps } from '../base/viewTypes';
import './faceMatching.css';

const INVALID_TYPE = 'দয়া করে একটি বৈধ ছবি ফাইল আপলোড করুন (JPG, PNG, WebP)';
const NO_FACE_QUERY = 'ছবিতে কোন Face পাওয়া যায়নি। দয়া করে একটি পরিষ্কার Face সহ ছবি আপলোড করুন।';
const NO_MATCH = `কোন Match পাওয়া যায়নি। Threshold (${VIEW_MATCH_THRESHOLD}) এর উপরে similarity score নেই।`;
const NO_PROFILES = 'ডাটাবেজে কোন Suspect Profile নেই। প্রথমে Suspect Profile তৈরি করুন।';
const NAME_REQUIRED = 'দয়া করে Suspect Name প্রদান করুন';
const NO_FACE_SAVE = 'কোন Face পাওয়া যায়নি। ডাটাবেজে সেভ করা যাবে না।';
const SAVE_FAILED = 'ডাটাবেজে সেভ করতে ব্যর্থ হয়েছে';
const RENAME_BLANK = 'সন্দেহভাজনের নাম খালি রাখা যাবে না।';
const CANCELLED = 'Processing cancelled by user';

type Task = 'query' | 'profile' | 'save' | 'retry';

interface Photo {
  file: File;
  dataUrl: string;
}

interface ErrorState {
  text: string;
  retry?: boolean;
}

function busyHeading(stage: FaceProgress['stage'] | undefined): string {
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

function isImageFile(file: File): boolean {
  return file.type.startsWith('image/');
}

function faceCountLabel(n: number): string {
  return `${n} Face${n === 1 ? '' : 's'} Detected`;
}

function messageOf(err: unknown): string {
  return err instanceof Error ? err.message : typeof err === 'string' ? err : '';
}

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

function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="fm-tile">
      <span className="fm-tile-label">{label}</span>
      <span className="fm-tile-value">{value}</span>
    </div>
  );
}

function MatchResults({ matches, queryUrl }: { matches: FaceMatch[]; queryUrl: string }) {
  const s = summarizeMatches(matches);
  return (
    <section className="fm-card" aria-labelledby="fm-results-title">
      <div className="fm-tiles">
        <Tile label="Total Matches" value={String(s.total)} />
        <Tile label="Avg Confidence" value={`${s.avgConfidence}%`} />
        <Tile label="Top Match" value={`${s.topMatch}%`} />
        <Tile label="High Confidence" value={String(s.highConfidence)} />
      </div>
      <h3 id="fm-results-title">Comparison Report</h3>
      <p className="fm-count">
        {matches.length} Match{matches.length === 1 ? '' : 'es'} Found
      </p>
      {matches.map((m) => {
        const band = scoreBand(m.matchScore);
        const pct = (m.matchScore * 100).toFixed(1);
        return (
          <article key={m.suspectId} className="fm-match" data-testid="face-match">
            <div className="fm-match-head">
              <div>
                <strong className="fm-match-name">{m.suspectName}</strong>
                {m.metadata.caseName && <span className="fm-case">Case: {m.metadata.caseName}</span>}
              </div>
              <span className={`fm-level fm-level-${band.confidence.replace(' ', '-').toLowerCase()}`}>
                {pct}% · {band.confidence}
              </span>
            </div>
            <div className="fm-compare">
              <figure>
                <img src={m.imageUrl} alt={`Profile of ${m.suspectName}`} />
                <figcaption>Suspect Profile (Reference)</figcaption>
              </figure>
              <figure>
                <img src={queryUrl} alt="Query" />
                <figcaption>CCTV/Query Image</figcaption>
              </figure>
            </div>
            <div className="fm-score">
              <span>Overall Match Score:</span> <strong>{pct}% Match</strong>
              <div className="fm-bar" aria-hidden="true">
                <div style={{ width: `${Math.min(100, m.matchScore * 100)}%` }} />
              </div>
            </div>
            <div className="fm-summary">
              <h4>Analysis Summary</h4>
              <p>
                <span>Face Structure:</span> {band.faceStructure}
              </p>
              <p>
                <span>Facial Features:</span> {band.facialFeatures}
              </p>
              <p>
                <span>Confidence Level:</span> {band.confidence}
              </p>
              <p>{band.remark}</p>
              <p>
                <span>Interpretation:</span> {band.interpretation}
              </p>
            </div>
          </article>
        );
      })}
    </section>
  );
}

function ProfileCard({ profile, onRename, onRemove }: { profile: FaceProfile; onRename: (name: string) => void; onRemove: () => void }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(profile.suspectName);
  const [error, setError] = useState<string | null>(null);

  const save = () => {
    const next = draft.trim();
    if (!next) {
      setError(RENAME_BLANK);
      return;
    }
    try {
      onRename(next);
      setEditing(false);
      setError(null);
    } catch (err) {
      setError(messageOf(err) || SAVE_FAILED);
    }
  };

  return (
    <div className="fm-profile" data-testid="face-profile">
      <img src={profile.imageBase64} alt={`Profile of ${profile.suspectName}`} />
      <div className="fm-profile-body">
        {editing ? (
          <div className="fm-rename">
            <input
              value={draft}
              placeholder="সন্দেহভাজনের নাম লিখুন"
              aria-label="সন্দেহভাজনের নাম লিখুন"
              onChange={(e) => setDraft(e.target.value)}
            />
            <button type="button" className="fm-icon" title="নাম সংরক্ষণ" aria-label="নাম সংরক্ষণ" onClick={save}>
              <Check size={16} aria-hidden="true" />
            </button>
            <button
              type="button"
              className="fm-icon"
              title="বাতিল"
              aria-label="বাতিল"
              onClick={() => {
                setEditing(false);
                setDraft(profile.suspectName);
                setError(null);
              }}
            >
              <X size={16} aria-hidden="true" />
            </button>
          </div>
        ) : (
          <div className="fm-profile-name">
            <strong>{profile.suspectName}</strong>
            <button
              type="button"
              className="fm-icon"
              title="নাম সংশোধন করুন"
              aria-label="নাম সংশোধন করুন"
              onClick={() => {
                setDraft(profile.suspectName);
                setEditing(true);
              }}
            >
              <Edit2 size={14} aria-hidden="true" />
            </button>
          </div>
        )}
        {error && <p className="fm-inline-error">{error}</p>}
        {profile.metadata.caseName && <p className="fm-case">Case: {profile.metadata.caseName}</p>}
        <p className={`fm-quality fm-quality-${profile.metadata.quality}`}>{profile.metadata.quality.toUpperCase()} Quality</p>
        <p className="fm-date">{formatEpochDateTime(new Date(profile.metadata.uploadedAt).getTime())}</p>
      </div>
      <button type="button" className="fm-icon fm-remove" title="Remove from database" aria-label="Remove from database" onClick={onRemove}>
        <Trash2 size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
