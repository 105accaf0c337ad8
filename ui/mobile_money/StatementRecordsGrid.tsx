// The record grid of the statement stores: file tabs, the file list, the
// toolbar with export and filters, the sorted and paged table. Each grid and
// timeline view hands in its columns, cells, order, texts and filter panel.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { exportRows } from '../base/exportUtils';
import { SortTable } from '../base/SortTable';
import { Pager } from '../base/viewKit';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { cellText, PAGE_SIZE, sortRecords, type CellRules, type SortRules } from './statementGrid';
import './mobileMoney.css';

export type AnyFile = UploadedDataFile<object>;

export interface GridMember {
  testId: string;
  files: readonly AnyFile[];
  rows: readonly object[];
  selectedIds: readonly string[];
  activeId: string | null;
  setActiveId?: (id: string | null) => void;
  isLoading: boolean;
  error: string | null;
  tabsLabel?: string;
  fileList?: { label: string; rename: (id: string, name: string) => void; remove: (id: string) => void };
  columns: string[];
  field: (column: string) => string;
  title: (column: string) => string;
  cellRules: CellRules;
  sortRules: SortRules;
  initialSort: { field: string; dir: 'asc' | 'desc' };
  descFirst?: (field: string) => boolean;
  /** Roket: cells as stored, without formatting. */
  rawCells?: boolean;
  badgeField?: string;
  amountColourField?: string;
  amountClass?: (direction: string | undefined, amount: number) => string | undefined;
  directionOf: (r: object) => string | undefined;
  heading: (rows: number, active: AnyFile | undefined, selected: number) => string;
  exportName: (active: AnyFile | undefined, selected: readonly AnyFile[]) => string;
  exportLabel: string;
  texts: { loading: string; noSelection: string; noMatch: string; noFiles: string };
  filterPanel: ReactNode;
  /** The store's search term when one is set (shown with the filter panel closed too). */
  filterChips?: ReactNode;
}

const CUT = 40;

function FileList({ files, label, rename, remove }: { files: readonly AnyFile[]; label: string; rename: (id: string, n: string) => void; remove: (id: string) => void }) {
  const [editing, setEditing] = useState<string | null>(null);
  const [text, setText] = useState('');
  const save = (id: string) => {
    if (text.trim() !== '') rename(id, text.trim());
    setEditing(null);
  };
  return (
    <div className="mm-file-list">
      <h3>{label}</h3>
      <ul>
        {files.map((f) => (
          <li key={f.id}>
            {editing === f.id ? (
              <>
                <input type="text" autoFocus value={text} aria-label="Source name" onChange={(e) => setText(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') save(f.id);
                    if (e.key === 'Escape') setEditing(null);
                  }} />
                <button type="button" className="btn btn-small btn-primary" onClick={() => save(f.id)}>Save</button>
                <button type="button" className="btn btn-small" onClick={() => setEditing(null)}>Cancel</button>
              </>
            ) : (
              <>
                <strong>{f.sourceName}</strong> <span className="mm-sub">({f.name} - {f.records.length} records)</span>
                <button type="button" className="btn btn-small" title="Edit source name" aria-label="Edit source name" onClick={() => {
                  setEditing(f.id);
                  setText(f.sourceName);
                }}>✎</button>
                <button type="button" className="btn btn-small" title="Remove file" aria-label="Remove file" onClick={() => remove(f.id)}>✕</button>
              </>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}

export function StatementRecordsGrid(m: GridMember) {
  const [sort, setSort] = useState(m.initialSort);
  const [page, setPage] = useState(1);
  const [showFilters, setShowFilters] = useState(false);
  const { files, selectedIds, activeId, setActiveId } = m;
  const selectedFiles = useMemo(() => files.filter((f) => selectedIds.includes(f.id)), [files, selectedIds]);

  // The active tab stays among the selected files.
  useEffect(() => {
    if (!setActiveId) return;
    if (selectedIds.length === 0) {
      if (activeId !== null) setActiveId(null);
    } else if (!activeId || !selectedIds.includes(activeId)) {
      const first = files.find((f) => selectedIds.includes(f.id));
      setActiveId(first?.id ?? null);
    }
  }, [setActiveId, selectedIds, activeId, files]);

  const active = setActiveId && activeId ? files.find((f) => f.id === activeId) : undefined;
  const sorted = useMemo(() => sortRecords(m.rows, sort.field, sort.dir, m.sortRules), [m.rows, sort, m.sortRules]);
  const pages = Math.max(1, Math.ceil(sorted.length / PAGE_SIZE));
  const at = Math.min(page, pages);
  const pageRows = sorted.slice((at - 1) * PAGE_SIZE, at * PAGE_SIZE);

  const text = (r: object, column: string) => {
    const field = m.field(column);
    if (m.rawCells) {
      const v = (r as Record<string, unknown>)[field];
      return v === undefined || v === null || v === '' ? 'N/A' : String(v);
    }
    return cellText(r, field, m.cellRules);
  };

  const clickColumn = (column: string) => {
    const field = m.field(column);
    setSort((s) => (s.field === field ? { field, dir: s.dir === 'asc' ? 'desc' : 'asc' } : { field, dir: m.descFirst?.(field) ? 'desc' : 'asc' }));
    setPage(1);
  };

  const exportCsv = () =>
    downloadCsvOrAlert(m.exportName(active, selectedFiles), exportRows(sorted, (r) => m.columns.map((c) => text(r, c))), m.columns.map(m.title));

  if (m.files.length === 0) return <div className="mm-view mm-empty" data-testid={m.testId}><p>{m.texts.noFiles}</p></div>;
  if (m.error) return <div className="mm-view" data-testid={m.testId}><div className="mm-error" role="alert">{m.error}</div></div>;
  if (m.isLoading && m.rows.length === 0) return <div className="mm-view mm-empty" role="status" data-testid={m.testId}>{m.texts.loading}</div>;

  const cell = (r: object, column: string) => {
    const field = m.field(column);
    const t = text(r, column);
    if (field === m.badgeField && t !== 'N/A') return <span className={`mm-badge mm-badge-${t.toLowerCase()}`}>{t}</span>;
    const colour = field === m.amountColourField && t !== 'N/A' ? m.amountClass?.(m.directionOf(r), Number(t)) : undefined;
    const shown = t.length > CUT ? t.slice(0, CUT - 1) + '…' : t;
    return <span className={colour} title={t.length > CUT ? t : undefined}>{shown}</span>;
  };

  return (
    <div className="mm-view" data-testid={m.testId}>
      {m.tabsLabel && selectedFiles.length > 0 && (
        <div className="mm-tabs" role="tablist" aria-label={m.tabsLabel}>
          <span>{m.tabsLabel}</span>
          {selectedFiles.map((f) => (
            <button key={f.id} type="button" role="tab" aria-selected={f.id === activeId} className={f.id === activeId ? 'mm-tab mm-tab-active' : 'mm-tab'}
              onClick={() => {
                setActiveId?.(f.id);
                setPage(1);
              }}>{f.sourceName || f.name}</button>
          ))}
        </div>
      )}
      {m.fileList && <FileList files={files} {...m.fileList} />}
      <div className="mm-toolbar">
        <h2 data-testid="mm-grid-heading">{m.heading(m.rows.length, active, selectedFiles.length)}</h2>
        <div className="mm-toolbar-actions">
          {m.rows.length > 0 && <button type="button" className="btn btn-primary btn-small" onClick={exportCsv}>{m.exportLabel}</button>}
          <button type="button" className="btn btn-small" onClick={() => setShowFilters((s) => !s)}>{showFilters ? 'Hide Filters' : 'Show Filters'}</button>
        </div>
      </div>
      {m.filterChips}
      {showFilters && m.filterPanel}
      {selectedIds.length === 0 && <p className="mm-warning" role="status">{m.texts.noSelection}</p>}
      {m.rows.length === 0 && selectedIds.length > 0 ? (
        <p className="mm-empty-inline">{m.texts.noMatch}</p>
      ) : (
        <>
          {/* The sort names the record field; the head is the column's. */}
          <SortTable wrapClass="mm-table-wrap" className="mm-table" testId="mm-records-table" rows={pageRows}
            rowKey={(r, i) => String((r as { id?: string }).id ?? i)}
            columns={m.columns.map((c) => ({ label: m.title(c), sortKey: c, id: c, cell: (r: object) => cell(r, c) }))}
            sort={{ key: m.columns.find((c) => m.field(c) === sort.field) ?? null, dir: sort.dir }} onSort={clickColumn} unsortedAria="none" />
          {pages > 1 && (
            <Pager className="mm-pager" page={at} pages={pages} onPage={setPage} label={<span>Page {at} of {pages} (Total: {sorted.length} records)</span>} />
          )}
        </>
      )}
    </div>
  );
}
