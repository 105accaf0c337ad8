// The CDR data workspace: a tab per selected file, the filter panel and the
// paged, sortable record grid with watch marks and exports.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV, exportExcel, exportPDF, exportRows } from '../base/exportUtils';
import { useWatchlist, useOptionalInvestigationFiles } from '../records/watchStores';
import { Pager } from '../base/viewKit';
import type { ViewProps } from '../base/viewTypes';
import { useCDRContext } from './CDRContext';
import { freshCdrFilterState, timesOfFiltered, type CdrFile, type CdrFilterState } from './cdrFilters';
import type { CdrRecord } from './cdrRecord';
import {
  buildWatchMap,
  cellText,
  exportCellValue,
  datePresets,
  exportBaseName,
  GRID_PAGE_SIZE,
  gridColumns,
  INITIAL_GRID_SORT,
  nextSort,
  pageCount,
  sortRows,
  watchMarkOf,
  type GridSort,
  type WatchMark,
} from './cdrGridModel';
import './cdrDataView.css';

const fileLabel = (f: CdrFile) => f.sourceName || f.name;

function Notice({ title, text, suggestions }: { title: string; text: string; suggestions?: string[] }) {
  return (
    <div className="cdr-notice card" data-notice={title}>
      <h3>{title}</h3>
      <p>{text}</p>
      {suggestions && (
        <ul>
          {suggestions.map((s) => (
            <li key={s}>{s}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

function ErrorPanel({ text }: { text: string }) {
  return (
    <div className="cdr-notice cdr-error card" role="alert">
      <h3>Error Loading Data</h3>
      <p className="cdr-error-text">{text}</p>
    </div>
  );
}

export function CdrDataView(_props: ViewProps) {
  const { uploadedFiles, filterState, activeFileTabId, setActiveFileTabId, isLoading, error } = useCDRContext();
  const selectedIds = filterState.selectedFileIds;
  const selectedFiles = useMemo(() => {
    const ids = new Set(selectedIds);
    return uploadedFiles.filter((f) => ids.has(f.id));
  }, [uploadedFiles, selectedIds]);

  useEffect(() => {
    if (selectedFiles.length > 0) {
      if (!activeFileTabId || !selectedFiles.some((f) => f.id === activeFileTabId)) setActiveFileTabId(selectedFiles[0].id);
    } else if (activeFileTabId !== null) {
      setActiveFileTabId(null);
    }
  }, [selectedFiles, activeFileTabId, setActiveFileTabId]);

  if (isLoading && uploadedFiles.length === 0) {
    return (
      <div className="cdr-workspace">
        <LoadingSpinner message="Loading data..." />
      </div>
    );
  }
  // A failed import is reported by its panel; records loaded before stay in view.
  if (error && uploadedFiles.length === 0) {
    return (
      <div className="cdr-workspace">
        <ErrorPanel text={error} />
      </div>
    );
  }
  if (uploadedFiles.length === 0) {
    return (
      <div className="cdr-workspace">
        <div className="cdr-welcome card">
          <h2>CDR Analysis Workspace</h2>
          <p>
            Upload your Call Detail Records (CDR) to begin. Analyze call patterns, visualize networks, track suspect
            movements, and uncover critical insights from your data.
          </p>
          <div className="cdr-welcome-features">
            {['Graph Analysis', 'Tower Activity', 'Inter-CDR Links', 'Activity Ranking'].map((l) => (
              <span key={l} className="badge">
                {l}
              </span>
            ))}
          </div>
        </div>
      </div>
    );
  }

  let notice: ReactNode = null;
  if (selectedFiles.length === 0) {
    notice = (
      <Notice
        title="No Files Selected"
        text="No files selected in filters. Please select files in 'Show Filters' > 'Filter by Files' to view their data."
        suggestions={["Click 'Show Filters' button", "Select files from 'Filter by Files' section", 'Or select a file tab above']}
      />
    );
  } else if (!activeFileTabId) {
    notice = <Notice title="Select a File" text="Select a file tab above to view its records." />;
  }

  return (
    <div className="cdr-workspace">
      {selectedFiles.length > 1 && (
        <div className="cdr-file-tabs" role="tablist">
          <span className="cdr-file-tabs-label">Select File to View:</span>
          {selectedFiles.map((f) => (
            <button
              key={f.id}
              type="button"
              role="tab"
              aria-selected={f.id === activeFileTabId}
              className={f.id === activeFileTabId ? 'cdr-file-tab active' : 'cdr-file-tab'}
              data-file-tab={f.id}
              onClick={() => setActiveFileTabId(f.id)}
            >
              {fileLabel(f)}
            </button>
          ))}
        </div>
      )}
      <CdrDataGrid notice={notice} />
    </div>
  );
}

// ---------- filter controls ----------

export function CdrFilterControls() {
  const { filterState, setFilterState, getUniqueValues, uploadedFiles } = useCDRContext();
  const [draft, setDraft] = useState<CdrFilterState>(filterState);
  useEffect(() => setDraft(filterState), [filterState]);
  const presets = useMemo(() => datePresets(new Date()), []);
  const usageTypes = useMemo(() => getUniqueValues('USAGE_TYPE'), [getUniqueValues]);
  const networkTypes = useMemo(() => getUniqueValues('NETWORK_TYPE'), [getUniqueValues]);

  const toggle = (key: 'usageTypes' | 'networkTypes' | 'selectedFileIds', value: string) =>
    setDraft((d) => ({
      ...d,
      [key]: d[key].includes(value) ? d[key].filter((v) => v !== value) : [...d[key], value],
    }));
  const numberOrNull = (text: string) => (text.trim() === '' || Number.isNaN(Number(text)) ? null : Number(text));

  const checkList = (title: string, key: 'usageTypes' | 'networkTypes', values: string[]) =>
    values.length > 0 && (
      <fieldset className="cdr-filter-group">
        <legend>{title}</legend>
        <div className="cdr-checks">
          {values.map((v) => (
            <label key={v}>
              <input type="checkbox" checked={draft[key].includes(v)} onChange={() => toggle(key, v)} /> {v === '' ? '(empty)' : v}
            </label>
          ))}
        </div>
      </fieldset>
    );

  return (
    <section className="cdr-filter-controls card" aria-label="Filter Controls">
      <h3>Filter Controls</h3>
      <div className="cdr-filter-group">
        <div className="cdr-filter-label">Quick Date Filters</div>
        <div className="cdr-presets">
          {presets.map((p) => (
            <button
              key={p.label}
              type="button"
              className={draft.dateFrom === p.from && draft.dateTo === p.to ? 'btn btn-small btn-primary' : 'btn btn-small'}
              onClick={() => {
                const next = { ...draft, dateFrom: p.from, dateTo: p.to };
                setDraft(next);
                setFilterState(next);
              }}
            >
              {p.label}
            </button>
          ))}
        </div>
      </div>
      <div className="cdr-filter-fields">
        <label>
          Search Term
          <input
            type="text"
            placeholder="APARTY, BPARTY, Address etc."
            value={draft.searchTerm}
            onChange={(e) => setDraft({ ...draft, searchTerm: e.target.value })}
          />
        </label>
        <label>
          Date From
          <input type="date" value={draft.dateFrom} onChange={(e) => setDraft({ ...draft, dateFrom: e.target.value })} />
        </label>
        <label>
          Date To
          <input type="date" value={draft.dateTo} onChange={(e) => setDraft({ ...draft, dateTo: e.target.value })} />
        </label>
        <fieldset className="cdr-duration">
          <legend>Call Duration (seconds)</legend>
          <input
            type="number"
            placeholder="Min"
            aria-label="Min"
            value={draft.minDuration ?? ''}
            onChange={(e) => setDraft({ ...draft, minDuration: numberOrNull(e.target.value) })}
          />
          <input
            type="number"
            placeholder="Max"
            aria-label="Max"
            value={draft.maxDuration ?? ''}
            onChange={(e) => setDraft({ ...draft, maxDuration: numberOrNull(e.target.value) })}
          />
        </fieldset>
      </div>
      {checkList('Usage Types', 'usageTypes', usageTypes)}
      {checkList('Network Types', 'networkTypes', networkTypes)}
      {uploadedFiles.length > 1 && (
        <fieldset className="cdr-filter-group">
          <legend>Filter by Files</legend>
          <div className="cdr-checks">
            {uploadedFiles.map((f) => (
              <label key={f.id}>
                <input type="checkbox" checked={draft.selectedFileIds.includes(f.id)} onChange={() => toggle('selectedFileIds', f.id)} />{' '}
                {fileLabel(f)}
              </label>
            ))}
          </div>
        </fieldset>
      )}
      <div className="cdr-filter-actions">
        <button type="button" className="btn btn-primary" onClick={() => setFilterState(draft)}>
          Apply Filters
        </button>
        <button
          type="button"
          className="btn"
          onClick={() => {
            const reset = { ...freshCdrFilterState(), selectedFileIds: uploadedFiles.map((f) => f.id) };
            setDraft(reset);
            setFilterState(reset);
          }}
        >
          Reset Filters
        </button>
      </div>
    </section>
  );
}

// ---------- grid ----------
// The export menu and the watch tooltip carry a "modal" class: the frame lets
// only such elements rise above the sticky table header.

function useWatchMap() {
  const watchlist = useWatchlist();
  const cases = useOptionalInvestigationFiles();
  const suspects = watchlist?.suspects;
  const files = cases?.investigationFiles;
  return useMemo(() => buildWatchMap(suspects ?? [], files ?? []), [suspects, files]);
}

export function CdrDataGrid({ notice }: { notice?: ReactNode }) {
  const { uploadedFiles, filterState, globallyFilteredRecords, activeFileTabId, isLoading, error, towerPlacementProgress } = useCDRContext();
  const [showFilters, setShowFilters] = useState(false);
  const [sort, setSort] = useState<GridSort>(INITIAL_GRID_SORT);
  const [page, setPage] = useState(1);
  const [exportOpen, setExportOpen] = useState(false);
  const [hover, setHover] = useState<{ mark: WatchMark; x: number; y: number } | null>(null);
  const watchMap = useWatchMap();

  const activeFile = uploadedFiles.find((f) => f.id === activeFileTabId);
  const selectedFiles = useMemo(() => {
    const ids = new Set(filterState.selectedFileIds);
    return uploadedFiles.filter((f) => ids.has(f.id));
  }, [uploadedFiles, filterState.selectedFileIds]);

  const rows = useMemo(
    () => (activeFile ? globallyFilteredRecords.filter((r) => r.sourceFileId === activeFile.id) : globallyFilteredRecords),
    [globallyFilteredRecords, activeFile],
  );
  const columns = useMemo(() => {
    if (activeFile) return gridColumns([activeFile], false);
    const files = selectedFiles.length > 0 ? selectedFiles : uploadedFiles;
    return gridColumns(files, selectedFiles.length > 1);
  }, [activeFile, selectedFiles, uploadedFiles]);

  const sorted = useMemo(() => {
    // Times were parsed with the filtered list; look them up instead of parsing in the sort.
    const times = timesOfFiltered(globallyFilteredRecords);
    const position = new Map<CdrRecord, number>();
    if (rows !== globallyFilteredRecords) globallyFilteredRecords.forEach((r, i) => position.set(r, i));
    const timeOf = (r: CdrRecord, i: number) => times[rows === globallyFilteredRecords ? i : position.get(r)!];
    return sortRows(rows, sort, columns.find((c) => c.name === sort.column), timeOf);
  }, [rows, sort, columns, globallyFilteredRecords]);

  const pages = pageCount(sorted.length);
  const current = Math.min(page, pages);
  useEffect(() => setPage(1), [rows]);
  const pageRows = sorted.slice((current - 1) * GRID_PAGE_SIZE, current * GRID_PAGE_SIZE);
  const marks = useMemo(() => pageRows.map((r) => watchMarkOf(watchMap, r)), [pageRows, watchMap]);

  const headingFile = activeFile ?? (selectedFiles.length === 1 ? selectedFiles[0] : undefined);
  const base = exportBaseName(headingFile ? fileLabel(headingFile) : undefined);
  const runExport = (kind: 'csv' | 'xlsx' | 'pdf') => {
    setExportOpen(false);
    const headers = columns.map((c) => c.title);
    // Rows are made as the export reads them (a slice at a time for a large table).
    const table = exportRows(sorted, (r) => columns.map((c) => exportCellValue(r, c)));
    if (kind === 'csv') downloadCSV(`${base}.csv`, table, headers);
    else if (kind === 'xlsx') void exportExcel(`${base}.xlsx`, table, headers);
    else void exportPDF(`${base}.pdf`, table, headers, `CDR Data Export - ${base}`);
  };

  let body: ReactNode;
  if (notice) body = notice;
  else if (error && uploadedFiles.length === 0) body = <ErrorPanel text={error} />;
  else if (isLoading && rows.length === 0 && uploadedFiles.length > 0) body = <LoadingSpinner message="Applying filters..." />;
  else if (rows.length === 0 && uploadedFiles.length > 0 && (activeFile || selectedFiles.length > 0)) {
    body = (
      <Notice
        title="No Records Found"
        text="No records match the current filters for the selected file tab."
        suggestions={['Try adjusting your filter criteria', 'Select different files to view', 'Clear filters to see all records']}
      />
    );
  } else if (!activeFile && selectedFiles.length === 0) {
    body = (
      <Notice
        title="No Files Selected"
        text="Please select a file tab or files in the 'Filter by Files' section to view data."
        suggestions={['Select a file from the tabs above', "Or use 'Show Filters' to select files"]}
      />
    );
  } else {
    body = (
      <>
        <div className="cdr-grid-scroll">
          <table className="cdr-grid">
            <thead>
              <tr>
                {columns.map((c) => (
                  <th
                    key={c.name}
                    data-column={c.name}
                    aria-sort={sort.column === c.name ? (sort.direction === 'asc' ? 'ascending' : 'descending') : 'none'}
                    onClick={() => {
                      setSort(nextSort(sort, c.name));
                      setPage(1);
                    }}
                  >
                    {c.title}
                    <span className="cdr-sort-mark">{sort.column === c.name ? (sort.direction === 'asc' ? ' ▲' : ' ▼') : ''}</span>
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {pageRows.map((r, i) => {
                const mark = marks[i];
                return (
                  <tr
                    key={r.id}
                    className={mark ? `watched watched-${mark.source}` : undefined}
                    data-watch={mark?.source}
                    onMouseMove={mark ? (e) => setHover({ mark, x: e.clientX, y: e.clientY }) : undefined}
                    onMouseLeave={mark ? () => setHover(null) : undefined}
                  >
                    {columns.map((c) => (
                      <td key={c.name}>{cellText(r, c)}</td>
                    ))}
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
        {pages > 1 && (
          <Pager
            className="cdr-pager"
            page={current}
            pages={pages}
            onPage={setPage}
            label={<span className="cdr-page-info">Page {current} of {pages} (Total: {sorted.length} records)</span>}
          />
        )}
      </>
    );
  }

  const showTable = !notice && rows.length > 0;
  return (
    <div className="cdr-grid-panel">
      {towerPlacementProgress !== null && (
        <p className="cdr-grid-placing" role="status">
          Placing the records on the tower list… {Math.round(towerPlacementProgress * 100)}%
        </p>
      )}
      <div className="cdr-grid-toolbar">
        {showTable ? (
          <h2 className="cdr-grid-heading">
            Displaying {rows.length} Records {headingFile ? `for ${fileLabel(headingFile)}` : '(Across Selected Files)'}
          </h2>
        ) : (
          <span />
        )}
        <div className="cdr-grid-actions">
          <button type="button" className="btn btn-small" onClick={() => setShowFilters((v) => !v)}>
            {showFilters ? 'Hide Filters' : 'Show Filters'}
          </button>
          {showTable && (
            <div className="cdr-export">
              <button type="button" className="btn btn-small btn-success" aria-expanded={exportOpen} onClick={() => setExportOpen((v) => !v)}>
                Export
              </button>
              {exportOpen && (
                <div className="cdr-export-menu cdr-popover-modal" role="menu">
                  <button type="button" role="menuitem" onClick={() => runExport('csv')}>
                    Export as CSV
                  </button>
                  <button type="button" role="menuitem" onClick={() => runExport('xlsx')}>
                    Export as Excel
                  </button>
                  <button type="button" role="menuitem" onClick={() => runExport('pdf')}>
                    Export as PDF
                  </button>
                </div>
              )}
            </div>
          )}
        </div>
      </div>
      {showFilters && <CdrFilterControls />}
      {body}
      {hover && (
        <div className="cdr-watch-tooltip cdr-popover-modal" role="tooltip" style={{ left: hover.x + 14, top: hover.y + 14 }}>
          <strong>{hover.mark.source === 'investigation' ? '🔍 Investigation Case' : '👤 Watchlist Suspect'}</strong>
          {hover.mark.caseName !== undefined && <div>Case: {hover.mark.caseName}</div>}
          <div>Suspect: {hover.mark.suspectName}</div>
        </div>
      )}
    </div>
  );
}
