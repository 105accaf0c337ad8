// "Content Search": the filtered SMS records whose text contains a keyword,
// each occurrence highlighted, sorted, paged and exported.
import { useEffect, useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { highlightKeyword } from './highlightKeyword';
import { useSMSContext } from './SMSContext';
import {
  CONTENT_SEARCH_CSV_HEADERS, CONTENT_SEARCH_PAGE_SIZE, contentSearchCsvName, contentSearchCsvRows, searchSmsContentPositions,
  sortContentResults, type ContentSearchSort, type ContentSearchSortKey,
} from './smsContentSearch';
import { na, nextAscFirst, pageCount, smsTimeText } from './smsKeys';
import type { SmsRecord } from './smsRecord';
import './sms.css';

export function SmsContentSearchView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading, smsFilterState } = useSMSContext();
  const [typed, setTyped] = useState('');
  const [keyword, setKeyword] = useState('');
  const [page, setPage] = useState(1);
  const [sort, setSort] = useState<ContentSearchSort>({ key: 'Timestamp', dir: 'desc' });
  const results = useMemo(() => searchSmsContentPositions(filteredSMSRecords, keyword), [filteredSMSRecords, keyword]);
  const sorted = useMemo(() => sortContentResults(filteredSMSRecords, results, sort), [filteredSMSRecords, results, sort]);
  useEffect(() => setPage(1), [results]);
  const pages = pageCount(sorted.length, CONTENT_SEARCH_PAGE_SIZE);
  const current = Math.min(page, pages);
  const pageRows = sorted.slice((current - 1) * CONTENT_SEARCH_PAGE_SIZE, current * CONTENT_SEARCH_PAGE_SIZE);
  const showFile = smsFilterState.selectedFileIds.length !== 1;

  if (isLoading) return <LoadingSpinner message="Loading SMS data..." />;
  if (uploadedSMSFiles.length === 0) {
    return <div className="sms-view"><p className="sms-notice card">Please upload SMS data files to enable content search.</p></div>;
  }
  if (filteredSMSRecords.length === 0 && !keyword) {
    return (
      <div className="sms-view">
        <p className="sms-notice card">No SMS records available to search. This might be due to active global filters or no files selected.</p>
      </div>
    );
  }

  const apply = () => {
    const k = typed.trim();
    if (!k) return;
    setKeyword(k);
    setPage(1);
  };
  const sortBy = (key: ContentSearchSortKey) => {
    setSort((s) => nextAscFirst(s, key));
    setPage(1);
  };
  const exportResults = () => {
    downloadCsvOrAlert(contentSearchCsvName(keyword), contentSearchCsvRows(sorted), CONTENT_SEARCH_CSV_HEADERS);
  };
  const columns: TableColumn<SmsRecord, ContentSearchSortKey>[] = [
    { sortKey: 'Timestamp', label: 'Timestamp', cellClass: 'sms-nowrap', cell: smsTimeText },
    { sortKey: 'calculatedSender', label: 'Sender', cellClass: 'sms-nowrap', cell: (r) => na(r.Initiator) },
    { sortKey: 'calculatedRecipient', label: 'Recipient', cellClass: 'sms-nowrap', cell: (r) => na(r.Recipient) },
    { sortKey: 'Content', label: 'Content', cellClass: 'sms-wrap', title: (r) => r.Content, cell: (r) => highlightKeyword(r.Content, keyword) },
  ];
  if (showFile) columns.push({ sortKey: 'fileName', label: 'Source File', cellClass: 'sms-cut', title: (r) => r.fileName, cell: (r) => r.fileName });

  return (
    <div className="sms-view" data-testid="sms-content-search">
      <div>
        <h2>SMS Content Search</h2>
        <p className="sms-sub">Search for keywords within the content of SMS messages. Results are based on currently applied global filters.</p>
      </div>
      <div className="sms-search-bar">
        <input
          type="text"
          value={typed}
          placeholder="Enter keyword to search in SMS content..."
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') apply();
          }}
          data-testid="sms-search-input"
        />
        <button type="button" className="btn btn-primary" disabled={typed.trim() === ''} onClick={apply}>Search Content</button>
      </div>
      {!keyword ? (
        <p className="sms-notice card">Enter a keyword above and click "Search Content" to find matching SMS messages.</p>
      ) : sorted.length === 0 ? (
        <p className="sms-notice card">No SMS messages found containing "{keyword}".</p>
      ) : (
        <div className="card">
          <div className="sms-toolbar">
            <h3>Search Results for "{keyword}" ({sorted.length} found)</h3>
            <button type="button" className="btn btn-small btn-primary" onClick={exportResults}>Export Results</button>
          </div>
          <SortTable columns={columns} rows={pageRows} rowKey={(r) => r.id} className="sms-table" testId="sms-search-results" wrapClass="sms-table-wrap"
            sortClass="sms-sortable" sort={sort} onSort={sortBy} />
          <Pager className="sms-pager" page={current} pages={pages} onPage={setPage} label={<span>Page {current} of {pages} (Total: {sorted.length} records)</span>} />
        </div>
      )}
    </div>
  );
}
