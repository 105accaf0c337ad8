// The record grid of the CDR data workspace: paged, sortable columns of the
// filtered records of the file tab (or the selected files), watch marks with
// their tooltip, the filter panel and the exports.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useRecordFocus } from '../base/recordFocus';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV, exportExcel, exportPDF, exportRows } from '../base/exportUtils';
import { useWatchlist, useOptionalInvestigationFiles } from '../records/watchStores';
import { Pager } from '../base/viewKit';
import { everyTenthSecond, messageTurn, runSliced } from '../base/slicedWork';
import { isLargeRecordList } from '../base/workSize';
import { useCDRContext } from './CDRContext';
import { CdrDataError, CdrDataNotice } from './CdrDataNotice';
import { CdrFilterControls } from './CdrFilterControls';
import { timesOfFiltered } from './cdrFilters';
import { fileRowsOf } from './towerEnrichment';
import type { CdrRecord } from './cdrRecord';
import {
  buildWatchMap,
  cellText,
  exportCellValue,
  exportBaseName,
  fileLabel,
  GRID_PAGE_SIZE,
  gridColumns,
  INITIAL_GRID_SORT,
  nextSort,
  pageCount,
  sortRows,
  sortRowsSteps,
  watchMarkOf,
  type GridColumn,
  type GridSort,
  type WatchMark,
} from './cdrGridModel';
import './cdrDataView.css';

function useWatchMap() {
  const watchlist = useWatchlist();
  const cases = useOptionalInvestigationFiles();
  const suspects = watchlist?.suspects;
  const files = cases?.investigationFiles;
  return useMemo(() => buildWatchMap(suspects ?? [], files ?? []), [suspects, files]);
}

const NO_ROWS: readonly CdrRecord[] = [];

/** The longest stretch of a large sort made at once before the window gets a turn. */
const SORT_SLICE_MS = 10;

interface SortInput {
  rows: readonly CdrRecord[];
  sort: GridSort;
  col: GridColumn | undefined;
  timeOf: (i: number) => number;
}

/**
 * The rows in the grid's order: at once for a small list, in slices for a
 * large one, the rows shown last standing in meanwhile (null when none were
 * shown yet), with the share done of the sort under way (null when none is).
 */
function useSortedRows(input: SortInput): { rows: readonly CdrRecord[] | null; sorting: number | null } {
  const large = isLargeRecordList(input.rows.length);
  const atOnce = useMemo(() => (large ? null : sortRows(input.rows, input.sort, input.col, input.timeOf)), [input, large]);
  const [made, setMade] = useState<{ input: SortInput; rows: readonly CdrRecord[] } | null>(null);
  // The share belongs to the run that reported it: a new run starts at none done.
  const [share, setShare] = useState<{ input: SortInput; share: number } | null>(null);
  const ready = made !== null && made.input === input;
  useEffect(() => {
    if (!large || ready) return;
    const controller = new AbortController();
    const { signal } = controller;
    runSliced(sortRowsSteps(input.rows, input.sort, input.col, input.timeOf), {
      budgetMs: SORT_SLICE_MS,
      turn: messageTurn,
      signal,
      onProgress: everyTenthSecond((f) => setShare({ input, share: f })),
    }).then(
      (rows) => {
        if (!signal.aborted) setMade({ input, rows });
      },
      (err) => {
        if (!signal.aborted) console.error('The CDR grid could not be sorted:', err);
      },
    );
    return () => controller.abort();
  }, [input, large, ready]);
  const current = atOnce ?? (ready ? made.rows : null);
  const shown = useRef<readonly CdrRecord[] | null>(null);
  useEffect(() => {
    if (current) shown.current = current;
  }, [current]);
  if (current) return { rows: current, sorting: null };
  return { rows: shown.current, sorting: share !== null && share.input === input ? share.share : 0 };
}

// The export menu and the watch tooltip carry a "modal" class: the frame lets
// only such elements rise above the sticky table header.
export function CdrDataGrid({ notice }: { notice?: ReactNode }) {
  const { uploadedFiles, filterState, globallyFilteredRecords, activeFileTabId, isLoading, error, towerPlacementProgress, cdrListProgress, filesToAnalyze } = useCDRContext();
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

  // The active file's records of the filtered list: their positions, read
  // through the placement (no placed record is made to be picked), and the
  // list over them; the filtered list itself where it holds that file alone.
  const picked = useMemo(() => {
    if (!activeFile) return null;
    // The active file alone under analysis, and the list shown already the
    // one made of that choice (not the previous list standing in while a
    // large store makes it): every row is the file's, with no pass over a
    // million rows to say so.
    if (cdrListProgress === null && filesToAnalyze.length === 1 && filesToAnalyze[0].id === activeFile.id) return null;
    const picked = fileRowsOf(globallyFilteredRecords, activeFile.id);
    return picked.at.length === globallyFilteredRecords.length ? null : picked;
  }, [globallyFilteredRecords, activeFile, filesToAnalyze, cdrListProgress]);
  const rows = picked ? picked.rows : globallyFilteredRecords;
  const columns = useMemo(() => {
    if (activeFile) return gridColumns([activeFile], false);
    const files = selectedFiles.length > 0 ? selectedFiles : uploadedFiles;
    return gridColumns(files, selectedFiles.length > 1);
  }, [activeFile, selectedFiles, uploadedFiles]);

  const sortInput = useMemo<SortInput>(() => {
    // Times were parsed with the filtered list; look them up instead of parsing in the sort.
    const times = timesOfFiltered(globallyFilteredRecords);
    const at = picked?.at;
    const timeOf = (i: number) => times[at ? at[i] : i];
    return { rows, sort, col: columns.find((c) => c.name === sort.column), timeOf };
  }, [rows, sort, columns, globallyFilteredRecords, picked]);
  const sortedRows = useSortedRows(sortInput);
  const sorted = sortedRows.rows ?? NO_ROWS;
  const sorting = sortedRows.sorting;

  const pages = pageCount(sorted.length);
  const current = Math.min(page, pages);
  useEffect(() => setPage(1), [rows]);
  // A record asked for (a global-search match): its page, marked and scrolled to.
  const focusId = useRecordFocus('CDR');
  const focusAt = useMemo(() => (focusId ? sorted.findIndex((r) => r.id === focusId) : -1), [focusId, sorted]);
  useEffect(() => {
    if (focusAt >= 0) setPage(Math.floor(focusAt / GRID_PAGE_SIZE) + 1);
  }, [focusAt, sorted]);
  useEffect(() => {
    if (focusAt < 0) return;
    // The page's rows compared by their id attribute: an id is imported text, never part of a selector.
    const rows = document.querySelectorAll<HTMLElement>('tr[data-record-id]');
    for (const tr of rows) if (tr.dataset.recordId === focusId) tr.scrollIntoView?.({ block: 'center' });
  }, [focusAt, focusId, current]);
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
  else if (error && uploadedFiles.length === 0) body = <CdrDataError text={error} />;
  else if (isLoading && rows.length === 0 && uploadedFiles.length > 0) body = <LoadingSpinner message="Applying filters..." />;
  else if (rows.length === 0 && uploadedFiles.length > 0 && (activeFile || selectedFiles.length > 0)) {
    body = (
      <CdrDataNotice
        title="No Records Found"
        text="No records match the current filters for the selected file tab."
        suggestions={['Try adjusting your filter criteria', 'Select different files to view', 'Clear filters to see all records']}
      />
    );
  } else if (!activeFile && selectedFiles.length === 0) {
    body = (
      <CdrDataNotice
        title="No Files Selected"
        text="Please select a file tab or files in the 'Filter by Files' section to view data."
        suggestions={['Select a file from the tabs above', "Or use 'Show Filters' to select files"]}
      />
    );
  } else if (sortedRows.rows === null) {
    body = <LoadingSpinner message="Sorting records..." />;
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
                    data-record-id={r.id}
                    className={[mark ? `watched watched-${mark.source}` : '', r.id === focusId ? 'cdr-row-focused' : ''].filter(Boolean).join(' ') || undefined}
                    aria-current={r.id === focusId ? 'true' : undefined}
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
      {towerPlacementProgress === null && cdrListProgress !== null && (
        <p className="cdr-grid-placing" role="status">
          Applying filters… {Math.round(cdrListProgress * 100)}%
        </p>
      )}
      {towerPlacementProgress === null && cdrListProgress === null && sorting !== null && (
        <p className="cdr-grid-placing" role="status" data-testid="cdr-grid-sorting">
          Sorting the records… {Math.round(sorting * 100)}%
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
              {/* The rows standing in during a sort are not the order asked for: nothing is exported until it is made. */}
              <button type="button" className="btn btn-small btn-success" aria-expanded={exportOpen} disabled={sorting !== null} onClick={() => setExportOpen((v) => !v)}>
                Export
              </button>
              {exportOpen && sorting === null && (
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
