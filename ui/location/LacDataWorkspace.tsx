// The LAC data workspace: landing card, the store's filter editor, one tab per
// selected file and the sorted, paged record grid of the active file.
import { useEffect, useMemo, useRef, useState } from 'react';
import { FileTabs } from '../base/FileTabs';
import { AlertPanel } from '../base/AlertPanel';
import { formatDateTime } from '../base/dateUtils';
import { downloadCSV, exportDateTime, exportExcel, exportPDF, exportRows } from '../base/exportUtils';
import { LoadingSpinner } from '../base/LoadingSpinner';
import type { ViewProps } from '../base/viewTypes';
import { useLACContext } from './LACContext';
import type { LacFile, LacFilterState, LacRecord } from './lacRecord';
import { fileSafe, LacTable, RunProgress, toggleSort, usePage, type Sort } from './lacViewKit';
import { lacGridSteps } from './lacGridRows';
import { isLargeRecordList } from '../base/workSize';
import { everyTenthSecond, messageTurn, runSliced, runToEnd } from '../base/slicedWork';
import './lacViews.css';
import { fieldTitle, gridFields } from '../records/sourceDescription';
import { LAC_DESCRIPTION, type LacField } from './lacDescription';
import { lacColumnKey, resolveLacHeader } from './lacImport';

export const GRID_COLUMNS: readonly string[] = gridFields(LAC_DESCRIPTION);
/** A grid column: a LAC field, or the key of a column the import kept under its own title. */
type GridColumn = LacField | string;
const GRID_PAGE = 20;
const heading = (c: string) => fieldTitle(LAC_DESCRIPTION, c);

/**
 * The grid's columns for a file: the fields the description shows, then the
 * file's columns the LAC fields do not know, under their own titles, in
 * title order (as the CDR grid shows them).
 */
export function lacGridColumns(file: Pick<LacFile, 'headers'> | undefined): string[] {
  const own = new Set<string>();
  for (const h of file?.headers ?? []) {
    const title = String(h);
    if (title.trim() !== '' && resolveLacHeader(title) === null) own.add(lacColumnKey(title));
  }
  return [...GRID_COLUMNS, ...[...own].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))];
}
const fileLabel = (f: LacFile) => f.sourceName || f.name;

export { sortGrid } from './lacGridRows';

export function gridCell(r: LacRecord, c: GridColumn): string {
  const v = r[c];
  if (v === undefined || v === null || v === '') return 'N/A';
  return c === 'DATE_TIME' ? formatDateTime(v) : String(v);
}

/** A cell as the exports take it: the time as a date-time, every other cell its text. */
export function gridExportCell(r: LacRecord, c: GridColumn): unknown {
  const v = r[c];
  return c === 'DATE_TIME' && v !== undefined && v !== null && v !== '' ? exportDateTime(v) : gridCell(r, c);
}

/** The grid's export name: the file's source name made file-safe, lower-cased. */
export const gridExportName = (f: LacFile | undefined) => (f ? fileSafe(f.sourceName || f.name).toLowerCase() : 'lac_data_export');

function FilterEditor() {
  const { lacFilterState, setLACFilterState, getUniqueLACValues, uploadedLACFiles } = useLACContext();
  const [draft, setDraft] = useState<LacFilterState>(lacFilterState);
  useEffect(() => setDraft(lacFilterState), [lacFilterState]);
  const usageTypes = useMemo(() => getUniqueLACValues('USAGE_TYPE'), [getUniqueLACValues]);
  const toggle = (key: 'usageTypes' | 'selectedFileIds', v: string) =>
    setDraft((d) => {
      const list = d[key] ?? [];
      return { ...d, [key]: list.includes(v) ? list.filter((x) => x !== v) : [...list, v] };
    });
  const reset = () => {
    const next: LacFilterState = { searchTerm: '', selectedFileIds: uploadedLACFiles.map((f) => f.id), usageTypes: [], lac: '', cellId: '' };
    setDraft(next);
    setLACFilterState(next);
  };
  return (
    <section className="card lacv-filters" aria-label="LAC/Cell Filter Controls">
      <h3>LAC/Cell Filter Controls</h3>
      <div className="lacv-fields">
        <label>Search Term
          <input value={draft.searchTerm} placeholder="MSISDN, IMEI, Address etc." onChange={(e) => setDraft({ ...draft, searchTerm: e.target.value })} data-testid="lac-filter-search" />
        </label>
        <label>Date From<input type="date" value={draft.dateFrom ?? ''} onChange={(e) => setDraft({ ...draft, dateFrom: e.target.value || undefined })} /></label>
        <label>Date To<input type="date" value={draft.dateTo ?? ''} onChange={(e) => setDraft({ ...draft, dateTo: e.target.value || undefined })} /></label>
        <fieldset className="lacv-inline">
          <legend>Location</legend>
          <label>LAC<input value={draft.lac ?? ''} onChange={(e) => setDraft({ ...draft, lac: e.target.value })} /></label>
          <label>Cell ID<input value={draft.cellId ?? ''} onChange={(e) => setDraft({ ...draft, cellId: e.target.value })} /></label>
        </fieldset>
      </div>
      {usageTypes.length > 0 && (
        <fieldset className="lacv-checks">
          <legend>Usage Types</legend>
          {usageTypes.map((u) => (
            <label key={u}><input type="checkbox" checked={(draft.usageTypes ?? []).includes(u)} onChange={() => toggle('usageTypes', u)} /> {u}</label>
          ))}
        </fieldset>
      )}
      {uploadedLACFiles.length > 1 && (
        <fieldset className="lacv-checks">
          <legend>Filter by Files</legend>
          {uploadedLACFiles.map((f) => (
            <label key={f.id}><input type="checkbox" checked={draft.selectedFileIds.includes(f.id)} onChange={() => toggle('selectedFileIds', f.id)} /> {fileLabel(f)}</label>
          ))}
        </fieldset>
      )}
      <div className="lacv-actions">
        <button type="button" className="btn btn-primary" onClick={() => setLACFilterState(draft)}>Apply Filters</button>
        <button type="button" className="btn" onClick={reset}>Reset Filters</button>
      </div>
    </section>
  );
}

// The menu carries a "modal" class: the frame keeps stacking levels only for
// modals, and the grid's sticky header would otherwise cover the open menu.
function ExportMenu({ rows, file }: { rows: LacRecord[]; file: LacFile | undefined }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => box.current && !box.current.contains(e.target as Node) && setOpen(false);
    document.addEventListener('mousedown', away);
    return () => document.removeEventListener('mousedown', away);
  }, [open]);
  const name = gridExportName(file);
  const columns = lacGridColumns(file);
  const table = () => exportRows(rows, (r) => columns.map((c) => gridExportCell(r, c)));
  const headers = columns.map(heading);
  const pick = (run: () => void | Promise<void>) => {
    setOpen(false);
    void run();
  };
  return (
    <div className="lacv-menu" ref={box}>
      <button type="button" className="btn btn-small" onClick={() => setOpen((o) => !o)} aria-expanded={open}>Export</button>
      {open && (
        <div className="lacv-menu-list lacv-popover-modal card" role="menu">
          <button type="button" role="menuitem" onClick={() => pick(() => downloadCSV(`${name}.csv`, table(), headers))}>Export as CSV</button>
          <button type="button" role="menuitem" onClick={() => pick(() => exportExcel(`${name}.xlsx`, table(), headers))}>Export as Excel</button>
          <button type="button" role="menuitem" onClick={() => pick(() => exportPDF(`${name}.pdf`, table(), headers, `LAC Data Export - ${name}`))}>Export as PDF</button>
        </div>
      )}
    </div>
  );
}

/** The longest stretch of the grid's rows made at once before the window gets a turn. */
const GRID_SLICE_MS = 10;

interface GridRows {
  list: readonly LacRecord[];
  fileId: string;
  sort: Sort<GridColumn>;
  rows: LacRecord[];
}

/**
 * The file's records of the store's list in the grid's order: made at once
 * for a small list, in slices for a large one (null until made, with the
 * share done so far).
 */
function useGridRows(list: readonly LacRecord[], fileId: string | undefined, sort: Sort<GridColumn>) {
  const large = isLargeRecordList(list.length);
  const atOnce = useMemo(
    () => (fileId !== undefined && !large ? runToEnd(lacGridSteps(list, fileId, sort)) : null),
    [list, fileId, sort, large],
  );
  const [made, setMade] = useState<GridRows | null>(null);
  // The share shown belongs to the run that reported it: a new run shows none
  // done from its first drawing, not where the run before it stopped.
  const [shown, setShown] = useState<{ list: readonly LacRecord[]; fileId: string | undefined; sort: Sort<GridColumn>; share: number } | null>(null);
  const share = shown !== null && shown.list === list && shown.fileId === fileId && shown.sort === sort ? shown.share : 0;
  const ready = made !== null && made.list === list && made.fileId === fileId && made.sort === sort;
  useEffect(() => {
    if (fileId === undefined || !large || ready) return;
    const controller = new AbortController();
    const { signal } = controller;
    runSliced(lacGridSteps(list, fileId, sort), {
      budgetMs: GRID_SLICE_MS,
      turn: messageTurn,
      signal,
      onProgress: everyTenthSecond((f) => setShown({ list, fileId, sort, share: Math.floor(f * 100) })),
    }).then(
      (rows) => {
        if (!signal.aborted) setMade({ list, fileId, sort, rows });
      },
      (err) => {
        if (!signal.aborted) console.error('The LAC grid could not be prepared:', err);
      },
    );
    return () => controller.abort();
  }, [list, fileId, sort, large, ready]);
  return { rows: atOnce ?? (ready ? made.rows : null), share };
}

function RecordGrid({ file }: { file: LacFile | undefined }) {
  const { globallyFilteredLACRecords, isLoading, lacListProgress } = useLACContext();
  const [sort, setSort] = useState<Sort<GridColumn>>({ key: 'DATE_TIME', dir: 'desc' });
  const grid = useGridRows(globallyFilteredLACRecords, lacListProgress === null ? file?.id : undefined, sort);
  const sorted = grid.rows ?? [];
  const columns = useMemo(() => lacGridColumns(file), [file]);
  const pg = usePage(GRID_PAGE, sorted.length, `${file?.id}|${sort.key}|${sort.dir}|${sorted.length}`);
  if (!file) return null;
  if (lacListProgress !== null) {
    return <RunProgress text="Applying filters..." progress={Math.floor(lacListProgress * 100)} testId="lac-grid-progress" />;
  }
  if (!grid.rows) return <RunProgress text="Sorting records..." progress={grid.share} testId="lac-grid-progress" />;
  if (sorted.length === 0) {
    if (isLoading) return <LoadingSpinner message="Applying filters..." />;
    return (
      <AlertPanel type="search" title="No Records Found" message="No records match the current filters for the selected file(s)."
        suggestions={['Try adjusting your filter criteria', 'Select different files to view', 'Clear filters to see all records']} />
    );
  }
  return (
    <section className="card lacv-section" data-testid="lac-grid">
      <div className="lacv-section-head">
        <h3>Displaying {sorted.length} Records <span className="muted">for {fileLabel(file)}</span></h3>
        <ExportMenu rows={sorted} file={file} />
      </div>
      {/* One page of records: no pager at all while they fit on one. */}
      <LacTable rows={sorted} page={pg} total={pg.pages > 1 ? sorted.length : undefined} unit="records" rowKey={(r) => r.id} sort={sort}
        onSort={(c) => setSort((s) => toggleSort(s, c, 'asc'))} columns={columns.map((c) => ({ id: c, label: heading(c), sortKey: c, cell: (r: LacRecord) => gridCell(r, c) }))} />
    </section>
  );
}

export function LacDataWorkspace(_props: ViewProps) {
  const { uploadedLACFiles, lacFilterState, activeFileTabId, setActiveFileTabId, error } = useLACContext();
  const [showFilters, setShowFilters] = useState(false);
  const selected = useMemo(() => {
    const ids = new Set(lacFilterState.selectedFileIds);
    return uploadedLACFiles.filter((f) => ids.has(f.id));
  }, [uploadedLACFiles, lacFilterState.selectedFileIds]);

  // While any file is selected the grid shows exactly one of them.
  useEffect(() => {
    if (selected.length > 0) {
      if (!activeFileTabId || !selected.some((f) => f.id === activeFileTabId)) setActiveFileTabId(selected[0].id);
    } else if (activeFileTabId !== null) setActiveFileTabId(null);
  }, [selected, activeFileTabId, setActiveFileTabId]);

  if (uploadedLACFiles.length === 0) {
    return (
      <div className="lacv-view" data-testid="lac-workspace">
        <div className="card lacv-welcome">
          <h2>LAC & Cell Analysis Workspace</h2>
          <p>
            Upload your Location Area Code (LAC) & Cell ID data to analyze device movements and co-location patterns. Uncover
            critical connections by tracking where and when devices were present.
          </p>
          <div className="lacv-tiles">
            {['Same Time Same Tower', 'Frequent Presence', 'Multi-SIM IMEI Linkage', 'Tower Travel Pattern'].map((t) => (
              <span key={t} className="lacv-tile">{t}</span>
            ))}
          </div>
        </div>
      </div>
    );
  }

  const active = selected.find((f) => f.id === activeFileTabId);
  return (
    <div className="lacv-view" data-testid="lac-workspace">
      <div className="lacv-actions">
        <button type="button" className="btn btn-small" onClick={() => setShowFilters((s) => !s)}>{showFilters ? 'Hide Filters' : 'Show Filters'}</button>
      </div>
      {showFilters && <FilterEditor />}
      {error && <AlertPanel type="error" title="Error Loading Data" message={error} />}
      <FileTabs files={selected} activeId={activeFileTabId} onActive={setActiveFileTabId} label="Select File to View:"
        classes={{ bar: 'lacv-tabs', label: 'lacv-tabs-label', tab: 'lacv-tab' }} tabText={fileLabel} />
      {selected.length === 0 ? (
        <>
          <p className="lacv-warning">No files selected in filters. Please select files in 'Filter by Files' to view their data.</p>
          <AlertPanel type="filter" title="No Files Selected" message="Please select a file tab or files in the 'Filter by Files' section to view data."
            suggestions={['Select a file from the tabs above', "Or use 'Show Filters' to select files"]} />
        </>
      ) : (
        <RecordGrid file={active} />
      )}
    </div>
  );
}
