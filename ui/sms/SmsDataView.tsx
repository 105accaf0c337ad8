// The SMS workspace: file tabs, the SMS filter panel (the only writer of the
// store's filter state) and the paged, sortable records grid with CSV export.
import { useEffect, useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCSV } from '../base/exportUtils';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { useSMSContext } from './SMSContext';
import {
  filesInView, INITIAL_SMS_GRID_SORT, nextSmsGridSort, SMS_PAGE_SIZE, smsCellText, smsColumnHeading, smsColumnKey, smsExportFileName,
  smsExportRows, smsGridColumns, smsTitleLine, sortSmsRows, type SmsGridSort,
} from './smsGridModel';
import { pageCount } from './smsKeys';
import { initialSmsFilterState, type SmsFile, type SmsFilterState, type SmsRecord } from './smsRecord';
import './sms.css';

const fileLabel = (f: SmsFile) => f.sourceName || f.name;

export function SmsFilterPanel() {
  const { smsFilterState, setSMSFilterState, uploadedSMSFiles } = useSMSContext();
  const [draft, setDraft] = useState<SmsFilterState>(smsFilterState);
  useEffect(() => setDraft(smsFilterState), [smsFilterState]);
  const text = (key: 'searchTerm' | 'filterByNumber' | 'contentKeyword', label: string, placeholder: string) => (
    <label>
      {label}
      <input type="text" placeholder={placeholder} value={draft[key]} onChange={(e) => setDraft({ ...draft, [key]: e.target.value })} />
    </label>
  );
  const day = (key: 'dateFrom' | 'dateTo', label: string) => (
    <label>
      {label}
      <input type="date" value={draft[key] ?? ''} onChange={(e) => setDraft({ ...draft, [key]: e.target.value || undefined })} />
    </label>
  );
  const toggleFile = (id: string) =>
    setDraft((d) => ({
      ...d,
      selectedFileIds: d.selectedFileIds.includes(id) ? d.selectedFileIds.filter((x) => x !== id) : [...d.selectedFileIds, id],
    }));
  return (
    <section className="sms-filter-panel card" aria-label="SMS Filter Controls">
      <h3>SMS Filter Controls</h3>
      <div className="sms-filter-fields">
        {text('searchTerm', 'General Search', 'Sender, Recipient, Content...')}
        {text('filterByNumber', 'Filter by Number', 'Enter specific number')}
        {text('contentKeyword', 'Content Keyword', 'Search in message content')}
        {day('dateFrom', 'Date From')}
        {day('dateTo', 'Date To')}
        <label>
          Direction
          <select value={draft.direction} onChange={(e) => setDraft({ ...draft, direction: e.target.value })}>
            <option value="">All Directions</option>
            <option value="SMSMO">Outgoing (SMSMO)</option>
            <option value="SMSMT">Incoming (SMSMT)</option>
          </select>
        </label>
      </div>
      {uploadedSMSFiles.length > 1 && (
        <fieldset className="sms-filter-files">
          <legend>Filter by SMS Files</legend>
          {uploadedSMSFiles.map((f) => (
            <label key={f.id}>
              <input type="checkbox" checked={draft.selectedFileIds.includes(f.id)} onChange={() => toggleFile(f.id)} /> {fileLabel(f)}
            </label>
          ))}
        </fieldset>
      )}
      <div className="sms-filter-actions">
        <button type="button" className="btn btn-primary" onClick={() => setSMSFilterState(draft)}>Apply SMS Filters</button>
        <button
          type="button"
          className="btn"
          onClick={() => {
            const reset = { ...initialSmsFilterState(), selectedFileIds: uploadedSMSFiles.map((f) => f.id) };
            setDraft(reset);
            setSMSFilterState(reset);
          }}
        >
          Reset Filters
        </button>
      </div>
    </section>
  );
}

function Cell({ record, column }: { record: SmsRecord; column: string }) {
  const key = smsColumnKey(column);
  const text = smsCellText(record, key);
  if (key === 'Timestamp') return <td className="sms-nowrap">{text}</td>;
  if (key === 'OriginalDirection') {
    const out = record.OriginalDirection === 'SMSMO';
    return (
      <td className="sms-nowrap">
        <span className={out ? 'sms-dir-out' : 'sms-dir-in'} aria-hidden="true">{out ? '↗' : '↙'}</span> {text}
      </td>
    );
  }
  if (key === 'Content') return <td className="sms-wrap">{text}</td>;
  return <td className="sms-cut" title={text}>{text}</td>;
}

export function SmsDataView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, smsFilterState, isLoading, error, activeFileTabId, setActiveFileTabId } = useSMSContext();
  const [sort, setSort] = useState<SmsGridSort>(INITIAL_SMS_GRID_SORT);
  const [page, setPage] = useState(1);
  const [showFilters, setShowFilters] = useState(false);
  const selectedIds = smsFilterState.selectedFileIds;
  const selectedFiles = useMemo(() => {
    const ids = new Set(selectedIds);
    return uploadedSMSFiles.filter((f) => ids.has(f.id));
  }, [uploadedSMSFiles, selectedIds]);

  // The active tab follows the selection: the first selected file, or none.
  useEffect(() => {
    if (selectedFiles.length > 0) {
      if (!activeFileTabId || !selectedFiles.some((f) => f.id === activeFileTabId)) setActiveFileTabId(selectedFiles[0].id);
    } else if (activeFileTabId !== null) {
      setActiveFileTabId(null);
    }
  }, [selectedFiles, activeFileTabId, setActiveFileTabId]);

  const columns = useMemo(() => smsGridColumns(uploadedSMSFiles, selectedIds), [uploadedSMSFiles, selectedIds]);
  const sorted = useMemo(() => sortSmsRows(filteredSMSRecords, sort), [filteredSMSRecords, sort]);
  useEffect(() => setPage(1), [filteredSMSRecords]);
  const pages = pageCount(sorted.length, SMS_PAGE_SIZE);
  const current = Math.min(page, pages);
  const pageRows = sorted.slice((current - 1) * SMS_PAGE_SIZE, current * SMS_PAGE_SIZE);

  // A failed import is reported by its panel; records loaded before stay in view.
  // It comes before the landing card, which would otherwise always win.
  if (error && uploadedSMSFiles.length === 0) {
    return (
      <div className="sms-view">
        <div className="sms-error card" role="alert">{error}</div>
      </div>
    );
  }
  if (uploadedSMSFiles.length === 0) {
    if (isLoading) return <LoadingSpinner message="Loading SMS data..." />;
    return (
      <div className="sms-view">
        <div className="sms-welcome card">
          <h2>SMS Analysis Workspace</h2>
          <p>
            Upload your SMS data files (Excel/CSV) to analyze message content, track recharge patterns, visualize contact links, and flag
            suspicious activities using AI.
          </p>
          <div className="sms-welcome-features">
            {['Content Search', 'Recharge Tracker', 'Contact Links', 'Alert & Flagging (AI)'].map((l) => <span key={l} className="badge">{l}</span>)}
          </div>
        </div>
      </div>
    );
  }
  if (isLoading && filteredSMSRecords.length === 0) return <LoadingSpinner message="Applying filters to SMS data..." />;

  const activeFile = uploadedSMSFiles.find((f) => f.id === activeFileTabId);
  const title = smsTitleLine(sorted.length, activeFile?.sourceName, activeFile !== undefined, selectedFiles.length);
  const runExport = () => {
    if (sorted.length === 0) {
      window.alert('No data to export.');
      return;
    }
    downloadCSV(smsExportFileName(activeFile?.sourceName), smsExportRows(sorted, columns), columns);
  };

  let body;
  if (selectedFiles.length === 0) {
    body = <p className="sms-notice card">Please select SMS files in 'Filter Controls' to view data.</p>;
  } else if (sorted.length === 0) {
    body = <p className="sms-notice card">No SMS records match the current filters.</p>;
  } else {
    body = (
      <>
        <div className="sms-table-wrap">
          <table className="sms-table" data-testid="sms-grid">
            <thead>
              <tr>
                {columns.map((c) => {
                  const key = smsColumnKey(c);
                  return (
                    <th
                      key={c}
                      className="sms-sortable"
                      aria-sort={sort.key === key ? (sort.dir === 'asc' ? 'ascending' : 'descending') : 'none'}
                      onClick={() => {
                        setSort((s) => nextSmsGridSort(s, key));
                        setPage(1);
                      }}
                    >
                      {smsColumnHeading(c)}
                      {sort.key === key ? (sort.dir === 'asc' ? ' ▲' : ' ▼') : ''}
                    </th>
                  );
                })}
              </tr>
            </thead>
            <tbody>
              {pageRows.map((r) => (
                <tr key={r.id}>
                  {columns.map((c) => <Cell key={c} record={r} column={c} />)}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {pages > 1 && (
          <Pager className="sms-pager" page={current} pages={pages} onPage={setPage} label={<span>Page {current} of {pages}</span>} />
        )}
      </>
    );
  }

  return (
    <div className="sms-view" data-testid="sms-data-view">
      <div className="sms-toolbar">
        <h2 className="sms-title" data-testid="sms-title">{title}</h2>
        <div className="sms-actions">
          <button type="button" className="btn btn-small" onClick={() => setShowFilters((v) => !v)}>
            {showFilters ? 'Hide Filters' : 'Show Filters'}
          </button>
          {sorted.length > 0 && (
            <button type="button" className="btn btn-small btn-primary" title="Export current table data to CSV" onClick={runExport}>
              Export CSV
            </button>
          )}
        </div>
      </div>
      {showFilters && <SmsFilterPanel />}
      {selectedFiles.length > 1 && (
        <div className="sms-file-tabs" role="tablist">
          <span className="sms-file-tabs-label">Select File to View:</span>
          {selectedFiles.map((f) => (
            <button
              key={f.id}
              type="button"
              role="tab"
              aria-selected={f.id === activeFileTabId}
              className={f.id === activeFileTabId ? 'sms-file-tab active' : 'sms-file-tab'}
              onClick={() => setActiveFileTabId(f.id)}
            >
              {fileLabel(f)}
            </button>
          ))}
        </div>
      )}
      {body}
    </div>
  );
}
