// Pieces every upload panel is built from: the drop zone, the "Processing:"
// list of the current drop and the list of uploaded files with rename and
// remove. File names and source names are shown as text only.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useDropzone, type Accept } from 'react-dropzone';
import { AlertTriangle, CheckCircle2, Loader2, Pencil, Trash2, UploadCloud, XCircle } from 'lucide-react';
import type { UploadProgressItem } from '../records/runSpreadsheetDrop';
import './uploadPanel.css';

export const SPREADSHEET_ACCEPT: Accept = {
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet': ['.xlsx'],
  // Macro-enabled workbooks are read like .xlsx; their macros are never run.
  'application/vnd.ms-excel.sheet.macroEnabled.12': ['.xlsm'],
  'application/vnd.ms-excel': ['.xls'],
};

export function UploadDropZone({ accept, onFiles, draggingText, idleText, disabled }: {
  accept: Accept;
  onFiles: (files: File[]) => void;
  draggingText: string;
  idleText: string;
  disabled?: boolean;
}) {
  const { getRootProps, getInputProps, isDragActive } = useDropzone({
    accept,
    multiple: true,
    disabled,
    // Files of a type the zone does not take are passed on too: the panel
    // refuses each with a line of its own instead of dropping it in silence.
    onDrop: (accepted, rejected) => {
      const files = [...accepted, ...rejected.map((r) => r.file)];
      if (files.length > 0) onFiles(files);
    },
  });
  return (
    <div {...getRootProps({ className: `upload-dropzone${isDragActive ? ' upload-dropzone-active' : ''}` })}>
      <input {...getInputProps()} data-testid="upload-input" />
      <UploadCloud size={28} aria-hidden="true" />
      <p>{isDragActive ? draggingText : idleText}</p>
    </div>
  );
}

const STATUS_ICON = {
  processing: <Loader2 size={16} className="upload-spin" aria-label="Processing" />,
  success: <CheckCircle2 size={16} aria-label="Done" />,
  warning: <AlertTriangle size={16} aria-label="Warning" />,
  error: <XCircle size={16} aria-label="Failed" />,
};

export function UploadProgressList({ items }: { items: UploadProgressItem[] }) {
  if (items.length === 0) return null;
  return (
    <div className="upload-progress">
      <h4>Processing:</h4>
      <ul>
        {items.map((it) => (
          <li key={it.tempId} className={`upload-progress-item upload-status-${it.status}`} data-status={it.status}>
            {STATUS_ICON[it.status]}
            <div>
              <div className="upload-file-name">{it.fileName}</div>
              <div className="upload-message">{it.message}</div>
            </div>
          </li>
        ))}
      </ul>
    </div>
  );
}

export interface UploadedFileEntry {
  id: string;
  name: string;
  sourceName: string;
  recordCount: number;
}

export interface FileListLabels {
  edit: string;
  remove: string;
  clickToEdit: string;
}

export const DEFAULT_FILE_LIST_LABELS: FileListLabels = {
  edit: 'Edit source name',
  remove: 'Remove file',
  clickToEdit: 'Click to edit source name',
};

export function UploadedFileList({ files, onRename, onRemove, labels = DEFAULT_FILE_LIST_LABELS }: {
  files: UploadedFileEntry[];
  onRename: (id: string, name: string) => void;
  onRemove: (id: string) => void;
  labels?: FileListLabels;
}) {
  const [editing, setEditing] = useState<{ id: string; text: string } | null>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const count = files.length;
  useEffect(() => {
    const el = listRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [count]);

  if (count === 0) return null;
  const save = () => {
    if (!editing) return;
    const name = editing.text.trim();
    if (name) onRename(editing.id, name);
    setEditing(null);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') save();
    else if (e.key === 'Escape') setEditing(null);
  };
  return (
    <div className="upload-files">
      <h4>Uploaded Files: ({count})</h4>
      <ul ref={listRef}>
        {files.map((f) => (
          <li key={f.id} className="upload-file" data-file-id={f.id}>
            {editing?.id === f.id ? (
              <div className="upload-edit">
                <input
                  autoFocus
                  value={editing.text}
                  placeholder="Enter source name"
                  onChange={(e) => setEditing({ id: f.id, text: e.target.value })}
                  onKeyDown={onKey}
                />
                <button type="button" onClick={save}>Save</button>
                <button type="button" onClick={() => setEditing(null)}>Cancel</button>
              </div>
            ) : (
              <div className="upload-file-head">
                <button
                  type="button"
                  className="upload-source-name"
                  title={labels.clickToEdit}
                  onClick={() => setEditing({ id: f.id, text: f.sourceName })}
                >
                  {f.sourceName || 'Unnamed Source'}
                </button>
                <button type="button" className="icon-button" title={labels.edit} aria-label={labels.edit}
                  onClick={() => setEditing({ id: f.id, text: f.sourceName })}>
                  <Pencil size={14} aria-hidden="true" />
                </button>
                <button type="button" className="icon-button" title={labels.remove} aria-label={labels.remove}
                  onClick={() => onRemove(f.id)}>
                  <Trash2 size={14} aria-hidden="true" />
                </button>
              </div>
            )}
            <div className="upload-file-meta">Original: {f.name}</div>
            <div className="upload-file-meta">Records: {f.recordCount}</div>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function UploadError({ error }: { error: string | null }) {
  if (!error) return null;
  return (
    <div className="upload-error" role="alert">
      {error}
    </div>
  );
}
