// "Investigation Files Management": case files with suspects, tasks and an
// activity log. Every case field is drawn as text.
import { useMemo, useState } from 'react';
import { Edit, FileText, Plus, Printer, Trash2, Upload } from 'lucide-react';
import './suspects.css';
import type { ViewProps } from '../base/viewTypes';
import { downloadCSV, downloadJSON, exportExcel } from '../base/exportUtils';
import { useInvestigationFileContext } from './InvestigationFileContext';
import type { CaseStatus, InvestigationFile } from '../records/investigationFileTypes';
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
import { FilePickButton } from '../base/FilePickButton';
import { IconButton } from '../base/IconButton';
import { useEntitySources } from './useEntitySources';
import { SortDirectionButton, SuspectsHead } from './SuspectsViewKit';
import { CaseEditor } from './CaseEditor';
import { CaseDetails } from './CaseDetails';
import { localDate, statusClass } from './investigationFilesViewModel';
import { NotSavedError } from './hostCaseList';
import { SaveStatusPanel } from './SaveStatusPanel';

function describeCase(v: unknown): string[] {
  const f = (v ?? {}) as Partial<InvestigationFile>;
  return [
    `Case: ${f.caseName ?? ''}${f.caseNumber ? ` (${f.caseNumber})` : ''}`,
    `Status: ${f.status ?? ''}`,
    `Officer: ${f.assignedOfficer || 'N/A'}`,
    `Summary: ${f.summary || 'N/A'}`,
    `Suspects: ${(f.suspects ?? []).map((s) => s.name).join(', ') || 'none'}`,
    `Tasks: ${(f.tasks ?? []).length}`,
    `Updated: ${f.updatedAt ?? ''}`,
  ];
}

export function InvestigationFilesView(_props: Partial<ViewProps>) {
  const caseStore = useInvestigationFileContext();
  const { investigationFiles, addFile, updateFile, deleteFile } = caseStore;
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

  /** Runs a write; false, with why it waits shown, when the store has not taken it. */
  const saved = async (write: () => Promise<unknown>): Promise<boolean> => {
    try {
      await write();
      return true;
    } catch (e) {
      if (!(e instanceof NotSavedError)) throw e;
      // The change waits; the panel above the list says why.
      return false;
    }
  };

  const newCase = async () => {
    // The store fills the other fields; a new case starts with an empty log.
    let f: InvestigationFile | null = null;
    if (!(await saved(async () => (f = await addFile({ caseName: 'New Case File', tasks: [], activityTimeline: [] }))))) return;
    setSelectedId(f!.id);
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
    let n = 0;
    for (const c of cases) {
      try {
        await addFile(c);
        n++;
      } catch (e) {
        // Kept in the queue and shown above the list.
        if (!(e instanceof NotSavedError)) throw e;
      }
    }
    showFlash(`${n} case file(s) imported successfully.`);
  };

  const save = async (draft: InvestigationFile) => {
    const now = new Date().toISOString();
    const clean = cleanCaseForSave(draft);
    const activity = { id: crypto.randomUUID(), timestamp: now, action: 'Case updated', ...(clean.assignedOfficer ? { actor: clean.assignedOfficer } : {}) };
    const ok = await saved(() => updateFile(clean.id, { ...clean, activityTimeline: [...clean.activityTimeline, activity] }));
    setEditing(false);
    if (ok) showFlash(`Case "${clean.caseName}" saved successfully.`);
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

  const foreignTitle = caseStore.saveStatus?.readOnlyReason ?? 'Shared by another device: only its owner can change it';
  const owned = (f: InvestigationFile) => f.isOwner !== false;

  return (
    <div className="suspects-view" data-view="investigationFiles">
      <SuspectsHead
        title="Investigation Files Management"
        subtitle="Manage case files, suspects, and investigation details."
        actions={
          <>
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
            <FilePickButton accept=".json" inputData={{ 'data-testid': 'cases-import' }} onFile={(f) => void importJson(f)}>
              <Upload size={16} aria-hidden="true" /> Import JSON
            </FilePickButton>
          </>
        }
      />
      <FlashMessage message={flash} />
      <SaveStatusPanel
        status={caseStore.saveStatus}
        describe={describeCase}
        label={(c) => (c.item as InvestigationFile | undefined)?.caseName ?? investigationFiles.find((x) => x.id === c.id)?.caseName ?? c.id}
        onResolve={(seq, keep) => void caseStore.resolveConflict?.(seq, keep).catch(() => undefined)}
        onDiscard={(seq) => caseStore.discardChange?.(seq)}
      />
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
            <IconButton className="icon-button" label="New Case File" onClick={() => void newCase()}>
              <Plus size={18} aria-hidden="true" />
            </IconButton>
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
            <SortDirectionButton descending={descending} onToggle={() => setDescending(!descending)} />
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
                      <ShareSwitch shared={!!f.isShared} onToggle={() => void saved(() => updateFile(f.id, { isShared: !f.isShared }))} />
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
                      <ShareSwitch shared={!!selected.isShared} label={selected.isShared ? 'Shared' : 'Share'} onToggle={() => void saved(() => updateFile(selected.id, { isShared: !selected.isShared }))} />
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
            let gone = false;
            if ((await saved(async () => (gone = await deleteFile(f.id)))) && gone) {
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
              try {
                if (await deleteFile(id)) {
                  n++;
                  if (selectedId === id) setSelectedId(null);
                }
              } catch (e) {
                // Kept in the queue and shown above the list.
                if (!(e instanceof NotSavedError)) throw e;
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
