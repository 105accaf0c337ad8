// "Investigation Files Management": case files with suspects, tasks and an
// activity log. Every case field is drawn as text.
import { useMemo, useRef, useState } from 'react';
import { ArrowDown, ArrowUp, Edit, FileText, Plus, Printer, Trash2, Upload, X } from 'lucide-react';
import './suspects.css';
import type { ViewProps } from '../base/viewTypes';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, downloadJSON, exportExcel } from '../base/exportUtils';
import { useInvestigationFileContext } from './InvestigationFileContext';
import { normalizeCaseSuspect } from './investigationFiles';
import type { CaseStatus, CaseSuspect, CaseTask, InvestigationFile, TaskStatus } from '../records/investigationFileTypes';
import {
  CASE_EXPORT_HEADERS,
  caseExportRows,
  caseJsonExport,
  caseMatchesSearch,
  cleanCaseForSave,
  parseCaseJson,
  sortCases,
  type CaseSortKey,
} from './caseFileExport';
import { ConfirmDialog, ExportMenu, exportTimestamp, FlashMessage, ShareSwitch, StatCard, useFlash } from '../base/widgets';
import { useEntitySources } from './useEntitySources';


const LIST_FIELDS: { key: keyof CaseSuspect; view: string; edit: string; placeholder: string }[] = [
  { key: 'msisdns', view: 'MSISDN(s)', edit: 'MSISDN(s)', placeholder: 'Enter MSISDN' },
  { key: 'imeis', view: 'IMEI(s)', edit: 'IMEI(s)', placeholder: 'Enter IMEI' },
  { key: 'bkashNumbers', view: 'bKash', edit: 'bKash Number(s)', placeholder: 'Enter bKash number' },
  { key: 'nagadNumbers', view: 'Nagad', edit: 'Nagad Number(s)', placeholder: 'Enter Nagad number' },
  { key: 'roketNumbers', view: 'Roket', edit: 'Roket Number(s)', placeholder: 'Enter Roket number' },
  { key: 'voipNumbers', view: 'VoIP/IP', edit: 'VoIP/IP Number(s)', placeholder: 'Enter VoIP/IP number' },
  { key: 'facebookIds', view: 'Facebook', edit: 'Facebook ID(s)', placeholder: 'Enter Facebook ID' },
  { key: 'gmailAddresses', view: 'Gmail', edit: 'Gmail Address(es)', placeholder: 'Enter Gmail address' },
];

function localDate(iso: string): string {
  return formatDateTime(iso).slice(0, 10);
}

function statusClass(s: string): string {
  return `badge badge-status-${s.toLowerCase()}`;
}

function ListEditor({ label, placeholder, values, onChange }: { label: string; placeholder: string; values: string[]; onChange: (v: string[]) => void }) {
  const [draft, setDraft] = useState('');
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

function Field({ label, value }: { label: string; value: string }) {
  return (
    <div className="case-field">
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

function CaseEditor({ initial, onSave, onCancel }: { initial: InvestigationFile; onSave: (f: InvestigationFile) => void; onCancel: () => void }) {
  const [f, setF] = useState<InvestigationFile>(initial);
  const set = <K extends keyof InvestigationFile>(k: K, v: InvestigationFile[K]) => setF({ ...f, [k]: v });
  const setTask = (i: number, t: Partial<CaseTask>) => set('tasks', f.tasks.map((x, j) => (j === i ? { ...x, ...t } : x)));
  const setSuspect = (i: number, s: Partial<CaseSuspect>) => set('suspects', f.suspects.map((x, j) => (j === i ? { ...x, ...s } : x)));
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
        <button type="button" className="btn btn-primary" onClick={() => onSave(f)}>
          Save Changes
        </button>
        <button type="button" className="btn" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}

function CaseDetails({ f }: { f: InvestigationFile }) {
  const activity = [...f.activityTimeline].reverse();
  return (
    <>
      <dl className="case-fields">
        <Field label="Case Name" value={f.caseName} />
        <Field label="Case Number" value={f.caseNumber || 'No Case Number'} />
        <Field label="Status" value={f.status} />
        <Field label="Folder" value={f.folderName || 'N/A'} />
        <Field label="Assigned Officer" value={f.assignedOfficer || 'N/A'} />
      </dl>
      <dl className="case-fields">
        <Field label="Summary/Notes" value={f.summary || 'No summary provided.'} />
      </dl>
      <section className="case-section">
        <h3>Tasks</h3>
        {f.tasks.length === 0 ? (
          <p className="muted">No tasks for this case.</p>
        ) : (
          f.tasks.map((t) => (
            <div className="case-item" key={t.id}>
              <div className="case-details-head">
                <strong>{t.title}</strong>
                <span className="badge badge-task">{t.status}</span>
              </div>
              <div className="muted small">{`Assigned: ${t.assignedTo || 'N/A'} • Due: ${t.dueDate || 'N/A'}`}</div>
              {t.notes && <div>{t.notes}</div>}
            </div>
          ))
        )}
      </section>
      <section className="case-section">
        <h3>Activity Timeline</h3>
        {activity.length === 0 ? (
          <p className="muted">No activity yet.</p>
        ) : (
          activity.map((a) => (
            <div className="case-item" key={a.id}>
              <strong>{a.action}</strong> <span className="muted small">{formatDateTime(a.timestamp)}</span>
              {(a.actor || a.details) && (
                <div className="muted small">{[a.actor ? `By: ${a.actor}` : '', a.details ?? ''].filter(Boolean).join(' • ')}</div>
              )}
            </div>
          ))
        )}
      </section>
      <section className="case-section">
        <h3>Suspects</h3>
        {f.suspects.length === 0 ? (
          <p className="muted">No suspects added to this case.</p>
        ) : (
          f.suspects.map((s) => (
            <div className="case-item" key={s.id}>
              <strong>{s.name}</strong>
              <dl className="case-fields">
                {LIST_FIELDS.map((lf) => (
                  <Field key={lf.key} label={lf.view} value={(s[lf.key] as string[]).join(', ') || 'N/A'} />
                ))}
                <Field label="NID" value={s.nid || 'N/A'} />
                <Field label="Address" value={s.address || 'N/A'} />
                <Field label="Notes" value={s.notes || 'N/A'} />
              </dl>
            </div>
          ))
        )}
      </section>
    </>
  );
}

export function InvestigationFilesView(_props: Partial<ViewProps>) {
  const { investigationFiles, addFile, updateFile, deleteFile } = useInvestigationFileContext();
  const sources = useEntitySources();
  const [search, setSearch] = useState('');
  const [status, setStatus] = useState<'All' | CaseStatus>('All');
  const [sortKey, setSortKey] = useState<CaseSortKey>('updated');
  const [descending, setDescending] = useState(true);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const [reporting, setReporting] = useState(false);
  const [confirm, setConfirm] = useState<{ kind: 'one'; file: InvestigationFile } | { kind: 'bulk' } | null>(null);
  const [flash, showFlash] = useFlash();
  const fileInput = useRef<HTMLInputElement>(null);

  const listed = useMemo(
    () =>
      sortCases(
        investigationFiles.filter((f) => (status === 'All' || f.status === status) && caseMatchesSearch(f, search)),
        sortKey,
        descending,
      ),
    [investigationFiles, search, status, sortKey, descending],
  );
  const selected = investigationFiles.find((f) => f.id === selectedId) ?? null;
  const count = (s: CaseStatus) => investigationFiles.filter((f) => f.status === s).length;

  const newCase = async () => {
    const f = await addFile({
      caseName: 'New Case File',
      caseNumber: '',
      status: 'Open',
      folderName: '',
      assignedOfficer: '',
      summary: '',
      suspects: [],
      tasks: [],
      activityTimeline: [],
    });
    setSelectedId(f.id);
    setEditing(false);
  };

  const doExport = (kind: 'csv' | 'xlsx' | 'json') => {
    if (listed.length === 0) {
      window.alert('No case files to export.');
      return;
    }
    const name = `investigation_files_${exportTimestamp()}.${kind}`;
    if (kind === 'json') {
      downloadJSON(name, caseJsonExport(listed));
      showFlash('Case files exported to JSON successfully.');
    } else if (kind === 'csv') {
      downloadCSV(name, caseExportRows(listed), CASE_EXPORT_HEADERS);
      showFlash('Case files exported to CSV successfully.');
    } else {
      void exportExcel(name, caseExportRows(listed), CASE_EXPORT_HEADERS);
      showFlash('Case files exported to Excel successfully.');
    }
  };

  const importJson = async (file: File) => {
    let cases;
    try {
      cases = parseCaseJson(await file.text());
    } catch {
      window.alert('Error importing JSON file. Please check the format.');
      return;
    }
    for (const c of cases) await addFile(c);
    showFlash(`${cases.length} case file(s) imported successfully.`);
  };

  const save = async (draft: InvestigationFile) => {
    const now = new Date().toISOString();
    const clean = cleanCaseForSave(draft);
    const activity = { id: crypto.randomUUID(), timestamp: now, action: 'Case updated', ...(clean.assignedOfficer ? { actor: clean.assignedOfficer } : {}) };
    await updateFile(clean.id, { ...clean, activityTimeline: [...clean.activityTimeline, activity] });
    setEditing(false);
    showFlash(`Case "${clean.caseName}" saved successfully.`);
  };

  const report = async () => {
    if (!selected) {
      window.alert('Please select a case file to generate the report.');
      return;
    }
    setReporting(true);
    try {
      // Loaded on first use: the PDF library stays out of the first screen.
      const { generateCaseReportPdf } = await import('./caseReport');
      await generateCaseReportPdf({
        investigationFile: selected,
        cdrRecords: sources.cdr,
        smsRecords: sources.sms,
        nagadRecords: sources.nagad,
        bkashRecords: sources.bkash,
        roketRecords: sources.roket,
        lacRecords: sources.lac,
      });
      showFlash('Case Report PDF generated successfully.');
    } catch (error) {
      console.error('Error generating Case Report PDF:', error);
      window.alert('Error generating Case Report PDF. Please try again.');
    } finally {
      setReporting(false);
    }
  };

  const foreignTitle = 'Shared by another device: only its owner can change it';
  const owned = (f: InvestigationFile) => f.isOwner !== false;

  return (
    <div className="suspects-view" data-view="investigationFiles">
      <div className="suspects-head">
        <div>
          <h1>Investigation Files Management</h1>
          <p className="muted">Manage case files, suspects, and investigation details.</p>
        </div>
        <div className="suspects-actions no-print">
          <button type="button" className="btn btn-primary" onClick={() => void newCase()}>
            <Plus size={16} aria-hidden="true" /> New Case File
          </button>
          <ExportMenu
            items={[
              { label: 'Export as CSV', run: () => doExport('csv') },
              { label: 'Export as Excel', run: () => doExport('xlsx') },
              { label: 'Export as JSON', run: () => doExport('json') },
            ]}
          />
          <button type="button" className="btn" onClick={() => fileInput.current?.click()}>
            <Upload size={16} aria-hidden="true" /> Import JSON
          </button>
          <input
            ref={fileInput}
            type="file"
            accept=".json"
            hidden
            data-testid="cases-import"
            onChange={(e) => {
              const f = e.target.files?.[0];
              e.target.value = '';
              if (f) void importJson(f);
            }}
          />
        </div>
      </div>
      <FlashMessage message={flash} />
      {investigationFiles.length > 0 && (
        <div className="suspects-stats no-print">
          <StatCard label="Total Cases" value={investigationFiles.length} />
          <StatCard label="Open" value={count('Open')} />
          <StatCard label="Closed" value={count('Closed')} />
          <StatCard label="Cold" value={count('Cold')} />
          <StatCard label="Total Suspects" value={investigationFiles.reduce((n, f) => n + f.suspects.length, 0)} />
        </div>
      )}
      <div className="case-layout">
        <aside className="card case-list">
          <div className="case-list-head">
            <h2>Case Files</h2>
            <button type="button" className="icon-button" aria-label="New Case File" title="New Case File" onClick={() => void newCase()}>
              <Plus size={18} aria-hidden="true" />
            </button>
          </div>
          <div className="case-list-tools">
            <input type="search" aria-label="Search cases" placeholder="Search cases..." value={search} onChange={(e) => setSearch(e.target.value)} />
            <select aria-label="Status filter" value={status} onChange={(e) => setStatus(e.target.value as 'All' | CaseStatus)}>
              <option value="All">All Status</option>
              <option value="Open">Open</option>
              <option value="Closed">Closed</option>
              <option value="Cold">Cold</option>
            </select>
            <select aria-label="Sort" value={sortKey} onChange={(e) => setSortKey(e.target.value as CaseSortKey)}>
              <option value="updated">Sort by Updated</option>
              <option value="created">Sort by Created</option>
              <option value="name">Sort by Name</option>
              <option value="status">Sort by Status</option>
            </select>
            <button type="button" className="icon-button" aria-label={descending ? 'Sort Descending' : 'Sort Ascending'} title={descending ? 'Sort Descending' : 'Sort Ascending'} onClick={() => setDescending(!descending)}>
              {descending ? <ArrowDown size={16} aria-hidden="true" /> : <ArrowUp size={16} aria-hidden="true" />}
            </button>
          </div>
          <div className="case-entry-row">
            <span className="muted small">
              Showing {listed.length} of {investigationFiles.length} case(s)
            </span>
            {ticked.size > 0 && (
              <button type="button" className="btn btn-small btn-danger" onClick={() => setConfirm({ kind: 'bulk' })}>
                Delete Selected ({ticked.size})
              </button>
            )}
          </div>
          {listed.length === 0 ? (
            <div className="suspects-empty">
              <p>No case files found.</p>
              {search.trim() && <p className="muted small">Try adjusting your search or filters.</p>}
            </div>
          ) : (
            listed.map((f) => (
              <div
                key={f.id}
                className={f.id === selectedId ? 'case-entry selected' : 'case-entry'}
                data-case-id={f.id}
                onClick={() => {
                  setSelectedId(f.id);
                  setEditing(false);
                }}
              >
                <input
                  type="checkbox"
                  aria-label={`Select ${f.caseName}`}
                  disabled={!owned(f)}
                  checked={ticked.has(f.id)}
                  onClick={(e) => e.stopPropagation()}
                  onChange={() => {
                    const next = new Set(ticked);
                    if (next.has(f.id)) next.delete(f.id);
                    else next.add(f.id);
                    setTicked(next);
                  }}
                />
                <div className="case-entry-body">
                  <span className="case-entry-title">{f.caseName}</span>
                  <span className="muted small">{f.caseNumber || 'No Case Number'}</span>
                  <div className="case-entry-row">
                    <span className={statusClass(f.status)}>{f.status}</span>
                    <span className="small">{f.suspects.length} suspect(s)</span>
                    {owned(f) ? (
                      <ShareSwitch shared={!!f.isShared} onToggle={() => void updateFile(f.id, { isShared: !f.isShared })} />
                    ) : (
                      <span className="badge badge-shared">Shared by others</span>
                    )}
                  </div>
                  <span className="muted small">Updated: {localDate(f.updatedAt)}</span>
                </div>
              </div>
            ))
          )}
        </aside>
        <section className="card case-details" aria-label="Case Details">
          {!selected ? (
            <div className="suspects-empty">
              <h2>Select a Case File</h2>
              <p className="muted">Select a case from the list on the left to view its details, or create a new case file.</p>
              <div className="no-print">
                <button
                  type="button"
                  className="btn btn-small"
                  onClick={() => window.alert('Please select a case file to print.')}
                >
                  <Printer size={14} aria-hidden="true" /> Print
                </button>
              </div>
            </div>
          ) : (
            <>
              <div className="case-details-head">
                <h2>Case Details</h2>
                {!editing && (
                  <div className="suspects-actions no-print">
                    {owned(selected) && (
                      <ShareSwitch shared={!!selected.isShared} label={selected.isShared ? 'Shared' : 'Share'} onToggle={() => void updateFile(selected.id, { isShared: !selected.isShared })} />
                    )}
                    <button type="button" className="btn btn-small" disabled={!owned(selected)} title={owned(selected) ? undefined : foreignTitle} onClick={() => setEditing(true)}>
                      <Edit size={14} aria-hidden="true" /> Edit
                    </button>
                    <button type="button" className="btn btn-small" disabled={reporting} onClick={() => void report()}>
                      <FileText size={14} aria-hidden="true" /> {reporting ? 'Generating...' : 'Case Report PDF'}
                    </button>
                    <button type="button" className="btn btn-small" onClick={() => window.print()}>
                      <Printer size={14} aria-hidden="true" /> Print
                    </button>
                    <button type="button" className="btn btn-small btn-danger" disabled={!owned(selected)} title={owned(selected) ? undefined : foreignTitle} onClick={() => setConfirm({ kind: 'one', file: selected })}>
                      <Trash2 size={14} aria-hidden="true" /> Delete
                    </button>
                  </div>
                )}
              </div>
              {editing ? (
                <CaseEditor key={selected.id} initial={selected} onCancel={() => setEditing(false)} onSave={(f) => void save(f)} />
              ) : (
                <CaseDetails f={selected} />
              )}
            </>
          )}
        </section>
      </div>
      {confirm?.kind === 'one' && (
        <ConfirmDialog
          title="Confirm Deletion"
          message={`Are you sure you want to delete case file "${confirm.file.caseName}"? This action cannot be undone.`}
          confirmLabel="Yes, Delete"
          onCancel={() => setConfirm(null)}
          onConfirm={async () => {
            const f = confirm.file;
            setConfirm(null);
            if (await deleteFile(f.id)) {
              if (selectedId === f.id) setSelectedId(null);
              showFlash(`Case "${f.caseName}" deleted successfully.`);
            }
          }}
        />
      )}
      {confirm?.kind === 'bulk' && (
        <ConfirmDialog
          title="Confirm Bulk Deletion"
          message={`Are you sure you want to delete ${ticked.size} selected case file(s)? This action cannot be undone.`}
          confirmLabel="Yes, Delete All"
          onCancel={() => setConfirm(null)}
          onConfirm={async () => {
            setConfirm(null);
            let n = 0;
            for (const id of ticked) {
              if (await deleteFile(id)) {
                n++;
                if (selectedId === id) setSelectedId(null);
              }
            }
            setTicked(new Set());
            showFlash(`${n} case file(s) deleted successfully.`);
          }}
        />
      )}
    </div>
  );
}
