// The SMS workspace: file tabs, the SMS filter panel and the paged, sortable
// records grid with CSV export.
import { useEffect, useMemo, useState } from 'react';
import { FileTabs } from '../base/FileTabs';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { useSelectedFileTabs } from '../records/useSelectedFileTabs';
import { Pager } from '../base/viewKit';
import { useSMSContext } from './SMSContext';
import { SmsFilterPanel } from './SmsFilterPanel';
import {
  INITIAL_SMS_GRID_SORT, nextSmsGridSort, SMS_PAGE_SIZE, smsCellText, smsColumnHeading, smsColumnKey, smsExportFileName, smsExportRows,
  smsFileLabel, smsGridColumns, smsTitleLine, sortSmsRows, type SmsGridSort,
} from './smsGridModel';
import { pageCount } from './smsKeys';
import type { SmsRecord } from './smsRecord';
import './sms.css';

/** A grid column of one header: its sort key, heading and cell. */
function gridColumn(column: string): TableColumn<SmsRecord> {
  const key = smsColumnKey(column);
  const text = (r: SmsRecord) => smsCellText(r, key);
  const base = { id: column, sortKey: key, label: smsColumnHeading(column) };
  if (key === 'Timestamp') return { ...base, cellClass: 'sms-nowrap', cell: text };
  if (key === 'OriginalDirection') {
    return {
      ...base,
      cellClass: 'sms-nowrap',
      cell: (r) => {
        const out = r.OriginalDirection === 'SMSMO';
        return <><span className={out ? 'sms-dir-out' : 'sms-dir-in'} aria-hidden="true">{out ? '↗' : '↙'}</span> {text(r)}</>;
      },
    };
  }
  if (key === 'Content') return { ...base, cellClass: 'sms-wrap', cell: text };
  return { ...base, cellClass: 'sms-cut', cell: text, title: text };
}

export function SmsDataView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, smsFilterState, isLoading, error, activeFileTabId, setActiveFileTabId } = useSMSContext();
  const [sort, setSort] = useState<SmsGridSort>(INITIAL_SMS_GRID_SORT);
  const [page, setPage] = useState(1);
  const [showFilters, setShowFilters] = useState(false);
  const selectedIds = smsFilterState.selectedFileIds;
  const selectedFiles = useSelectedFileTabs(uploadedSMSFiles, selectedIds, activeFileTabId, setActiveFileTabId);

  const columns = useMemo(() => smsGridColumns(uploadedSMSFiles, selectedIds), [uploadedSMSFiles, selectedIds]);
  const tableColumns = useMemo(() => columns.map(gridColumn), [columns]);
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
    downloadCsvOrAlert(smsExportFileName(activeFile?.sourceName), smsExportRows(sorted, columns), columns);
  };

  let body;
  if (selectedFiles.length === 0) {
    body = <p className="sms-notice card">Please select SMS files in 'Filter Controls' to view data.</p>;
  } else if (sorted.length === 0) {
    body = <p className="sms-notice card">No SMS records match the current filters.</p>;
  } else {
    body = (
      <>
        <SortTable columns={tableColumns} rows={pageRows} rowKey={(r) => r.id} className="sms-table" testId="sms-grid" wrapClass="sms-table-wrap"
          sortClass="sms-sortable" unsortedAria="none" sort={sort} onSort={(key) => { setSort((s) => nextSmsGridSort(s, key)); setPage(1); }} />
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
      <FileTabs files={selectedFiles} activeId={activeFileTabId} onActive={setActiveFileTabId} label="Select File to View:"
        classes={{ bar: 'sms-file-tabs', label: 'sms-file-tabs-label', tab: 'sms-file-tab' }} tabText={smsFileLabel} />
      {body}
    </div>
  );
}
