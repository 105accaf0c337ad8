// One suspect profile of the face database: photo, name (renamed in place),
// quality and case, with its remove button.
import { useState } from 'react';
import { Check, Edit2, Trash2, X } from 'lucide-react';
import type { FaceProfile } from './faceTypes';
import { formatEpochDateTime } from '../base/dateUtils';
import { IconButton } from '../base/IconButton';
import './faceMatching.css';
import { messageOf, RENAME_BLANK, SAVE_FAILED } from './faceMatchingViewModel';

export function ProfileCard({ profile, onRename, onRemove }: { profile: FaceProfile; onRename: (name: string) => void; onRemove: () => void }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(profile.suspectName);
  const [error, setError] = useState<string | null>(null);

  // Starting or leaving the rename begins again from the stored name.
  const edit = (on: boolean) => {
    setEditing(on);
    setDraft(profile.suspectName);
    setError(null);
  };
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
            <IconButton className="fm-icon" label="নাম সংরক্ষণ" onClick={save}>
              <Check size={16} aria-hidden="true" />
            </IconButton>
            <IconButton className="fm-icon" label="বাতিল" onClick={() => edit(false)}>
              <X size={16} aria-hidden="true" />
            </IconButton>
          </div>
        ) : (
          <div className="fm-profile-name">
            <strong>{profile.suspectName}</strong>
            <IconButton className="fm-icon" label="নাম সংশোধন করুন" onClick={() => edit(true)}>
              <Edit2 size={14} aria-hidden="true" />
            </IconButton>
          </div>
        )}
        {error && <p className="fm-inline-error">{error}</p>}
        {profile.metadata.caseName && <p className="fm-case">Case: {profile.metadata.caseName}</p>}
        <p className={`fm-quality fm-quality-${profile.metadata.quality}`}>{profile.metadata.quality.toUpperCase()} Quality</p>
        <p className="fm-date">{formatEpochDateTime(new Date(profile.metadata.uploadedAt).getTime())}</p>
      </div>
      <IconButton className="fm-icon fm-remove" label="Remove from database" onClick={onRemove}>
        <Trash2 size={16} aria-hidden="true" />
      </IconButton>
    </div>
  );
}
