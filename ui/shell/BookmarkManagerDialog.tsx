import { useEffect, useRef, useState } from 'react';
import { Bookmark as BookmarkIcon, Download, ExternalLink, Pencil, Plus, Trash2, Upload } from 'lucide-react';
import { FilePickButton } from '../base/FilePickButton';
import { FrameModal } from '../base/FrameModal';
import { IconButton } from '../base/IconButton';
import {
  bookmarkCategories, checkImportedBookmarks, loadBookmarks, newBookmarkId, parseTags, saveBookmarks, visibleBookmarks,
  type Bookmark,
} from './bookmarks';
import { downloadJSON } from '../base/exportUtils';

export interface BookmarkManagerDialogProps {
  isOpen: boolean;
  onClose: () => void;
  onNavigateToView: (viewId: string, bookmarkId: string) => void;
  currentView: string;
  currentViewTitle: string;
}

interface Form {
  editing: string | null;
  title: string;
  description: string;
  category: string;
  tags: string;
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

// Bookmarks of views: add, edit, delete, navigate, export and import.
export function BookmarkManagerDialog({ isOpen, onClose, onNavigateToView, currentView, currentViewTitle }: BookmarkManagerDialogProps) {
  const [bookmarks, setBookmarks] = useState<Bookmark[]>(() => loadBookmarks(storage()));
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState('All');
  const [form, setForm] = useState<Form | null>(null);
  const first = useRef(true);

  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    saveBookmarks(storage(), bookmarks);
  }, [bookmarks]);

  if (!isOpen) return null;

  const categories = bookmarkCategories(bookmarks);
  const shown = visibleBookmarks(bookmarks, search, category);

  const startAdd = () => setForm({ editing: null, title: currentViewTitle, description: '', category: '', tags: '' });
  const startEdit = (b: Bookmark) =>
    setForm({ editing: b.id, title: b.title, description: b.description ?? '', category: b.category ?? '', tags: b.tags.join(', ') });

  const submit = () => {
    if (!form) return;
    const title = form.title.trim();
    if (title === '') {
      window.alert('Please provide a title for the bookmark');
      return;
    }
    const fields = {
      title,
      description: form.description.trim() || undefined,
      category: form.category.trim() || undefined,
      tags: parseTags(form.tags),
      timestamp: new Date().toISOString(),
    };
    if (form.editing) {
      const id = form.editing;
      setBookmarks((list) => list.map((b) => (b.id === id ? { ...b, ...fields } : b)));
    } else {
      setBookmarks((list) => [...list, { id: newBookmarkId(), view: currentView, ...fields }]);
    }
    setForm(null);
  };

  const remove = (id: string) => {
    if (!window.confirm('Are you sure you want to delete this bookmark?')) return;
    setBookmarks((list) => list.filter((b) => b.id !== id));
  };

  const importFile = async (file: File) => {
    try {
      const parsed: unknown = JSON.parse(await file.text());
      if (!Array.isArray(parsed)) {
        window.alert('Invalid bookmark file format');
        return;
      }
      const { accepted, dropped } = checkImportedBookmarks(parsed, bookmarks);
      const skipped = dropped > 0 ? `\n${dropped} invalid entr${dropped === 1 ? 'y' : 'ies'} will be skipped.` : '';
      if (!window.confirm(`Import ${accepted.length} bookmark(s)? This will add them to your existing bookmarks.${skipped}`)) return;
      if (accepted.length > 0) setBookmarks((list) => [...list, ...accepted]);
    } catch (e) {
      window.alert(`Error importing bookmarks: ${messageOf(e)}`);
    }
  };

  const filtered = search.trim() !== '' || category !== 'All';

  return (
    <FrameModal title="Bookmark Management" onClose={onClose} wide>
      <div className="bookmark-toolbar">
        <span className="muted">({bookmarks.length} bookmarks)</span>
        <div className="bookmark-toolbar-actions">
          {currentView && (
            <button type="button" className="btn btn-primary btn-small" onClick={startAdd}>
              <Plus size={14} aria-hidden="true" /> Bookmark Current View
            </button>
          )}
          <button type="button" className="btn btn-small" title="Export Bookmarks" onClick={() => downloadJSON('bookmarks.json', bookmarks)}>
            <Download size={14} aria-hidden="true" /> Export Bookmarks
          </button>
          <FilePickButton className="btn btn-small" title="Import Bookmarks" accept=".json" inputData={{ 'data-bookmark-import': 'true' }} onFile={(f) => void importFile(f)}>
            <Upload size={14} aria-hidden="true" /> Import Bookmarks
          </FilePickButton>
        </div>
      </div>
      <div className="bookmark-filters">
        <input type="search" aria-label="Search bookmarks" placeholder="Search bookmarks..." value={search} onChange={(e) => setSearch(e.target.value)} />
        <select aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value)}>
          <option value="All">All</option>
          {categories.map((c) => <option key={c} value={c}>{c}</option>)}
        </select>
      </div>
      {form && (
        <div className="bookmark-form card">
          <label>Title *<input type="text" placeholder="Bookmark title" value={form.title} onChange={(e) => setForm({ ...form, title: e.target.value })} /></label>
          <label>Description<input type="text" placeholder="Optional description" value={form.description} onChange={(e) => setForm({ ...form, description: e.target.value })} /></label>
          <label>Category<input type="text" placeholder="e.g., Investigation, Analysis" value={form.category} onChange={(e) => setForm({ ...form, category: e.target.value })} /></label>
          <label>Tags<input type="text" placeholder="tag1, tag2, tag3" value={form.tags} onChange={(e) => setForm({ ...form, tags: e.target.value })} /></label>
          <div className="bookmark-form-actions">
            <button type="button" className="btn" onClick={() => setForm(null)}>Cancel</button>
            <button type="button" className="btn btn-primary" onClick={submit}>{form.editing ? 'Save Changes' : 'Add Bookmark'}</button>
          </div>
        </div>
      )}
      {shown.length === 0 ? (
        <div className="bookmark-empty">
          <BookmarkIcon size={32} aria-hidden="true" />
          {filtered ? (
            <>
              <p>No bookmarks found</p>
              <p className="muted small">Try adjusting your search or filters</p>
            </>
          ) : (
            <>
              <p>No bookmarks yet</p>
              <p className="muted small">Bookmark your favorite views for quick access</p>
              {currentView && <button type="button" className="btn btn-primary btn-small" onClick={startAdd}>Bookmark Current View</button>}
            </>
          )}
        </div>
      ) : (
        <ul className="bookmark-list">
          {shown.map((b) => (
            <li key={b.id} className="bookmark-entry" data-bookmark-id={b.id}>
              <div className="bookmark-main">
                <div className="bookmark-title">
                  {b.title}
                  {b.category && <span className="badge">{b.category}</span>}
                </div>
                {b.description && <div className="muted small">{b.description}</div>}
                <div className="muted small">
                  <code>{b.view}</code> · {Number.isNaN(new Date(b.timestamp).getTime()) ? '' : new Date(b.timestamp).toLocaleDateString()}
                </div>
                {b.tags.length > 0 && (
                  <div className="bookmark-tags">{b.tags.map((t) => <span key={t} className="badge">{t}</span>)}</div>
                )}
              </div>
              <div className="bookmark-actions">
                <IconButton
                  className="icon-button"
                  label="Navigate to View"
                  onClick={() => {
                    onNavigateToView(b.view, b.id);
                    onClose();
                  }}
                >
                  <ExternalLink size={16} aria-hidden="true" />
                </IconButton>
                <IconButton className="icon-button" label="Edit Bookmark" onClick={() => startEdit(b)}>
                  <Pencil size={16} aria-hidden="true" />
                </IconButton>
                <IconButton className="icon-button" label="Delete Bookmark" onClick={() => remove(b.id)}>
                  <Trash2 size={16} aria-hidden="true" />
                </IconButton>
              </div>
            </li>
          ))}
        </ul>
      )}
    </FrameModal>
  );
}
