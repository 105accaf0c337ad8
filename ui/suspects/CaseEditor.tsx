// The case-file editor: case fields, suspects with their lists of numbers
// and accounts, and tasks; saved as a whole.
import { useState } from 'react';
import { Plus, Trash2, X } from 'lucide-react';
import './suspects.css';
import type { CaseStatus, CaseSuspect, CaseTask, InvestigationFile, TaskStatus } from '../records/investigationFileTypes';
import { normalizeCaseSuspect } from './investigationFiles';
import { draftKey, LIST_FIELDS, withPendingEntries, type ListDrafts } from './investigationFilesViewModel';

// The text typed into a list's entry box is kept by the editor, not the box:
// Save takes an entry that was typed but not confirmed with "Add".
function ListEditor({ label, placeholder, values, onChange, draft, setDraft }: {
  label: string; placeholder: string; values: string[]; onChange: (v: string[]) => void; draft: string; setDraft: (t: string) => void;
}) {
  return (
    <div className="case-edit">
      <span className="small">{label}</span>
      {values.map((v, i) => (
        <div className="list-editor-entry" key={i}>
          <input aria-label={`${label} ${i + 1}`} value={v} onChange={(e) => onChange(values.map((x, j) => (j === i ? e.target.value : x)))} />
          <button type="button" className="icon-button" aria-label={`Remove ${label} ${i + 1}`} onClick={() => onChange(values.filter((_, j) => j !== i))}>
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      ))}
      <div className="list-editor-entry">
        <input
          placeholder={placeholder}
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              if (draft.trim()) onChange([...values, draft]);
              setDraft('');
            }
          }}
        />
        <button
          type="button"
          className="btn btn-small"
          onClick={() => {
            if (draft.trim()) onChange([...values, draft]);
            setDraft('');
          }}
        >
          Add
        </button>
      </div>
    </div>
  );
}

export function CaseEditor({ initial, onSave, onCancel }: { initial: InvestigationFile; onSave: (f: InvestigationFile) => void; onCancel: () => void }) {
  const [f, setF] = useState<InvestigationFile>(initial);
  const set = <K extends keyof InvestigationFile>(k: K, v: InvestigationFile[K]) => setF({ ...f, [k]: v });
  const setTask = (i: number, t: Partial<CaseTask>) => set('tasks', f.tasks.map((x, j) => (j === i ? { ...x, ...t } : x)));
  const setSuspect = (i: number, s: Partial<CaseSuspect>) => set('suspects', f.suspects.map((x, j) => (j === i ? { ...x, ...s } : x)));
  const [drafts, setDrafts] = useState<ListDrafts>({});
  const setDraft = (suspectId: string, key: keyof CaseSuspect, text: string) => setDrafts((d) => ({ ...d, [draftKey(suspectId, key)]: text }));
  return (
    <div className="case-edit">
      <div className="case-edit-grid">
        <label>
          Case Name
          <input value={f.caseName} onChange={(e) => set('caseName', e.target.value)} />
        </label>
        <label>
          Case Number
          <input value={f.caseNumber} onChange={(e) => set('caseNumber', e.target.value)} />
        </label>
        <label>
          Status
          <select value={f.status} onChange={(e) => set('status', e.target.value as CaseStatus)}>
            <option>Open</option>
            <option>Closed</option>
            <option>Cold</option>
          </select>
        </label>
        <label>
          Folder
          <input value={f.folderName} onChange={(e) => set('folderName', e.target.value)} />
        </label>
        <label>
          Assigned Officer
          <input value={f.assignedOfficer} onChange={(e) => set('assignedOfficer', e.target.value)} />
        </label>
      </div>
      <label>
        Summary/Notes
        <textarea rows={3} value={f.summary} onChange={(e) => set('summary', e.target.value)} />
      </label>
      <section className="case-section">
        <h3>Tasks</h3>
        {f.tasks.map((t, i) => (
          <div className="case-item case-edit-grid" key={t.id}>
            <input aria-label="Task title" placeholder="Task title" value={t.title} onChange={(e) => setTask(i, { title: e.target.value })} />
            <select aria-label="Task status" value={t.status} onChange={(e) => setTask(i, { status: e.target.value as TaskStatus })}>
              <option>Pending</option>
              <option>In Progress</option>
              <option>Done</option>
            </select>
            <input placeholder="Assigned to" value={t.assignedTo ?? ''} onChange={(e) => setTask(i, { assignedTo: e.target.value })} />
            <input type="date" aria-label="Due date" value={t.dueDate ?? ''} onChange={(e) => setTask(i, { dueDate: e.target.value })} />
            <input placeholder="Notes" value={t.notes ?? ''} onChange={(e) => setTask(i, { notes: e.target.value })} />
            <button type="button" className="btn btn-small btn-danger" onClick={() => set('tasks', f.tasks.filter((_, j) => j !== i))}>
              Delete
            </button>
          </div>
        ))}
        <button
          type="button"
          className="btn btn-small"
          onClick={() => set('tasks', [...f.tasks, { id: crypto.randomUUID(), title: 'New Task', status: 'Pending', createdAt: new Date().toISOString() }])}
        >
          <Plus size={14} aria-hidden="true" /> Add Task
        </button>
      </section>
      <section className="case-section">
        <h3>Suspects</h3>
        {f.suspects.map((s, i) => (
          <div className="case-item case-edit" key={s.id} data-case-suspect={i}>
            <div className="case-details-head">
              <label>
                Name
                <input placeholder="Suspect Name/Alias" value={s.name} onChange={(e) => setSuspect(i, { name: e.target.value })} />
              </label>
              <button type="button" className="icon-button" aria-label="Delete suspect" onClick={() => set('suspects', f.suspects.filter((_, j) => j !== i))}>
                <Trash2 size={16} aria-hidden="true" />
              </button>
            </div>
            <div className="case-edit-grid">
              {LIST_FIELDS.map((lf) => (
                <ListEditor
                  key={lf.key}
                  label={lf.edit}
                  placeholder={lf.placeholder}
                  values={s[lf.key] as string[]}
                  onChange={(v) => setSuspect(i, { [lf.key]: v } as Partial<CaseSuspect>)}
                  draft={drafts[draftKey(s.id, lf.key)] ?? ''}
                  setDraft={(t) => setDraft(s.id, lf.key, t)}
                />
              ))}
            </div>
            <div className="case-edit-grid">
              <label>
                NID
                <input placeholder="Enter NID" value={s.nid} onChange={(e) => setSuspect(i, { nid: e.target.value })} />
              </label>
              <label>
                Address
                <input placeholder="Enter address" value={s.address} onChange={(e) => setSuspect(i, { address: e.target.value })} />
              </label>
            </div>
            <label>
              Notes
              <textarea rows={2} placeholder="Enter notes" value={s.notes} onChange={(e) => setSuspect(i, { notes: e.target.value })} />
            </label>
          </div>
        ))}
        <button
          type="button"
          className="btn btn-small"
          onClick={() => set('suspects', [...f.suspects, { ...normalizeCaseSuspect({}), name: 'New Suspect' }])}
        >
          <Plus size={14} aria-hidden="true" /> Add Suspect
        </button>
      </section>
      <div className="suspects-actions">
        <button type="button" className="btn btn-primary" onClick={() => onSave(withPendingEntries(f, drafts))}>
          Save Changes
        </button>
        <button type="button" className="btn" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
