// "Recharge Tracker": the filtered messages that look like top-up
// confirmations, with the amount and transaction id read from the text.
import { useEffect, useMemo, useState } from 'react';
import { LoadingSpinner } from '../base/LoadingSpinner';
import { downloadCsvOrAlert } from '../base/downloadCsvOrAlert';
import { SortTable, type TableColumn } from '../base/SortTable';
import type { ViewProps } from '../base/viewTypes';
import { Pager } from '../base/viewKit';
import { rechargeList, type RechargeRecord } from './detectRecharge';
import { useSMSContext } from './SMSContext';
import { na, pageCount, smsSortTime, smsTimeText, sortByKey, utcDateStamp } from './smsKeys';
import './sms.css';

export type RechargeSortKey = 'Timestamp' | 'Initiator' | 'Recipient' | 'rechargeAmount' | 'transactionId' | 'Content';
export interface RechargeSort {
  key: RechargeSortKey;
  dir: 'asc' | 'desc';
}
const PAGE_SIZE = 15;
const collator = new Intl.Collator();

/** The current column reverses; another column sorts ascending. */
export const nextRechargeSort = (s: RechargeSort, key: RechargeSortKey): RechargeSort =>
  s.key === key ? { key, dir: s.dir === 'asc' ? 'desc' : 'asc' } : { key, dir: 'asc' };

export function sortRecharges(rows: readonly RechargeRecord[], sort: RechargeSort): RechargeRecord[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  if (sort.key === 'Timestamp') return sortByKey(rows, smsSortTime, sort.dir);
  const key = sort.key;
  return [...rows].sort((a, b) => {
    const x = a[key];
    const y = b[key];
    if (typeof x === 'number' && typeof y === 'number') return sign * (x - y);
    if (typeof x === 'string' && typeof y === 'string') return sign * collator.compare(x, y);
    return 0;
  });
}

export const RECHARGE_CSV_HEADERS = [
  'Timestamp', 'Sender (Likely Service)', 'Recipient (User)', 'Recharge Amount (Tk)', 'Transaction ID', 'Full Message Content', 'Source File',
];

export function rechargeCsvRows(rows: readonly RechargeRecord[]): unknown[][] {
  return rows.map((r) => [
    smsTimeText(r), r.Initiator, r.Recipient, r.rechargeAmount === undefined ? 'N/A' : String(r.rechargeAmount), r.transactionId ?? 'N/A',
    r.Content, r.fileName,
  ]);
}

const COLUMNS: TableColumn<RechargeRecord, RechargeSortKey>[] = [
  { sortKey: 'Timestamp', label: 'Timestamp', cellClass: 'sms-nowrap', cell: smsTimeText },
  { sortKey: 'Initiator', label: 'Sender (Service)', cellClass: 'sms-nowrap', cell: (r) => na(r.Initiator) },
  { sortKey: 'Recipient', label: 'Recipient (User)', cellClass: 'sms-nowrap', cell: (r) => na(r.Recipient) },
  { sortKey: 'rechargeAmount', label: 'Amount (Tk)', cellClass: 'sms-nowrap', cell: (r) => (r.rechargeAmount === undefined ? 'N/A' : r.rechargeAmount.toFixed(2)) },
  { sortKey: 'transactionId', label: 'Transaction ID', cellClass: 'sms-nowrap', cell: (r) => r.transactionId ?? 'N/A' },
  { sortKey: 'Content', label: 'Full Message', cellClass: 'sms-cut', title: (r) => r.Content, cell: (r) => r.Content },
];

export function SmsRechargeView(_props: ViewProps) {
  const { filteredSMSRecords, uploadedSMSFiles, isLoading } = useSMSContext();
  const [sort, setSort] = useState<RechargeSort>({ key: 'Timestamp', dir: 'desc' });
  const [page, setPage] = useState(1);
  const list = useMemo(() => rechargeList(filteredSMSRecords), [filteredSMSRecords]);
  const sorted = useMemo(() => sortRecharges(list, sort), [list, sort]);
  useEffect(() => setPage(1), [list]);
  const pages = pageCount(sorted.length, PAGE_SIZE);
  const current = Math.min(page, pages);
  const rows = sorted.slice((current - 1) * PAGE_SIZE, current * PAGE_SIZE);

  if (isLoading && list.length === 0) return <LoadingSpinner message="Loading SMS data..." />;
  if (uploadedSMSFiles.length === 0) return <div className="sms-view"><p className="sms-notice card">Please upload SMS data files to track recharges.</p></div>;
  if (list.length === 0) {
    return (
      <div className="sms-view">
        <div className="card">
          <p className="sms-notice">No recharge-related SMS messages found based on current filters and keywords.</p>
          <p className="sms-hint">The system scans for keywords like "recharge", "flexiload", "tk.", "amount", "transaction id" from known service senders.</p>
        </div>
      </div>
    );
  }

  const exportList = () => {
    downloadCsvOrAlert(`sms_recharge_history_${utcDateStamp()}.csv`, rechargeCsvRows(sorted), RECHARGE_CSV_HEADERS);
  };
  return (
    <div className="sms-view" data-testid="sms-recharge">
      <div className="sms-toolbar">
        <div>
          <h2>SMS Recharge Tracker</h2>
          <p className="sms-sub">Automatically identified recharge messages from SMS content.</p>
        </div>
        <button type="button" className="btn btn-small btn-primary" onClick={exportList}>Export Recharge List</button>
      </div>
      <div className="card">
        <SortTable columns={COLUMNS} rows={rows} rowKey={(r) => r.id} className="sms-table" testId="sms-recharge-table" wrapClass="sms-table-wrap"
          sortClass="sms-sortable" sort={sort} onSort={(key) => { setSort((s) => nextRechargeSort(s, key)); setPage(1); }} />
        <Pager className="sms-pager" page={current} pages={pages} onPage={setPage} label={<span>Page {current} of {pages} (Total: {sorted.length} recharge messages)</span>} />
      </div>
    </div>
  );
}
