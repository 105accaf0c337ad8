// The record grids and timelines of the three statement stores, and the
// mobile-finance landing. One grid component; each member hands in its
// columns, cells, order, texts and filter panel.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { downloadCSV, exportRows } from '../base/exportUtils';
import { Pager, SortHeader } from '../base/viewKit';
import type { UploadedDataFile } from '../records/uploadedDataFile';
import { useBkashContext, useNagadContext, useRoketContext } from './StatementContexts';
import { BkashFilterControls, NagadFilterControls, RoketFilterControls } from './StatementFilterPanels';
import {
  BKASH_AMOUNT_FIELDS, BKASH_NUMERIC_FIELDS, BKASH_TIME_FIELDS, bkashField, bkashGridHeaders, bkashGridRank, bkashTimelineColumns,
  bkashTimelineRank, bkashTitle, cellText, exportBaseName, gridHeaders, NAGAD_AMOUNT_FIELDS, NAGAD_NUMERIC_FIELDS,
  NAGAD_TIME_FIELDS, nagadDefaultHeaders, nagadField, nagadGridRank, nagadTimelineColumns, nagadTimelineRank, nagadTitle,
  orderColumns, PAGE_SIZE, roketField, roketGridHeaders, roketGridRank, sortRecords, SOURCE_COLUMN, splitCapitals,
  type CellRules, type SortRules,
} from './statementGrid';
import './mobileMoney.css';

type AnyFile = UploadedDataFile<object>;

interface GridMember {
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

function RecordsGrid(m: GridMember) {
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

  const exportCsv = () => {
    if (sorted.length === 0) {
      window.alert('No data to export.');
      return;
    }
    downloadCSV(m.exportName(active, selectedFiles), exportRows(sorted, (r) => m.columns.map((c) => text(r, c))), m.columns.map(m.title));
  };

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
      {showFilters && m.filterPanel}
      {selectedIds.length === 0 && <p className="mm-warning" role="status">{m.texts.noSelection}</p>}
      {m.rows.length === 0 && selectedIds.length > 0 ? (
        <p className="mm-empty-inline">{m.texts.noMatch}</p>
      ) : (
        <>
          <div className="mm-table-wrap">
            <table className="mm-table" data-testid="mm-records-table">
              <thead>
                <tr>
                  {m.columns.map((c) => {
                    const f = m.field(c);
                    // The sort names the record field; the head is the column's.
                    return <SortHeader key={c} label={m.title(c)} k={c} sort={{ key: sort.field === f ? c : null, dir: sort.dir }} onSort={clickColumn} unsortedAria="none" />;
                  })}
                </tr>
              </thead>
              <tbody>
                {pageRows.map((r, i) => (
                  <tr key={(r as { id?: string }).id ?? i}>
                    {m.columns.map((c) => <td key={c}>{cell(r, c)}</td>)}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {pages > 1 && (
            <Pager className="mm-pager" page={at} pages={pages} onPage={setPage} label={<span>Page {at} of {pages} (Total: {sorted.length} records)</span>} />
          )}
        </>
      )}
    </div>
  );
}

const nagadCells: CellRules = { timeFields: NAGAD_TIME_FIELDS, amountFields: NAGAD_AMOUNT_FIELDS };
const nagadSort: SortRules = { timeFields: NAGAD_TIME_FIELDS, numericFields: NAGAD_NUMERIC_FIELDS };
const bkashCells: CellRules = { timeFields: BKASH_TIME_FIELDS, amountFields: BKASH_AMOUNT_FIELDS };
const bkashSort: SortRules = { timeFields: BKASH_TIME_FIELDS, numericFields: BKASH_NUMERIC_FIELDS };
const noRules: SortRules = { timeFields: new Set(), numericFields: new Set(['rowindex', 'rowIndex']) };
const nagadAmountClass = (d: string | undefined) => (d === 'CREDIT' ? 'mm-credit' : d === 'DEBIT' ? 'mm-debit' : undefined);
const bkashAmountClass = (d: string | undefined, n: number) => (n > 0 && d === 'CREDIT' ? 'mm-credit' : n > 0 && d === 'DEBIT' ? 'mm-debit' : undefined);
const bkashDescFirst = (f: string) => BKASH_NUMERIC_FIELDS.has(f) || BKASH_TIME_FIELDS.has(f);

/** With no tab active and none or several files selected, the rows' file is shown too. */
const needsSource = (activeId: string | null, selected: number) => !activeId && selected !== 1;
const across = (active: AnyFile | undefined, selected: number) =>
  active ? ` for ${active.sourceName}` : selected > 1 ? ` (Across ${selected} files)` : '';
const fileExport = (fallback: string) => (active: AnyFile | undefined) => (active ? exportBaseName(active.sourceName) : fallback) + '.csv';

export function NagadDataGrid() {
  const s = useNagadContext();
  const files = s.uploadedNagadFiles as unknown as AnyFile[];
  const sel = s.nagadFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(gridHeaders(files, sel, s.activeFileTabId, nagadDefaultHeaders), nagadGridRank);
    return needsSource(s.activeFileTabId, sel.length) ? [...cols, SOURCE_COLUMN] : cols;
  }, [files, sel, s.activeFileTabId]);
  return (
    <RecordsGrid testId="nagad-data-grid" files={files} rows={s.filteredNagadRecords} selectedIds={sel} activeId={s.activeFileTabId}
      setActiveId={s.setActiveFileTabId} isLoading={s.isLoading} error={s.error} tabsLabel="Select Nagad File to View:"
      fileList={{ label: 'Uploaded Nagad Statement Files:', rename: s.updateNagadFileSourceName, remove: s.removeNagadFile }}
      columns={columns} field={nagadField} title={nagadTitle} cellRules={nagadCells} sortRules={nagadSort}
      initialSort={{ field: 'TXN_DATE_TIME', dir: 'desc' }} badgeField="TXN_TYPE_DR_CR" amountColourField="TXN_AMT" amountClass={nagadAmountClass}
      directionOf={(r) => (r as { TXN_TYPE_DR_CR?: string }).TXN_TYPE_DR_CR}
      heading={(n, a, k) => `Nagad Statement Records (${n})${across(a, k)}`} exportName={fileExport('nagad_statement_export')} exportLabel="Export CSV"
      texts={{
        loading: 'Applying filters to Nagad data...', noSelection: "Please select files in 'Filter by Nagad Files' to view data.",
        noMatch: 'No Nagad records match the current filters for the selected file(s).', noFiles: 'No Nagad statement files uploaded yet.',
      }}
      filterPanel={<NagadFilterControls />} />
  );
}

export function NagadTransactionTimeline() {
  const s = useNagadContext();
  const files = s.uploadedNagadFiles as unknown as AnyFile[];
  const sel = s.nagadFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(nagadTimelineColumns(files, sel), nagadTimelineRank);
    return sel.length !== 1 && !cols.includes(SOURCE_COLUMN) ? [...cols, SOURCE_COLUMN] : cols;
  }, [files, sel]);
  return (
    <RecordsGrid testId="nagad-timeline" files={files} rows={s.filteredNagadRecords} selectedIds={sel} activeId={null}
      isLoading={s.isLoading} error={s.error} columns={columns} field={nagadField} title={nagadTitle} cellRules={nagadCells} sortRules={nagadSort}
      initialSort={{ field: 'TXN_DATE_TIME', dir: 'desc' }} badgeField="TXN_TYPE_DR_CR" amountColourField="TXN_AMT" amountClass={nagadAmountClass}
      directionOf={(r) => (r as { TXN_TYPE_DR_CR?: string }).TXN_TYPE_DR_CR}
      heading={(n) => `Nagad Transaction Timeline (${n})`}
      exportName={(_a, selected) => (selected.length === 1 ? exportBaseName(selected[0].sourceName) : 'nagad_timeline_export') + '.csv'}
      exportLabel="Export Timeline"
      texts={{
        loading: 'Loading Nagad timeline...', noSelection: "Please select Nagad files in 'Filter Controls' to view their timeline.",
        noMatch: 'No Nagad transactions match the current filters for the selected file(s).',
        noFiles: "No Nagad statement files uploaded yet. Please upload files in the 'Nagad Data Grid' tab.",
      }}
      filterPanel={<NagadFilterControls />} />
  );
}

export function BkashDataGrid() {
  const s = useBkashContext();
  const files = s.uploadedBkashFiles as unknown as AnyFile[];
  const sel = s.bkashFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const base = gridHeaders(files, sel, s.activeFileTabId, bkashGridHeaders.filter((h) => h !== 'fileName'))
      .filter((c) => bkashField(c) !== 'fileName');
    const cols = orderColumns(base, bkashGridRank);
    if (!needsSource(s.activeFileTabId, sel.length)) return cols;
    const at = cols.findIndex((c) => bkashField(c) === 'balance');
    return at < 0 ? [...cols, 'fileName'] : [...cols.slice(0, at + 1), 'fileName', ...cols.slice(at + 1)];
  }, [files, sel, s.activeFileTabId]);
  return (
    <RecordsGrid testId="bkash-data-grid" files={files} rows={s.filteredBkashRecords} selectedIds={sel} activeId={s.activeFileTabId}
      setActiveId={s.setActiveFileTabId} isLoading={s.isLoading} error={s.error} tabsLabel="Select bKash File to View:"
      columns={columns} field={bkashField} title={bkashTitle} cellRules={bkashCells} sortRules={bkashSort} descFirst={bkashDescFirst}
      initialSort={{ field: 'transactionDate', dir: 'desc' }} badgeField="transactionDirection" amountColourField="transactedAmount" amountClass={bkashAmountClass}
      directionOf={(r) => (r as { transactionDirection?: string }).transactionDirection}
      heading={(n, a, k) => `bKash Transactions (${n})${across(a, k)}`} exportName={fileExport('bkash_statement_export')} exportLabel="Export CSV"
      texts={{
        loading: 'Applying filters to bKash data...', noSelection: "Please select files in 'Filter by bKash Files' to view data.",
        noMatch: 'No bKash records match the current filters for the selected file(s).', noFiles: 'No bKash statement files uploaded yet.',
      }}
      filterPanel={<BkashFilterControls />} />
  );
}

export function BkashTransactionTimeline() {
  const s = useBkashContext();
  const files = s.uploadedBkashFiles as unknown as AnyFile[];
  const sel = s.bkashFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(bkashTimelineColumns(files, sel), bkashTimelineRank);
    return sel.length !== 1 && !cols.some((c) => bkashField(c) === 'fileName') ? [...cols, SOURCE_COLUMN] : cols;
  }, [files, sel]);
  return (
    <RecordsGrid testId="bkash-timeline" files={files} rows={s.filteredBkashRecords} selectedIds={sel} activeId={null}
      isLoading={s.isLoading} error={s.error} columns={columns} field={bkashField}
      title={(c) => (c === SOURCE_COLUMN ? c : splitCapitals(c))} cellRules={bkashCells} sortRules={bkashSort} descFirst={bkashDescFirst}
      initialSort={{ field: 'transactionDate', dir: 'desc' }} badgeField="transactionDirection" amountColourField="transactedAmount" amountClass={bkashAmountClass}
      directionOf={(r) => (r as { transactionDirection?: string }).transactionDirection}
      heading={(n, _a, k) => `bKash Transaction Timeline (${n})${k > 1 ? ` (Across ${k} files)` : ''}`}
      exportName={() => 'bkash_timeline_export.csv'} exportLabel="Export Timeline"
      texts={{
        loading: 'Loading bKash timeline...', noSelection: "Please select bKash files in 'Filter Controls' to view their timeline.",
        noMatch: 'No bKash transactions match the current filters for the selected file(s).',
        noFiles: "No bKash statement files uploaded yet. Please upload files in the 'bKash Data Grid' tab.",
      }}
      filterPanel={<BkashFilterControls />} />
  );
}

export function RoketDataGrid() {
  const s = useRoketContext();
  const files = s.uploadedRoketFiles as unknown as AnyFile[];
  const sel = s.roketFilterState.selectedFileIds;
  const columns = useMemo(() => {
    const cols = orderColumns(gridHeaders(files, sel, s.activeFileTabId, roketGridHeaders.filter((h) => h !== 'fileName')), roketGridRank)
      .filter((c) => c !== 'fileName');
    return needsSource(s.activeFileTabId, sel.length) ? [...cols, 'fileName'] : cols;
  }, [files, sel, s.activeFileTabId]);
  return (
    <RecordsGrid testId="roket-data-grid" files={files} rows={s.filteredRoketRecords} selectedIds={sel} activeId={s.activeFileTabId}
      setActiveId={s.setActiveFileTabId} isLoading={s.isLoading} error={s.error} tabsLabel="Select Roket File to View:"
      fileList={{ label: 'Uploaded Roket Files:', rename: s.updateRoketFileSourceName, remove: s.removeRoketFile }}
      columns={columns} field={(c) => (c === 'fileName' ? 'fileName' : roketField(c))} title={(c) => c} rawCells
      cellRules={{ timeFields: new Set(), amountFields: new Set() }} sortRules={noRules}
      initialSort={{ field: 'rowIndex', dir: 'asc' }} directionOf={() => undefined}
      heading={(n, a, k) => `Roket Records (${n})${across(a, k)}`} exportName={fileExport('roket_data_export')} exportLabel="Export CSV"
      texts={{
        loading: 'Applying filters to Roket data...', noSelection: "Please select files in 'Filter by Roket Files' to view data.",
        noMatch: 'No Roket records match the current filters for the selected file(s).', noFiles: 'No Roket files uploaded yet.',
      }}
      filterPanel={<RoketFilterControls />} />
  );
}

export function MobileFinanceAnalysisLanding() {
  return (
    <div className="mm-view mm-landing" data-testid="mfs-landing">
      <h2>Mobile Finance Services Analysis</h2>
      <p className="mm-sub">Select a specific Mobile Finance Service from the ribbon toolbar above to begin your detailed analysis.</p>
      <div className="mm-tiles">
        <div className="card mm-tile mm-tile-nagad">Nagad</div>
        <div className="card mm-tile mm-tile-bkash">bKash</div>
        <div className="card mm-tile mm-tile-roket">Roket</div>
      </div>
    </div>
  );
}

