// The VoIP data grid over the VoIP store, with its filter panel, sorting,
// pages and CSV export.
import { useEffect, useMemo, useState } from 'react';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { useVoIPContext } from './VoIPContext';
import { voipCallColumns } from './voipCallColumns';
import type { VoipFilterState } from './voipRecord';
import {
  DEFAULT_VOIP_SORT,
  nextVoipSort,
  sortVoipRecords,
  VOIP_CSV_HEADERS,
  voipExportRows,
  type VoipSort,
} from './voipViewsModel';
import './chatVoip.css';

const PAGE = 20;

function VoipFilterControls({ onClose }: { onClose: () => void }) {
  const { voipFilterState, setVoIPFilterState, uploadedVoIPFiles } = useVoIPContext();
  const [draft, setDraft] = useState<VoipFilterState>(voipFilterState);
  const num = (v: string) => (v.trim() === '' || !Number.isFinite(Number(v)) ? undefined : Number(v));
  const set = (patch: Partial<VoipFilterState>) => setDraft((d) => ({ ...d, ...patch }));
  const toggle = (id: string) =>
    setDraft((d) => {
      const base = d.selectedFileIds.length ? d.selectedFileIds : uploadedVoIPFiles.map((f) => f.id);
      return { ...d, selectedFileIds: base.includes(id) ? base.filter((x) => x !== id) : [...base, id] };
    });
  const selected = (id: string) => draft.selectedFileIds.length === 0 || draft.selectedFileIds.includes(id);
  return (
    <section className="cv-card">
      <h3>VoIP Filter Controls</h3>
      <div className="cv-filters">
        <label>
          Search Term
          <input placeholder="Phone, IP, Call Type..." value={draft.searchTerm} onChange={(e) => set({ searchTerm: e.target.value })} />
        </label>
        <label>
          Date From
          <input type="date" value={draft.dateFrom ?? ''} onChange={(e) => set({ dateFrom: e.target.value || undefined })} />
        </label>
        <label>
          Date To
          <input type="date" value={draft.dateTo ?? ''} onChange={(e) => set({ dateTo: e.target.value || undefined })} />
        </label>
        <fieldset className="cv-filters" style={{ border: 'none', padding: 0 }}>
          <legend>Call Duration (minutes)</legend>
          <label>
            Min
            <input type="number" value={draft.minDuration ?? ''} onChange={(e) => set({ minDuration: num(e.target.value) })} />
          </label>
          <label>
            Max
            <input type="number" value={draft.maxDuration ?? ''} onChange={(e) => set({ maxDuration: num(e.target.value) })} />
          </label>
        </fieldset>
      </div>
      {uploadedVoIPFiles.length > 1 && (
        <fieldset style={{ border: 'none', padding: 0 }}>
          <legend>Filter by Files</legend>
          {uploadedVoIPFiles.map((f) => (
            <label key={f.id} style={{ marginRight: '1rem' }}>
              <input type="checkbox" checked={selected(f.id)} onChange={() => toggle(f.id)} /> {f.sourceName || f.name}
            </label>
          ))}
        </fieldset>
      )}
      <div className="cv-toolbar">
        <button
          type="button"
          className="cv-btn cv-primary"
          onClick={() => {
            setVoIPFilterState(draft);
            onClose();
          }}
        >
          Apply Filters
        </button>
        <button
          type="button"
          className="cv-btn"
          onClick={() => {
            const reset: VoipFilterState = { searchTerm: '', selectedFileIds: uploadedVoIPFiles.map((f) => f.id) };
            setDraft(reset);
            setVoIPFilterState(reset);
          }}
        >
          Reset Filters
        </button>
      </div>
    </section>
  );
}

// Sortable by every column; the IP column stands in this grid only.
const COLUMNS = voipCallColumns(true);

export function VoipDataGrid(_props: Partial<ViewProps>) {
  const { uploadedVoIPFiles, filteredVoIPRecords } = useVoIPContext();
  const [sort, setSort] = useState<VoipSort>(DEFAULT_VOIP_SORT);
  const [page, setPage] = useState(1);
  const [filters, setFilters] = useState(false);
  const sorted = useMemo(() => sortVoipRecords(filteredVoIPRecords, sort), [filteredVoIPRecords, sort]);
  const pages = Math.max(1, Math.ceil(sorted.length / PAGE));
  const current = Math.min(page, pages);
  useEffect(() => setPage(1), [filteredVoIPRecords, sort]);
  if (uploadedVoIPFiles.length === 0) {
    return (
      <div className="cv-view">
        <section className="cv-card">
          <h2>IP Number Analysis</h2>
          <p>
            Upload your VoIP CDR files to analyze calls from services like Brilliant, AmberIT, and others. Visualize call networks, profile IP addresses, and uncover key
            insights from your IP-based communication data.
          </p>
        </section>
      </div>
    );
  }
  const exportCsv = () => {
    downloadCsvOrAlert('voip_cdr_export.csv', voipExportRows(sorted), VOIP_CSV_HEADERS);
  };
  const rows = sorted.slice((current - 1) * PAGE, current * PAGE);
  return (
    <div className="cv-view">
      <header className="cv-head">
        <h2>VoIP CDR Data Grid ({filteredVoIPRecords.length} Records)</h2>
        {sorted.length > 0 && (
          <button type="button" className="cv-btn" onClick={exportCsv}>
            Export CSV
          </button>
        )}
        <button type="button" className="cv-btn" onClick={() => setFilters((f) => !f)}>
          {filters ? 'Hide Filters' : 'Show Filters'}
        </button>
      </header>
      {filters && <VoipFilterControls onClose={() => setFilters(false)} />}
      {sorted.length === 0 ? (
        <p className="cv-empty">No records match the current filters.</p>
      ) : (
        <section className="cv-card">
          <SortTable columns={COLUMNS} rows={rows} rowKey={(r) => r.id} className="cv-table" testId="voip-grid" sort={sort}
            onSort={(key) => setSort((s) => nextVoipSort(s, key))} headButtons />
          {pages > 1 && (
            <Pager className="cv-pager" buttonClass="cv-btn" page={current} pages={pages} onPage={setPage} labelFirst
              label={<span>Page {current} of {pages} (Total: {sorted.length} records)</span>} />
          )}
        </section>
      )}
    </div>
  );
}
