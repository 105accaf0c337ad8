// The IPDR data grid: tiles, search, column panel, filters (the only editor
// of the store's filter state), typed sorting, pager and CSV export.
import { useEffect, useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable, type TableColumn } from '../base/SortTable';
import { useIPDRContext } from './IPDRContext';
import { Pager, Tiles } from './IpdrFrame';
import { formatBytes, ipdrColumnField } from './ipdrFormat';
import {
  columnFiles, gridCsvName, gridExport, INITIAL_GRID_SORT, IPDR_PAGE_SIZE_OPTIONS, ipdrCellText, ipdrGridColumns, nextGridSort, sortIpdrRows,
  type GridSort,
} from './ipdrGridModel';
import type { IpdrFilterState, IpdrRecord } from './ipdrRecord';
import { addUsers } from './ipdrAnalyses';
import { pageCount, utcDate } from './ipdrTable';
import './ipdr.css';

function MultiChoice({ label, values, chosen, onChange }: { label: string; values: string[]; chosen: string[]; onChange: (v: string[]) => void }) {
  if (values.length === 0) return null;
  const offered = values.slice(0, 20);
  return (
    <label>
      {label}
      <select multiple size={3} value={chosen} aria-label={label}
        onChange={(e) => onChange([...e.target.selectedOptions].map((o) => o.value))}>
        {offered.map((v) => <option key={v} value={v}>{v}</option>)}
      </select>
      {values.length > 20 && <span className="ipdr-hint">Showing first 20 of {values.length}</span>}
    </label>
  );
}

export function IpdrDataGrid() {
  const { uploadedIPDRFiles, filteredIPDRRecords, ipdrFilterState, setIPDRFilterState, isLoading, error, getUniqueIPDRValues, activeFileTabId } = useIPDRContext();
  const [sort, setSort] = useState<GridSort>(INITIAL_GRID_SORT);
  const [page, setPage] = useState(1);
  const [size, setSize] = useState(20);
  const [typed, setTyped] = useState(ipdrFilterState.searchTerm);
  const [columnsOpen, setColumnsOpen] = useState(false);
  const [visible, setVisible] = useState<Set<string> | null>(null);

  const columns = useMemo(
    () => ipdrGridColumns(columnFiles(uploadedIPDRFiles, ipdrFilterState.selectedFileIds, activeFileTabId)),
    [uploadedIPDRFiles, ipdrFilterState.selectedFileIds, activeFileTabId],
  );
  // Every column is ticked the first time there are columns; later tabs add none.
  useEffect(() => {
    if (visible === null && columns.length > 0) setVisible(new Set(columns));
  }, [columns, visible]);
  const shownColumns = visible && visible.size > 0 ? columns.filter((c) => visible.has(c)) : columns;
  const tableColumns = shownColumns.map((c): TableColumn<IpdrRecord> => {
    const field = ipdrColumnField(c);
    const text = (r: IpdrRecord) => ipdrCellText(r, field);
    return { id: c, label: c, sortKey: field, cell: text, title: text };
  });
  const sorted = useMemo(() => sortIpdrRows(filteredIPDRRecords, sort), [filteredIPDRRecords, sort]);
  useEffect(() => setPage(1), [filteredIPDRRecords, size]);
  const serverIPs = useMemo(() => getUniqueIPDRValues('serverIP').filter((v) => v.trim() !== ''), [getUniqueIPDRValues]);
  const apps = useMemo(() => getUniqueIPDRValues('applicationType').filter((v) => v.trim() !== ''), [getUniqueIPDRValues]);
  const tiles = useMemo(() => {
    let volume = 0;
    const users = new Set<string>();
    const servers = new Set<string>();
    for (const r of filteredIPDRRecords) {
      volume += (r.uplinkTrafficByte ?? 0) + (r.downlinkTrafficByte ?? 0);
      addUsers(users, r);
      if (r.serverIP !== undefined) servers.add(r.serverIP);
    }
    return { volume, users: users.size, servers: servers.size };
  }, [filteredIPDRRecords]);

  const f = ipdrFilterState;
  // A failed import is reported by its panel; records loaded before stay in view.
  if (error && uploadedIPDRFiles.length === 0) return <div className="card ipdr-error" role="alert"><p>{error}</p></div>;
  if (isLoading && filteredIPDRRecords.length === 0 && !f.searchTerm) return <LoadingSpinner message="Loading IPDR data..." />;

  const setFilter = (patch: Partial<IpdrFilterState>) => {
    setIPDRFilterState((s) => {
      const next = { ...s, ...patch };
      for (const k of Object.keys(patch) as Array<keyof IpdrFilterState>) if (patch[k] === undefined) delete next[k];
      return next;
    });
    setPage(1);
  };
  const applySearch = () => setFilter({ searchTerm: typed.trim() });
  const anyFilter = f.searchTerm !== '' || !!f.dateFrom || !!f.dateTo || (f.serverIPs?.length ?? 0) > 0 || (f.applicationTypes?.length ?? 0) > 0;
  const pages = pageCount(sorted.length, size);
  const current = Math.min(page, pages);
  const rows = sorted.slice((current - 1) * size, current * size);
  const exportCsv = () => {
    const { headers, table } = gridExport(sorted, shownColumns);
    downloadCsvOrAlert(gridCsvName(utcDate()), table, headers);
  };

  return (
    <div className="ipdr-grid-panel">
      {filteredIPDRRecords.length > 0 && (
        <Tiles items={[
          ['Total Records', sorted.length.toLocaleString()], ['Total Data Volume', formatBytes(tiles.volume)],
          ['Unique Users', tiles.users.toLocaleString()], ['Server IPs', tiles.servers.toLocaleString()],
        ]} />
      )}
      <div className="card">
        <div className="ipdr-toolbar">
          <h3 data-testid="ipdr-grid-title">IPDR Records ({sorted.length})</h3>
          <div className="ipdr-actions">
            <input type="text" placeholder="Search all fields..." value={typed} onChange={(e) => setTyped(e.target.value)}
              onKeyDown={(e) => { if (e.key === 'Enter') applySearch(); }} data-testid="ipdr-search" />
            <button type="button" className="btn btn-small btn-primary" onClick={applySearch}>Search</button>
            {(typed || f.searchTerm) && (
              <button type="button" className="btn btn-small" title="Clear search" aria-label="Clear search" onClick={() => { setTyped(''); setFilter({ searchTerm: '' }); }}>×</button>
            )}
            <button type="button" className="btn btn-small" title="Column Settings" onClick={() => setColumnsOpen((o) => !o)}>Columns</button>
            {sorted.length > 0 && <button type="button" className="btn btn-small" title="Export to CSV" onClick={exportCsv}>Export</button>}
          </div>
        </div>
        {columnsOpen && (
          <div className="card ipdr-columns-panel">
            <h3>Show/Hide Columns</h3>
            <div className="ipdr-actions">
              <button type="button" className="btn btn-small" onClick={() => setVisible(new Set(columns))}>All</button>
              <button type="button" className="btn btn-small" onClick={() => setVisible(new Set())}>None</button>
            </div>
            <div className="ipdr-columns">
              {columns.map((c) => (
                <label key={c}>
                  <input type="checkbox" checked={visible?.has(c) ?? false}
                    onChange={() => setVisible((v) => {
                      const next = new Set(v ?? []);
                      if (next.has(c)) next.delete(c);
                      else next.add(c);
                      return next;
                    })} /> {c}
                </label>
              ))}
            </div>
          </div>
        )}
        <div className="ipdr-filters">
          <h3>Filters</h3>
          <div className="ipdr-filter-fields">
            <label>Date From<input type="date" value={f.dateFrom ?? ''} onChange={(e) => setFilter({ dateFrom: e.target.value || undefined })} /></label>
            <label>Date To<input type="date" value={f.dateTo ?? ''} onChange={(e) => setFilter({ dateTo: e.target.value || undefined })} /></label>
            <MultiChoice label="Server IP" values={serverIPs} chosen={f.serverIPs ?? []} onChange={(v) => setFilter({ serverIPs: v.length ? v : undefined })} />
            <MultiChoice label="Application Type" values={apps} chosen={f.applicationTypes ?? []} onChange={(v) => setFilter({ applicationTypes: v.length ? v : undefined })} />
            {anyFilter && (
              <button type="button" className="btn btn-small" onClick={() => {
                setTyped('');
                setFilter({ searchTerm: '', dateFrom: undefined, dateTo: undefined, serverIPs: undefined, applicationTypes: undefined });
              }}>Clear All</button>
            )}
          </div>
          <div className="ipdr-chips">
            {f.searchTerm && <span className="ipdr-chip">Search: {f.searchTerm}<button type="button" aria-label="Clear search term" onClick={() => { setTyped(''); setFilter({ searchTerm: '' }); }}>×</button></span>}
            {f.dateFrom && <span className="ipdr-chip">From: {f.dateFrom}</span>}
            {f.dateTo && <span className="ipdr-chip">To: {f.dateTo}</span>}
            {(f.serverIPs?.length ?? 0) > 0 && <span className="ipdr-chip">Server IPs: {f.serverIPs!.length}</span>}
            {(f.applicationTypes?.length ?? 0) > 0 && <span className="ipdr-chip">Apps: {f.applicationTypes!.length}</span>}
          </div>
        </div>
        {filteredIPDRRecords.length === 0 ? (
          <p className="ipdr-hint">
            {f.searchTerm ? `No IPDR records found matching your search term "${f.searchTerm}".` : 'No IPDR records to display for the current selection.'}
          </p>
        ) : (
          <>
            <SortTable columns={tableColumns} rows={rows} rowKey={(r) => r.id} className="ipdr-table" testId="ipdr-grid" wrapClass="ipdr-table-wrap"
              sortClass="ipdr-sortable" unsortedAria="none" sort={{ key: sort.field, dir: sort.dir }}
              onSort={(field) => { setSort((s) => nextGridSort(s, field)); setPage(1); }} />
            <Pager page={current} pages={pages} count={sorted.length} size={size} sizes={IPDR_PAGE_SIZE_OPTIONS} onPage={setPage}
              onSize={(s) => { setSize(s); setPage(1); }} unit="records" />
          </>
        )}
      </div>
    </div>
  );
}
